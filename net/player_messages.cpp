#include "net/protocol_process.h"

#include <cstring>

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/net_client.h"
#include "core/world/sub_world.h"
#include "net/player_msg_helpers.h"

#pragma pack(push, 1)
struct S2C_SYNC_CUR_NORMAL_DATA_MSG {
    uint8_t ProtocolType;
    int32_t m_nCurLife;
    int32_t m_nCurStamina;
    int32_t m_nCurMana;
    int32_t m_nRage;
    uint8_t m_btTeamData;
};
struct S2C_SYNC_TASK_VALUE_MSG {
    uint8_t ProtocolType;
    int32_t m_nValue;
    uint16_t m_wTaskID;
};
struct S2C_EXTEND_LIMITS_MSG {
    uint8_t ProtocolType;
    uint16_t m_wLength;
    char m_szTag[4];
    int32_t m_nLifeLimit;
    int32_t m_nManaLimit;
};
struct C2S_APPLY_TEAM_INFO_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwNpcID;
};
#pragma pack(pop)
static_assert(sizeof(S2C_SYNC_CUR_NORMAL_DATA_MSG) == 18, "");
static_assert(sizeof(S2C_SYNC_TASK_VALUE_MSG) == 7, "");
static_assert(sizeof(S2C_EXTEND_LIMITS_MSG) == 15, "");
static_assert(sizeof(C2S_APPLY_TEAM_INFO_MSG) == 5, "");

namespace {

constexpr uint8_t kApplyTeamInfo = 0x4E;

template <class T> T Read(const unsigned char *p) {
    T m;
    std::memcpy(&m, p, sizeof(T));
    return m;
}

int NotNegative(int n) {
    return n < 0 ? 0 : n;
}

// Asks the server for the own team's details.
void ApplySelfTeamInfo(const KNpc &own) {
    C2S_APPLY_TEAM_INFO_MSG m = {kApplyTeamInfo, own.m_dwID};
    if (g_pNetClient)
        g_pNetClient->SendPackToServer(&m, sizeof(m));
}

} // namespace

void KProtocolProcess::SyncCurNormalData(const unsigned char *pMsg) {
    KNpc *pNpc = pMsg ? g_OwnNpc() : nullptr;
    if (!pNpc)
        return;
    const S2C_SYNC_CUR_NORMAL_DATA_MSG m = Read<S2C_SYNC_CUR_NORMAL_DATA_MSG>(pMsg);
    KNpc &n = *pNpc;
    n.m_ServerResources = 0;
    n.m_CurrentLife = NotNegative(m.m_nCurLife);
    n.m_CurrentStamina = NotNegative(m.m_nCurStamina);
    n.m_CurrentMana = NotNegative(m.m_nCurMana);
    // The limits see the values before they are cut to the maxima.
    if (n.m_LifeLimit >= 0) {
        n.m_ServerLifeMax = n.m_LifeLimit;
        n.m_ServerManaMax = n.m_ManaLimit;
        n.m_LifeLimit = n.m_ManaLimit = -1;
        n.m_ServerLife = n.m_CurrentLife < n.m_ServerLifeMax ? n.m_CurrentLife : n.m_ServerLifeMax;
    } else if (n.m_ServerLifeMax >= 0) {
        n.m_ServerLife = n.m_CurrentLife < n.m_ServerLifeMax ? n.m_CurrentLife : n.m_ServerLifeMax;
    }
    if (n.m_ServerManaMax >= 0)
        n.m_ServerMana = n.m_CurrentMana < n.m_ServerManaMax ? n.m_CurrentMana : n.m_ServerManaMax;
    if (n.m_CurrentLifeMax > 0 && n.m_CurrentLife > n.m_CurrentLifeMax)
        n.m_CurrentLife = n.m_CurrentLifeMax;
    if (n.m_CurrentManaMax > 0 && n.m_CurrentMana > n.m_CurrentManaMax)
        n.m_CurrentMana = n.m_CurrentManaMax;
    if (n.m_CurrentStaminaMax > 0 && n.m_CurrentStamina > n.m_CurrentStaminaMax)
        n.m_CurrentStamina = n.m_CurrentStaminaMax;
    n.m_CurrentRage = NotNegative(m.m_nRage);
    KPlayerTeam &team = Player[CLIENT_PLAYER_INDEX].m_cTeam;
    switch (m.m_btTeamData) {
    case 1:
        if (!(team.m_nFlag && team.m_nFigure == 1)) {
            team.m_nFlag = 1;
            team.m_nFigure = 1;
            ApplySelfTeamInfo(n);
        }
        break;
    case 3:
        if (!(team.m_nFlag && team.m_nFigure == 0)) {
            team.m_nFlag = 1;
            team.m_nFigure = 0;
            ApplySelfTeamInfo(n);
        }
        break;
    case 0:
        if (team.m_nFlag) {
            team.m_nFlag = 0;
            ApplySelfTeamInfo(n);
        }
        break;
    default:
        break;
    }
    n.m_LastSyncFrame = SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

void KProtocolProcess::s2cSyncTaskValue(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    const S2C_SYNC_TASK_VALUE_MSG m = Read<S2C_SYNC_TASK_VALUE_MSG>(pMsg);
    Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(m.m_wTaskID, m.m_nValue);
}

void KProtocolProcess::s2cExtend(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    // The length decides before any tag byte is read.
    if ((pMsg[1] | pMsg[2] << 8) != static_cast<int>(sizeof(S2C_EXTEND_LIMITS_MSG)) - 1)
        return;
    const S2C_EXTEND_LIMITS_MSG m = Read<S2C_EXTEND_LIMITS_MSG>(pMsg);
    if (std::memcmp(m.m_szTag, "RLS1", 4) != 0 || m.m_nLifeLimit < 0 || m.m_nManaLimit < 0)
        return;
    KNpc *pNpc = g_OwnNpc();
    if (!pNpc)
        return;
    pNpc->m_LifeLimit = m.m_nLifeLimit;
    pNpc->m_ManaLimit = m.m_nManaLimit;
}
