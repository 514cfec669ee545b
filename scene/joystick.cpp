#include "scene/joystick.h"

#include "platform/engine/sprite.h"

Joystick *Joystick::JoystickWithCenter(const eng::Vec2 &centre, float fRadius, eng::Sprite *pKnob, eng::Sprite *pBase,
                                       int nMode) {
    Joystick *p = eng::createObject<Joystick>();
    if (!p)
        return nullptr;
    p->m_Centre = centre;
    p->m_fRadius = fRadius;
    p->m_nMode = nMode;
    p->m_pBase = pBase;
    p->m_pKnob = pKnob;
    if (pBase) {
        pBase->setPosition(centre);
        p->addChild(pBase, 0);
    }
    if (pKnob) {
        pKnob->setPosition(centre);
        p->addChild(pKnob, 1);
    }
    return p;
}
