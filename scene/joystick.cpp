/*
 * Turns a finger in the lower left of the screen into walk orders for the player character. The
 * touch handlers only place two logical points, base and knob; the offset between them is the
 * whole steering state that getVelocity, getDirection and onRun read. updatePos, scheduled while
 * the stick is active, lets the knob sprite trail the logical knob, so the picture may lag but
 * steering does not. Orders go out through the core shell, which initWithCenter clears, so
 * setCoreShell has to follow it.
 */
#include "scene/joystick.h"

#include <cmath>

#include "core/world/core_shell.h"
#include "platform/engine/director.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"

namespace {

constexpr const char *kLayoutFile = "spr/uigiaodien/game_world.ini";
constexpr float kTwoPi = 6.283185308f;

float Length(const eng::Vec2 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

Joystick *Joystick::JoystickWithCenter(const eng::Vec2 &centre, float fRadius, eng::Sprite *pKnob, eng::Sprite *pBase,
                                       int nMode) {
    Joystick *p = eng::createObject<Joystick>();
    if (!p)
        return nullptr;
    return p->initWithCenter(centre, fRadius, pKnob, pBase, nMode);
}

Joystick *Joystick::initWithCenter(const eng::Vec2 &centre, float fRadius, eng::Sprite *pKnob, eng::Sprite *pBase,
                                   int nMode) {
    m_nMode = nMode;
    // Must be false before the Active call below, which returns at once on an active stick and
    // would then neither schedule updatePos nor register the handler.
    m_bActive = false;
    m_bMoving = false;
    m_fRadius = fRadius;
    m_Visible = eng::Director::instance().visibleSize();
    m_pCoreShell = nullptr;
    m_LastWalkTarget = eng::Vec2();
    m_Home = m_Base = m_Knob = centre;
    m_pKnob = pKnob;
    m_pBase = pBase;
    if (m_pBase) {
        m_pBase->setPosition(m_Base);
        addChild(m_pBase, 0, BASE_SPRITE_TAG);
    }
    if (m_pKnob) {
        m_pKnob->setPosition(m_Base);
        addChild(m_pKnob, 1);
    }
    SetOpacities(KNOB_REST_OPACITY, BASE_REST_OPACITY);
    Active();
    return this;
}

void Joystick::SetOpacities(int nKnob, int nBase) {
    if (m_pKnob)
        m_pKnob->setOpacity(static_cast<uint8_t>(nKnob));
    if (m_pBase)
        m_pBase->setOpacity(static_cast<uint8_t>(nBase));
}

// Without a core shell this reads as not trading, so the stick still follows the finger.
bool Joystick::Trading() const {
    return m_pCoreShell && m_pCoreShell->GetTradeState();
}

void Joystick::Active() {
    if (m_bActive)
        return;
    m_bActive = true;
    schedule(&Joystick::updatePos);
    // Inactive keeps the handler registered, so the flag stops a second registration when the
    // stick is switched on again; onExit clears it.
    if (!m_bRegistered) {
        eng::TouchDispatcher::instance().addTargetedDelegate(this, TOUCH_PRIORITY, false);
        m_bRegistered = true;
    }
    // A finger that stayed on the stick through the lock (a loading screen, a panel) steers again
    // at once: the dispatcher never hands a touch already down to a handler, so without this the
    // stick stays dead until the finger is lifted.
    if (m_nHeld > 0) {
        SetOpacities(KNOB_TOUCHED_OPACITY, BASE_TOUCHED_OPACITY);
        if (m_pBase)
            m_pBase->setPosition(m_Base);
        // Moves made while off did not change m_Knob, so the offset from before the lock decides
        // here, with the same threshold as ccTouchMoved.
        m_bMoving = getVelocity() >= kDeadZone * m_fRadius;
    }
}

void Joystick::Inactive() {
    if (!m_bActive)
        return;
    m_bActive = false;
    SetOpacities(KNOB_REST_OPACITY, BASE_REST_OPACITY);
    // Only the sprite moves. m_Base keeps its value, and Active puts the sprite back on it if a
    // finger is still held.
    if (m_pBase && m_pKnob)
        m_pBase->setPosition(m_pKnob->position());
    m_bMoving = false;
    if (m_pCoreShell)
        m_pCoreShell->SetNpcCurPos();
    unschedule(&Joystick::updatePos);
    // The handler stays, to keep the finger it holds; while off it claims nothing new and its
    // moves steer nothing.
}

void Joystick::onExit() {
    eng::TouchDispatcher::instance().removeDelegate(this);
    m_bRegistered = false;
    // With the handler removed, no end event will arrive for a held finger, so the count restarts
    // here.
    m_nHeld = 0;
    eng::Layer::onExit();
}

bool Joystick::isInTouchRegion(const eng::Vec2 &p) const {
    // The minimum widens a small region and the screen share then caps it, so the cap wins. With
    // home x 150, radius 80 and width 1136, max(270, 400) is 400, under the cap of 568; at width
    // 700 the cap gives 350.
    const float fRight =
        std::min(std::max(m_Home.x + 1.5f * m_fRadius, kRegionMinRight), kRegionWidthCap * m_Visible.width);
    const float fTop =
        std::min(std::max(m_Home.y + 0.65f * m_fRadius, kRegionMinTop), kRegionHeightCap * m_Visible.height);
    return p.x >= 0 && p.x <= fRight && p.y >= 0 && p.y <= fTop;
}

bool Joystick::isIn(eng::Touch *pTouch) const {
    return m_bActive && pTouch && isInTouchRegion(pTouch->location());
}

bool Joystick::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_bActive || Trading())
        return false;
    const eng::Vec2 p = pTouch->location();
    if (!isInTouchRegion(p))
        return false;
    setVisible(true);
    SetOpacities(KNOB_TOUCHED_OPACITY, BASE_TOUCHED_OPACITY);
    // Both points start under the finger, so the offset is zero and nothing walks until a drag
    // leaves the dead zone. m_Home stays put for the later reset.
    m_Knob = m_Base = p;
    if (m_pKnob)
        m_pKnob->setPosition(p);
    if (m_pBase)
        m_pBase->setPosition(p);
    m_bMoving = false;
    ++m_nHeld;
    return true;
}

