/*
 * Keeps the skills of one NPC in a fixed array of slots and decides from it what can be cast, at
 * which level and when. Searches start at slot 1, because 0 is the result for "not found". A slot
 * holds a base level, bonus levels and the current level that selects the skill instance; most
 * level changes end by casting a passive skill again on the owner so that its effect follows the
 * level. Cooldowns are stored as the world frame at which a skill is ready, not as a remaining
 * time. The list functions filter the same slots into records for the interface.
 */
#include "core/npc/skill_list.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "base/str_base.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"
#include "core/world/ui_records.h"

namespace {

enum { UI_SKILL_LIST_KIND = 0x10003, UI_SKILL_PICK_KIND = 0x30003, FRAMES_PER_SECOND = 18 };

// Reads 0 while no sub-world exists; a slot with a non-zero NextCastTime then counts as still
// cooling down.
unsigned int WorldFrame() {
    return SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

// Index 0 is rejected like an index out of range, so callers need only test for null.
KNpc *NpcAt(int n) {
    return Npc && n > 0 && n < MAX_NPC ? &Npc[n] : nullptr;
}

KPlayer *ClientPlayer() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

// The message is a local struct passed by address, so the pointer is good only until
// CoreDataChanged returns. Zeroing it and copying at most size - 1 characters keeps the text
// terminated.
void SystemMessage(const char *pText) {
    KSystemMessage msg = {};
    g_StrCpyLen(msg.szMessage, pText, sizeof(msg.szMessage) - 1);
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// Tells whether a skill takes part in the bonus to all skills. Add applies the same test to newly
// learned skills, so the two must stay in step.
bool CountsForAddedLevels(int nId) {
    const KSkill *p = g_SkillManager.InstanceSkill(nId, 1);
    return p && p->m_nAttrib % 65535 >= 2;
}

} // namespace

// An id below 1 ends the loop before the first comparison; otherwise 0 would match the first empty
// slot.
int KSkillList::SlotOf(int nId) const {
    for (int i = 1; nId > 0 && i < MAX_NPCSKILL; ++i)
        if (m_Skills[i].SkillId == nId)
            return i;
    return 0;
}

// Casts the owner's active skill from a click. It checks cooldown and cost, picks a target, checks
// the distance and then hands over to ClientDoSkill. The result is 1 when the cast was passed on
// and 0 when it was refused.
int KSkillList::UseSkill(int nX, int nY, int nMode) {
    KNpc *pOwner = NpcAt(m_nNpcIndex);
    KPlayer *pPlayer = ClientPlayer();
    if (!pOwner || !pPlayer || pPlayer->CheckTrading())
        return 0;
    // The conversion works on copies, since target picking below still needs the view port
    // coordinates.
    int nMapX = nX, nMapY = nY;
    g_pScenePlace->ViewPortCoordToSpaceCoord(nMapX, nMapY, 0);
    const KSkill *pSkill = pOwner->GetActiveSkill();
    if (!pSkill || pSkill->m_bIsAura)
        return 0;
    const int nId = pSkill->m_nId;
    const int bAimed = nMode == -1 ? 1 : 0;
    // A refused cast drops both the follow target and the selection. The distance check further
    // down does not use it and clears the selection only.
    auto fail = [&]() {
        pOwner->m_FollowNpc = 0;
        pPlayer->m_nSelectedNpc = 0;
        return 0;
    };
    // CanCast comes first and reports a running cooldown itself; the cost is tested only once the
    // skill is ready.
    if (!CanCast(nId, 1) || !pOwner->TestCost(pSkill->m_nSkillCostType, pSkill->m_nCost, 1))
        return fail();

    // The old selection is cleared before the search so that it cannot be taken for a new hit.
    auto pick = [&](int nMask) {
        pPlayer->m_nSelectedNpc = 0;
        pPlayer->FindSelectNpc(nX, nY, nMask);
        return pPlayer->m_nSelectedNpc;
    };
    int nTarget = 0;
    if (bAimed) {
        // A skill that works on both sides looks for an ally first and for an enemy only when none
        // was found.
        if (pSkill->m_bTargetAlly) {
            nTarget = pick(relation_ally);
            if (!nTarget && pSkill->m_bTargetEnemy)
                nTarget = pick(relation_enemy);
        } else if (pSkill->m_bTargetEnemy) {
            nTarget = pick(relation_enemy);
        }
    } else if (pSkill->m_bTargetEnemy) {
        // An enemy skill used without aiming goes to auto play, which takes over here, before
        // target picking and the distance check.
        g_pAutoPlay->AIUseSkill(nId);
        return 1;
    } else if (pSkill->m_bTargetAlly) {
        nTarget = pick(relation_ally);
    }
    if (!nTarget) {
        // Without a target the skill falls back to the owner, or fails if it needs one. A skill
        // with neither flag goes on to be cast at the map position.
        if (pSkill->m_bTargetSelf)
            nTarget = m_nNpcIndex;
        else if (pSkill->m_bTargetOnly)
            return fail();
    }
    if (nTarget) {
        const int nDistance = NpcSet.GetDistance(m_nNpcIndex, nTarget);
        // A negative distance is treated as out of reach. The radius itself is still allowed: with
        // radius 400, distance 400 passes and 401 does not.
        if (nDistance < 0 || nDistance > pSkill->m_nAttackRadius) {
            static constexpr auto kTooFar =
                g_MakeTcvn("Bạn đứng cách tiêu điểm quá xa, trước mắt sử dụng võ công này sẽ không đủ hiệu nghiệm");
            SystemMessage(kTooFar.c_str());
            pPlayer->m_nSelectedNpc = 0;
            return 0;
        }
        // With a target, -1 and the NPC index take the place of the two map coordinates.
        pOwner->ClientDoSkill(nId, -1, nTarget, bAimed);
    } else {
        pOwner->ClientDoSkill(nId, nMapX, nMapY, bAimed);
    }
    pOwner->m_FollowNpc = 0;
    return 1;
}

int KSkillList::FindSame(int nId) {
    return SlotOf(nId);
}

// Returns the lowest empty slot, or 0 when the list is full.
int KSkillList::FindFree() {
    for (int i = 1; i < MAX_NPCSKILL; ++i)
        if (m_Skills[i].SkillId == 0)
            return i;
    return 0;
}

void KSkillList::NotifyChanged() const {
    CoreDataChanged(CORE_NOTIFY_SUB_SKILL_CHANGED, 0, 0);
}

void KSkillList::ClearCDTime(int nSlot) {
    if (!ValidSlot(nSlot))
        return;
    m_Skills[nSlot].NextCastTime = 0;
    NotifyChanged();
}

// Also drops the collected bonus to all skills, so skills added afterwards start without it.
void KSkillList::Clear() {
    for (KSkillListItem &s : m_Skills)
        s = KSkillListItem{};
    m_nAllSkillV = 0;
}

// Uses CurrentSkillLevel, so levels must be stored before the call. The result tells whether the
// skill instance exists, not whether something was cast: an active skill returns true as well. The
// slot is not checked here, which leaves that to the callers.
bool KSkillList::PassiveCast(int nSlot) {
    const KSkill *p = g_SkillManager.InstanceSkill(m_Skills[nSlot].SkillId, m_Skills[nSlot].CurrentSkillLevel);
    // Skill casting: a passive skill is cast on its owner (locally only its start event plays).
    if (p && p->m_eSkillStyle == SKILL_SS_PassivityNpcState)
        p->Cast(m_nNpcIndex, -1, m_nNpcIndex, 0, SKILL_LAUNCHER_NPC);
    return p != nullptr;
}

// Raises base and current level by the same amount, which keeps the bonus between them: 3 and 5
// raised by 2 become 5 and 7. Temporary skills are refused; their level is changed through
// AllSkillV.
int KSkillList::IncreaseLevel(int nSlot, int nAdd) {
    if (!ValidSlot(nSlot) || nAdd <= 0 || m_Skills[nSlot].bTempSkill)
        return 0;
    KSkillListItem &s = m_Skills[nSlot];
    s.SkillLevel = int8_t(s.SkillLevel + nAdd);
    s.CurrentSkillLevel = int8_t(s.CurrentSkillLevel + nAdd);
    // Practice progress belonged to the old level and starts again from zero.
    s.nExp = s.nNextExp = s.bTempSkill = 0;
    if (s.SkillLevel != 0 && !PassiveCast(nSlot))
        return 0;
    return 1;
}

// Accepts levels 0 to 63. Raising goes through IncreaseLevel, lowering is done here, and an equal
// level returns 1 without touching the practice progress.
int KSkillList::SetLevel(int nSlot, int nLevel) {
    if (!ValidSlot(nSlot) || nLevel < 0 || nLevel > 63 || m_Skills[nSlot].bTempSkill)
        return 0;
    KSkillListItem &s = m_Skills[nSlot];
    if (nLevel > s.SkillLevel)
        return IncreaseLevel(nSlot, nLevel - s.SkillLevel);
    if (nLevel < s.SkillLevel) {
        // Lowering is allowed: the server may take levels away.
        s.SkillLevel = int8_t(nLevel);
        // The current level is rebuilt from the new base and the bonus: base 4 with AddLevel 2
        // gives 6.
        s.CurrentSkillLevel = int8_t(nLevel + s.AddLevel);
        s.nExp = s.nNextExp = s.bTempSkill = 0;
        if (s.SkillLevel != 0)
            PassiveCast(nSlot);
    }
    return 1;
}

// Adds a skill or updates the one already held, and returns its slot, or 0 for an invalid id, a
// negative level or a full list. For a skill already held the level can only rise here;
// SetSkillLevel is the way to lower it.
int KSkillList::Add(int nId, int nLevel, int nExp, int nNextExp, int bTemp) {
    if (!g_IsValidSkillId(nId) || nLevel < 0)
        return 0;
    int nSlot = 0;
    for (int i = 1; i < MAX_NPCSKILL && !nSlot; ++i)
        if (m_Skills[i].SkillId == nId)
            nSlot = i;
    if (nSlot) {
        KSkillListItem &s = m_Skills[nSlot];
        if (nLevel > s.SkillLevel) {
            IncreaseLevel(nSlot, nLevel - s.SkillLevel);
            PassiveCast(nSlot);
        }
        // These follow the level change because IncreaseLevel sets both to zero.
        s.nExp = nExp;
        s.nNextExp = nNextExp;
        return nSlot;
    }
    nSlot = FindFree();
    if (!nSlot)
        return 0;
    // A newly learned skill receives the bonus collected so far: with m_nAllSkillV at 2, level 5
    // is stored with AddLevel 2 and current level 7. Temporary skills get none, just as AllSkillV
    // passes over them.
    int nAdd = 0;
    if (!bTemp) {
        const KSkill *p = g_SkillManager.InstanceSkill(nId, 1);
        if (p && p->m_nAttrib % 65535 >= 2)
            nAdd = m_nAllSkillV;
    }
    m_Skills[nSlot] =
        KSkillListItem{uint16_t(nId), int8_t(nLevel), int8_t(nAdd), int8_t(nLevel + nAdd), nExp, nNextExp, bTemp, 0};
    if (nLevel != 0)
        PassiveCast(nSlot);
    return nSlot;
}

// Success is 1 for a skill already held, as SetLevel reports it, but the slot number for a new
// one, so callers can rely only on zero or non-zero.
int KSkillList::SetSkillLevel(int nId, int nLevel) {
    int nSlot = 0;
    for (int i = 1; nId > 0 && i < MAX_NPCSKILL && !nSlot; ++i)
        if (m_Skills[i].SkillId == nId)
            nSlot = i;
    return nSlot ? SetLevel(nSlot, nLevel) : Add(nId, nLevel, 0, 0, 0);
}

// A value of 0 or less leaves the old one in place and still reports success.
int KSkillList::SetNextExp(int nSlot, int nNextExp) {
    if (!ValidSlot(nSlot))
        return 0;
    if (nNextExp > 0)
        m_Skills[nSlot].nNextExp = nNextExp;
    return 1;
}

int KSkillList::SetExp(int nSlot, int nExp) {
    if (!ValidSlot(nSlot))
        return 0;
    m_Skills[nSlot].nExp = nExp;
    return 1;
}

int KSkillList::SetTemp(int nSlot, int bTemp) {
    if (!ValidSlot(nSlot))
        return 0;
    m_Skills[nSlot].bTempSkill = bTemp;
    return 1;
}

// The other slots keep their indices; the gap is filled by the next skill that FindFree places.
int KSkillList::RemoveIdx(int nSlot) {
    if (!ValidSlot(nSlot))
        return 0;
    m_Skills[nSlot] = KSkillListItem{};
    return 1;
}

// Stores the bonus alone. CurrentSkillLevel is not recalculated and no passive skill is cast, so
// the matching current level has to be set separately through SetCurLevel.
void KSkillList::SetAddLevel(int nId, int nValue) {
    if (const int nSlot = SlotOf(nId))
        m_Skills[nSlot].AddLevel = int8_t(nValue);
}

void KSkillList::SetCurLevel(int nId, int nValue) {
    if (const int nSlot = SlotOf(nId))
        m_Skills[nSlot].CurrentSkillLevel = int8_t(nValue);
}

// Levels of 64 and above read as 0, in line with the limit of 63 in SetLevel.
int KSkillList::GetLevel(int nSlot) const {
    if (!ValidSlot(nSlot) || m_Skills[nSlot].SkillLevel >= 64)
        return 0;
    return m_Skills[nSlot].SkillLevel;
}

// Bonus levels count only on top of a learned skill: base 0 with current level 2 returns 0.
int KSkillList::GetCurrentLevel(int nSlot) const {
    if (!ValidSlot(nSlot) || m_Skills[nSlot].SkillLevel == 0)
        return 0;
    return m_Skills[nSlot].CurrentSkillLevel;
}

int KSkillList::GetAddLevel(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].AddLevel : 0;
}

int KSkillList::GetSkillId(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].SkillId : 0;
}

