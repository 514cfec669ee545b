/*
 * Runs a skill button that doubles as an aiming pad. ccTouchBegan finds the item, takes its skill
 * and use mode from the scene and centres the pad on it; ccTouchMoved turns the knob's offset into
 * m_Aim, a point on the zoomed screen. Depending on the mode, the action comes from the item's
 * callback at the press, from updatePos through CastHeld during the hold, or from ccTouchEnded.
 * EndPress clears the press and puts m_state back to Waiting, without which no further touch is
 * taken.
 */
#include "scene/my_menu.h"

#include <cmath>

#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_option.h"
#include "core/world/core_shell.h"
#include "core/world/direction.h"
#include "core/world/game_world.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"

namespace {

constexpr float kTwoPi = 6.283185308f;
constexpr float kDegreesPerRadian = 57.29577950560105f;
constexpr float kDegreesPerDirection = 5.625f;
constexpr int kDirectionOfAngleZero = 16;
constexpr int kMaxSkillLevel = 63;
// The skill whose mode 1 casts toward the point and whose mode 3 aims with its own range; the
// skill of form 1 that shows no direction.
constexpr int kSkillTowardPoint = 710;
constexpr int kSkillNoDirection = 1110;
constexpr int kFormLine = 1;
constexpr int kFormSpread = 2;
constexpr int kFormSector = 12;

// Null when the current world is not a GameWorld, so callers test the result.
GameWorld *Scene() {
    return dynamic_cast<GameWorld *>(g_pGameWorld);
}

// The reach that sizes the range ring and the aim: skill 710 released aims with its "Param1".
int SkillRange(const KSkill &skill, int nSkillId, int nUseMode) {
    return nSkillId == kSkillTowardPoint && nUseMode == GameWorld::USE_MODE_RELEASE ? skill.m_nValue1
                                                                                    : skill.m_nAttackRadius;
}

int PlayerNpc() {
    return g_PlayerNpcIndex();
}

// The instance at the player's current level of a learned skill, or null.
KSkill *CurrentInstance(int nSkillId) {
    const int nNpc = PlayerNpc();
    if (!nNpc || !g_IsValidSkillId(nSkillId))
        return nullptr;
    KSkillList &list = Npc[nNpc].m_SkillList;
    const int nLevel = list.GetCurrentLevel(list.FindSame(nSkillId));
    // Levels outside 1 to 63 do not reach the skill manager.
    if (nLevel < 1 || nLevel > kMaxSkillLevel)
        return nullptr;
    return g_SkillManager.InstanceSkill(nSkillId, nLevel);
}

// The zoom is about the middle of the screen: screen = view * s + offset. With s 0.8 and width
// 1000, ox is 100 and the middle stays at 500 * 0.8 + 100 = 500. Callers divide by s, so the map
// scale must not be 0.
void ZoomOffset(float &s, float &ox, float &oy) {
    s = g_nMapScale;
    ox = (1 - s) * visibleSize.width / 2;
    oy = (1 - s) * visibleSize.height / 2;
}

// Added when a button is enlarged and taken off by ShrinkItem; the old size comes back as long as
// the layout value is the same both times.
float ScaleDelta() {
    return static_cast<float>(KuiLayout::Float(KuiMyMenu::kLayoutFile, "KuiMyMenu.ScaleDelta", "A"));
}

} // namespace

int convertDir360ToDir64(float fAngle) {
    // Converting NaN or infinity to int is undefined.
    if (!std::isfinite(fAngle))
        return kDirectionOfAngleZero;
    // Truncates to steps of 5.625 degrees, counted from 16: 90 gives 16 + 16 = 32, and 270 gives
    // 48 + 16 = 64, wrapped to 0. A negative angle can give a negative result, so ccTouchMoved
    // wraps it again.
    return (static_cast<int>(std::fmod(fAngle, 360.0f) / kDegreesPerDirection) + kDirectionOfAngleZero) % 64;
}

