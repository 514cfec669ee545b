/*
 * Builds server messages as byte vectors for tests to feed to a client. Each writer makes a
 * zero-filled vector of the final size and then sets fields at fixed offsets, so bytes it does not
 * set stay 0. The helpers do not check bounds: offset plus width must lie within the vector.
 */
#include "support/account_msg_writer.h"

#include <cstring>

#include "net/account_messages.h"
#include "net/protocol_size.h"

namespace testsupport {
namespace {

// Writes the low n bytes of v, lowest first; n may be at most 4, the width of v. For example 202
// over 2 bytes becomes CA 00.
void PutLe(MsgBytes &b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The text cut to the field, zero-padded (a text as long as the field leaves no zero byte).
void PutText(MsgBytes &b, size_t at, const std::string &s, size_t field) {
    for (size_t i = 0; i < field; ++i)
        b[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

} // namespace

MsgBytes WriteAccLoginResult(uint32_t result, uint8_t version, const std::string &account, const std::string &digest) {
    MsgBytes b(kAccLoginSize, 0);
    b[0] = S2C_ACC_LOGIN_RESULT;
    PutLe(b, 1, kAccLoginSize - 1, 2);
    // The result must stay below 65536 or its high bits mix with the version. Version 2 with
    // result 1 gives 0x00020001, sent as 01 00 02 00.
    PutLe(b, 3, result | static_cast<uint32_t>(version) << 16, 4);
    PutText(b, 7, account, kAccNameSize);
    PutText(b, 39, digest, kAccDigestSize);
    return b;
}

MsgBytes WriteRoleList(const std::vector<RoleListRow> &rows, int count) {
    MsgBytes b(11 + kRoleEntrySize * rows.size(), 0);
    b[0] = S2C_ACC_ROLE_LIST;
    // The length counts from the count byte on, so an empty list says 1 and two rows say 1 + 2 *
    // 88 = 177.
    PutLe(b, 1, static_cast<uint32_t>(b.size() - 10), 4);
    b[10] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < rows.size(); ++i) {
        const RoleListRow &r = rows[i];
        const size_t at = 11 + kRoleEntrySize * i;
        PutText(b, at, r.name, kRoleNameSize);
        b[at + 32] = r.sex;
        b[at + 33] = r.level;
        b[at + 34] = r.faction;
        PutLe(b, at + 36, static_cast<uint16_t>(r.seriesField), 2);
        PutLe(b, at + 84, static_cast<uint32_t>(r.time), 4);
    }
    return b;
}

MsgBytes WriteRoleList(const std::vector<std::string> &names, int count) {
    std::vector<RoleListRow> rows;
    for (const std::string &n : names) {
        RoleListRow r;
        r.name = n;
        r.level = 10;
        rows.push_back(r);
    }
    return WriteRoleList(rows, count);
}

MsgBytes WriteCreateRoleResult(bool created) {
    MsgBytes b(kCreateRoleResultMin, 0);
    b[0] = S2C_ACC_CREATE_ROLE_RESULT;
    b[37] = created ? 1 : 0;
    return b;
}

MsgBytes WriteSelectRoleResult(const std::string &name, int32_t result, const uint8_t (&ticket)[16], uint16_t port,
                               uint32_t address) {
    MsgBytes b(kSelectRoleResultMin, 0);
    b[0] = S2C_ACC_SELECT_ROLE_RESULT;
    PutText(b, 1, name, kRoleNameSize);
    PutLe(b, 33, static_cast<uint32_t>(result), 4);
    std::memcpy(b.data() + 37, ticket, kLoginTicketSize);
    // Highest byte first, unlike the other numbers here: 0x7F000001 becomes 7F 00 00 01.
    for (int i = 0; i < 4; ++i)
        b[53 + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
    PutLe(b, 57, port, 2);
    return b;
}

MsgBytes WriteSwitchGameServer(const uint8_t (&key)[16], uint32_t address, uint16_t port) {
    MsgBytes b(23, 0);
    b[0] = S2C_SWITCH_GAME_SERVER;
    std::memcpy(b.data() + 1, key, 16);
    // Lowest byte first here, so the same address number gives the reverse byte order of
    // WriteSelectRoleResult.
    PutLe(b, 17, address, 4);
    PutLe(b, 21, port, 2);
    return b;
}

} // namespace testsupport