int KSkillList::GetExp(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].nExp : 0;
}

int KSkillList::GetNextExp(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].nNextExp : 0;
}

int KSkillList::GetTemp(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].bTempSkill : 0;
}

uint32_t KSkillList::GetNextCastTime(int nSlot) const {
    return ValidSlot(nSlot) ? m_Skills[nSlot].NextCastTime : 0;
}

void KSkillList::ClearAllCDExcept() {
    const unsigned int dwNow = WorldFrame();
    for (int i = 1; i < MAX_NPCSKILL; ++i) {
        if (m_Skills[i].NextCastTime == 0)
            continue;
        // The present frame is enough to end the cooldown, since CanCast accepts any time that is
        // not later than now.
        m_Skills[i].NextCastTime = dwNow;
        NotifyChanged();
    }
}

// ---- cooldowns

bool KSkillList::CanCast(int nId, int bMessage) const {
    // True only for a skill in the list that has a base level and whose ready frame has been
    // reached. The message appears only when the cooldown is what blocks the cast.
    const int nSlot = SlotOf(nId);
    if (!nSlot)
        return false;
    const KSkillListItem &s = m_Skills[nSlot];
    const unsigned int dwNow = WorldFrame();
    if (s.NextCastTime <= dwNow)
        return s.SkillLevel != 0;
    if (bMessage) {
        // Static, so the text is converted once, on the first refused cast that asks for a
        // message.
        static const std::string kWait =
            utf2tcvn("Phải %d giây sau bạn mới có thể tiếp tục sử dụng chiêu thức này!", 1);
        char szText[260];
        // NextCastTime is later than dwNow at this point, so the unsigned difference cannot wrap.
        const unsigned int dwLeft = s.NextCastTime - dwNow;
        // Adding 1 after the division keeps the display from reaching 0: 40 frames left show 3
        // seconds and 17 frames show 1.
        t_snprintf(szText, sizeof(szText), kWait.c_str(), static_cast<int>(dwLeft / FRAMES_PER_SECOND + 1));
        SystemMessage(szText);
        if (KPlayer *p = ClientPlayer())
            p->m_nSelectedNpc = 0;
    }
    return false;
}

