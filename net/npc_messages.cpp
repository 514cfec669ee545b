/*
 * Applies the server's messages about characters to the local Npc array. A handler copies the
 * packed message out of the raw bytes, turns the server id into a local index and drops the
 * message when the id is not in view or a checked value is out of range. It then queues a command
 * with SendCommand, acts at once with ProcNetCommand, or writes the state directly. Many handlers
 * finish by stamping the NPC with g_StampNpc. Several treat the player's own character apart from
 * the others.
 */
#include <cstddef>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/str_base.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/world/client_callback.h"
#include "core/world/core_option.h"
#include "core/world/sub_world.h"
#include "net/protocol_process.h"
#include "net/world_messages.h"

namespace {

#pragma pack(push, 1)
// Packed to match the message byte for byte: 1 + 4 + 4 + 4 = 13. The static_assert stops the build
// if a changed field would shift the ones after it.
struct KNpcPointMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    int32_t nX;
    int32_t nY;
};
static_assert(sizeof(KNpcPointMsg) == 13, "S2C_NET_COMMAND_WALK, RUN, JUMP");

struct KNpcHurtMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    uint8_t btUnused;
    int32_t nParam[3];
};
static_assert(sizeof(KNpcHurtMsg) == 18, "S2C_NET_COMMAND_HURT");

struct KNpcIdOnly {
    uint8_t ProtocolType;
    uint32_t dwID;
};
static_assert(sizeof(KNpcIdOnly) == 5, "S2C_NET_COMMAND_DEATH, S2C_REQUEST_NPC_FAIL");

struct KNpcSkillFailedMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    int32_t nSkillID;
    int32_t nX;
    int32_t nY;
};
static_assert(sizeof(KNpcSkillFailedMsg) == 17, "S2C_NET_COMMAND_SKILL_FAILED");

struct KNpcFlyCharMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    int32_t nKind;
    int32_t nValue;
};
static_assert(sizeof(KNpcFlyCharMsg) == 13, "S2C_NET_COMMAND_FLY_CHAR");

struct KNpcSkillMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    uint32_t dwSkillWord;
    int32_t nLevel;
    int32_t nX;
    int32_t nY;
};
static_assert(sizeof(KNpcSkillMsg) == 21, "S2C_NET_COMMAND_SKILL, S2C_DIRECTLY_CAST_SKILL");

struct KNpcMenuStateMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    uint8_t btState;
};
static_assert(sizeof(KNpcMenuStateMsg) == 6, "S2C_NPC_SET_MENU_STATE");

struct KNpcValueMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    int32_t nValue;
};
static_assert(sizeof(KNpcValueMsg) == 9, "S2C_NET_COMMAND_SIT, S2C_NET_COMMAND_SET_HORSE");

struct KNpcSetPosMsg {
    uint8_t ProtocolType;
    uint32_t dwID;
    int32_t nX;
    int32_t nY;
    uint8_t btUnused[4];
};
static_assert(sizeof(KNpcSetPosMsg) == 17, "S2C_NET_COMMAND_SET_POS");

struct KNpcSleepMsg {
    uint8_t ProtocolType;
    uint8_t btSleep;
    uint32_t dwID;
};
static_assert(sizeof(KNpcSleepMsg) == 6, "S2C_NPC_SLEEP_SYNC");

// The target array has its full size on the wire, 1 + 4 + 20 * 4 + 4 = 89, so the count sits
// behind all 20 slots however few are in use.
struct KRunAttackMsg {
    uint8_t ProtocolType;
    uint32_t dwAttacker;
    uint32_t dwTargets[NPC_RUN_ATTACK_TARGETS];
    int32_t nCount;
};
static_assert(sizeof(KRunAttackMsg) == 89, "S2C_SET_RUN_ATTACK_TAG");
#pragma pack(pop)

