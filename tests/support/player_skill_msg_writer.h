#pragma once

// Writers of the player, skill and state server messages, fields by name, exact bytes. A
// length field left at -1 is the true one (total - 1); any other value is written as given.

#include <cstdint>
#include <string>
#include <vector>

#include "support/net_messages.h"

namespace testsupport {

// Little-endian appenders.
void Put8(Bytes &b, uint32_t v);
void Put16(Bytes &b, uint32_t v);
void Put32(Bytes &b, uint32_t v);

// Writes the length field at 1 (true length for -1).
void SetLengthField(Bytes &b, int nLengthField);

struct SkillEntry {
    uint16_t uId = 0;
    uint8_t nLevel = 1;
    int32_t nExp = 0;
    int32_t nNextExp = 0;
    uint8_t nTemp = 0;
};
// S2C_SYNC_ALL_SKILL (69).
Bytes SyncAllSkillMessage(const std::vector<SkillEntry> &entries, int nLengthField = -1);

struct SkillLevelFields {
    uint8_t nTemp = 0;
    uint32_t uId = 0;
    int32_t nLevel = 1;
    uint32_t uAddLevel = 0;
    int32_t nExp = 0;
    int32_t nNextExp = 0;
    int32_t nPoints = 0;
};
// S2C_GET_SKILL_LEVEL (108), 26 bytes.
Bytes SkillLevelMessage(const SkillLevelFields &f);

struct StateAttrib {
    int32_t nType = 0;
    int32_t nValue[3] = {};
    int32_t nReserve = 0;
};
struct StateEffectFields {
    int32_t nSkill = 0;
    int32_t nLevel = 1;
    int32_t nStateValue = 0;
    int32_t nTime = 0;
    uint32_t uExtra = 0;
    std::vector<StateAttrib> attribs;
};
// S2C_SYNC_STATE_EFFECT (128).
Bytes StateEffectMessage(const StateEffectFields &f, int nLengthField = -1);
// S2C_SYNC_STATE_CLEAR (129), 6 bytes.
Bytes StateClearMessage(uint8_t nStyle, uint32_t uCount);

struct NormalDataFields {
    int32_t nLife = 0;
    int32_t nStamina = 0;
    int32_t nMana = 0;
    int32_t nRage = 0;
    uint8_t nRole = 9;
};
// S2C_SYNC_CUR_NORMAL_DATA (70), 18 bytes.
Bytes NormalDataMessage(const NormalDataFields &f);
// S2C_EXTEND (250) with a tag and two int32 limits.
Bytes ExtendMessage(const std::string &tag, int32_t nLife, int32_t nMana, int nLengthField = -1);
// S2C_SYNC_MONEY (111), 13 bytes.
Bytes SyncMoneyMessage(int32_t nMoney, uint32_t uStore, uint32_t uTrade);
// S2C_SYNC_TASK_VALUE (151), 7 bytes: the value at 1, the task id at 5.
Bytes SyncTaskValueMessage(uint16_t uTask, int32_t nValue);
// S2C_AUTO_MONEY_REPLY (249), 40 bytes: the sums at 28, 32 and 36, the rest zero but version 1.
Bytes AutoMoneyReplyMessage(uint32_t uMoney, uint32_t uStore, uint32_t uTrade);
// The same with every field set: kind 1, result step 2, code 3, direction 4, reserved 5-7, then
// reference A (8), reference B (12), request (16), token (20), amount (24) and the sums.
struct AutoMoneyReply {
    uint8_t kind = 1, step = 0, code = 0, direction = 0;
    uint8_t reserved[3] = {};
    uint32_t refA = 0, refB = 0, request = 0, token = 0, amount = 0;
    uint32_t money = 0, store = 0, trade = 0;
};
Bytes AutoMoneyReplyMessage(const AutoMoneyReply &r);
// S2C_PK_SYNC_ENMITY_STATE (139) / S2C_PK_SYNC_EXERCISE_STATE (140): the name's bytes as
// given (no terminator added).
Bytes EnmityStateMessage(uint8_t nState, int32_t nId, int32_t nValue, const std::string &name, int nLengthField = -1);
Bytes ExerciseStateMessage(uint8_t nState, int32_t nId, const std::string &name, int nLengthField = -1);

} // namespace testsupport