void KSkillList::SetNextCastTime(int nId, int nFrames) {
    const int nSlot = SlotOf(nId);
    if (!nSlot)
        return;
    const KNpc *pOwner = NpcAt(m_nNpcIndex);
    // Without an owner, or with m_ClearCooldown at 0, each skill cools down normally.
    const int nExempt = pOwner ? pOwner->m_ClearCooldown : 0;
    if (nExempt > 0 && nExempt != nId)
        return; // while a skill is named, only that one cools down
    // Stored as an absolute frame: 36 frames from frame 1000 give 1036, two seconds later at 18
    // frames per second.
    m_Skills[nSlot].NextCastTime = WorldFrame() + static_cast<unsigned int>(nFrames);
    NotifyChanged();
}

// ---- level bonuses

void KSkillList::AllSkillV(int nId, int n) {
    // Adds n bonus levels, or takes them away when n is negative. An nId below 1 means all skills
    // that count for the bonus; otherwise only the named skill changes, and one not yet held is
    // granted as a temporary skill.
    KNpc *pOwner = NpcAt(m_nNpcIndex);
    // The scope object lives until the method returns, so its destructor runs after the last level
    // change on each exit path.
    KResourceRecalcScope scope(pOwner);
    if (nId < 1) {
        // Remembered so that Add can give the same bonus to skills learned later.
        m_nAllSkillV += n;
        for (int i = 1; i < MAX_NPCSKILL; ++i) {
            KSkillListItem &s = m_Skills[i];
            if (!g_IsValidSkillId(s.SkillId) || s.bTempSkill || !CountsForAddedLevels(s.SkillId))
                continue;
            s.AddLevel = int8_t(s.AddLevel + n);
            s.CurrentSkillLevel = int8_t(s.CurrentSkillLevel + n);
            if (s.SkillLevel != 0)
                PassiveCast(i);
        }
        return;
    }
    const KSkill *pFirst = g_SkillManager.InstanceSkill(nId, 1);
    if (!pFirst)
        return;
    const int nSlot = SlotOf(nId);
    if (nSlot) {
        KSkillListItem &s = m_Skills[nSlot];
        // A temporary skill exists only through such grants, so n changes its base level and not
        // AddLevel. Granting 2 and later -2 brings it to 0 and empties the slot.
        if (s.bTempSkill) {
            s.SkillLevel = int8_t(s.SkillLevel + n);
            s.CurrentSkillLevel = int8_t(s.AddLevel + s.SkillLevel);
            if (s.SkillLevel == 0) {
                const bool bPassive = pFirst->m_eSkillStyle == SKILL_SS_PassivityNpcState;
                s = KSkillListItem{};
                // Emptying the slot does not undo what a passive skill cast on the owner, so that
                // state is cleared separately.
                if (bPassive && pOwner)
                    pOwner->ClearSkillState(nId);
            } else {
                PassiveCast(nSlot);
            }
        } else {
            // For a learned skill the bonus goes to AddLevel, which leaves the learned level as it
            // was when the bonus is taken back.
            s.AddLevel = int8_t(s.AddLevel + n);
            s.CurrentSkillLevel = int8_t(s.CurrentSkillLevel + n);
            if (s.SkillLevel != 0)
                PassiveCast(nSlot);
        }
        return;
    }
    const int nFree = FindFree();
    if (!nFree)
        return;
    // The granted levels become the base level and the temporary flag is set, so a later call
    // takes the temporary branch above.
    m_Skills[nFree] = KSkillListItem{uint16_t(nId), int8_t(n), 0, int8_t(n), 0, 0, 1, 0};
    if (n == 0)
        return;
    PassiveCast(nFree);
    // A granted skill starts cooling down.
    if (const KSkill *p = g_SkillManager.InstanceSkill(nId, n)) {
        // The time on horseback applies only to a mounted owner and only when it is at least 1;
        // otherwise the normal time stays. SetNextCastTime finds the skill by id, so the slot has
        // to be filled before this.
        int nFrames = p->m_nMinTimePerCast;
        if (pOwner && pOwner->m_RideHorse && p->m_nMinTimePerCastOnHorse >= 1)
            nFrames = p->m_nMinTimePerCastOnHorse;
        SetNextCastTime(nId, nFrames);
    }
}

