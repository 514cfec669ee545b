// Writes the seed corpus of fuzz_chat_messages from the message writers. Run by hand with
// CHAT_SEED_DIR=tests/net/corpus/fuzz_chat_messages and the filter ChatFuzzSeeds.* over the
// disabled tests of net_tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "support/chat_msg_writer.h"
#include "support/files.h"
#include "support/net_messages.h"
#include "support/player_msg_writer.h"
#include "support/team_msg_writer.h"

namespace {

using namespace testsupport;
using Msgs = std::vector<std::vector<uint8_t>>;

// The framed form the target reads: the mark, the flags byte (1 in a team, 2 a member, 4 NPC 9
// "Lan" id 900 in view), then each message as a uint16 size and its bytes.
std::string Seed(uint8_t flags, const Msgs &msgs) {
    std::string s = {'\xA5', static_cast<char>(flags)};
    for (auto &m : msgs) {
        // Low byte first: the one-byte message 153 is written as 01 00 99, and a message of 300
        // bytes would start with 2C 01. Two bytes hold sizes up to 65535.
        s += static_cast<char>(m.size() & 0xFF);
        s += static_cast<char>(m.size() >> 8);
        s.append(m.begin(), m.end());
    }
    return s;
}

// GoogleTest skips tests whose name begins with DISABLED_ unless told to run them, so an ordinary
// run neither needs the directory nor rewrites the corpus.
TEST(ChatFuzzSeeds, DISABLED_Write) {
    const char *pDir = std::getenv("CHAT_SEED_DIR");
    // ASSERT leaves the test here when the variable is unset; building a std::string from the null
    // pointer below would be undefined.
    ASSERT_NE(pDir, nullptr);
    // A team seen from a plain member: 801 leads it, while the player, Toi with id 700, and Lan
    // with id 900 are members. 900 is also the NPC that flag 4 puts in view.
    SelfTeamInfoMsg team;
    team.captainId = 801;
    team.captainName = "Cap";
    team.memberIds = {700, 900};
    team.memberNames = {"Toi", "Lan"};
    team.teamValue = 3;
    // Eight records whose names have 32 characters, the length that fills a 32-byte name field
    // without a terminator.
    const std::vector<TeamMemberRecord> raw(8, TeamMemberRecord{std::string(32, 'R')});
    // The group name has to be in the client's TCVN bytes, since the friend list recognises the
    // spouse group by them.
    const std::string spouse = utf2tcvn("Phối ngẫu", 1);
    // One row becomes one corpus file. The order within a row matters: team_captain starts with
    // flags 4, outside a team, and its first message creates the team that the following ones
    // change, and trade opens with an application before its states and money.
    const struct {
        const char *name;
        uint8_t flags;
        Msgs msgs;
    } seeds[] = {
        {"team_captain",
         4,
         {WriteCreateTeam(9), WriteTeamAddMember(900, "Lan"), WriteSetTeamState(0, 1), WriteSetTeamState(3, 1),
          WriteApplyAddTeam(900), WriteShowMsgParam(4, 900), WriteShowMsgParam(10, 900),
          WriteTeamChangeCaptain(900, 700, 1), WriteLeaveTeam(900), WriteApplyCreateTeamFalse(4)}},
        {"team_member",
         4,
         {WriteSelfTeamInfo(team), WriteTeamMemberInfo(raw), WriteShowMsg(3), WriteShowMsg(8),
          WriteShowMsgParam(4, 700), WriteSetTeamState(2, 1), WriteTeamChangeCaptain(700, 801, 0),
          WriteTeamInviteAdd(801, "Cap"), WriteTeamInviteAdd(801, "", 6), WriteLeaveTeam(700)}},
        {"trade",
         4,
         {WriteTradeApplyStart(77, 900, 0), WriteTradeChangeState(2, 900, 0), WriteTradeMoneySync(500),
          HexBytes("78 01 00 01 00 07"), WriteShowMsg(15), WriteShowMsg(17), WriteShowMsgParam(18, 900),
          WriteTradeDecision(2), WriteTradeDecision(1), WriteTradeChangeState(0, 0, 0)}},
        {"notify",
         0,
         {WriteNotifyClient(0, 0), WriteNotifyClient(6, 9), WriteNotifyClient(12, 5), WriteNotifyClient(13, 123400000),
          WriteNotifyClient(13, 123400001), WriteNotifyClient(14, 8), WriteNotifyClient(18, 0),
          WriteNotifyClient(20, 0), std::vector<uint8_t>{153}}},
        {"chat",
         0,
         {WriteChatChannelId("Kenh", 7, 1, 2), WriteChatPrivate("A", "hello"),
          WriteChatChannel("S", 3, std::string("hi") + '\x11' + "att"), WriteChatEcho(1, -1, "B", "yo"),
          WriteChatEcho(0, 5, "", "yo")}},
        {"friends",
         0,
         {WriteFriendName(0, 0, "Lan"), WriteFriendName(1, 2, "Lan"),
          HexBytes("FC 13 00 04 00 01 47 0A 64 00 02 01 41 6E 00 05 00 00 00 00"),
          WriteFriendList({{"G\nd", {{1, "An", 5}}}, {spouse + "\nx", {{0, "Mai", 7}}}}),
          WriteFriendRelation(0, 1, "Mai"), WriteFriendRelation(1, 1, "Lan"), WriteFriendRelation(3, 9, "Mai"),
          WriteFriendStatus(1, {"a", "b", ""}), WriteFriendGroupNames("G", {"a", ""})}},
        {"ladders",
         0,
         {WriteLadderList(3, {1, 2, 70000}), WriteLadderList(1000, {9}),
          WriteLadderResult(1, {{"a"}, {"b"}, {"c"}, {"d"}, {"Toi"}}), WriteLadderResult(2, {{"x", 20, 3, 1}})}},
        {"system_texts",
         4,
         {WriteShowMsgParam(13, 250), WriteShowMsg(19, {'a', 'b'}), WriteShowMsgText(2, "Toi"),
          WriteShowMsgText(5, std::string(40, 'n')), WriteShowMsg(46), WriteShowMsg(50), WriteShowMsg(54),
          WriteShowMsg(67), WriteShowMsg(97), WriteShowMsg(28), WriteShowMsg(102)}},
    };
    // The first failed write ends the test, leaving the remaining seeds unwritten.
    for (const auto &s : seeds)
        ASSERT_TRUE(WriteFile(std::string(pDir) + "/" + s.name, Seed(s.flags, s.msgs)));
}

} // namespace
