/*
 * Applies the server's messages about the player's own character: vital values, experience,
 * faction, money, PK state, partner and tasks. Handlers check the pointer and the player array,
 * read a packed struct from the raw bytes and pass its values, or the raw message itself, to the
 * player's parts. Some messages work together: s2cExtend only parks new limits, which the next
 * SyncCurNormalData takes over, and s2cAutoMoneyReply feeds its sums through s2cSyncMoney. Money
 * handlers update the item list first and then report its sums to the auto-play.
 */
#include "net/protocol_process.h"

#include <cstddef>
#include <cstring>

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/player_messages.h"
#include "core/player/player_sync.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/sub_world.h"
#include "net/player_msg_helpers.h"

#pragma pack(push, 1)
// The layout must match the wire exactly, since the raw bytes are also handed to
// KPlayer::SyncCurPlayer. The asserts below pin the total size and two offsets: everything before
// m_nReconnect adds up to 55 bytes, everything before m_nMoney to 73.
struct S2C_SYNC_CUR_PLAYER_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwID;
    uint8_t m_btLevel;
    int32_t m_nSex;
    uint8_t m_btUnused;
    uint8_t m_btSeries;
    int32_t m_nLifeMax;
    int32_t m_nStaminaMax;
    int32_t m_nManaMax;
    uint16_t m_wAttributePoint;
    uint16_t m_wSkillPoint;
    uint16_t m_wStrength;
    uint16_t m_wDexterity;
    uint16_t m_wVitality;
    uint16_t m_wEngergy;
    uint16_t m_wLucky;
    int64_t m_nExp;
    int64_t m_nNextLevelExp;
    uint8_t m_btRankId;
    int32_t m_nReconnect;
    uint8_t m_btCurFaction;
    uint8_t m_btFirstFaction;
    int32_t m_nFactionNumber;
    uint16_t m_wServerID;
    uint16_t m_wMagicDamageDivisor;
    int32_t m_nItemDescMode;
    int32_t m_nMoney;
    uint32_t m_dwStoreMoney;
    uint8_t m_btEquipExpand;
    uint8_t m_btExpandBox;
};
struct S2C_PLAYER_EXP_MSG {
    uint8_t ProtocolType;
    int64_t m_nExp;
};
struct S2C_SET_FACTION_DATA_MSG {
    uint8_t ProtocolType;
    uint8_t m_btCamp;
    uint8_t m_btCurFaction;
    uint8_t m_btFirstFaction;
    int32_t m_nAddTimes;
};
struct S2C_LEVEL_UP_MSG {
    uint8_t ProtocolType;
    int32_t m_nReset;
    uint8_t m_btLevel;
    int64_t m_nNextLevelExp;
    int32_t m_nAttributePoint;
    int32_t m_nSkillPoint;
    int32_t m_nBaseLifeMax;
    int32_t m_nBaseStaminaMax;
    int32_t m_nBaseManaMax;
};
struct S2C_GET_CUR_ATTRIBUTE_MSG {
    uint8_t ProtocolType;
    uint8_t m_btAttribute;
    int32_t m_nBasePoint;
    int32_t m_nCurPoint;
    int32_t m_nLeavePoint;
};
struct S2C_SYNC_MONEY_MSG {
    uint8_t ProtocolType;
    int32_t m_nMoney;
    uint32_t m_dwStoreMoney;
    uint32_t m_dwTradeMoney;
};
struct S2C_PING_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwReplyServerTime;
    uint8_t m_btUnused[4];
};
struct S2C_PK_SYNC_NORMAL_FLAG_MSG {
    uint8_t ProtocolType;
    uint8_t m_btFlag;
};
// The target's name follows, up to the message end.
struct S2C_PK_SYNC_ENMITY_STATE_HEAD {
    uint8_t ProtocolType;
    uint16_t m_wLength;
    uint8_t m_btState;
    uint32_t m_dwNpcID;
    int32_t m_nValue;
};
struct S2C_PK_SYNC_EXERCISE_STATE_HEAD {
    uint8_t ProtocolType;
    uint16_t m_wLength;
    uint8_t m_btState;
    uint32_t m_dwNpcID;
};
struct S2C_PK_VALUE_SYNC_MSG {
    uint8_t ProtocolType;
    int32_t m_nPKValue;
};
struct S2C_PARTNER_INFO_MSG {
    uint8_t ProtocolType;
    uint8_t m_btRecord[48];
    int32_t m_nLast;
};
// Eight single bytes come first, then eight 32-bit values, 40 bytes in all. The three sums at the
// end start at offset 28 and describe the state after the transfer.
struct S2C_AUTO_MONEY_REPLY_MSG {
    uint8_t ProtocolType;
    uint8_t m_btVersion;
    uint8_t m_btStep;
    uint8_t m_btResult;
    uint8_t m_btDirection;
    uint8_t m_btReserved[3];
    uint32_t m_dwAmount1;
    uint32_t m_dwAmount2;
    uint32_t m_dwToken;
    uint32_t m_dwResultValue;
    uint32_t m_dwRequestValue;
    uint32_t m_dwMoney;
    uint32_t m_dwStoreMoney;
    uint32_t m_dwTradeMoney;
};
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
// A variable message, so a length field follows the id. The tag tells which kind of extension it
// carries.
struct S2C_EXTEND_LIMITS_MSG {
    uint8_t ProtocolType;
    uint16_t m_wLength;
    char m_szTag[4];
    int32_t m_nLifeLimit;
    int32_t m_nManaLimit;
};
#pragma pack(pop)
// These checks tie the structs to the sizes the player code expects. Without the packing the
// compiler would pad the wider fields and the build would stop here.
static_assert(sizeof(S2C_SYNC_CUR_PLAYER_MSG) == PLAYER_SYNC_SIZE, "");
static_assert(offsetof(S2C_SYNC_CUR_PLAYER_MSG, m_nReconnect) == 55, "");
static_assert(offsetof(S2C_SYNC_CUR_PLAYER_MSG, m_nMoney) == 73, "");
static_assert(sizeof(S2C_PLAYER_EXP_MSG) == PLAYER_EXP_SIZE, "");
static_assert(sizeof(S2C_SET_FACTION_DATA_MSG) == 8, "");
static_assert(sizeof(S2C_LEVEL_UP_MSG) == PLAYER_LEVEL_UP_SIZE, "");
static_assert(sizeof(S2C_GET_CUR_ATTRIBUTE_MSG) == PLAYER_ATTRIBUTE_SIZE, "");
static_assert(sizeof(S2C_SYNC_MONEY_MSG) == PLAYER_MONEY_SIZE, "");
static_assert(sizeof(S2C_PING_MSG) == 9, "");
static_assert(sizeof(S2C_PK_SYNC_NORMAL_FLAG_MSG) == 2, "");
static_assert(sizeof(S2C_PK_SYNC_ENMITY_STATE_HEAD) == 12, "");
static_assert(sizeof(S2C_PK_SYNC_EXERCISE_STATE_HEAD) == 8, "");
static_assert(sizeof(S2C_PK_VALUE_SYNC_MSG) == 5, "");
static_assert(sizeof(S2C_PARTNER_INFO_MSG) == PARTNER_INFO_SIZE, "");
static_assert(sizeof(S2C_AUTO_MONEY_REPLY_MSG) == 40, "");
static_assert(offsetof(S2C_AUTO_MONEY_REPLY_MSG, m_dwMoney) == 28, "");
static_assert(sizeof(S2C_SYNC_CUR_NORMAL_DATA_MSG) == 18, "");
static_assert(sizeof(S2C_SYNC_TASK_VALUE_MSG) == 7, "");
static_assert(sizeof(S2C_EXTEND_LIMITS_MSG) == 15, "");

