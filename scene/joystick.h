#pragma once

#include "platform/engine/layer.h"

class iCoreShell;
namespace eng {
class Sprite;
}

// The on-screen joystick of the main scene: a base and a knob around a centre, within a radius.
class Joystick : public eng::Layer {
public:
    // The knob and the base may be null (a picture that did not load).
    static Joystick *JoystickWithCenter(const eng::Vec2 &centre, float fRadius, eng::Sprite *pKnob, eng::Sprite *pBase,
                                        int nMode);
    void setCoreShell(iCoreShell *pShell) { m_pCoreShell = pShell; }
    iCoreShell *coreShell() const { return m_pCoreShell; }
    void Active() { m_bActive = true; }
    void Inactive() { m_bActive = false; }
    bool isActive() const { return m_bActive; }

    const eng::Vec2 &centre() const { return m_Centre; }
    float radius() const { return m_fRadius; }
    int mode() const { return m_nMode; }
    eng::Sprite *knob() const { return m_pKnob; }
    eng::Sprite *base() const { return m_pBase; }
    // The screen point of the player's own NPC, written by the world drawing.
    eng::Vec2 m_PlayerPoint;

private:
    eng::Vec2 m_Centre;
    float m_fRadius = 0;
    int m_nMode = 0;
    eng::Sprite *m_pKnob = nullptr;
    eng::Sprite *m_pBase = nullptr;
    iCoreShell *m_pCoreShell = nullptr;
    bool m_bActive = true;
};
