#pragma once

#include "platform/engine/layer.h"

class iCoreShell;
namespace eng {
class Sprite;
}

// The on-screen movement stick of the main scene: a base and a knob. A finger anywhere in the
// stick's region brings the base under it; dragging the knob out of the dead zone makes the scene's
// per-frame onRun walk the character that way. It claims touches without swallowing them, so the
// scene's own handler still sees them and leaves them alone by the region test. Main thread only.
class Joystick : public eng::Layer {
public:
    enum { MODE_FLOATING = 2, BASE_SPRITE_TAG = 1000, TOUCH_PRIORITY = 1000 };
    static constexpr float kDeadZone = 0.12f;
    static constexpr float kGain = 3.0f;
    static constexpr float kKnobEase = 0.45f;
    static constexpr float kKnobSnap = 0.5f;
    static constexpr float kLayoutFollow = 0.01f;
    static constexpr float kRegionMinRight = 400.0f;
    static constexpr float kRegionMinTop = 250.0f;
    static constexpr float kRegionWidthCap = 0.5f;
    static constexpr float kRegionHeightCap = 0.45f;
    enum { KNOB_REST_OPACITY = 50, BASE_REST_OPACITY = 10, KNOB_TOUCHED_OPACITY = 255, BASE_TOUCHED_OPACITY = 50 };

    // The knob and the base may be null (a picture that did not load).
    static Joystick *JoystickWithCenter(const eng::Vec2 &centre, float fRadius, eng::Sprite *pKnob, eng::Sprite *pBase,
                                        int nMode);
    Joystick *initWithCenter(const eng::Vec2 &centre, float fRadius, eng::Sprite *pKnob, eng::Sprite *pBase, int nMode);
    void setCoreShell(iCoreShell *pShell) { m_pCoreShell = pShell; }
    iCoreShell *coreShell() const { return m_pCoreShell; }

    // Touch handling and the per-frame step on / off; off also stops the character. A finger
    // held on the stick across off and on steers again once on.
    void Active();
    void Inactive();
    bool isActive() const { return m_bActive; }

    bool isIn(eng::Touch *pTouch) const;
    bool isInTouchRegion(const eng::Vec2 &p) const;
    // One steering step; the scene calls it each drawn frame while the knob is out.
    void onRun();
    float getVelocity() const;
    float getAngleSigned() const;
    eng::Vec2 getDirection() const;
    void updatePos(float dt);

    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void ccTouchCancelled(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    // The handler is registered by Active alone.
    void registerWithTouchDispatcher() override {}
    void onExit() override;

    const eng::Vec2 &centre() const { return m_Home; }
    const eng::Vec2 &base() const { return m_Base; }
    const eng::Vec2 &knobPoint() const { return m_Knob; }
    bool isMoving() const { return m_bMoving; }
    float radius() const { return m_fRadius; }
    int mode() const { return m_nMode; }
    eng::Sprite *knob() const { return m_pKnob; }
    eng::Sprite *baseSprite() const { return m_pBase; }
    // View coordinates of the last steering target; (0, 0) before any.
    const eng::Vec2 &lastWalkTarget() const { return m_LastWalkTarget; }

    // The player character's screen point in engine coordinates, and its NPC index (the scene
    // gives both every drawn frame).
    eng::Vec2 m_PlayerPoint;
    int m_nPlayerNpc = 0;

private:
    bool Trading() const;
    void SetOpacities(int nKnob, int nBase);
    // Base and knob home, the sprites there, dimmed, not moving.
    void ResetToHome();

    eng::Vec2 m_Home, m_Base, m_Knob;
    eng::Vec2 m_LastWalkTarget;
    eng::Size m_Visible;
    float m_fRadius = 0;
    int m_nMode = 0;
    eng::Sprite *m_pKnob = nullptr;
    eng::Sprite *m_pBase = nullptr;
    iCoreShell *m_pCoreShell = nullptr;
    bool m_bActive = false;
    bool m_bMoving = false;
    bool m_bRegistered = false; // the touch handler is in the dispatcher
    int m_nHeld = 0;            // fingers the stick claimed that are still down
};