float getDistance(float x1, float y1, float x2, float y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

KuiMyMenu *KuiMyMenu::menuWithItem(eng::MenuItem *pItem) {
    return create(pItem);
}

KuiMyMenu *KuiMyMenu::create(eng::MenuItem *pItem) {
    KuiMyMenu *p = new KuiMyMenu();
    if (!p->initWithItems({pItem})) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    p->m_nOrder = pItem ? 1 : 0;
    // Set before touch is enabled, since registerWithTouchDispatcher reads it.
    p->setTouchPriority(-128);
    p->setTouchMode(eng::TouchMode::OneByOne);
    p->setTouchEnabled(true);
    p->setEnabled(true);
    p->setIgnoreAnchorPointForPosition(true);
    p->setAnchorPoint(KuiLayout::Point(kLayoutFile, "KuiMyMenu.AutoLayout.Anchor.142.0", "AnchorPoint"));
    // The buttons are placed in screen points.
    p->setPosition(0, 0);
    p->setSelectedItem(nullptr);
    p->setState(State::Waiting);
    p->initWithCenter();
    return p;
}

bool KuiMyMenu::initWithCenter() {
    visibleSize = eng::Director::instance().visibleSize();
    m_Aim = eng::Vec2(visibleSize.width / 2, visibleSize.height / 2);
    m_PadCentre = m_Knob = eng::Vec2(visibleSize.width, kOffScreenY);
    const float fScale = static_cast<float>(KuiLayout::Float(kLayoutFile, "KuiMyMenu.Generated.A", "A"));
    m_pRing = eng::Sprite::create("useskill_b.png");
    m_pKnobSprite = eng::Sprite::create("useskill_z.png");
    for (eng::Sprite *s : {m_pRing, m_pKnobSprite}) {
        if (!s)
            continue;
        s->setPosition(m_PadCentre);
        s->setScale(fScale);
        s->setVisible(false);
        addChild(s);
    }
    Active();
    return true;
}

void KuiMyMenu::Active() {
    if (m_bActive)
        return;
    m_bActive = true;
    schedule(&KuiMyMenu::updatePos);
}

void KuiMyMenu::Inactive() {
    if (!m_bActive)
        return;
    m_bActive = false;
    unschedule(&KuiMyMenu::updatePos);
    eng::TouchDispatcher::instance().removeDelegate(this);
}

void KuiMyMenu::registerWithTouchDispatcher() {
    eng::TouchDispatcher::instance().addTargetedDelegate(this, touchPriority(), true);
}

void KuiMyMenu::setSpritePoint(const eng::Vec2 &p) {
    Active();
    m_PadCentre = m_Knob = p;
    for (eng::Sprite *s : {m_pRing, m_pKnobSprite})
        if (s)
            s->setPosition(p);
}

void KuiMyMenu::setSpriteVisible(bool bVisible) {
    for (eng::Sprite *s : {m_pRing, m_pKnobSprite})
        if (s)
            s->setVisible(bVisible);
}

void KuiMyMenu::setSpriteOpacity(int nOpacity) {
    for (eng::Sprite *s : {m_pRing, m_pKnobSprite})
        if (s)
            s->setOpacity(static_cast<uint8_t>(nOpacity));
}

void KuiMyMenu::setSpriteOrder(int nZ) {
    // A value below 1 selects the order fixed in create; ccTouchBegan passes 0 for that.
    const int z = nZ >= 1 ? nZ : m_nOrder;
    for (eng::Sprite *s : {m_pRing, m_pKnobSprite})
        if (s)
            reorderChild(s, z);
}

float KuiMyMenu::getUseRadius() const {
    // Half the ring's width plus the option's value; without a ring the option counts alone. The
    // minimum applies to the sum.
    const float r =
        (m_pRing ? m_pRing->contentSize().width / 2 : 0) + static_cast<float>(GetCoreOption(CORE_OPTION_SKILL_RADIUS));
    return r < MIN_USE_RADIUS ? static_cast<float>(MIN_USE_RADIUS) : r;
}

float KuiMyMenu::getRad(const eng::Vec2 &from, const eng::Vec2 &to) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float fLength = std::sqrt(dx * dx + dy * dy);
    // A zero-length vector has no direction: it counts as angle 0.
    if (fLength < 0.001f)
        return 0;
    const float c = std::acos(std::max(-1.0f, std::min(1.0f, dx / fLength)));
    return dy >= 0 ? c : kTwoPi - c;
}

