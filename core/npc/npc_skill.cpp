/*
 * Takes an NPC's skill from the request to the launch. ClientDoSkill checks the request, queues a
 * do_skill command and, for the client player, reports it to the server. DoSkill applies the gates
 * of state, fight mode and cost, and DoOrdinSkill stores the aim and starts either a melee form or
 * an attack or magic animation. For those animations OnSkill later launches the skill with the
 * stored aim. An aim with x = -1 carries a pool slot in y instead of a map point, and this pair is
 * passed along unresolved up to the launch.
 */
#include "core/npc/npc_skill.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/random.h"
#include "core/npc/npc.h"
#include "core/npc/npc_skill_internal.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/direction.h"
#include "core/world/net_client.h"
#include "core/world/sub_world.h"

namespace {

enum { MSG_SET_AURA = 105, AURA_MSG_SIZE = 5 };

// Optional listener, null when none is set. It is only borrowed: nothing here deletes it, so it
// must outlive its registration or be replaced by null.
KSkillUseRecorder *s_pUseRecorder = nullptr;

} // namespace

int g_MakeSkillWord(int nSkillId, int nFreeAim) {
    // The flag is added only if free aim is asked for and the skill supports a manual range;
    // otherwise the word is the plain skill id.
    return nFreeAim && g_IsManualRangeSkill(nSkillId) ? (nSkillId | SKILL_MANUAL_RANGE_FLAG) : nSkillId;
}

void g_SetSkillUseRecorder(KSkillUseRecorder *pRecorder) {
    s_pUseRecorder = pRecorder;
}