// Copies the bytes instead of casting the pointer, because a message can start at an address that
// does not suit its integers. The caller must have sizeof(T) readable bytes at p.
template <typename T> T Load(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The local index of a server id in view, 0 when none.
int InView(uint32_t dwID) {
    return g_FindNpc(dwID);
}

// Converts the text from UTF-8 to TCVN before showing it. The message lives on this stack frame,
// so the receiver may use the pointer only during the call.
void ShowTradeText(const char *pUtf8) {
    KSystemMessage msg;
    std::memset(&msg, 0, sizeof msg);
    const std::string text = utf2tcvn(pUtf8, 0);
    g_StrCpyLen(msg.szMessage, text.c_str(), sizeof(msg.szMessage) - 1);
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// Shared path of walk and run, which differ only in the command they queue. A point off the map is
// dropped before it reaches the NPC.
void QueueMove(const unsigned char *pMsg, int nCmd) {
    const KNpcPointMsg m = Load<KNpcPointMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!n || !g_ValidMapPoint(m.nX, m.nY))
        return;
    // The client moves its own character itself, unless a random-move effect drives it.
    if (!g_IsOtherNpc(n) && !Npc[n].NeedRandMove())
        return;
    Npc[n].SendCommand(nCmd, m.nX, m.nY, 0);
    g_StampNpc(n);
}

} // namespace

// The trade-state texts of the menu-state message, as typed (UTF-8).
const char *const g_szTradeOnText = "Bạn hiện giờ có thể giao dịch";
const char *const g_szTradeOffText = "Bạn hiện giờ không thể giao dịch";

void KProtocolProcess::NetCommandWalk(const unsigned char *pMsg) {
    QueueMove(pMsg, do_walk);
}

void KProtocolProcess::NetCommandRun(const unsigned char *pMsg) {
    QueueMove(pMsg, do_run);
}

// Unlike walk and run, a jump makes no exception for a random-move effect: it is applied to other
// NPCs only.
void KProtocolProcess::NetCommandJump(const unsigned char *pMsg) {
    const KNpcPointMsg m = Load<KNpcPointMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!g_IsOtherNpc(n) || !g_ValidMapPoint(m.nX, m.nY))
        return;
    Npc[n].SendCommand(do_jump, m.nX, m.nY, 0);
    g_StampNpc(n);
}

void KProtocolProcess::NetCommandHurt(const unsigned char *pMsg) {
    const KNpcHurtMsg m = Load<KNpcHurtMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!n)
        return;
    Npc[n].ProcNetCommand(do_hurt, m.nParam[0], m.nParam[1], m.nParam[2]);
    g_StampNpc(n);
}

void KProtocolProcess::NetCommandDeath(const unsigned char *pMsg) {
    const int n = InView(Load<KNpcIdOnly>(pMsg).dwID);
    if (!n)
        return;
    Npc[n].ProcNetCommand(do_death, 0, 0, 0);
    Npc[n].ClearNormalState();
    // Set after the death command, so the life is 0 whatever the command left there.
    Npc[n].m_CurrentLife = 0;
    g_StampNpc(n);
}

void KProtocolProcess::NetCommandSkillFailed(const unsigned char *pMsg) {
    const KNpcSkillFailedMsg m = Load<KNpcSkillFailedMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!n)
        return;
    KNpc &npc = Npc[n];
    // The cast did not happen, so the skill's next cast time goes back to 0 instead of keeping the
    // client waiting.
    if (m.nSkillID > 0)
        npc.m_SkillList.SetNextCastTime(m.nSkillID, 0);
    // The message also carries a position to correct the NPC's place, but a dying or reviving NPC
    // is left where it is.
    if (npc.m_Doing != do_revive && npc.m_Doing != do_death && g_ValidMapPoint(m.nX, m.nY))
        npc.SetPos(m.nX, m.nY);
    g_StampNpc(n);
}

void KProtocolProcess::NetCommandFlyChar(const unsigned char *pMsg) {
    const KNpcFlyCharMsg m = Load<KNpcFlyCharMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!n)
        return;
    // Kinds above 1 are shown regardless of settings; kinds 0 and 1 need the all-damage option.
    // The NPC is stamped even when nothing is shown.
    if (GetCoreOption(CORE_OPTION_ALL_DAMAGE) || m.nKind > 1)
        Npc[n].AddFlyChar(m.nKind, m.nValue);
    g_StampNpc(n);
}

