// Writes the seed corpus of fuzz_guild_messages from the message writers. Run by hand with
// GUILD_SEED_DIR=tests/scene/corpus/fuzz_guild_messages and the filter GuildFuzzSeeds.* over the
// disabled tests of net_tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/guild_msg_writer.h"

namespace {

using testsupport::ExtendTongMsg;
using testsupport::GuildBytes;
using testsupport::NewTongMsg;

// The framed form the target reads: each message as its id, a uint16 body length and the body
// (after the length word of 240 and 253).
std::string Seed(const std::vector<GuildBytes> &msgs) {
    std::string s;
    for (auto &m : msgs) {
        // Ids 240 and 253 carry their own length word, dropped here because the frame supplies
        // one; other ids lose just the id byte. The nine bytes of message 134 become 134, 8, 0 and
        // eight body bytes.
        const size_t nSkip = m[0] == 240 || m[0] == 253 ? 3 : 1;
        const size_t nBody = m.size() - nSkip;
        s += static_cast<char>(m[0]);
        // Low byte first: a body of 300 bytes is announced as 0x2C, 0x01.
        s += static_cast<char>(nBody & 0xFF);
        s += static_cast<char>(nBody >> 8);
        s.append(m.begin() + static_cast<long>(nSkip), m.end());
    }
    return s;
}

// The DISABLED_ prefix keeps googletest from running this unless disabled tests are asked for, so
// an ordinary run writes no files.
TEST(GuildFuzzSeeds, DISABLED_Write) {
    const char *pDir = std::getenv("GUILD_SEED_DIR");
    // Ends the test when the variable is unset; building a std::string from the null pointer below
    // would be undefined.
    ASSERT_NE(pDir, nullptr);
    testsupport::TongMemberRecord bob;
    bob.name = "Bob";
    bob.nFirst = -3;
    // Two 91-byte records after a 16-byte head make 198 bytes. The data length at byte 6 counts
    // from byte 8, giving 190. Just the first record is filled in.
    auto page = NewTongMsg(5, 8 + 8 + 91 * 2).U8(4, 6).U16(6, 8 + 91 * 2).U16(14, 2)
                    .Put(16, testsupport::TongMemberRecordBytes(bob)).bytes();
    // Each inner list becomes one file, its messages framed one after another in the order given.
    std::vector<std::vector<GuildBytes>> seeds = {
        {NewTongMsg(1, 7).U8(4, 2).U16(5, 35).bytes(), NewTongMsg(1, 7).U8(4, 47).bytes()},
        {NewTongMsg(2, 85).I32(8, 1).I32(12, 1).Text(21, "Bang A").bytes(), NewTongMsg(22, 4).bytes()},
        {NewTongMsg(3, 219).Text(34, "G").U16(130, 2).Put(131, testsupport::TongDutyRecordBytes("Four", 4))
             .Put(175, testsupport::TongDutyRecordBytes("Two", 2)).bytes()},
        {NewTongMsg(40, 89).Text(4, "G").I32(81, 5).bytes(), page, NewTongMsg(8, 9).U8(4, 6).bytes()},
        {NewTongMsg(9, 87).Text(21, "G").bytes(), NewTongMsg(7, 40).U16(4, 20).U8(11, 1).U8(16, 50).bytes(),
         NewTongMsg(31, 236).I32(8, 1000).I32(228, 5).bytes(), NewTongMsg(12, 4).bytes()},
        {NewTongMsg(28, 49).Text(8, "Bo").U16(40, 7).Text(42, "hi\x11link").bytes(),
         NewTongMsg(39, 40).Text(4, std::string(32, 'A')).bytes(), NewTongMsg(14, 36).Text(4, "X").bytes()},
        {ExtendTongMsg(0, 5).U8(4, 5).bytes(), ExtendTongMsg(1, 5).bytes(), ExtendTongMsg(2, 11).Text(8, "Lan").bytes(),
         ExtendTongMsg(3, 101).U8(4, 1).Text(5, "G").bytes()},
        {ExtendTongMsg(4, 560).I32(4, 3).U8(26, 2).Text(288, "G")
             .Put(400, testsupport::TongDirectorRecordBytes("T", "D", 1, 2, 3, 4)).bytes(),
         ExtendTongMsg(5, 380).U8(4, 1).Text(28, "G").bytes()},
        {ExtendTongMsg(6, 130).U8(17, 1).Text(18, "G").bytes(),
         ExtendTongMsg(7, 194).U8(17, 1).Text(18, "F").Put(146, testsupport::TongListMemberBytes("A", 1, 2, 0, 4))
             .bytes(),
         ExtendTongMsg(8, 77).Text(45, "Ann").bytes(), ExtendTongMsg(9, 43).U8(8, 1).bytes(),
         ExtendTongMsg(10, 41).bytes(), ExtendTongMsg(12, 5).U8(4, 3).bytes(), ExtendTongMsg(13, 5).U8(4, 2).bytes()},
        {GuildBytes(33, 133), GuildBytes{134, 0, 0, 0, 0, 0x34, 0x12, 0, 0}, GuildBytes(39, 147),
         testsupport::TongBaseInfoSyncMsg(3, "Elder")},
    };
    // Ten lists give seed0 to seed9. The name comes from the position, so a list inserted in the
    // middle renumbers those after it.
    for (size_t i = 0; i < seeds.size(); ++i)
        ASSERT_TRUE(testsupport::WriteFile(std::string(pDir) + "/seed" + std::to_string(i), Seed(seeds[i])));
}

} // namespace