void Joystick::ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_bActive || Trading())
        return;
    const eng::Vec2 p = pTouch->location();
    const eng::Vec2 d(p.x - m_Base.x, p.y - m_Base.y);
    const float fLength = Length(d);
    if (fLength < kDeadZone * m_fRadius) {
        m_Knob = m_Base;
        // The stop is sent only on the change from moving to resting, not for each small move
        // inside the dead zone.
        const bool bWasMoving = m_bMoving;
        m_bMoving = false;
        if (bWasMoving && m_pCoreShell)
            m_pCoreShell->SetNpcCurPos();
    } else if (fLength > m_fRadius) {
        // Keeps the direction and cuts the length to the radius: with radius 100, a drag of (120,
        // 160) has length 200 and leaves the knob at (60, 80) from the base.
        m_Knob = eng::Vec2(m_Base.x + d.x / fLength * m_fRadius, m_Base.y + d.y / fLength * m_fRadius);
        m_bMoving = true;
    } else {
        m_Knob = p;
        m_bMoving = true;
    }
}

void Joystick::ResetToHome() {
    m_Base = m_Knob = m_Home;
    if (m_pKnob)
        m_pKnob->setPosition(m_Knob);
    SetOpacities(KNOB_REST_OPACITY, BASE_REST_OPACITY);
    if (m_pBase)
        m_pBase->setPosition(m_Knob);
    m_bMoving = false;
}

void Joystick::ccTouchEnded(eng::Touch *, eng::TouchEvent *) {
    // A trade that began while steering still lets go of the stick, but the character is the
    // trade's to hold: no facade call then. Off, the stick stopped the character already and the
    // world is the lock's.
    const bool bStop = m_bActive && !Trading();
    ResetToHome();
    if (m_nHeld > 0)
        --m_nHeld;
    if (bStop && m_pCoreShell)
        m_pCoreShell->SetNpcCurPos();
}

