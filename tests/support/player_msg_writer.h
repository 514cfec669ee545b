#pragma once

// Writers of the server messages about the player's state, team and trade: one per server id,
// fields by name, exact little-endian bytes from the id byte on.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using MsgBytes = std::vector<uint8_t>;

// 68, S2C_SYNC_CUR_PLAYER, 83 bytes.
struct SyncCurPlayerMsg {
    uint32_t npcId = 0;
    uint8_t level = 1;
    int32_t sex = 0;
    uint8_t series = 0;
    int32_t lifeMax = 0, staminaMax = 0, manaMax = 0;
    uint16_t attribPoints = 0, skillPoints = 0;
    uint16_t strength = 0, dexterity = 0, vitality = 0, energy = 0, luck = 0;
    int64_t exp = 0, nextExp = 0;
    uint8_t rank = 0;
    int32_t keep = 0;
    uint8_t faction = 0, firstFaction = 0;
    int32_t factionValue = 0;
    uint16_t server = 0, divisor = 0;
    int32_t descMode = 0;
    int32_t money = 0, boxMoney = 0;
    uint8_t bagExpand = 0, boxExpand = 0;
};
MsgBytes WriteSyncCurPlayer(const SyncCurPlayerMsg &m);

// 93, S2C_PLAYER_EXP, 9 bytes.
MsgBytes WritePlayerExp(int64_t exp);

// 100, S2C_APPLY_ADD_TEAM, 5 bytes.
MsgBytes WriteApplyAddTeam(uint32_t applicantId);

// 104, S2C_SET_FACTION_DATA, 8 bytes.
MsgBytes WriteSetFactionData(uint8_t camp, uint8_t faction, uint8_t firstFaction, int32_t factionValue);

// 105, S2C_LEAVE_FACTION, 1 byte.
MsgBytes WriteLeaveFaction();

// 106, S2C_LEVEL_UP, 34 bytes.
struct LevelUpMsg {
    int32_t reset = 0;
    uint8_t level = 0;
    int64_t nextExp = 0;
    int32_t attribPoints = 0, skillPoints = 0;
    int32_t lifeMax = 0, staminaMax = 0, manaMax = 0;
};
MsgBytes WriteLevelUp(const LevelUpMsg &m);

// 107, S2C_GET_CUR_ATTRIBUTE, 14 bytes.
struct CurAttributeMsg {
    uint8_t kind = 0;
    int32_t value = 0, curStrength = 0, attribPoints = 0;
};
MsgBytes WriteCurAttribute(const CurAttributeMsg &m);

// 115, S2C_TRADE_CHANGE_STATE, 10 bytes.
MsgBytes WriteTradeChangeState(uint8_t state, uint32_t partnerId, int32_t gameFlag);

// 117, S2C_TRADE_MONEY_SYNC, 5 bytes.
MsgBytes WriteTradeMoneySync(int32_t money);

// 118, S2C_TRADE_DECISION, 2 bytes.
MsgBytes WriteTradeDecision(uint8_t result);

// 119, S2C_TEAM_INVITE_ADD, variable: uint16 length (total - 1) at 1, captain id, the name bytes
// (no terminator). A length field of -1 is computed; any other value is written as given.
MsgBytes WriteTeamInviteAdd(uint32_t captainId, const std::string &name, int lengthField = -1);

// 120, S2C_TRADE_PRESS_OK_SYNC, 6 bytes.
struct TradeStateSyncMsg {
    uint8_t ownLock = 0, partnerLock = 0, ownDecision = 0, partnerDecision = 0, value = 0;
};
MsgBytes WriteTradeStateSync(const TradeStateSyncMsg &m);

// 121, S2C_PING, 9 bytes: the echoed client time, then four unread bytes.
MsgBytes WritePing(uint32_t echoTime, uint32_t unread = 0);

// 138, S2C_PK_SYNC_NORMAL_FLAG, 2 bytes.
MsgBytes WritePKNormalFlag(uint8_t mode);

// 141, S2C_PK_VALUE_SYNC, 5 bytes.
MsgBytes WritePKValue(int32_t value);

// 161, S2C_PARTNER_INFO, 53 bytes: the 48-byte record (shorter is zero-filled), then its last value.
MsgBytes WritePartnerInfo(const std::vector<uint8_t> &record, int32_t last);

// 132, S2C_TRADE_APPLY_START, 13 bytes.
MsgBytes WriteTradeApplyStart(int32_t request, uint32_t askerId, int32_t mode);

} // namespace testsupport
