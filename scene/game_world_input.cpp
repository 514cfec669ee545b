// Taps on the game world, and the attack-range sprites of an aimed skill.

#include <string>

#include "core/player/player.h"
#include "core/world/core_option.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "core/world/ui_records.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/sprite.h"
#include "platform/engine/widget_layer.h"
#include "render/layout_values.h"
#include "scene/game_world.h"
#include "scene/joystick.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/items/item_records.h"

namespace {

// The relation mask of every relation, and the one relation that attacks.
constexpr int kAnyRelation = 31;
// The answer of GetNPCRelation is compared with this value as a whole, not tested as a bit.
// Another answer takes the plain lock path in ccTouchesBegan instead of the skill path.
constexpr int kRelationEnemy = 8;
// The shortcut record's entry that holds the left (attack) skill.
constexpr int kLeftSkillShortcut = 9;

} // namespace

// Runs as the last step of the tap sequence started in ccTouchesBegan and hides the effect, so the
// last frame does not stay on the map.
void GameWorld::touchFinish() {
    if (!m_pTapEffect)
        return;
    m_pTapEffect->stopAllActions();
    m_pTapEffect->setVisible(false);
}

// Handles one tap in a fixed order: blocking states, joystick, tap effect, state icons, then
// characters, objects and walking. Each stage that takes the tap returns, so moving a stage
// changes what wins when things overlap. Only one touch of the set is used.
void GameWorld::ccTouchesBegan(eng::TouchSet *pTouches, eng::TouchEvent *) {
    if (m_nModalCount > 0)
        return;
    // Hiding the open menu does not use up the tap: the same touch goes on to the stages below.
    if (m_pPkMenu && m_pPkMenu->isVisible()) {
        m_pPkMenu->setVisible(false);
        ApplyLayoutWithContentAlign(m_pPkMenu, kLayoutFile, "PK_Menu_Hide");
    }
    if (Player && Player[CLIENT_PLAYER_INDEX].CheckTrading())
        return;
    eng::Touch *pTouch = pTouches ? pTouches->anyObject() : nullptr;
    if (!pTouch)
        return;
    if (m_pJoystick && m_pJoystick->isIn(pTouch))
        return;
    // The tap is kept in two coordinate readings: this one places the effect and tests the icons,
    // while m_TouchPoint is turned into the point given to the core.
    const eng::Vec2 at = pTouch->location();
    m_TouchPoint = pTouch->locationInView();

    if (m_pTapEffect) {
        m_pTapEffect->setPosition(at);
        // A second tap may come while the first effect still plays. Without this stop, the older
        // sequence would reach its touchFinish call and hide the new effect early.
        m_pTapEffect->stopAllActions();
        if (eng::Animate *pAnimate = m_pTapAnimation ? eng::Animate::create(m_pTapAnimation) : nullptr)
            m_pTapEffect->runAction(
                eng::Sequence::create({pAnimate, eng::CallFunc::create([this] { touchFinish(); })}));
        m_pTapEffect->setVisible(true);
    }

    if (m_pSkillStateLayer) {
        const std::vector<eng::Node *> &icons = m_pSkillStateLayer->children();
        const eng::Vec2 bar = m_pSkillStateLayer->position();
        // Walks from the last child to the first, so where two icons overlap the later one gets
        // the tap.
        for (auto it = icons.rbegin(); it != icons.rend(); ++it) {
            eng::Node *pIcon = *it;
            if (!pIcon)
                break;
            if (!pIcon->isVisible())
                continue;
            const float k = pIcon->scaleX();
            const eng::Size &size = pIcon->contentSize();
            // With the bar at x 100, an icon 40 wide, scale 0.5 and offset 30, the cell starts at
            // 100 - 10 + 30 = 120 and is 20 wide.
            const eng::Vec2 &c = pIcon->position();
            // As the bar lays its icons out: the x offset unscaled, the y offset scaled.
            const eng::Rect cell(bar.x - size.width * k / 2 + c.x, bar.y - size.height * k / 2 + c.y * k,
                                 size.width * k, size.height * k);
            if (cell.contains(at)) {
                // The icon's tag goes into the record as the id of the state to describe, and the
                // cell goes along as its place and size on screen.
                KUiItemdObject state = {0,
                                        pIcon->tag(),
                                        -1,
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        cell.origin.x,
                                        cell.origin.y,
                                        cell.size.width,
                                        cell.size.height};
                OpenDesc(DESC_KIND_STATE, &state, DESC_SOURCE_NONE);
                return;
            }
        }
    }

    // Undoes the map's zoom about the screen centre. With a width of 800 and s = 0.5, ox is 200: a
    // tap at x 600 becomes (600 - 200) / 0.5 = 800, while the centre, 400, stays 400. The scale
    // must not be zero here.
    const float s = g_nMapScale;
    const float ox = (1 - s) * visibleSize.width / 2, oy = (1 - s) * visibleSize.height / 2;
    m_TouchPoint = eng::Vec2((m_TouchPoint.x - ox) / s, (m_TouchPoint.y - oy) / s);
    if (!g_pCoreShell)
        return;
    const int x = static_cast<int>(m_TouchPoint.x), y = static_cast<int>(m_TouchPoint.y);

    bool bNpcHit = false;
    KUiPlayerItem npc = {};
    int nKind = 0;
    // A stall ends the tap before any lock is changed. An enemy is locked together with the left
    // skill. Someone else is locked plainly, and the tap ends there if the core accepts it.
    if (g_pCoreShell->FindSelectNPC(x, y, kAnyRelation, false, &npc, nKind)) {
        if (g_pCoreShell->GetGameData(CORE_DATA_NPC_HAS_STALL, 0, static_cast<intptr_t>(npc.uId))) {
            g_pCoreShell->OperationRequest(CORE_OP_VIEW_STALL, 0, npc.nIndex);
            return;
        }
        if (g_pCoreShell->GetNPCRelation(npc.nIndex) == kRelationEnemy) {
            KUiShortcutBar bar = {};
            g_pCoreShell->GetGameData(CORE_DATA_SHORTCUTS, reinterpret_cast<uintptr_t>(&bar), 0);
            // If the core refuses the skill on this target, the lock is set to 0 so that no
            // earlier target stays locked.
            if (!g_pCoreShell->LockSomeoneUseSkill(npc.nIndex, bar.Slot[kLeftSkillShortcut].nId))
                g_pCoreShell->LockSomeoneAction(0);
        } else if (g_pCoreShell->LockSomeoneAction(npc.nIndex)) {
            return;
        }
        // Reached for an enemy and for a refused plain lock. The object search below still runs,
        // but the tap no longer counts as one on empty ground, so the player does not walk there.
        bNpcHit = true;
    } else {
        g_pCoreShell->LockSomeoneAction(0);
    }

    int nObject = 0;
    if (g_pCoreShell->FindSelectObject(x, y, false, nObject, nKind)) {
        g_pCoreShell->LockObjectAction(nObject);
        return;
    }
    g_pCoreShell->LockObjectAction(0);
    if (!bNpcHit && GetCoreOption(CORE_OPTION_TAP_TO_WALK))
        g_pCoreShell->GotoWhere(x, y, 0);
}

