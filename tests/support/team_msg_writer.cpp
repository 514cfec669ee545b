/*
 * Encodes team messages as byte vectors of fixed size. The longer ones start as a zeroed buffer
 * with the id in byte 0 and get their fields at absolute offsets, so whatever is not written stays
 * 0; the short ones are plain byte lists. A field's offset plus its width must stay within the
 * size given to Fixed.
 */
#include "support/team_msg_writer.h"

namespace testsupport {

namespace {

// Lowest byte first, whatever the byte order of the host: 0x01020304 is stored as 04 03 02 01.
void Put32(TeamBytes &m, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutName(TeamBytes &m, size_t at, const std::string &s) {
    for (size_t i = 0; i < 32 && i < s.size(); ++i)
        m[at + i] = static_cast<uint8_t>(s[i]);
}

TeamBytes Fixed(uint8_t id, size_t size) {
    TeamBytes m(size, 0);
    m[0] = id;
    return m;
}

} // namespace

// The seven ids fill bytes 5 to 32, the captain's name starts at 33, the seven names fill 65 to
// 288 and the value ends the message at 289 + 4 = 293. Entries past the seventh are dropped.
TeamBytes WriteSelfTeamInfo(const SelfTeamInfoMsg &m) {
    TeamBytes b = Fixed(95, 293);
    Put32(b, 1, m.captainId);
    for (size_t k = 0; k < 7 && k < m.memberIds.size(); ++k)
        Put32(b, 5 + 4 * k, m.memberIds[k]);
    PutName(b, 33, m.captainName);
    for (size_t k = 0; k < 7 && k < m.memberNames.size(); ++k)
        PutName(b, 65 + 32 * k, m.memberNames[k]);
    Put32(b, 289, static_cast<uint32_t>(m.teamValue));
    return b;
}

TeamBytes WriteCreateTeam(int32_t teamValue) {
    TeamBytes b = Fixed(97, 5);
    Put32(b, 1, static_cast<uint32_t>(teamValue));
    return b;
}

TeamBytes WriteApplyCreateTeamFalse(uint8_t reason) {
    return TeamBytes{98, reason};
}

TeamBytes WriteSetTeamState(uint8_t kind, uint8_t value) {
    return TeamBytes{99, kind, value};
}

// Byte 1 stays 0; the id follows at 2 and the name at 6, and 6 + 32 gives the 38 bytes.
TeamBytes WriteTeamAddMember(uint32_t id, const std::string &name) {
    TeamBytes b = Fixed(101, 38);
    Put32(b, 2, id);
    PutName(b, 6, name);
    return b;
}

TeamBytes WriteLeaveTeam(uint32_t id) {
    TeamBytes b = Fixed(102, 5);
    Put32(b, 1, id);
    return b;
}

TeamBytes WriteTeamChangeCaptain(uint32_t newId, uint32_t oldId, int32_t way) {
    TeamBytes b = Fixed(103, 13);
    Put32(b, 1, newId);
    Put32(b, 5, oldId);
    Put32(b, 9, static_cast<uint32_t>(way));
    return b;
}

TeamBytes WriteTeamMemberInfo(const std::vector<TeamMemberRecord> &records) {
    TeamBytes b = Fixed(162, 385);
    // Eight records are written whatever the input holds. A missing one takes the struct's
    // defaults, so its faction is -1 and its percentages are 100, not 0; a ninth is dropped.
    for (size_t k = 0; k < 8; ++k) {
        const TeamMemberRecord r = k < records.size() ? records[k] : TeamMemberRecord{};
        // Record 2 starts at 1 + 96 = 97. Byte 39 of a record is left 0, which puts value1 at 40.
        const size_t at = 1 + 48 * k;
        PutName(b, at, r.name);
        Put32(b, at + 32, static_cast<uint32_t>(r.faction));
        b[at + 36] = r.state;
        b[at + 37] = r.percent1;
        b[at + 38] = r.percent2;
        Put32(b, at + 40, static_cast<uint32_t>(r.value1));
        Put32(b, at + 44, static_cast<uint32_t>(r.value2));
    }
    return b;
}

} // namespace testsupport