namespace {

// Copies instead of casting, since the fields of a packed message need not be aligned. It checks
// no length: sizeof(T) bytes must be there.
template <class T> T Read(const unsigned char *p) {
    T m;
    std::memcpy(&m, p, sizeof(T));
    return m;
}

int NotNegative(int n) {
    return n < 0 ? 0 : n;
}

// Little-endian length of a variable message without its id byte, so callers add 1 for the total:
// bytes 20 and 0 give 20, and a total of 21.
int LengthField(const unsigned char *pMsg) {
    return pMsg[1] | pMsg[2] << 8;
}

// A name that runs to the message end: at most 31 characters and nAvail bytes, stopping at a NUL.
void CopyTailName(char (&szName)[32], const unsigned char *pName, int nAvail) {
    g_CopyName32(szName, reinterpret_cast<const char *>(pName), nAvail > 0 ? static_cast<size_t>(nAvail) : 0);
}

// The own NPC's camp, when the player has an NPC.
void SetOwnCamp(int nCamp) {
    if (KNpc *pNpc = g_OwnNpc())
        pNpc->SetCamp(nCamp);
}

} // namespace

// Takes over the current life, stamina, mana, rage and team role. Negative values become 0. The
// order matters: the server-side copies are made from the values as sent, and only then are the
// current values cut to the local maxima.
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
        // Limits left by s2cExtend are used once: they become the server maxima, and -1 marks the
        // place empty again. Testing the life limit is enough, because s2cExtend stores both and
        // neither is negative. With a limit of 500 and a sent life of 800, m_ServerLife becomes
        // 500.
        n.m_ServerLifeMax = n.m_LifeLimit;
        n.m_ServerManaMax = n.m_ManaLimit;
        n.m_LifeLimit = n.m_ManaLimit = -1;
        n.m_ServerLife = n.m_CurrentLife < n.m_ServerLifeMax ? n.m_CurrentLife : n.m_ServerLifeMax;
    } else if (n.m_ServerLifeMax >= 0) {
        n.m_ServerLife = n.m_CurrentLife < n.m_ServerLifeMax ? n.m_CurrentLife : n.m_ServerLifeMax;
    }
    // Separate from the life branches above, so it uses the mana maximum whether it has just
    // arrived or was set by an earlier message. A negative maximum means none has been received.
    if (n.m_ServerManaMax >= 0)
        n.m_ServerMana = n.m_CurrentMana < n.m_ServerManaMax ? n.m_CurrentMana : n.m_ServerManaMax;
    // A maximum of 0 or less is taken as unknown and cuts nothing. With a maximum of 600, a sent
    // life of 800 becomes 600 here, while m_ServerLife keeps the value worked out above.
    if (n.m_CurrentLifeMax > 0 && n.m_CurrentLife > n.m_CurrentLifeMax)
        n.m_CurrentLife = n.m_CurrentLifeMax;
    if (n.m_CurrentManaMax > 0 && n.m_CurrentMana > n.m_CurrentManaMax)
        n.m_CurrentMana = n.m_CurrentManaMax;
    if (n.m_CurrentStaminaMax > 0 && n.m_CurrentStamina > n.m_CurrentStaminaMax)
        n.m_CurrentStamina = n.m_CurrentStaminaMax;
    n.m_CurrentRage = NotNegative(m.m_nRage);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    KPlayerTeam &team = me.m_cTeam;
    // Value 1 means in a team with figure 1, value 3 in a team with figure 0, and 0 no team. Other
    // values leave the team alone. ApplySelfTeamInfo is called only when the stored state differs,
    // so an unchanged role causes no call.
    switch (m.m_btTeamData) {
    case 1:
        if (!(team.m_nFlag && team.m_nFigure == 1)) {
            team.m_nFlag = 1;
            team.m_nFigure = 1;
            me.ApplySelfTeamInfo();
        }
        break;
    case 3:
        if (!(team.m_nFlag && team.m_nFigure == 0)) {
            team.m_nFlag = 1;
            team.m_nFigure = 0;
            me.ApplySelfTeamInfo();
        }
        break;
    case 0:
        // Only the flag is cleared. The figure keeps its old value, which is why the cases above
        // test the flag along with it.
        if (team.m_nFlag) {
            team.m_nFlag = 0;
            me.ApplySelfTeamInfo();
        }
        break;
    default:
        break;
    }
    // Without a world the frame is recorded as 0.
    n.m_LastSyncFrame = SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