float KuiMyMenu::getAngleSigned() const {
    return getRad(m_PadCentre, m_Knob) * kDegreesPerRadian;
}

eng::Vec2 KuiMyMenu::getDirection() const {
    const float d = getVelocity();
    if (d < 0.001f)
        return eng::Vec2();
    return eng::Vec2((m_PadCentre.x - m_Knob.x) / d, (m_PadCentre.y - m_Knob.y) / d);
}

float KuiMyMenu::getVelocity() const {
    return getDistance(m_Knob.x, m_Knob.y, m_PadCentre.x, m_PadCentre.y);
}

bool KuiMyMenu::Trading() const {
    return g_pCoreShell && g_pCoreShell->GetTradeState();
}

// The custom state marks an enlarged item. Clearing it here keeps a second call from shrinking the
// item below its own size.
void KuiMyMenu::ShrinkItem(eng::MenuItem *pItem) {
    if (!pItem || !pItem->customState())
        return;
    pItem->setScale(pItem->scaleX() - ScaleDelta());
    pItem->setCustomState(0);
}

// Undoes the zoom and flips y to run downwards: with scale 0.8 in a 1000 x 600 view, aim (580,
// 380) becomes x = 480 / 0.8 = 600 and y = 600 - 320 / 0.8 = 200.
void KuiMyMenu::AimInView(float &x, float &y) const {
    float s, ox, oy;
    ZoomOffset(s, ox, oy);
    x = (m_Aim.x - ox) / s;
    y = visibleSize.height - (m_Aim.y - oy) / s;
}

bool KuiMyMenu::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_bActive || Trading() || m_state != State::Waiting || !m_enabled)
        return false;
    // A hidden ancestor hides the button too, though its own flag may still say visible.
    for (const eng::Node *n = this; n; n = n->parent())
        if (!n->isVisible())
            return false;
    eng::MenuItem *pItem = itemForTouch(pTouch);
    setSelectedItem(pItem);
    if (!pItem)
        return false;
    GameWorld *pScene = Scene();
    m_bHeld = false;
    m_uNextCastFrame = 0;
    const int nSlot = pItem->tag();
    m_nSkillId = pScene ? pScene->GetSkillIDBySubIndex(nSlot) : 0;
    m_nUseMode = pScene ? pScene->GetUseModeBySubIndex(nSlot) : 0;
    // The item may go away in its callback (a removed skill): kept until the press is done.
    pItem->retain();
    // This skill fires once at the press instead: the changed mode also makes ccTouchMoved ignore
    // the drag and keeps updatePos from casting.
    if (m_nSkillId == kSkillTowardPoint && m_nUseMode == GameWorld::USE_MODE_HELD) {
        m_nUseMode = GameWorld::USE_MODE_DIRECTION;
        activateItem(pItem);
    } else if (m_nUseMode == GameWorld::USE_MODE_NEAREST || m_nUseMode == GameWorld::USE_MODE_DIRECTION) {
        activateItem(pItem);
    }

    m_state = State::TrackingTouch;
    if (pItem->name() == "box") {
        // A box button is a toggle: one press selects and enlarges it, the next undoes both, and
        // EndPress(true) leaves its look alone.
        if (pItem->isSelected()) {
            pItem->unselected();
            ShrinkItem(pItem);
        } else {
            pItem->selected();
            pItem->setScale(pItem->scaleX() + ScaleDelta());
            pItem->setCustomState(1);
        }
    } else {
        pItem->selected();
        if (!pItem->customState()) {
            pItem->setScale(pItem->scaleX() + ScaleDelta());
            pItem->setCustomState(1);
        }
    }
    setSpriteOrder(0);
    setSpritePoint(pItem->position());

    if (m_nSkillId > 0 && pScene) {
        KSkill *pSkill = CurrentInstance(m_nSkillId);
        if (pSkill && !pSkill->m_bIsAura) {
            // Held mode shows the range ring whatever the option says; an aura leaves the ring
            // untouched.
            if (m_nUseMode == GameWorld::USE_MODE_HELD || GetCoreOption(CORE_OPTION_SHOW_SKILL_RANGE))
                pScene->setAttackSprRadVisible(true);
            pScene->setAttackSprRadSize(static_cast<float>(SkillRange(*pSkill, m_nSkillId, m_nUseMode)));
        }
    }
    if (m_pRing) {
        m_pRing->setVisible(true);
        m_pRing->setOpacity(PAD_OPACITY);
    }
    const eng::Vec2 p = pTouch->location();
    // A touch may hit the item yet lie outside the use radius. The press is then undone and the
    // touch not claimed, though a mode that fires at the press has already run its callback.
    const bool bTaken = getDistance(p.x, p.y, m_PadCentre.x, m_PadCentre.y) <= getUseRadius();
    if (bTaken)
        m_Knob = p;
    else
        EndPress(true); // no end or cancel will come for it
    pItem->release();
    return bTaken;
}

