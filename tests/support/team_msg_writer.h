#pragma once

// Writers of the team server messages not written elsewhere: fields by name, exact
// little-endian bytes from the id byte on. Names are written as given (TCVN3 bytes) into their
// 32-byte fields, padded with 0 or cut to the width (so a 32-byte name has no NUL).

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using TeamBytes = std::vector<uint8_t>;

// 95, S2C_UPDATA_SELF_TEAM_INFO, 293 bytes; member ids and names by slot (missing slots 0).
struct SelfTeamInfoMsg {
    uint32_t captainId = 0;
    std::string captainName;
    std::vector<uint32_t> memberIds;
    std::vector<std::string> memberNames;
    int32_t teamValue = 0;
};
TeamBytes WriteSelfTeamInfo(const SelfTeamInfoMsg &m);

TeamBytes WriteCreateTeam(int32_t teamValue);                // 97, 5 bytes
TeamBytes WriteApplyCreateTeamFalse(uint8_t reason);         // 98, 2 bytes
TeamBytes WriteSetTeamState(uint8_t kind, uint8_t value);    // 99, 3 bytes
TeamBytes WriteTeamAddMember(uint32_t id, const std::string &name); // 101, 38 bytes
TeamBytes WriteLeaveTeam(uint32_t id);                       // 102, 5 bytes
TeamBytes WriteTeamChangeCaptain(uint32_t newId, uint32_t oldId, int32_t way); // 103, 13 bytes

// 162, S2C_TEAM_MEMBER_INFO, 385 bytes: eight 48-byte records, captain first.
struct TeamMemberRecord {
    std::string name;
    int32_t faction = -1;
    uint8_t state = 0, percent1 = 100, percent2 = 100;
    int32_t value1 = 0, value2 = 0;
};
TeamBytes WriteTeamMemberInfo(const std::vector<TeamMemberRecord> &records);

} // namespace testsupport