// ---- queries

int KSkillList::GetEnhancePercent(int nId) const {
    // Adds up what all learned skills contribute to skill nId, each at its current level with
    // bonuses: two skills giving 10 and 15 return 25. Ids outside 1 to 2499 return 0.
    if (nId < 1 || nId > 2499)
        return 0;
    int nSum = 0;
    for (int i = 1; i < MAX_NPCSKILL; ++i) {
        const KSkillListItem &s = m_Skills[i];
        if (!s.SkillId || !s.SkillLevel)
            continue;
        const KSkill *p = g_SkillManager.InstanceSkill(s.SkillId, s.CurrentSkillLevel);
        if (!p)
            continue;
        for (int k = 0; k < p->m_nEnhanceAttribsNum && k < MAX_SKILL_ATTRIBS; ++k)
            if (p->m_EnhanceAttribs[k].nValue[0] == nId)
                nSum += p->m_EnhanceAttribs[k].nValue[2];
    }
    return nSum;
}

namespace {

// The level of the client player's NPC, which the required levels are held against.
int PlayerLevel(int nOwner) {
    // An index of 0 means there is no client player NPC, and the owner of the list is used
    // instead.
    const int nMe = g_PlayerNpcIndex();
    const KNpc *p = NpcAt(nMe ? nMe : nOwner);
    return p ? p->m_Level : 0;
}

// Value 0 passes both hand tests, 1 only the left and 2 only the right.
bool LeftHand(const KSkill &s) {
    return s.m_eLRSkillInfo == 0 || s.m_eLRSkillInfo == 1;
}

bool RightHand(const KSkill &s) {
    return s.m_eLRSkillInfo == 0 || s.m_eLRSkillInfo == 2;
}

} // namespace