void KProtocolProcess::s2cSyncTaskValue(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    const S2C_SYNC_TASK_VALUE_MSG m = Read<S2C_SYNC_TASK_VALUE_MSG>(pMsg);
    Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(m.m_wTaskID, m.m_nValue);
}

// Accepts one kind of extension: a length field of 14, so 15 bytes in total, the tag "RLS1" and
// two limits that are not negative. Anything else is ignored without a trace.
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
    // Only parked here. The maxima change when the next SyncCurNormalData arrives, together with
    // the values they apply to.
    pNpc->m_LifeLimit = m.m_nLifeLimit;
    pNpc->m_ManaLimit = m.m_nManaLimit;
}

void KProtocolProcess::SyncCurPlayer(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    me.SyncCurPlayer(pMsg, sizeof(S2C_SYNC_CUR_PLAYER_MSG));
    // Read back from the item list after the sync, so the auto-play gets the sums the list now
    // holds.
    g_pAutoPlay->NoteAutoMoneySync(me.m_ItemList.GetMoney(ITEM_ROOM_BAG), me.m_ItemList.GetMoney(ITEM_ROOM_BOX));
}

void KProtocolProcess::s2cPlayerExp(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    Player[CLIENT_PLAYER_INDEX].s2cSetExp(Read<S2C_PLAYER_EXP_MSG>(pMsg).m_nExp);
}