void KuiMyMenu::ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *) {
    if (m_state != State::TrackingTouch)
        return;
    GameWorld *pScene = Scene();
    if (pScene && g_pCoreShell && Trading())
        return;
    if (m_nUseMode != GameWorld::USE_MODE_HELD && m_nUseMode != GameWorld::USE_MODE_RELEASE)
        return;
    const float r = getUseRadius();
    eng::Vec2 p = pTouch->location();
    const float d0 = getDistance(p.x, p.y, m_PadCentre.x, m_PadCentre.y);
    // A finger outside the circle keeps its direction, with its distance cut to r.
    if (d0 > r)
        p = eng::Vec2(m_PadCentre.x + (p.x - m_PadCentre.x) / d0 * r, m_PadCentre.y + (p.y - m_PadCentre.y) / d0 * r);
    m_Knob = p;
    // Held casting starts with the first move, not at the press.
    m_bHeld = true;
    if (m_pKnobSprite) {
        m_pKnobSprite->setVisible(true);
        m_pKnobSprite->setOpacity(PAD_OPACITY);
    }

    // Aim distance per pad unit, so the rim stands for the full reach: range 400 over r 100 gives
    // 4, and a knob 50 out aims 200 away. Without a usable skill instance the view height serves
    // as the reach.
    float f = visibleSize.height / r;
    if (!g_IsCastableSkillId(m_nSkillId))
        return;
    int nForm = -1;
    KSkill *pSkill = CurrentInstance(m_nSkillId);
    if (pSkill && !pSkill->m_bIsAura) {
        f = static_cast<float>(SkillRange(*pSkill, m_nSkillId, m_nUseMode)) / r;
        nForm = pSkill->m_eMisslesForm;
    }
    const float fAngle = getAngleSigned();
    int mx = 0, my = 0;
    if (const int nNpc = PlayerNpc())
        Npc[nNpc].GetMpsPos(&mx, &my);
    const int d = static_cast<int>(f * getDistance(m_Knob.x, m_Knob.y, m_PadCentre.x, m_PadCentre.y));
    const int nDir = ((convertDir360ToDir64(fAngle) % 64) + 64) % 64;
    // The shift by 10 divides by 1024, so a table entry of 1024 moves the target by the whole d.
    int tx = mx - ((d * g_nCos[nDir]) >> 10);
    int ty = my - ((d * g_nSin[nDir]) >> 10);
    if (SubWorld)
        SubWorld[0].GetLocalPositionByMps(tx, ty, 0);
    float s, ox, oy;
    ZoomOffset(s, ox, oy);
    m_Aim = eng::Vec2(tx * s + ox, ty * s + oy);
    int nIndex = -1;
    // Other forms pass -1. The 64 directions fall into 16 sectors, numbered the other way round
    // with 0 kept at 0: direction 16 is k = 4 and index 12, direction 60 is k = 15 and index 1.
    if (nForm == kFormSpread || nForm == kFormSector || (nForm == kFormLine && m_nSkillId != kSkillNoDirection)) {
        const int k = nDir / 4;
        nIndex = k > 0 ? 16 - k : k;
    }
    if (pScene)
        pScene->setAttackSprDirPosition(eng::Vec2((m_Aim.x - ox) / s, (m_Aim.y - oy) / s), nIndex,
                                        static_cast<int>(fAngle));
}

