#pragma once

#include "platform/engine/menu.h"

namespace eng {
class MenuItem;
class Sprite;
} // namespace eng

// Direction 0..63 of an angle in degrees (0 to the right, counter-clockwise); 16 for a value that
// is not finite.
int convertDir360ToDir64(float fAngle);
float getDistance(float x1, float y1, float x2, float y2);

// The skill bar's menu. Buttons of use mode 0 and 2 cast on the press; modes 1 and 3 show a pad
// over the pressed button whose knob aims the skill around the character: mode 3 casts once at
// the aimed point on release, mode 1 casts while held after a drag, at most once per logic frame.
// Main thread only; it reaches the scene through g_pGameWorld.
class KuiMyMenu : public eng::Menu {
public:
    static constexpr const char *kLayoutFile = "ui_panels.ini";
    static constexpr float kOffScreenY = -100.0f;
    enum { PAD_OPACITY = 105, MIN_USE_RADIUS = 50 };

    // The item may be null: an empty menu.
    static KuiMyMenu *menuWithItem(eng::MenuItem *pItem);
    static KuiMyMenu *create(eng::MenuItem *pItem);
    bool initWithCenter();

    void Active();
    void Inactive();
    bool isActive() const { return m_bActive; }
    void setSpritePoint(const eng::Vec2 &p);
    void setSpriteVisible(bool bVisible);
    void setSpriteOpacity(int nOpacity);
    void setSpriteOrder(int nZ);
    float getUseRadius() const;
    static float getRad(const eng::Vec2 &from, const eng::Vec2 &to);
    float getAngleSigned() const;
    eng::Vec2 getDirection() const;
    float getVelocity() const;
    void updatePos(float dt);
    // Each new button's z-order: one more than the last.
    int nextOrder() { return m_nOrder++; }

    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchCancelled(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void registerWithTouchDispatcher() override;

    const eng::Vec2 &aimPoint() const { return m_Aim; }
    const eng::Vec2 &padCentre() const { return m_PadCentre; }
    const eng::Vec2 &knobPoint() const { return m_Knob; }
    eng::Sprite *ringSprite() const { return m_pRing; }
    eng::Sprite *knobSprite() const { return m_pKnobSprite; }
    bool isHeld() const { return m_bHeld; }
    int skillId() const { return m_nSkillId; }
    int useMode() const { return m_nUseMode; }

private:
    bool Trading() const;
    // The press's look and pad undone: item unselected and shrunk, pad, ring and marker hidden,
    // waiting, per-press values reset. bBoxTest keeps a "box" item's toggled look.
    void EndPress(bool bBoxTest);
    void ShrinkItem(eng::MenuItem *pItem);
    void CastHeld();
    // The aim point in the unzoomed view, y downward, as the scene's cast takes it.
    void AimInView(float &x, float &y) const;

    eng::Vec2 m_Aim, m_PadCentre, m_Knob;
    bool m_bActive = false;
    bool m_bHeld = false;
    eng::Sprite *m_pKnobSprite = nullptr;
    eng::Sprite *m_pRing = nullptr;
    int m_nSkillId = 0;
    int m_nUseMode = 0;
    unsigned m_uNextCastFrame = 0;
    int m_nOrder = 0;
};