// The hand is considered only for a skill that is held, has an instance, is allowed by the
// player's level and has a style within the bounds; GetHandSkillSortList applies the same level
// and style limits.
bool KSkillList::GetSkillLRInfo(int nId, bool bLeft) const {
    const int nSlot = SlotOf(nId);
    if (!nSlot)
        return false;
    const KSkill *p = g_SkillManager.InstanceSkill(nId, m_Skills[nSlot].CurrentSkillLevel);
    if (!p || PlayerLevel(m_nNpcIndex) < p->m_usReqLevel || p->m_eSkillStyle < 0 ||
        p->m_eSkillStyle > SKILL_SS_InitiativeNpcState)
        return false;
    return bLeft ? LeftHand(*p) : RightHand(*p);
}

// Counts the skills that come before nId. With skills in slots 1, 2 and 4 and none of them a
// weapon skill, the one in slot 4 is at position 2. An id below 1 gives -1, while an id not in the
// list gives the total count.
int KSkillList::GetSkillPosition(int nId) const {
    if (nId < 1)
        return -1;
    const KNpc *pOwner = NpcAt(m_nNpcIndex);
    const int nWeapon = pOwner ? pOwner->GetCurActiveWeaponSkill() : 0;
    int nCount = 0;
    for (int i = 1; i < MAX_NPCSKILL; ++i) {
        const KSkillListItem &s = m_Skills[i];
        if (s.SkillId == nId)
            return nCount;
        if (!s.SkillId || !g_SkillManager.InstanceSkill(s.SkillId, s.SkillLevel ? s.SkillLevel : 1))
            continue;
        // Of the weapon skills only the one for the active weapon takes up a position.
        if (KNpc::IsWeaponSkill(s.SkillId) && s.SkillId != nWeapon)
            continue;
        ++nCount;
    }
    return nCount;
}