// Shared by a press that ended, was cancelled or was refused. With bBoxTest a box item keeps its
// toggled look; without it, as on a cancel, the box is deselected too.
void KuiMyMenu::EndPress(bool bBoxTest) {
    m_Knob = m_PadCentre;
    setSpriteVisible(false);
    setSpritePoint(eng::Vec2(visibleSize.width, kOffScreenY));
    if (GameWorld *pScene = Scene()) {
        pScene->setAttackSprRadVisible(false);
        pScene->setAttackSprDirVisible(false);
    }
    eng::MenuItem *pItem = selectedItem();
    if (pItem && (!bBoxTest || pItem->name() != "box")) {
        pItem->unselected();
        ShrinkItem(pItem);
    }
    m_state = State::Waiting;
    m_nUseMode = 0;
    m_nSkillId = 0;
    m_bHeld = false;
    m_uNextCastFrame = 0;
}

void KuiMyMenu::ccTouchEnded(eng::Touch *, eng::TouchEvent *) {
    if (m_state != State::TrackingTouch)
        return;
    // A trade that began during the press ends it without a cast.
    const bool bCast = m_nUseMode == GameWorld::USE_MODE_RELEASE && !Trading();
    // Copied before EndPress, which zeroes the skill and the mode.
    const int nSkillId = m_nSkillId;
    float x = 0, y = 0;
    AimInView(x, y);
    // Holds a reference on the menu itself, so it outlives the cast even if that drops the last
    // other one.
    retain();
    EndPress(true);
    if (bCast)
        if (GameWorld *pScene = Scene())
            pScene->customSkillAttack(nSkillId, x, y);
    release();
}

void KuiMyMenu::ccTouchCancelled(eng::Touch *, eng::TouchEvent *) {
    if (m_state != State::TrackingTouch)
        return;
    EndPress(false);
}

void KuiMyMenu::CastHeld() {
    GameWorld *pScene = Scene();
    if (!pScene || !g_pCoreShell || !g_IsCastableSkillId(m_nSkillId) || !SubWorld)
        return;
    const unsigned uFrame = SubWorld[0].m_dwCurrentTime;
    // At most one cast per logic frame, however many frames are drawn in it: after a cast in frame
    // 500 the next waits for 501.
    if (uFrame < m_uNextCastFrame)
        return;
    const int nNpc = PlayerNpc();
    if (!nNpc || !Npc[nNpc].CheckCanSkill() || !Npc[nNpc].m_SkillList.CanCast(m_nSkillId, 0))
        return;
    KSkill *pSkill = CurrentInstance(m_nSkillId);
    if (!pSkill || pSkill->m_bIsAura || pSkill->m_eSkillStyle == SKILL_SS_PassivityNpcState)
        return;
    // Set after the checks, so a refused try does not use up the frame.
    m_uNextCastFrame = uFrame + 1;
    float x = 0, y = 0;
    AimInView(x, y);
    pScene->customSkillAttack(m_nSkillId, x, y);
}

void KuiMyMenu::updatePos(float) {
    if (m_pKnobSprite)
        m_pKnobSprite->setPosition(m_Knob);
    if (m_nUseMode == GameWorld::USE_MODE_HELD && m_bHeld)
        CastHeld();
}
