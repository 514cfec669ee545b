/*
 * Writes server messages as byte vectors for tests. Each writer creates a zeroed Msg of the full
 * message size with the id in byte 0, stores the fields at fixed offsets and returns the buffer.
 * Offsets are absolute, so the order of the setter calls does not matter, and a byte that no call
 * covers stays zero.
 */
#include "support/player_msg_writer.h"

namespace testsupport {

namespace {

// The setters return the object so that calls can be chained, ending in b. They do not check
// bounds: offset plus field width must stay within the size given to the constructor, which must
// be at least 1 for the id.
class Msg {
public:
    Msg(uint8_t id, size_t size) : b(size, 0) { b[0] = id; }
    Msg &U8(size_t at, uint8_t v) {
        b[at] = v;
        return *this;
    }
    Msg &U16(size_t at, uint16_t v) { return Put(at, v, 2); }
    Msg &U32(size_t at, uint32_t v) { return Put(at, v, 4); }
    // The cast keeps the two's complement bits, so -1 is written as four FF bytes.
    Msg &I32(size_t at, int32_t v) { return Put(at, static_cast<uint32_t>(v), 4); }
    Msg &I64(size_t at, int64_t v) { return Put(at, static_cast<uint64_t>(v), 8); }
    MsgBytes b;

private:
    // Stores the low n bytes of v, lowest first: 0x0102 with n = 2 at offset 24 puts 02 in byte 24
    // and 01 in byte 25.
    Msg &Put(size_t at, uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }
};

} // namespace

MsgBytes WriteSyncCurPlayer(const SyncCurPlayerMsg &m) {
    // Fields are packed without padding: the one-byte level at 5 is followed directly by the
    // four-byte sex at 6. The last field is byte 82, which gives the size of 83.
    Msg x(68, 83);
    x.U32(1, m.npcId).U8(5, m.level).I32(6, m.sex).U8(11, m.series);
    x.I32(12, m.lifeMax).I32(16, m.staminaMax).I32(20, m.manaMax);
    x.U16(24, m.attribPoints).U16(26, m.skillPoints);
    x.U16(28, m.strength).U16(30, m.dexterity).U16(32, m.vitality).U16(34, m.energy).U16(36, m.luck);
    x.I64(38, m.exp).I64(46, m.nextExp).U8(54, m.rank).I32(55, m.keep);
    x.U8(59, m.faction).U8(60, m.firstFaction).I32(61, m.factionValue);
    x.U16(65, m.server).U16(67, m.divisor).I32(69, m.descMode);
    x.I32(73, m.money).I32(77, m.boxMoney).U8(81, m.bagExpand).U8(82, m.boxExpand);
    return x.b;
}

MsgBytes WritePlayerExp(int64_t exp) {
    return Msg(93, 9).I64(1, exp).b;
}

MsgBytes WriteSetFactionData(uint8_t camp, uint8_t faction, uint8_t firstFaction, int32_t factionValue) {
    return Msg(104, 8).U8(1, camp).U8(2, faction).U8(3, firstFaction).I32(4, factionValue).b;
}

MsgBytes WriteLeaveFaction() {
    return Msg(105, 1).b;
}

MsgBytes WritePing(uint32_t echoTime, uint32_t unread) {
    return Msg(121, 9).U32(1, echoTime).U32(5, unread).b;
}

MsgBytes WritePKNormalFlag(uint8_t mode) {
    return Msg(138, 2).U8(1, mode).b;
}

MsgBytes WritePKValue(int32_t value) {
    return Msg(141, 5).I32(1, value).b;
}

MsgBytes WritePartnerInfo(const std::vector<uint8_t> &record, int32_t last) {
    Msg x(161, 53);
    // The limit of 48 keeps a longer record from running into the value at 49; the excess is
    // dropped.
    for (size_t i = 0; i < record.size() && i < 48; ++i)
        x.b[1 + i] = record[i];
    return x.I32(49, last).b;
}

MsgBytes WriteApplyAddTeam(uint32_t applicantId) {
    return Msg(100, 5).U32(1, applicantId).b;
}

MsgBytes WriteLevelUp(const LevelUpMsg &m) {
    Msg x(106, 34);
    // nextExp takes eight bytes, 6 to 13, so the next field starts at 14.
    x.I32(1, m.reset).U8(5, m.level).I64(6, m.nextExp).I32(14, m.attribPoints).I32(18, m.skillPoints);
    x.I32(22, m.lifeMax).I32(26, m.staminaMax).I32(30, m.manaMax);
    return x.b;
}

MsgBytes WriteCurAttribute(const CurAttributeMsg &m) {
    return Msg(107, 14).U8(1, m.kind).I32(2, m.value).I32(6, m.curStrength).I32(10, m.attribPoints).b;
}

MsgBytes WriteTradeChangeState(uint8_t state, uint32_t partnerId, int32_t gameFlag) {
    return Msg(115, 10).U8(1, state).U32(2, partnerId).I32(6, gameFlag).b;
}

MsgBytes WriteTradeMoneySync(int32_t money) {
    return Msg(117, 5).I32(1, money).b;
}

MsgBytes WriteTradeDecision(uint8_t result) {
    return Msg(118, 2).U8(1, result).b;
}

MsgBytes WriteTeamInviteAdd(uint32_t captainId, const std::string &name, int lengthField) {
    Msg x(119, 7 + name.size());
    // The id byte is not counted: a name of 5 bytes makes a message of 12 and a length of 11. Any
    // negative lengthField selects this; other values are cut to 16 bits.
    x.U16(1, static_cast<uint16_t>(lengthField < 0 ? 6 + name.size() : static_cast<size_t>(lengthField)));
    x.U32(3, captainId);
    for (size_t i = 0; i < name.size(); ++i)
        x.b[7 + i] = static_cast<uint8_t>(name[i]);
    return x.b;
}

MsgBytes WriteTradeStateSync(const TradeStateSyncMsg &m) {
    return Msg(120, 6)
        .U8(1, m.ownLock)
        .U8(2, m.partnerLock)
        .U8(3, m.ownDecision)
        .U8(4, m.partnerDecision)
        .U8(5, m.value)
        .b;
}

MsgBytes WriteTradeApplyStart(int32_t request, uint32_t askerId, int32_t mode) {
    return Msg(132, 13).I32(1, request).U32(5, askerId).I32(9, mode).b;
}

} // namespace testsupport