void Joystick::ccTouchCancelled(eng::Touch *pTouch, eng::TouchEvent *pEvent) {
    ccTouchEnded(pTouch, pEvent);
}

void Joystick::updatePos(float) {
    const eng::Vec2 L = KuiLayout::Position(kLayoutFile, "Joystick");
    // When the layout position changes, home, base, knob and both sprites shift by the same
    // amount, so a drag in progress keeps its offset and direction. The tolerance ignores float
    // noise.
    if (std::fabs(L.x - m_Home.x) > kLayoutFollow || std::fabs(L.y - m_Home.y) > kLayoutFollow) {
        const eng::Vec2 d(L.x - m_Home.x, L.y - m_Home.y);
        m_Home = L;
        m_Base = eng::Vec2(m_Base.x + d.x, m_Base.y + d.y);
        m_Knob = eng::Vec2(m_Knob.x + d.x, m_Knob.y + d.y);
        for (eng::Sprite *s : {m_pKnob, m_pBase})
            if (s)
                s->setPosition(s->position().x + d.x, s->position().y + d.y);
    }
    if (!m_pKnob)
        return;
    const eng::Vec2 at = m_pKnob->position();
    const eng::Vec2 e(m_Knob.x - at.x, m_Knob.y - at.y);
    // Each step covers 45% of the remaining gap, whatever the frame time: 10 becomes 5.5, then
    // about 3.0. Easing alone would never quite arrive, hence the snap.
    if (Length(e) <= kKnobSnap)
        m_pKnob->setPosition(m_Knob);
    else
        m_pKnob->setPosition(at.x + kKnobEase * e.x, at.y + kKnobEase * e.y);
}

// A distance from base to knob, not a speed; ccTouchMoved holds it to the radius.
float Joystick::getVelocity() const {
    return Length(eng::Vec2(m_Knob.x - m_Base.x, m_Knob.y - m_Base.y));
}

float Joystick::getAngleSigned() const {
    const eng::Vec2 d(m_Knob.x - m_Base.x, m_Knob.y - m_Base.y);
    const float fLength = Length(d);
    if (fLength < 0.001f)
        return 0;
    // acos covers only 0 to 180 degrees, so a knob below the base is mirrored: straight down gives
    // 90, then 270. The result runs from 0 up to 360 and is not negative. The clamp keeps rounding
    // from pushing acos out of its domain.
    float a = std::acos(std::max(-1.0f, std::min(1.0f, d.x / fLength)));
    if (d.y < 0)
        a = kTwoPi - a;
    return a * 57.29577950560105f;
}

eng::Vec2 Joystick::getDirection() const {
    // Points from the knob back to the base, so a drag to the right gives (-1, 0); a centred knob
    // gives (0, 0).
    const eng::Vec2 d(m_Base.x - m_Knob.x, m_Base.y - m_Knob.y);
    const float fLength = Length(d);
    return fLength < 0.001f ? eng::Vec2() : eng::Vec2(d.x / fLength, d.y / fLength);
}

void Joystick::onRun() {
    if (getVelocity() < kDeadZone * m_fRadius)
        return;
    // The target lies three times the knob offset from the player, so it keeps running ahead as
    // m_PlayerPoint is updated.
    const float tx = m_PlayerPoint.x + kGain * (m_Knob.x - m_Base.x);
    const float ty = m_PlayerPoint.y + kGain * (m_Knob.y - m_Base.y);
    if (!m_pCoreShell)
        return;
    m_pCoreShell->LockSomeoneAction(0);
    m_pCoreShell->LockObjectAction(0);
    // The shell counts y down from the top, hence the flip: player (480, 320), offset (40, 30) and
    // height 640 give (600, 410), sent as (600, 230).
    m_LastWalkTarget = eng::Vec2(tx, m_Visible.height - ty);
    m_pCoreShell->GotoWhere(static_cast<int>(tx), static_cast<int>(m_Visible.height - ty), 0);
}