void KProtocolProcess::s2cSetFactionData(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    const S2C_SET_FACTION_DATA_MSG m = Read<S2C_SET_FACTION_DATA_MSG>(pMsg);
    // The camp belongs to the NPC and the faction fields to the player, so without an NPC the
    // faction is still updated.
    SetOwnCamp(m.m_btCamp);
    KPlayerFaction &f = Player[CLIENT_PLAYER_INDEX].m_cFaction;
    f.m_nCurFaction = m.m_btCurFaction;
    f.m_nFirstAddFaction = m.m_btFirstFaction;
    f.m_nAddTimes = m.m_nAddTimes;
    // The chat channels follow the faction.
    CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
}

// Leaving resets the faction through its own method and then puts the NPC in camp 4. The
// notification comes last, so the channel list is rebuilt from the new state.
void KProtocolProcess::s2cLeaveFaction(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    Player[CLIENT_PLAYER_INDEX].m_cFaction.LeaveFaction();
    SetOwnCamp(4);
    CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
}

void KProtocolProcess::s2cLevelUp(const unsigned char *pMsg) {
    if (pMsg && Player)
        Player[CLIENT_PLAYER_INDEX].s2cLevelUp(pMsg, sizeof(S2C_LEVEL_UP_MSG));
}

void KProtocolProcess::s2cGetCurAttribute(const unsigned char *pMsg) {
    if (pMsg && Player)
        Player[CLIENT_PLAYER_INDEX].s2cGetCurAttribute(pMsg, sizeof(S2C_GET_CUR_ATTRIBUTE_MSG));
}

// Also called by s2cAutoMoneyReply with a message built on the client, so it must rely on nothing
// beyond the 13 bytes of the money struct.
void KProtocolProcess::s2cSyncMoney(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    const S2C_SYNC_MONEY_MSG m = Read<S2C_SYNC_MONEY_MSG>(pMsg);
    const int nStore = static_cast<int>(m.m_dwStoreMoney);
    const int nTrade = static_cast<int>(m.m_dwTradeMoney);
    // Event 2 marks the sums before they are applied and event 3 after. Both carry the values of
    // the message, not those of the item list.
    g_pAutoPlay->AutoTownTraceEvent(2, m.m_nMoney, nStore, nTrade);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    me.s2cSyncMoney(pMsg, sizeof(S2C_SYNC_MONEY_MSG));
    // Must follow s2cSyncMoney on the player; before it the list would still give the old sums.
    g_pAutoPlay->NoteAutoMoneySync(me.m_ItemList.GetMoney(ITEM_ROOM_BAG), me.m_ItemList.GetMoney(ITEM_ROOM_BOX));
    g_pAutoPlay->AutoTownTraceEvent(3, m.m_nMoney, nStore, nTrade);
}