// ---- the facade's lists

int KSkillList::GetSkillSortList(KUiSkillData *pOut) const {
    if (!pOut)
        return 0;
    // The whole array is cleared whatever the result, so pOut must have room for MAX_NPCSKILL
    // records.
    std::memset(pOut, 0, sizeof(KUiSkillData) * MAX_NPCSKILL);
    const KNpc *pOwner = NpcAt(m_nNpcIndex);
    const int nWeapon = pOwner ? pOwner->GetCurActiveWeaponSkill() : 0;
    int nCount = 0;
    for (int i = 1; i < MAX_NPCSKILL && nCount < MAX_NPCSKILL; ++i) {
        const KSkillListItem &s = m_Skills[i];
        if (!s.SkillId || (KNpc::IsWeaponSkill(s.SkillId) && s.SkillId != nWeapon))
            continue;
        // A skill not yet learned has no level of its own to look up, so its level 1 instance is
        // used and it still appears in the list.
        const KSkill *p = g_SkillManager.InstanceSkill(s.SkillId, s.SkillLevel ? s.CurrentSkillLevel : 1);
        if (!p || p->m_eSkillStyle < 0 || p->m_eSkillStyle > SKILL_SS_PassivityNpcState)
            continue;
        pOut[nCount++] = KUiSkillData{UI_SKILL_LIST_KIND, s.SkillId, s.SkillLevel};
    }
    return nCount;
}