void GameWorld::setAttackSprRadVisible(bool bVisible) {
    if (m_pAttackRange)
        m_pAttackRange->setVisible(bVisible);
}

// Scales the ring so that its size follows the range: a range of 300 with a base of 150 gives a
// scale of 2. A range of 0 also divides to 0 and so leaves the scale at 1. The direction centre
// takes its own scale from the layout, whatever the range.
void GameWorld::setAttackSprRadSize(float fRange) {
    const float fBase = CachedLayoutFloat("Attack_Radius", "ScaleRadiusBase");
    // A missing base divides to 0: the ring keeps its own size then.
    float fScale = static_cast<float>(KuiLayout::Div(fRange, fBase));
    if (fScale == 0)
        fScale = 1;
    if (m_pAttackRange)
        m_pAttackRange->setScale(fScale);
    if (m_pDirCentre)
        m_pDirCentre->setScale(static_cast<float>(KuiLayout::Float(kLayoutFile, "Attack_Direction", "Scale")));
}

// The centre and the marker stand in for each other. This call returns to the centre or hides
// both; setAttackSprDirPosition swaps the centre for the marker once there is a position.
void GameWorld::setAttackSprDirVisible(bool bVisible) {
    if (m_pDirCentre)
        m_pDirCentre->setVisible(bVisible);
    if (m_pDirMarker)
        m_pDirMarker->setVisible(false);
}

void GameWorld::setAttackSprDirPosition(const eng::Vec2 &p, int, int) {
    if (m_pDirCentre)
        m_pDirCentre->setVisible(false);
    if (m_pDirMarker) {
        m_pDirMarker->setPosition(p);
        m_pDirMarker->setVisible(true);
    }
}
