#pragma once

// Writers of the account server's answers and of the game server's switch: exact little-endian
// bytes from the id byte on. Texts are written as given (role names TCVN3), cut to their field.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using MsgBytes = std::vector<uint8_t>;

// 0x20 S2C_ACC_LOGIN_RESULT, 203 bytes: length field 202, (version << 16) | result, the
// account at 7 and the digest at 39.
MsgBytes WriteAccLoginResult(uint32_t result, uint8_t version, const std::string &account, const std::string &digest);

// One entry of the role list.
struct RoleListRow {
    std::string name; // TCVN3
    uint8_t sex = 0;  // 0 male
    uint8_t level = 1;
    uint8_t faction = 255;   // 255 none
    int16_t seriesField = 1; // series + 1
    int32_t time = 0;        // seconds since 1970 UTC
};

// 0x21 S2C_ACC_ROLE_LIST: the u32 at 1 is the total length - 10, the count byte at 10, then
// one 88-byte entry per row (11 bytes for none). count is written as given.
MsgBytes WriteRoleList(const std::vector<RoleListRow> &rows, int count);
// Names only: level 10, no faction, series field 1.
MsgBytes WriteRoleList(const std::vector<std::string> &names, int count);

// 0x22 S2C_ACC_CREATE_ROLE_RESULT, 38 bytes: byte 37 is 1 when created, else 0.
MsgBytes WriteCreateRoleResult(bool created);

// 0x23 S2C_ACC_SELECT_ROLE_RESULT, 59 bytes: name at 1, result at 33, ticket at 37, the IPv4
// address at 53 (first number first; 127.0.0.1 by default) and the port at 57.
constexpr uint32_t kLoopbackAddress = 0x7F000001; // 127.0.0.1 as a number
MsgBytes WriteSelectRoleResult(const std::string &name, int32_t result, const uint8_t (&ticket)[16], uint16_t port,
                               uint32_t address = kLoopbackAddress);

// 0x35 game-server switch, 23 bytes: key at 1, u32 address at 17 (as the client reads it),
// u16 port at 21.
MsgBytes WriteSwitchGameServer(const uint8_t (&key)[16], uint32_t address, uint16_t port);

} // namespace testsupport