void KProtocolProcess::NetCommandSkill(const unsigned char *pMsg) {
    const KNpcSkillMsg m = Load<KNpcSkillMsg>(pMsg);
    // Bit 30 is a flag outside the skill number: 0x40000005 gives skill 5. Bit 31 stays in, so a
    // word that has it turns negative and fails the range check. The full word, flag included,
    // goes to ProcNetCommand below.
    const int nSkill = static_cast<int>(m.dwSkillWord & 0xBFFFFFFFu);
    if (nSkill < 1 || nSkill > MAX_SKILL - 1)
        return;
    // The level goes to the skill list, which indexes level data by it.
    if (m.nLevel < 1 || m.nLevel > 63)
        return;
    int nY = m.nY;
    if (nY < 0)
        return;
    // An X of -1 means the target is an NPC and Y holds its server id, which is replaced here by
    // the local index. The target must be in view and in a region. Other negative X values are
    // refused.
    if (m.nX < 0) {
        if (m.nX != -1)
            return;
        const int t = InView(static_cast<uint32_t>(nY));
        if (!t || Npc[t].m_RegionIndex < 0)
            return;
        nY = t;
    } else if (!g_ValidMapPoint(m.nX, nY)) {
        return;
    }
    const int n = InView(m.dwID);
    if (!g_IsOtherNpc(n))
        return;
    KNpc &npc = Npc[n];
    // The level is stored before do_skill runs, so the skill list already holds it when the cast
    // is processed.
    npc.m_SkillList.SetSkillLevel(nSkill, m.nLevel);
    npc.SendCommand(do_none, 0, 0, 0);
    npc.ProcNetCommand(do_skill, m.nX, nY, static_cast<int>(m.dwSkillWord));
    g_StampNpc(n);
    ++npc.m_ServerSkillCount;
}

// Casts the skill object directly instead of giving the NPC a command, and accepts the own
// character too. X and Y follow the same convention as in NetCommandSkill.
void KProtocolProcess::s2cDirectlyCastSkill(const unsigned char *pMsg) {
    const KNpcSkillMsg m = Load<KNpcSkillMsg>(pMsg);
    int nY = m.nY;
    if (m.nX == -1) {
        const int t = InView(static_cast<uint32_t>(nY));
        if (!t || Npc[t].m_RegionIndex < 0)
            return;
        nY = t;
    } else if (!g_ValidMapPoint(m.nX, nY)) {
        return;
    }
    const int n = InView(m.dwID);
    if (!n)
        return;
    const int nSkill = static_cast<int>(m.dwSkillWord);
    if (m.nLevel < 1 || m.nLevel > 63 || nSkill < 1 || nSkill > MAX_SKILL)
        return;
    // Skills and levels count from 1 but the table from 0: skill 5 at level 3 is slot [4][2]. An
    // empty slot is filled through InstanceSkill, which may also fail.
    KSkill *pSkill = g_SkillManager.m_pOrdinSkill[nSkill - 1][m.nLevel - 1];
    if (!pSkill)
        pSkill = g_SkillManager.InstanceSkill(nSkill, m.nLevel);
    if (!pSkill)
        return;
    KNpc &npc = Npc[n];
    pSkill->Cast(n, m.nX, nY, 0, SKILL_LAUNCHER_NPC);
    // Styles above 3 keep a wait of 0. For the others a rider uses the horseback time, but only if
    // it is positive; otherwise the normal time stands.
    int nFrames = 0;
    if (pSkill->m_eSkillStyle <= 3) {
        nFrames = pSkill->m_nMinTimePerCast;
        if (npc.m_RideHorse && pSkill->m_nMinTimePerCastOnHorse > 0)
            nFrames = pSkill->m_nMinTimePerCastOnHorse;
    }
    npc.m_SkillList.SetNextCastTime(nSkill, nFrames);
}

