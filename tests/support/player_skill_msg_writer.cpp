/*
 * Builds skill, state and money messages for tests by appending fields after the id byte, so the
 * order of the Put calls is the layout of the message. Messages of variable length start with two
 * placeholder bytes after the id, which SetLengthField fills at the end, when the size is known.
 */
#include "support/player_skill_msg_writer.h"

namespace testsupport {

// Keeps only the low byte. Put16 and Put32 are built on it, so 0x12345678 comes out as 78 56 34
// 12.
void Put8(Bytes &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
}
void Put16(Bytes &b, uint32_t v) {
    Put8(b, v);
    Put8(b, v >> 8);
}
void Put32(Bytes &b, uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}

// Must run after the last append and needs at least three bytes in b. A negative argument writes
// the size without the id byte; any other value is written as given, cut to 16 bits, so a test can
// send a wrong length.
void SetLengthField(Bytes &b, int nLengthField) {
    const uint32_t n = nLengthField < 0 ? static_cast<uint32_t>(b.size() - 1) : static_cast<uint32_t>(nLengthField);
    b[1] = static_cast<uint8_t>(n);
    b[2] = static_cast<uint8_t>(n >> 8);
}

// An entry takes 12 bytes (2 + 1 + 4 + 4 + 1). Two entries make 27 bytes and a length of 26, and
// 26 - 2 gives back the 24 bytes of entries.
Bytes SyncAllSkillMessage(const std::vector<SkillEntry> &entries, int nLengthField) {
    Bytes b = {69, 0, 0};
    for (const SkillEntry &e : entries) {
        Put16(b, e.uId);
        Put8(b, e.nLevel);
        Put32(b, static_cast<uint32_t>(e.nExp));
        Put32(b, static_cast<uint32_t>(e.nNextExp));
        Put8(b, e.nTemp);
    }
    // The walk's length is (total - 1); the entries count from length - 2.
    SetLengthField(b, nLengthField);
    return b;
}

// The level takes four bytes here but one in SyncAllSkillMessage. The message is 26 bytes.
Bytes SkillLevelMessage(const SkillLevelFields &f) {
    Bytes b = {108};
    Put8(b, f.nTemp);
    Put32(b, f.uId);
    Put32(b, static_cast<uint32_t>(f.nLevel));
    Put32(b, f.uAddLevel);
    Put32(b, static_cast<uint32_t>(f.nExp));
    Put32(b, static_cast<uint32_t>(f.nNextExp));
    Put32(b, static_cast<uint32_t>(f.nPoints));
    return b;
}

// The number of attribs is not written, so only the length field shows where they end. Without
// any, the message is 23 bytes and the length 22.
Bytes StateEffectMessage(const StateEffectFields &f, int nLengthField) {
    Bytes b = {128, 0, 0};
    Put32(b, static_cast<uint32_t>(f.nSkill));
    Put32(b, static_cast<uint32_t>(f.nLevel));
    Put32(b, static_cast<uint32_t>(f.nStateValue));
    Put32(b, static_cast<uint32_t>(f.nTime));
    Put32(b, f.uExtra);
    for (const StateAttrib &a : f.attribs) {
        Put32(b, static_cast<uint32_t>(a.nType));
        for (int v : a.nValue)
            Put32(b, static_cast<uint32_t>(v));
        Put32(b, static_cast<uint32_t>(a.nReserve));
    }
    SetLengthField(b, nLengthField);
    return b;
}

Bytes StateClearMessage(uint8_t nStyle, uint32_t uCount) {
    Bytes b = {129, nStyle};
    Put32(b, uCount);
    return b;
}

Bytes NormalDataMessage(const NormalDataFields &f) {
    Bytes b = {70};
    Put32(b, static_cast<uint32_t>(f.nLife));
    Put32(b, static_cast<uint32_t>(f.nStamina));
    Put32(b, static_cast<uint32_t>(f.nMana));
    Put32(b, static_cast<uint32_t>(f.nRage));
    Put8(b, f.nRole);
    return b;
}

// The tag has neither a length nor a terminator, so the numbers start at 3 + tag.size(): with a
// tag of 4 characters nLife is at 7 and nMana at 11.
Bytes ExtendMessage(const std::string &tag, int32_t nLife, int32_t nMana, int nLengthField) {
    Bytes b = {250, 0, 0};
    b.insert(b.end(), tag.begin(), tag.end());
    Put32(b, static_cast<uint32_t>(nLife));
    Put32(b, static_cast<uint32_t>(nMana));
    SetLengthField(b, nLengthField);
    return b;
}

Bytes SyncMoneyMessage(int32_t nMoney, uint32_t uStore, uint32_t uTrade) {
    Bytes b = {111};
    Put32(b, static_cast<uint32_t>(nMoney));
    Put32(b, uStore);
    Put32(b, uTrade);
    return b;
}

// The value comes before the task id, the reverse of the parameters.
Bytes SyncTaskValueMessage(uint16_t uTask, int32_t nValue) {
    Bytes b = {151};
    Put32(b, static_cast<uint32_t>(nValue));
    Put16(b, uTask);
    return b;
}

// The appends start after the 28 zeroed bytes, putting the amounts at 28, 32 and 36. These are the
// places of money, store and trade in the other overload, which also writes 40 bytes.
Bytes AutoMoneyReplyMessage(uint32_t uMoney, uint32_t uStore, uint32_t uTrade) {
    Bytes b(28, 0);
    b[0] = 249;
    b[1] = 1;
    Put32(b, uMoney);
    Put32(b, uStore);
    Put32(b, uTrade);
    return b;
}

Bytes AutoMoneyReplyMessage(const AutoMoneyReply &r) {
    Bytes b = {249, r.kind, r.step, r.code, r.direction, r.reserved[0], r.reserved[1], r.reserved[2]};
    for (uint32_t v : {r.refA, r.refB, r.request, r.token, r.amount, r.money, r.store, r.trade})
        Put32(b, v);
    return b;
}

// The name starts at byte 12 and has no terminator; a name of 3 bytes gives a length of 14.
Bytes EnmityStateMessage(uint8_t nState, int32_t nId, int32_t nValue, const std::string &name, int nLengthField) {
    Bytes b = {139, 0, 0, nState};
    Put32(b, static_cast<uint32_t>(nId));
    Put32(b, static_cast<uint32_t>(nValue));
    b.insert(b.end(), name.begin(), name.end());
    SetLengthField(b, nLengthField);
    return b;
}

// Carries no value field, so the name starts at byte 8 instead of 12.
Bytes ExerciseStateMessage(uint8_t nState, int32_t nId, const std::string &name, int nLengthField) {
    Bytes b = {140, 0, 0, nState};
    Put32(b, static_cast<uint32_t>(nId));
    b.insert(b.end(), name.begin(), name.end());
    SetLengthField(b, nLengthField);
    return b;
}

} // namespace testsupport