void KProtocolProcess::s2cPing(const unsigned char *pMsg) {
    if (pMsg && Player)
        Player[CLIENT_PLAYER_INDEX].ServerPingReply(Read<S2C_PING_MSG>(pMsg).m_dwReplyServerTime);
}

void KProtocolProcess::s2cPKSyncNormalFlag(const unsigned char *pMsg) {
    if (pMsg && Player)
        Player[CLIENT_PLAYER_INDEX].m_cPK.SetNormalPkState(Read<S2C_PK_SYNC_NORMAL_FLAG_MSG>(pMsg).m_btFlag, 1);
}

void KProtocolProcess::s2cPKSyncEnmityState(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    // The smallest accepted total is the 12-byte head, which means an empty name. A length field
    // of 20 gives 21 bytes in total and leaves 9 for the name.
    const int nTotal = LengthField(pMsg) + 1;
    if (nTotal < static_cast<int>(sizeof(S2C_PK_SYNC_ENMITY_STATE_HEAD)))
        return;
    const S2C_PK_SYNC_ENMITY_STATE_HEAD m = Read<S2C_PK_SYNC_ENMITY_STATE_HEAD>(pMsg);
    char szName[32];
    CopyTailName(szName, pMsg + sizeof(m), nTotal - static_cast<int>(sizeof(m)));
    Player[CLIENT_PLAYER_INDEX].m_cPK.SetEnmityPKState(m.m_btState, m.m_dwNpcID, szName, m.m_nValue);
}

// Works like the enmity message but without the extra value, so its head is 8 bytes and the name
// starts 4 bytes earlier.
void KProtocolProcess::s2cPKSyncExerciseState(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    const int nTotal = LengthField(pMsg) + 1;
    if (nTotal < static_cast<int>(sizeof(S2C_PK_SYNC_EXERCISE_STATE_HEAD)))
        return;
    const S2C_PK_SYNC_EXERCISE_STATE_HEAD m = Read<S2C_PK_SYNC_EXERCISE_STATE_HEAD>(pMsg);
    char szName[32];
    CopyTailName(szName, pMsg + sizeof(m), nTotal - static_cast<int>(sizeof(m)));
    Player[CLIENT_PLAYER_INDEX].m_cPK.SetExercisePKState(m.m_btState, m.m_dwNpcID, szName);
}

void KProtocolProcess::s2cPKValueSync(const unsigned char *pMsg) {
    if (pMsg && Player)
        Player[CLIENT_PLAYER_INDEX].m_cPK.SetPKValue(Read<S2C_PK_VALUE_SYNC_MSG>(pMsg).m_nPKValue);
}

void KProtocolProcess::s2cPartnerInfo(const unsigned char *pMsg) {
    if (pMsg && Player)
        Player[CLIENT_PLAYER_INDEX].m_cPartner.s2cPartnerInfo(pMsg, sizeof(S2C_PARTNER_INFO_MSG));
}

void KProtocolProcess::s2cAutoMoneyReply(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    // The auto-play judges the reply first. If it refuses, the sums are not applied and the money
    // stays as it was.
    if (!g_pAutoPlay->NoteAutoMoneyReply(pMsg, static_cast<int>(sizeof(S2C_AUTO_MONEY_REPLY_MSG))))
        return;
    const S2C_AUTO_MONEY_REPLY_MSG r = Read<S2C_AUTO_MONEY_REPLY_MSG>(pMsg);
    // The sums after the transfer go through the money message, so trace and list follow as usual.
    S2C_SYNC_MONEY_MSG m;
    // Only the three sums at the end of the reply are carried over; the amounts, token and result
    // values are left to the auto-play.
    m.ProtocolType = S2C_SYNC_MONEY;
    m.m_nMoney = static_cast<int32_t>(r.m_dwMoney);
    m.m_dwStoreMoney = r.m_dwStoreMoney;
    m.m_dwTradeMoney = r.m_dwTradeMoney;
    // The handler takes raw message bytes, so the packed struct is copied into a buffer of the
    // same size. The buffer has to live only until the call returns.
    unsigned char buf[sizeof(m)];
    std::memcpy(buf, &m, sizeof(m));
    s2cSyncMoney(buf);
}
