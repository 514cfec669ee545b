// The skill bar: the main skill and nine chosen skills as round buttons of the skill menu, their
// cool-downs, auras and casts, and their keeping in the player's task values.

#include <cstdio>
#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sub_world.h"
#include "platform/engine/action.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "render/layout_values.h"
#include "scene/game_world.h"
#include "ui/character/skill.h"
#include "scene/joystick.h"
#include "scene/my_menu.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/chat/chat_list.h"
#include "ui/items/desc.h"

namespace {

const char *const F = GameWorld::kLayoutFile;
constexpr const char *kCastTimeKey = "nextcasttext";
constexpr const char *kFallbackPicture = "ui/vohinhdoc_subskill.png";
// Skills that have a picture of their own when their icon is missing.
constexpr int kSkillHiddenPoison = 203;
constexpr int kSkillHidden = 69;
constexpr int kSkillTowardPoint = 710;
// Slot 0 holds the main skill, this slot the one aura, and the slots from kFirstOtherSlot up the
// other skills. A slot's number is also its button's tag, its SubSkill_ section number and the
// offset of its task value.
constexpr int kAuraSlot = 1;
constexpr int kFirstOtherSlot = 2;
constexpr int kRingZ = 1000;
constexpr int kCastTimeZ = 100;
constexpr int kBlinkLow = 88;
const eng::Color3B kWhite(255, 255, 255);
const eng::Color3B kGrey(166, 166, 166);
const eng::Color3B kYellow(255, 255, 0);

constexpr const char *kChatIcon = "ui/chat/ch_default.png";
constexpr const char *kModeTexts[] = {
    "Thiết lập thi triển kỹ năng tự động mục tiêu gần nhất", "Thiết lập thi triển kỹ năng tại vị trí chỉ định",
    "Thiết lập thi triển kỹ năng theo hướng nhân vật", "Thiết lập thi triển kỹ năng tại vị trí chỉ định"};

int PlayerNpc() {
    return g_PlayerNpcIndex();
}

KSkillList *PlayerSkills() {
    const int n = PlayerNpc();
    return n ? &Npc[n].m_SkillList : nullptr;
}

std::string Lower(const char *p) {
    std::string s = p ? p : "";
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Builds the key of a cached layout value: kind "Anchor" and number 9654 give
// GameWorld.AutoLayout.Anchor.9654.0, 34 characters in a buffer of 64.
std::string Generated(const char *pKind, int n) {
    char s[64];
    t_snprintf(s, sizeof s, "GameWorld.AutoLayout.%s.%d.0", pKind, n);
    return s;
}

// One cycle takes 1.5 seconds: half a second down to opacity 88, then a second up to 255. It never
// ends by itself; the node's actions must be stopped.
eng::Action *Blink() {
    return eng::RepeatForever::create(
        eng::Sequence::create({eng::FadeTo::create(0.5f, kBlinkLow), eng::FadeTo::create(1.0f, 255)}));
}

void RemoveButton(KuiMyMenu *pMenu, eng::MenuItemSprite *pButton) {
    if (pMenu && pButton && pButton->parent() == pMenu)
        pMenu->removeChild(pButton, true);
}

} // namespace

void GameWorld::SystemChatLine(const char *pUtf8) {
    if (!m_pChatList)
        return;
    static const std::string s_Sender = g_Utf8ToTcvn("Hệ thống: ");
    // The list's pictures are numbered; the system line uses its default one.
    (void)kChatIcon;
    m_pChatList->MessageArrival(0, s_Sender.c_str(), g_Utf8ToTcvn(pUtf8).c_str(), nullptr, -1, 0);
}

// Empties the slot on screen and in memory only; the saved task value and a running aura stay as
// they are. nSlot is not range-checked, so it must be a valid slot.
void GameWorld::ClearSubSkillSlot(int nSlot) {
    KSubSkillSlot &slot = m_SubSkill[nSlot];
    RemoveButton(m_pSkillMenu, slot.pButton);
    slot = KSubSkillSlot{};
}

// Saves one slot in the player's task values. The skill id is packed first and the mode is packed
// into that result; an id of 0 or less stores plain 0, which is how a slot is wiped.
void GameWorld::SetSubSkillTask(int nSlot, int nSkillId, int nMode) {
    if (!g_pCoreShell)
        return;
    int nValue = 0;
    if (nSkillId > 0)
        nValue = ZEF_StringSetValue(1, ZEF_StringSetValue(8, 0, 1, nSkillId), 9, nMode);
    g_pCoreShell->OperationRequest(CORE_OP_SET_TASK_VALUE, static_cast<uintptr_t>(TASK_SKILL_BAR + nSlot), nValue);
}

// Puts a skill on the bar and builds its button. An uncastable id, a passive skill or a full bar
// is refused before any slot changes; a later failure leaves the chosen slot empty. On success the
// result tells an aura, a skill aimed at enemies and the rest apart.
int GameWorld::SetSubSkillInfo(int nKind, int nSkillId, int nUseMode) {
    m_bSubSkillPictureOnly = false;
    if (!g_IsCastableSkillId(nSkillId))
        return SUB_SKILL_REFUSED;
    KSkill *pSkill = g_SkillManager.InstanceSkill(nSkillId, 1);
    if (!pSkill || pSkill->m_eSkillStyle == SKILL_SS_PassivityNpcState)
        return SUB_SKILL_REFUSED;

    int e = 0;
    if (nKind != SUB_SKILL_MAIN) {
        const bool bAura = pSkill->m_bIsAura != 0;
        int f = -1;
        // The search starts past the main slot, so the main skill does not count as a duplicate:
        // one skill may be both the main one and a chosen one.
        for (int i = bAura ? kAuraSlot : kFirstOtherSlot; i < SKILL_BAR_SLOTS; ++i)
            if (m_SubSkill[i].nSkillId == nSkillId) {
                f = i;
                break;
            }
        if (f >= 0) {
            if (nKind == SUB_SKILL_ADD)
                return SUB_SKILL_ON_BAR;
            if (nKind == SUB_SKILL_TOGGLE) {
                const int nNpc = PlayerNpc();
                // A running aura is switched off before its slot is cleared, otherwise
                // SubSkillAuraStep would find the aura slot empty and put the skill straight back.
                if (bAura && nNpc && Npc[nNpc].m_AuraSkill == nSkillId)
                    Npc[nNpc].SetAuraSkill(0, 1);
                ClearSubSkillSlot(f);
                return SUB_SKILL_ON_BAR;
            }
        }
        // There is one aura slot, so a new aura replaces the old one, while other skills need a
        // free slot: with slots 2 and 3 taken, e becomes 4.
        if (bAura) {
            e = kAuraSlot;
        } else {
            e = -1;
            for (int i = kFirstOtherSlot; i < SKILL_BAR_SLOTS; ++i)
                if (m_SubSkill[i].nSkillId <= 0) {
                    e = i;
                    break;
                }
            if (e < 0)
                return SUB_SKILL_REFUSED;
        }
    }

    KSubSkillSlot &slot = m_SubSkill[e];
    // The old button goes before the new picture is known, hence the full slot reset on the
    // failure paths below.
    RemoveButton(m_pSkillMenu, slot.pButton);
    slot.pButton = nullptr;
    slot.nUseMode = nUseMode;
    slot.nSkillId = nSkillId;

    eng::Sprite *pPicture = nullptr;
    if (pSkill->m_szSkillIcon[0]) {
        const std::string path = Lower(pSkill->m_szSkillIcon);
        int nOutX = 0, nOutY = 0, nW = 0, nH = 0;
        eng::Texture *t =
            ccgetTxtData(path.c_str(), 0, 0, 0, 0, nOutX, nOutY, nullptr, 0, 1, nW, nH, false, SPR_VARIANT_ELLIPSE);
        if (!t) {
            int w = 0, h = 0, frames = 0;
            t = _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
        }
        if (t)
            pPicture = eng::Sprite::createWithTexture(t);
    }
    if (!pPicture && (nSkillId == kSkillHiddenPoison || nSkillId == kSkillHidden))
        pPicture = eng::Sprite::create(kFallbackPicture);
    if (!pPicture) {
        slot = KSubSkillSlot{};
        // Set only on this path, so a caller can tell a skill that merely lacks a picture from the
        // other refusals.
        m_bSubSkillPictureOnly = true;
        return SUB_SKILL_REFUSED;
    }

    eng::MenuItemSprite *pButton =
        eng::MenuItemSprite::create(pPicture, nullptr, nullptr, [this](eng::Ref *s) { subSkillCallback(s); });
    if (!pButton) {
        slot = KSubSkillSlot{};
        return SUB_SKILL_REFUSED;
    }
    if (e == kAuraSlot)
        pButton->runAction(Blink());
    char section[32];
    t_snprintf(section, sizeof section, "SubSkill_%d", e);
    eng::Vec2 at = KuiLayout::Position(F, section);
    KuiLayout::ApplyContentAlign(pButton, F, section, &at);
    pButton->setPosition(at);
    KuiLayout::RegisterSafeAreaPosition(pButton, F, section);
    pButton->setScale(static_cast<float>(KuiLayout::Float(F, section, "Scale")));
    slot.pButton = pButton;
    // Read back from the button rather than taken from the layout value, so any shift made while
    // registering the safe area is kept in the slot.
    slot.x = pButton->position().x;
    slot.y = pButton->position().y;
    // subSkillCallback finds the slot by the tag e; the growing z-order puts a newer button above
    // the older ones.
    if (m_pSkillMenu)
        m_pSkillMenu->addChild(pButton, m_pSkillMenu->nextOrder(), e);

    if (eng::Sprite *pRing = eng::Sprite::create("circle.png")) {
        pRing->setScale(static_cast<float>(KuiLayout::Float(F, "SubSkill_Circle", "Scale")));
        pRing->setAnchorPoint(CachedLayoutPoint(Generated("Anchor", 9654).c_str(), "AnchorPoint"));
        eng::Vec2 p = KuiLayout::Position(F, "SubSkill_Circle");
        KuiLayout::ApplyContentAlign(pRing, F, "SubSkill_Circle", &p);
        pRing->setPosition(p);
        KuiLayout::RegisterSafeAreaPosition(pRing, F, "SubSkill_Circle");
        pButton->addChild(pRing, kRingZ);
    }
    if (!pButton->childByName(kCastTimeKey)) {
        const eng::Vec2 box = CachedLayoutPoint(Generated("Size", 9661).c_str(), "Size");
        if (eng::Label *pLabel = eng::Label::create("", kFontName, 14, eng::Size(box.x, box.y),
                                                    eng::TextHAlignment::Center, eng::TextVAlignment::Center)) {
            ApplyLayoutInParent(pLabel, pButton, F, "SubSkill_CastTimeLabel");
            pLabel->setColor(kYellow);
            pButton->addChild(pLabel, kCastTimeZ, kCastTimeKey);
        }
    }
    if (KSkillList *pList = PlayerSkills()) {
        const int n = pList->FindSame(nSkillId);
        slot.nLevel = pList->GetLevel(n);
        slot.uNextCastTime = pList->GetNextCastTime(n);
    }
    // Only the main slot is saved here, with the nearest-target mode; this function does not write
    // the task values of the other slots.
    if (e == 0 && nKind != SUB_SKILL_ADD)
        SetSubSkillTask(0, nSkillId, USE_MODE_NEAREST);
    // Placing an aura also sets it on the player's NPC. This flag is tested before the enemy flag,
    // so an aura that targets enemies still returns SUB_SKILL_AURA.
    if (pSkill->m_bIsAura) {
        if (const int nNpc = PlayerNpc())
            Npc[nNpc].SetAuraSkill(nSkillId, nKind == SUB_SKILL_TOGGLE ? 1 : 0);
        return SUB_SKILL_AURA;
    }
    return pSkill->m_bTargetEnemy ? SUB_SKILL_ENEMY : SUB_SKILL_OTHER;
}

// Brings an aura that runs without being on the bar into the empty aura slot, provided the player
// has a level in it. A filled aura slot ends the step at once, which keeps the call from each
// update cheap.
void GameWorld::SubSkillAuraStep() {
    const int nNpc = PlayerNpc();
    if (!nNpc || m_SubSkill[kAuraSlot].nSkillId > 0)
        return;
    const int a = Npc[nNpc].m_AuraSkill;
    if (!g_IsCastableSkillId(a))
        return;
    KSkill *pSkill = g_SkillManager.InstanceSkill(a, 1);
    KSkillList &list = Npc[nNpc].m_SkillList;
    if (pSkill && pSkill->m_bIsAura && list.GetLevel(list.FindSame(a)) > 0)
        SetSubSkillInfo(SUB_SKILL_ADD, a, USE_MODE_NEAREST);
}

// Refreshes levels and cool-downs from the player's skill list, then gives each button the first
// look that fits: running aura, cooling down, ready, or no level. Without a list the slots keep
// their last values.
void GameWorld::UpdateSubSkill() {
    SubSkillAuraStep();
    const int nNpc = PlayerNpc();
    KSkillList *pList = PlayerSkills();
    const unsigned uFrame = SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
    for (KSubSkillSlot &slot : m_SubSkill) {
        if (slot.nSkillId > 0 && pList) {
            const int n = pList->FindSame(slot.nSkillId);
            slot.nLevel = pList->GetLevel(n);
            slot.uNextCastTime = pList->GetNextCastTime(n);
        }
        if (!slot.pButton)
            continue;
        auto *pLabel = dynamic_cast<eng::Label *>(slot.pButton->childByName(kCastTimeKey));
        if (!pLabel)
            continue;
        KSkill *pSkill = slot.nSkillId > 0 ? g_SkillManager.InstanceSkill(slot.nSkillId, 1) : nullptr;
        if (nNpc && slot.nSkillId > 0 && Npc[nNpc].m_AuraSkill == slot.nSkillId && pSkill && pSkill->m_bIsAura) {
            pLabel->setString("N/A");
            pLabel->setVisible(true);
            slot.pButton->setColor(kWhite);
        } else if (uFrame < slot.uNextCastTime) {
            char s[32];
            // Frames left divided by frames per second: with half of LOGIC_FRAMES_PER_SECOND left,
            // the label shows 0.5. The branch's own test keeps the unsigned difference from
            // wrapping.
            std::snprintf(s, sizeof s, "%0.1f",
                          static_cast<double>(slot.uNextCastTime - uFrame) / LOGIC_FRAMES_PER_SECOND);
            pLabel->setString(s);
            pLabel->setVisible(true);
            slot.pButton->setColor(kGrey);
        } else if (slot.nLevel != 0) {
            pLabel->setVisible(false);
            slot.pButton->setColor(kWhite);
        } else {
            pLabel->setString("N/A");
            pLabel->setVisible(true);
            slot.pButton->setColor(kGrey);
        }
    }
}

void GameWorld::SubSkillChanged() {
    SubSkillAuraStep();
    KSkillList *pList = PlayerSkills();
    if (!pList)
        return;
    for (KSubSkillSlot &slot : m_SubSkill) {
        const int n = pList->FindSame(slot.nSkillId);
        slot.nLevel = pList->GetLevel(n);
        slot.uNextCastTime = pList->GetNextCastTime(n);
    }
}

void GameWorld::UpdateSkill(KUiSkillData *pData) {
    // The open skill panel takes the record; the bar drops what the player lost.
    if (pData && IsPanelOpen(GW_TAG_SKILL))
        if (auto *p = dynamic_cast<KuiSkill *>(childByTag(GW_TAG_SKILL)))
            p->UpdateSkill(pData);
    KSkillList *pList = PlayerSkills();
    for (int i = 0; i < SKILL_BAR_SLOTS; ++i) {
        if (m_SubSkill[i].nSkillId < 1)
            continue;
        // An index below 1 counts as not found, and a missing list gives 0 too, so the n >= 1 test
        // also guards the pList access behind it.
        const int n = pList ? pList->FindSame(m_SubSkill[i].nSkillId) : 0;
        if (n >= 1 && pList->GetLevel(n) != 0)
            continue;
        ClearSubSkillSlot(i);
        SetSubSkillTask(i, 0, 0);
    }
}

// The main button stays on screen because the first loop starts at slot 1, yet the task values of
// all slots, the main one included, are set to 0. Without the core only the buttons go.
void GameWorld::RemoveSkillSettings() {
    for (int i = kAuraSlot; i < SKILL_BAR_SLOTS; ++i)
        if (m_SubSkill[i].nSkillId > 0)
            ClearSubSkillSlot(i);
    if (!g_pCoreShell)
        return;
    g_pCoreShell->OperationRequest(CORE_OP_SET_SKILL, 0, 1);
    for (int i = 0; i < SKILL_BAR_SLOTS; ++i)
        SetSubSkillTask(i, 0, 0);
}

// Searches the chosen slots only: a skill that is just the main one gives -1.
int GameWorld::GetSubIndexBySkillID(int nSkillId) const {
    for (int i = kAuraSlot; i < SKILL_BAR_SLOTS; ++i)
        if (m_SubSkill[i].nSkillId == nSkillId)
            return i;
    return -1;
}

int GameWorld::GetSkillIDBySubIndex(int nSlot) const {
    return nSlot >= 0 && nSlot < SKILL_BAR_SLOTS ? m_SubSkill[nSlot].nSkillId : 0;
}

int GameWorld::GetUseModeBySubIndex(int nSlot) const {
    return nSlot >= 0 && nSlot < SKILL_BAR_SLOTS ? m_SubSkill[nSlot].nUseMode : 0;
}

// Changes the slot in memory and announces the mode; the task value is not written here. The mode
// test keeps the index inside kModeTexts, so a mode outside the range is stored without a chat
// line.
void GameWorld::SetSubSkillUseMode(int nSlot, int nMode) {
    if (nSlot < 0 || nSlot >= SKILL_BAR_SLOTS)
        return;
    m_SubSkill[nSlot].nUseMode = nMode;
    if (nMode >= USE_MODE_NEAREST && nMode <= USE_MODE_RELEASE)
        SystemChatLine(kModeTexts[nMode]);
}

// Choosing the running aura again turns it off and another id replaces it: with aura 5 running, 5
// sets 0 and 7 sets 7.
void GameWorld::ToggleAura(int nSkillId) {
    const int nNpc = PlayerNpc();
    if (nNpc)
        Npc[nNpc].SetAuraSkill(Npc[nNpc].m_AuraSkill == nSkillId ? 0 : nSkillId, 1);
}

void GameWorld::subSkillCallback(eng::Ref *pSender) {
    auto *pNode = dynamic_cast<eng::Node *>(pSender);
    if (m_nModalCount != 0 || !pNode)
        return;
    const int nSlot = pNode->tag();
    if (nSlot < 0 || nSlot >= SKILL_BAR_SLOTS)
        return;
    const int nSkillId = m_SubSkill[nSlot].nSkillId;
    if (!g_IsValidSkillId(nSkillId))
        return;
    KSkill *pSkill = g_SkillManager.InstanceSkill(nSkillId, 1);
    if (!pSkill || pSkill->m_eSkillStyle == SKILL_SS_PassivityNpcState)
        return;
    if (pSkill->m_bIsAura) {
        ToggleAura(nSkillId);
        return;
    }
    // The joystick's last walk target wins over the touch point; a target of 0, 0 counts as none.
    eng::Vec2 at = m_TouchPoint;
    if (m_pJoystick && (m_pJoystick->lastWalkTarget().x != 0 || m_pJoystick->lastWalkTarget().y != 0))
        at = m_pJoystick->lastWalkTarget();
    if (!g_pCoreShell)
        return;
    const int nMode = m_SubSkill[nSlot].nUseMode;
    // Decides the last argument of UseSkill: -1 for mode USE_MODE_DIRECTION, and for
    // kSkillTowardPoint in USE_MODE_HELD; 1 for everything else.
    const bool bToward = nMode == USE_MODE_DIRECTION || (nSkillId == kSkillTowardPoint && nMode == USE_MODE_HELD);
    Player[CLIENT_PLAYER_INDEX].SetRightSkill(nSkillId);
    g_pCoreShell->UseSkill(static_cast<int>(at.x), static_cast<int>(at.y), nSkillId, bToward ? -1 : 1);
}

// Casts at a point the caller has already aimed, so neither the slot's use mode nor the joystick
// is consulted and UseSkill gets -1.
void GameWorld::customSkillAttack(int nSkillId, float x, float y) {
    if (m_nModalCount != 0 || !g_IsCastableSkillId(nSkillId))
        return;
    KSkill *pSkill = g_SkillManager.InstanceSkill(nSkillId, 1);
    if (pSkill && pSkill->m_eSkillStyle == SKILL_SS_PassivityNpcState)
        return;
    if (pSkill && !pSkill->m_bIsAura) {
        if (g_pCoreShell) {
            Player[CLIENT_PLAYER_INDEX].SetRightSkill(nSkillId);
            g_pCoreShell->UseSkill(static_cast<int>(x), static_cast<int>(y), nSkillId, -1);
        }
        return;
    }
    ToggleAura(nSkillId);
}

// A null sender only repeats the announcement and redraws the button for the current state; a real
// press goes to the auto-play first.
void GameWorld::autoShortKeyCallback(eng::Ref *pSender) {
    if (m_nModalCount != 0)
        return;
    if (pSender)
        g_pAutoPlay->SetActiving(iAutoPlay::ACTIVING_SOURCE_BUTTON);
    auto *pButton = dynamic_cast<eng::MenuItemSprite *>(m_pAutoShortButton);
    if (g_pAutoPlay->IsActiving()) {
        SystemChatLine("Hiện đang trong chế độ tự đánh");
        if (pButton) {
            // The earlier blink is stopped first, or repeated calls would run several at once.
            pButton->stopAllActions();
            pButton->setNormalImage(eng::Sprite::create("spr/uigiaodien/auto_open.png"));
            pButton->setSelectedImage(eng::Sprite::create("spr/uigiaodien/auto_open_s.png"));
            pButton->setCallback([this](eng::Ref *s) { autoShortKeyCallback(s); });
            pButton->runAction(Blink());
        }
    } else {
        SystemChatLine("Hiện hãy bỏ chế độ tự đánh");
        if (pButton) {
            pButton->stopAllActions();
            // The stopped blink may have left the opacity anywhere between 88 and 255.
            pButton->setOpacity(255);
            pButton->setNormalImage(eng::Sprite::create("spr/uigiaodien/auto.png"));
            pButton->setSelectedImage(eng::Sprite::create("spr/uigiaodien/auto_s.png"));
            pButton->setCallback([this](eng::Ref *s) { autoShortKeyCallback(s); });
        }
    }
}

namespace {

// The descriptions' view of the bar: the scene's own slots and placing.
class KDescSkillBar final : public iDescSkillBar {
public:
    explicit KDescSkillBar(GameWorld &world) : m_World(world) {}
    int GetSubIndexBySkillID(int nSkillId) override { return m_World.GetSubIndexBySkillID(nSkillId); }
    int GetSkillIDBySubIndex(int nSlot) override { return m_World.GetSkillIDBySubIndex(nSlot); }
    int SetSubSkillInfo(int nKind, int nSkillId, int nUseMode) override {
        return m_World.SetSubSkillInfo(nKind, nSkillId, nUseMode);
    }
    void SetSubSkillUseMode(int nSlot, int nMode) override { m_World.SetSubSkillUseMode(nSlot, nMode); }

private:
    GameWorld &m_World;
};

} // namespace

// The adapter holds a reference to this world, so call with false before the world goes. Repeated
// calls with true reuse one adapter.
void GameWorld::RegisterDescSkillBar(bool bOn) {
    if (bOn) {
        if (!m_pDescSkillBar)
            m_pDescSkillBar = new KDescSkillBar(*this);
        KuiDesc::s_pSkillBar = m_pDescSkillBar;
        return;
    }
    // The shared pointer is cleared only if it is still this world's, so a bar registered later by
    // another scene stays. This comes before the delete, or the descriptions would keep a dangling
    // pointer.
    if (KuiDesc::s_pSkillBar == m_pDescSkillBar)
        KuiDesc::s_pSkillBar = nullptr;
    delete m_pDescSkillBar;
    m_pDescSkillBar = nullptr;
}