namespace npcskill {

int Launch(const KSkill *pSkill, int nNpc, int nX, int nY, int nFreeAim) {
    if (!pSkill)
        return 0;
    // The cast runs first so that the recorder can be given its result. The recorder only
    // observes; the caller receives the cast's own value.
    const int nResult = pSkill->CastWithManualRange(nNpc, nX, nY, nFreeAim);
    if (s_pUseRecorder)
        s_pUseRecorder->OnLaunch(*pSkill, nNpc, nX, nY, nFreeAim, nResult);
    return nResult;
}

void PlayPreCastSound(const KSkill *pSkill, int nFemale) {
    if (!pSkill)
        return;
    pSkill->PlayPreCastSound(nFemale);
    if (s_pUseRecorder)
        s_pUseRecorder->OnPreCastSound(*pSkill, nFemale);
}

unsigned int WorldFrame() {
    return SubWorld ? SubWorld->m_dwCurrentTime : 0;
}

void SystemMessage(const char *pUtf8, int nType, int nSubKind, int nThird) {
    KSystemMessage msg = {};
    const std::string text = utf2tcvn(pUtf8, 0);
    // The message starts zeroed and at most size - 1 bytes are copied, so a long text is cut but
    // still ends in a zero.
    std::strncpy(msg.szMessage, text.c_str(), sizeof(msg.szMessage) - 1);
    msg.eType = static_cast<uint8_t>(nType);
    msg.byConfirmType = static_cast<uint8_t>(nSubKind);
    msg.byPriority = static_cast<uint8_t>(nThird);
    // The address is that of a local variable, so the receiver must copy what it needs before this
    // call returns.
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

int SlotOf(const KSkillList &list, int nId) {
    // Slots count from 1, which leaves 0 free for "not found". Ids of 0 or less are not searched,
    // as they could match a slot that holds 0.
    for (int i = 1; nId > 0 && i < MAX_NPCSKILL; ++i)
        if (list.m_Skills[i].SkillId == nId)
            return i;
    return 0;
}

int CurrentLevelOf(const KSkillList &list, int nId) {
    const int nSlot = SlotOf(list, nId);
    return nSlot ? list.GetCurrentLevel(nSlot) : 0;
}

KSkill *Instance(int nId, int nLevel) {
    return g_SkillManager.InstanceSkill(nId, nLevel);
}

bool InRegion(const KNpc &n) {
    return SubWorld && SubWorld->m_Region && n.m_RegionIndex >= 0 && n.m_RegionIndex < MAX_REGION;
}

bool HurtDeadOrReviving(const KNpc &n) {
    return n.m_Doing == do_hurt || n.m_Doing == do_death || n.m_Doing == do_revive;
}

KNpc *TargetNpc(int nSlot) {
    // A slot whose m_dwID is 0 counts as empty, so a target that has left the pool yields null
    // even though its index is in range.
    if (!Npc || nSlot < 1 || nSlot >= MAX_NPC || !Npc[nSlot].m_dwID)
        return nullptr;
    return &Npc[nSlot];
}

int CastFrames(const KNpc &n, const KSkill &s) {
    // The horse value is used only when it is at least 1; otherwise a rider gets the same delay as
    // on foot.
    if (n.m_RideHorse && s.m_nMinTimePerCastOnHorse >= 1)
        return s.m_nMinTimePerCastOnHorse;
    return s.m_nMinTimePerCast;
}

} // namespace npcskill

using namespace npcskill;

// ---- active skill and aura

KSkill *KNpc::GetActiveSkill() const {
    if (!g_IsCastableSkillId(m_ActiveSkill))
        return nullptr;
    // The level is read from the skill list on each call, so a changed level takes effect at the
    // next cast without selecting the skill again.
    const int nLevel = CurrentLevelOf(m_SkillList, m_ActiveSkill);
    if (!g_IsValidSkillLevel(nLevel))
        return nullptr;
    return Instance(m_ActiveSkill, nLevel);
}

bool KNpc::SetActiveSkillSlot(int nSlot) {
    if (nSlot < 1 || nSlot >= MAX_NPCSKILL)
        return false;
    const int nId = m_SkillList.GetSkillId(nSlot);
    const int nLevel = m_SkillList.GetCurrentLevel(nSlot);
    if (nId == 0 || !g_IsValidSkillLevel(nLevel) || !g_IsCastableSkillId(nId))
        return false;
    const KSkill *p = Instance(nId, nLevel);
    // Passive skills cannot be selected. If no instance is available, the skill is still accepted,
    // but m_AttackRadius keeps the value of the previous one.
    if (p && p->m_eSkillStyle == SKILL_SS_PassivityNpcState)
        return false;
    m_ActiveSkill = nId;
    if (p)
        m_AttackRadius = p->m_nAttackRadius;
    return true;
}

int KNpc::SetActiveSkill(int nSkillId) {
    return SetActiveSkillSlot(m_SkillList.FindSame(nSkillId)) ? 1 : 0;
}

void KNpc::SetAuraSkill(int nSkillId, int bByUser) {
    bool bValid = false;
    if (g_IsCastableSkillId(nSkillId)) {
        const int nLevel = CurrentLevelOf(m_SkillList, nSkillId);
        if (nLevel > MAX_SKILL_LEVEL_USED) {
            bValid = true;
        } else if (nLevel > 0) {
            const KSkill *p = Instance(nSkillId, nLevel);
            bValid = p && p->m_bIsAura && p->m_eSkillStyle != SKILL_SS_PassivityNpcState;
        }
    }
    // m_PrevAuraSkill remembers what the player switched off. With aura 30 active, a user call
    // with 0 stores 30 there and clears the aura; a later automatic call with 30 then returns
    // early. When the player picks a valid aura the memory is cleared. An automatic switch-off
    // does not store anything, so that aura may come back by itself.
    if (bValid) {
        if (bByUser)
            m_PrevAuraSkill = 0;
        else if (nSkillId == m_PrevAuraSkill)
            return; // switched off by the player: not back on by itself
        // An unchanged aura sends nothing, which keeps repeated calls from producing messages.
        if (nSkillId == m_AuraSkill)
            return;
    } else {
        if (bByUser) {
            if (m_AuraSkill)
                m_PrevAuraSkill = m_AuraSkill;
        } else if (!m_AuraSkill) {
            return;
        }
        nSkillId = 0;
    }
    m_AuraSkill = nSkillId;
    const uint32_t u = static_cast<uint32_t>(nSkillId);
    // The id goes out lowest byte first, independent of the machine's byte order: 300 becomes 105,
    // 44, 1, 0, 0.
    const uint8_t msg[AURA_MSG_SIZE] = {MSG_SET_AURA, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
}

// ---- gates

bool KNpc::TestCost(int nKind, int nValue, int bShowMessage) const {
    // Costs are checked only for the client player; other NPCs pass whatever the cost kind is.
    if (!IsPlayer())
        return true;
    int64_t v = nValue;
    // Percent costs are taken from the maximum, not the current value, and rounded down: 10
    // percent of 255 is 25. The other kinds compare nValue as it is.
    switch (nKind) {
    case attrib_mana_percent:
        v = int64_t(m_CurrentManaMax) * nValue / 100;
        break;
    case attrib_stamina_percent:
        v = int64_t(m_CurrentStaminaMax) * nValue / 100;
        break;
    case attrib_life_percent:
        v = int64_t(nValue) * m_CurrentLifeMax / 100;
        break;
    default:
        break;
    }
    bool bOk = false;
    const char *pText = nullptr;
    switch (nKind) {
    case attrib_mana:
    case attrib_mana_percent:
        bOk = m_CurrentMana >= v;
        pText = "Nội lực không đủ!";
        break;
    case attrib_stamina:
    case attrib_stamina_percent:
        bOk = m_CurrentStamina >= v;
        pText = "Thể lực không đủ!";
        break;
    case attrib_life:
    case attrib_life_percent:
        bOk = v < m_CurrentLife; // a life cost must leave some life
        pText = "Sinh lực không đủ!";
        break;
    case attrib_energy:
        bOk = m_Energy >= v;
        pText = "Tụ khí không đủ!";
        break;
    default:
        // An unknown cost kind refuses the cast without a message.
        return false;
    }
    if (!bOk && bShowMessage)
        SystemMessage(pText, 0, 0, 1);
    return bOk;
}

bool KNpc::IsWeaponSkill(int nSkillId) {
    return nSkillId == 1 || nSkillId == 2 || nSkillId == 53 || nSkillId == 2104;
}

int KNpc::GetCurActiveWeaponSkill() const {
    if (!IsPlayer() || !Player)
        return 0;
    const KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    const int nType = list.GetWeaponType();
    // Type -1 selects the hand skill. Types 0 and 1 use the weapon's particular number as an index
    // into the melee or range table, so it is checked against the table size first; any other type
    // gives 0.
    if (nType == -1)
        return g_nHandSkill;
    if (nType != 0 && nType != 1)
        return 0;
    const int nParticular = list.GetWeaponParticular();
    if (nParticular < 0 || nParticular >= WEAPON_PARTICULAR_COUNT)
        return 0;
    return nType == 0 ? g_nMeleeWeaponSkill[nParticular] : g_nRangeWeaponSkill[nParticular];
}

// ---- casting

void KNpc::ClientDoSkill(int nSkillId, int nX, int nY, int nFreeAim) {
    if (m_Command == do_jump || m_Command == do_skill)
        return;
    // These range tests depend on the order of the do_ values. A new value placed inside either
    // range would block casting too.
    if ((m_Doing >= do_jump && m_Doing <= do_attack) || (m_Doing >= do_hurt && m_Doing <= do_runattackmany))
        return;
    if (!g_IsCastableSkillId(nSkillId))
        return;
    const int nLevel = CurrentLevelOf(m_SkillList, nSkillId);
    if (!g_IsValidSkillLevel(nLevel))
        return;
    const KSkill *p = Instance(nSkillId, nLevel);
    if (!p || p->m_eSkillStyle == SKILL_SS_PassivityNpcState || !CheckCanSkill() || m_RandMoveFrames >= 1)
        return;
    // The target slot indexes the pool for the server id below.
    if (nX == -1 && (!Npc || nY < 1 || nY >= MAX_NPC))
        return;
    const int nWord = g_MakeSkillWord(nSkillId, nFreeAim);
    SendCommand(do_skill, nWord, nX, nY);
    if (!IsPlayer())
        return;
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    // The queued command keeps the local pool slot, but the message carries the target's server
    // id, since a slot number has meaning only in this client.
    const int nTargetY = nX == -1 ? static_cast<int>(Npc[nY].m_dwID) : nY;
    g_pNetClient->SendClientCmdSkill(x, y, nWord, nX, nTargetY);
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_nPendingReportFrame = WorldFrame() + 5;
}

bool KNpc::DoSkill(int nX, int nY, int nFreeAim) {
    if (!InRegion(*this))
        return false;
    const bool bMe = IsPlayer();
    if (bMe && Player && Player[CLIENT_PLAYER_INDEX].CheckTrading())
        return false;
    switch (m_Doing) {
    case do_skill:
    case do_hurt:
    case do_death:
    case do_revive:
    case do_knockback:
    case do_drag:
        return false;
    default:
        break;
    }
    // Stored before the remaining gates because the launch happens later: OnSkill passes it on as
    // the free-aim argument.
    m_SkillParam = nFreeAim;
    KSkill *p = GetActiveSkill();
    if (!p)
        return false;
    if (p->m_eSkillStyle == SKILL_SS_PassivityNpcState) {
        m_LockedNpc = m_LockedObject = 0;
        return false;
    }
    if (bMe && !m_FightMode) {
        const int s = p->m_eSkillStyle;
        // Outside fight mode the client player may still use self-targeted missile or state skills
        // and melee form 9, which CastMeleeSkill turns into a jump.
        const bool bAllowed = ((s == SKILL_SS_Missles || s == SKILL_SS_InitiativeNpcState) && p->m_bTargetSelf) ||
                              (s == SKILL_SS_Melee && p->m_eMisslesForm == 9);
        if (!bAllowed) {
            SystemMessage("Nơi này không thể động võ", 0, 0, 0);
            m_LockedNpc = m_LockedObject = 0;
            return false;
        }
    }
    // The order matters: the cost test comes last, so its message appears only if the skill was
    // otherwise ready to cast. Other NPCs skip the cooldown and cost tests but still need
    // CanCastSkill.
    const bool bFail = (bMe && !m_SkillList.CanCast(m_ActiveSkill, 0)) || !p->CanCastSkill(m_Index, nX, nY) ||
                       (bMe && !TestCost(p->m_nSkillCostType, p->m_nCost, 1));
    if (bFail) {
        m_LockedNpc = m_LockedObject = 0;
        DoStand(true);
        return false;
    }
    SetDoing(do_stand);
    return DoOrdinSkill(p, nX, nY);
}

bool KNpc::DoOrdinSkill(KSkill *pSkill, int nX, int nY) {
    if (!pSkill)
        return false;
    m_DataRes.StopSound();
    if (nY < 0)
        return false;
    int tx = nX, ty = nY;
    // With x = -1, y is a pool slot and its NPC must exist in the same sub world. Any other
    // negative x is refused. The position found here serves only to turn the caster.
    if (nX < 0) {
        const KNpc *pTarget = nX == -1 ? TargetNpc(nY) : nullptr;
        if (!pTarget || pTarget->m_SubWorldIndex != m_SubWorldIndex)
            return false;
        pTarget->GetMpsPos(&tx, &ty);
    }
    m_SkillTargetX = nX;
    m_SkillTargetY = nY;
    m_DestSubWorld = m_SubWorldIndex;
    // The raw pair is kept, not tx and ty, so a launch at an NPC looks its slot up again instead
    // of using the place where it stood when the cast began.
    m_DestX = nX;
    m_DestY = nY;
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    // The difference of two ints may not fit in an int, so it is formed in 64 bits and clamped.
    // The lower bound is -INT32_MAX, whose negation still fits.
    m_Dir = g_GetDirIndex(static_cast<int>(std::clamp<int64_t>(int64_t(tx) - x, -INT32_MAX, INT32_MAX)),
                          static_cast<int>(std::clamp<int64_t>(int64_t(ty) - y, -INT32_MAX, INT32_MAX)));
    if (pSkill->m_szPreCastEffectFile[0])
        m_DataRes.SetSpecialSpr(pSkill->m_szPreCastEffectFile);
    if (IsPlayer())
        PlayPreCastSound(pSkill, m_Female);
    m_DataRes.SetBlur(pSkill->m_bNeedShadow ? 1 : 0, 3);
    const int nAnim = pSkill->m_nCharActionId;
    // This choice matters for melee skills; DoAttack and DoMagic below set m_ClientAction again
    // themselves. An id of cdo_none leaves the current action alone.
    if (nAnim > 15)
        m_ClientAction = cdo_special;
    else if (nAnim != cdo_none)
        m_ClientAction = nAnim;
    if (pSkill->m_eSkillStyle != SKILL_SS_Melee) {
        // Whole division: 65534 gives 0 and 65535 gives 1. Any nonzero result lets a player kind
        // use the shorter of its attack and cast frames.
        const int nFast = pSkill->m_nAttrib / 65535;
        if (pSkill->m_bIsPhysical)
            DoAttack(nAnim, nFast);
        else
            DoMagic(nAnim, nFast);
        return true;
    }
    m_SkillStep = 0;
    // A melee form that cannot start drops the locks and returns to standing, yet the function
    // still returns true. Callers cannot tell from the result whether the move began.
    if (!CastMeleeSkill(pSkill)) {
        m_LockedNpc = m_LockedObject = 0;
        SetProcessAI();
        DoStand(true);
        return true;
    }
    ClearProcessAI();
    // Melee forms start their cooldown here; attack and magic skills do so in OnSkill, when the
    // strike frame is reached.
    m_SkillList.SetNextCastTime(m_ActiveSkill, CastFrames(*this, *pSkill));
    return true;
}

bool KNpc::CastMeleeSkill(KSkill *pSkill) {
    if (!pSkill)
        return false;
    switch (pSkill->m_eMisslesForm) {
    case 8:
        return DoBlurAttack();
    case 9:
        // The landing point is tested before DoJump, so a refused jump changes no state here and
        // DoOrdinSkill does the cleanup.
        if (!TestJump(m_DestX, m_DestY))
            return false;
        DoJump();
        return true;
    case 11:
        return DoRunAttack();
    case 12:
        return DoManyAttack();
    case 13:
        // Replaces the aim x that DoOrdinSkill has just stored. m_DestX still holds the original
        // value.
        m_SkillTargetX = pSkill->m_nValue1;
        return DoBlurMove();
    case 14:
        return DoRushAttack();
    case 15:
        // Starts no move of its own; the result only says whether the NPC can move, and success
        // still sets the cooldown.
        return CheckCanMove();
    default:
        SetProcessAI();
        return false;
    }
}

// ---- the attack and cast doings

namespace {

int SpeedFrames(int nFrames, int nBonus) {
    // Each full 10 points of bonus remove one frame: 20 frames with a bonus of 55 give 15. The
    // clamp holds the result between 6 and 27, so a bonus of 200 ends at 6 rather than 0.
    const int64_t n = int64_t(nFrames) - nBonus / 10;
    return static_cast<int>(std::clamp<int64_t>(n, 6, 27));
}

} // namespace

void KNpc::DoAttack(int nAction, int nFast) {
    // Zero frames mean there is no animation to wait for; OnSkill handles that case separately.
    if (nAction == cdo_none) {
        m_ActionFrames = 0;
    } else if (IsKindPlayer()) {
        m_ActionFrames = nFast ? std::min(m_AttackFrames, m_CastFrames) : m_AttackFrames;
    } else {
        m_ActionFrames = SpeedFrames(m_AttackSpeedFrames, m_CurrentAttackSpeed);
    }
    m_CurrentFrame = 0;
    // Apart from action 15, the animation id is not used: one of two attack actions is drawn,
    // cdo_attack2 only when the draw from 3 is 0.
    if (nAction == 15)
        m_ClientAction = cdo_special;
    else
        m_ClientAction = g_Random(3) == 0 ? cdo_attack2 : cdo_attack1;
    SetDoing(do_attack);
    ClearProcessAI();
}

void KNpc::DoMagic(int nAction, int nFast) {
    if (nAction == cdo_none) {
        m_ActionFrames = 0;
        m_ClientAction = cdo_none;
    } else {
        // Player kinds take ready-made frame counts, while the others have theirs computed from
        // the speed bonus on every cast.
        if (IsKindPlayer())
            m_ActionFrames = nFast ? std::min(m_AttackFrames, m_CastFrames) : m_CastFrames;
        else
            m_ActionFrames = SpeedFrames(m_CastSpeedFrames, m_CurrentCastSpeed);
        m_ClientAction = nAction;
    }
    m_CurrentFrame = 0;
    SetDoing(do_magic);
    ClearProcessAI();
}

void KNpc::OnSkill() {
    // Ends the doing when the NPC is hurt, dying or reviving, or when the animation has run out.
    // The zero-frame case is kept out so that its single launch below can still happen.
    if (HurtDeadOrReviving(*this) || (WaitForFrame() && m_ActionFrames != 0)) {
        DoStand(true);
        SetProcessAI();
        return;
    }
    if (!IsReachFrame(60))
        return;
    KSkill *pActive = GetActiveSkill();
    // The cooldown always belongs to the active skill, even if a pending skill is launched
    // instead, and it starts even if the target is gone by now.
    if (pActive)
        m_SkillList.SetNextCastTime(m_ActiveSkill, CastFrames(*this, *pActive));
    m_DataRes.SetBlur(0, 3);
    const int nPending = m_PendingSkill, nPendingLevel = m_PendingSkillLevel;
    // A strike uses its pending skill once, launched or not.
    if (nPending && nPendingLevel)
        m_PendingSkill = m_PendingSkillLevel = 0;
    // The target is looked up afresh because it may have left the pool or its region since the
    // cast began; in that case nothing is launched.
    const KNpc *pTarget = m_DestX == -1 ? TargetNpc(m_DestY) : nullptr;
    if (m_DestX != -1 || (pTarget && InRegion(*pTarget))) {
        const KSkill *pCast = pActive;
        // A pending skill replaces the active one completely. If its id or level is not valid,
        // pCast becomes null and nothing is launched; there is no return to the active skill.
        if (nPending && nPendingLevel)
            pCast = g_IsValidSkillId(nPending) && g_IsValidSkillLevel(nPendingLevel) ? Instance(nPending, nPendingLevel)
                                                                                     : nullptr;
        if (pCast)
            Launch(pCast, m_Index, m_DestX, m_DestY, m_SkillParam);
    }
    if (m_ActionFrames == 0) {
        // Without an animation the cycle never completes: the one launch ends the doing.
        DoStand(true);
        SetProcessAI();
    }
}