int KSkillList::GetHandSkillSortList(KUiSkillData *pOut, int nHand) const {
    if (!pOut)
        return 0;
    std::memset(pOut, 0, sizeof(KUiSkillData) * SKILL_PICK_RECORDS);
    const KNpc *pOwner = NpcAt(m_nNpcIndex);
    // Record 0 is reserved for the active weapon skill, with id 0 when there is no owner. The
    // count therefore starts at 1, and the loop below leaves weapon skills out so that they are
    // not listed twice.
    pOut[0] = KUiSkillData{UI_SKILL_PICK_KIND, pOwner ? pOwner->GetCurActiveWeaponSkill() : 0, 0};
    int nCount = 1;
    const int nLevel = PlayerLevel(m_nNpcIndex);
    for (int i = 1; i < MAX_NPCSKILL && nCount < SKILL_PICK_RECORDS; ++i) {
        const KSkillListItem &s = m_Skills[i];
        if (!s.SkillId || !s.SkillLevel || KNpc::IsWeaponSkill(s.SkillId))
            continue;
        const KSkill *p = g_SkillManager.InstanceSkill(s.SkillId, s.CurrentSkillLevel);
        if (!p || nLevel < p->m_usReqLevel || p->m_eSkillStyle < 0 || p->m_eSkillStyle > SKILL_SS_InitiativeNpcState)
            continue;
        // Any nHand other than 1 means the right hand. Aura child skills are kept out of the right
        // list only.
        if (nHand == 1 ? !LeftHand(*p) : (!RightHand(*p) || g_SkillManager.IsAuraChildSkill(s.SkillId)))
            continue;
        // The last field is the page of 8 records. The weapon record takes a place on page 0, so
        // seven more fit there and record 8 opens page 1.
        pOut[nCount] = KUiSkillData{UI_SKILL_PICK_KIND, s.SkillId, nCount / 8};
        ++nCount;
    }
    return nCount;
}

int KSkillList::GetLeftSkillSortList(KUiSkillData *pOut) const {
    return GetHandSkillSortList(pOut, 1);
}

int KSkillList::GetRightSkillSortList(KUiSkillData *pOut) const {
    return GetHandSkillSortList(pOut, 2);
}

namespace {

// The learned non-weapon skills the player's level allows and bPick accepts, as pick records
// of 8 per page; the rest of the SKILL_PICK_RECORDS records zero.
template <class Pick> int PickSkills(const KSkillListItem *pSkills, int nPlayerLevel, KUiSkillData *pOut, Pick bPick) {
    if (!pOut)
        return 0;
    std::memset(pOut, 0, sizeof(KUiSkillData) * KSkillList::SKILL_PICK_RECORDS);
    // No record is reserved for a weapon skill here, so the count starts at 0 and can stay there.
    int nCount = 0;
    for (int i = 1; i < MAX_NPCSKILL && nCount < KSkillList::SKILL_PICK_RECORDS; ++i) {
        const KSkillListItem &s = pSkills[i];
        if (!s.SkillId || !s.SkillLevel || KNpc::IsWeaponSkill(s.SkillId))
            continue;
        const KSkill *p = g_SkillManager.InstanceSkill(s.SkillId, s.CurrentSkillLevel);
        if (!p || nPlayerLevel < p->m_usReqLevel || !bPick(*p))
            continue;
        pOut[nCount] = KUiSkillData{UI_SKILL_PICK_KIND, s.SkillId, nCount / 8};
        ++nCount;
    }
    return nCount;
}

} // namespace

// Offers missile and melee skills that target enemies, without auras. The enemy flag separates
// this list from the support list, which requires it to be off, so no skill appears in both.
int KSkillList::GetAttackSkillSortList(KUiSkillData *pOut) const {
    return PickSkills(m_Skills, PlayerLevel(m_nNpcIndex), pOut, [](const KSkill &k) {
        return (k.m_eSkillStyle == SKILL_SS_Missles || k.m_eSkillStyle == SKILL_SS_Melee) && k.m_nAttrib % 65535 >= 2 &&
               !k.m_bIsAura && k.m_bTargetEnemy;
    });
}

// Offers missile and initiative state skills that can target the caster but not enemies. Auras are
// included unless bNoAura is set.
int KSkillList::GetSupportSkillSortList(KUiSkillData *pOut, int bNoAura) const {
    return PickSkills(m_Skills, PlayerLevel(m_nNpcIndex), pOut, [bNoAura](const KSkill &k) {
        return (k.m_eSkillStyle == SKILL_SS_Missles || k.m_eSkillStyle == SKILL_SS_InitiativeNpcState) &&
               !k.m_bTargetEnemy && k.m_bTargetSelf && !(bNoAura && k.m_bIsAura);
    });
}