void KProtocolProcess::s2cNpcSetMenuState(const unsigned char *pMsg) {
    if (!Npc)
        return;
    const KNpcMenuStateMsg m = Load<KNpcMenuStateMsg>(pMsg);
    const int nOwn = g_PlayerNpcIndex();
    if (nOwn > 0 && Npc[nOwn].m_dwID == m.dwID) {
        KNpc &npc = Npc[nOwn];
        // The old state is compared before SetMenuState overwrites it. State 2 shows the "on" text
        // each time it arrives, while the "off" text appears only on a change from 2 to 0 or 1; a
        // change from 2 to 3 shows nothing.
        if (m.btState == 2)
            ShowTradeText(g_szTradeOnText);
        else if (m.btState < 2 && npc.GetMenuState() == 2)
            ShowTradeText(g_szTradeOffText);
        npc.SetMenuState(m.btState);
        return;
    }
    if (const int n = InView(m.dwID))
        Npc[n].SetMenuState(m.btState);
}

void KProtocolProcess::NetCommandSit(const unsigned char *pMsg) {
    const KNpcValueMsg m = Load<KNpcValueMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!n)
        return;
    // The value -2 means stand up; any other value is passed on as the parameter of the sit
    // command.
    if (m.nValue == -2)
        Npc[n].SendCommand(do_stand, 0, 0, 0);
    else
        Npc[n].SendCommand(do_sit, m.nValue, 0, 0);
    g_StampNpc(n);
}

void KProtocolProcess::NetCommandSetPos(const unsigned char *pMsg) {
    const KNpcSetPosMsg m = Load<KNpcSetPosMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!n || !g_ValidMapPoint(m.nX, m.nY))
        return;
    const bool bMoved = Npc[n].SetPos(m.nX, m.nY);
    Npc[n].ProcNetCommand(do_stand, 0, 0, 0);
    g_StampNpc(n);
    // The auto-return position follows only when SetPos reports a move, so a refused position is
    // not recorded.
    if (bMoved)
        NoteAutoReturnPosition(n, m.nX, m.nY);
}

void KProtocolProcess::RequestNpcFail(const unsigned char *pMsg) {
    // Touches only the table of open NPC requests; the Npc array is not searched for this id.
    const uint32_t dwID = Load<KNpcIdOnly>(pMsg).dwID;
    if (NpcSet.IsNpcRequestExist(dwID))
        NpcSet.RemoveNpcRequest(dwID);
}

void KProtocolProcess::NpcSleepSync(const unsigned char *pMsg) {
    const KNpcSleepMsg m = Load<KNpcSleepMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!n)
        return;
    Npc[n].m_DataRes.SetSleepState(m.btSleep);
    g_StampNpc(n);
}

void KProtocolProcess::NetCommandSetHorse(const unsigned char *pMsg) {
    const KNpcValueMsg m = Load<KNpcValueMsg>(pMsg);
    const int n = InView(m.dwID);
    if (!n)
        return;
    KNpc &npc = Npc[n];
    // Other NPCs just take the value, while the own character goes through SwitchRideHorse. The
    // resources are updated afterwards from m_RideHorse, so they show what the NPC ended up with
    // and not the raw message value.
    if (g_IsOtherNpc(n))
        npc.m_RideHorse = m.nValue;
    else
        npc.SwitchRideHorse(m.nValue);
    npc.m_DataRes.SetHorse(npc.m_HorseType);
    npc.m_DataRes.SetRideHorse(npc.m_RideHorse);
    g_StampNpc(n);
}

void KProtocolProcess::s2cSetRunAttackTag(const unsigned char *pMsg) {
    const KRunAttackMsg m = Load<KRunAttackMsg>(pMsg);
    if (m.dwAttacker == 0)
        return;
    const int n = InView(m.dwAttacker);
    if (!n)
        return;
    KNpc &npc = Npc[n];
    // The list and the message both hold 20 ids.
    const int nCount = m.nCount < 0 ? 0 : m.nCount > NPC_RUN_ATTACK_TARGETS ? NPC_RUN_ATTACK_TARGETS : m.nCount;
    npc.m_RunAttackCapacity = NPC_RUN_ATTACK_TARGETS;
    npc.m_RunAttackCount = nCount;
    // Copies only the ids in use: a count of 25 has been cut to 20 and copies 80 bytes, a count of
    // -3 has become 0 and copies none. Slots past the count keep their old contents.
    std::memcpy(npc.m_RunAttackIds, pMsg + offsetof(KRunAttackMsg, dwTargets),
                sizeof(uint32_t) * static_cast<size_t>(nCount));
    npc.DoRunAttackMany();
}
