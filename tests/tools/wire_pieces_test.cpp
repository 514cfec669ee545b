#include <gtest/gtest.h>

#include "net/account_messages.h"
#include "support/account_msg_writer.h"
#include "support/loopback_server.h"

using testsupport::Bytes;
using testsupport::CutClientFrame;
using testsupport::FrameCut;
using testsupport::ServerKeys;

namespace {

// Frames are cut one at a time off what was read; a part of one waits for the rest, and a
// length field below the header stops the cut.
TEST(CutClientFrame, TakesWholeFramesOnly) {
    ServerKeys keys(ServerKeys::Role::Game); // no hello yet: payloads in plain
    Bytes in = {5, 0, 'a', 'b', 'c', 3, 0, 'd', 4};
    Bytes payload;
    EXPECT_EQ(CutClientFrame(in, keys, payload), FrameCut::Frame);
    EXPECT_EQ(payload, (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(CutClientFrame(in, keys, payload), FrameCut::Frame);
    EXPECT_EQ(payload, (Bytes{'d'}));
    EXPECT_EQ(CutClientFrame(in, keys, payload), FrameCut::Partial);
    in.push_back(0);
    EXPECT_EQ(CutClientFrame(in, keys, payload), FrameCut::Partial); // 4 bytes announced, 2 here
    in = {1, 0, 9};
    EXPECT_EQ(CutClientFrame(in, keys, payload), FrameCut::BadLength);
    EXPECT_EQ(in.size(), 3u);
}

// The role list's row form puts each field at its offset; the names-only form keeps its
// defaults.
TEST(AccountMsgWriter, RoleListRows) {
    testsupport::RoleListRow r;
    r.name = "Lan Anh";
    r.sex = 1;
    r.level = 3;
    r.faction = 255;
    r.seriesField = 3;
    r.time = 0x01020304;
    const Bytes m = testsupport::WriteRoleList({r}, 1);
    ASSERT_EQ(m.size(), 11u + kRoleEntrySize);
    EXPECT_EQ(m[1], m.size() - 10);
    EXPECT_EQ(m[10], 1);
    EXPECT_EQ(m[11 + 32], 1);
    EXPECT_EQ(m[11 + 33], 3);
    EXPECT_EQ(m[11 + 34], 255);
    EXPECT_EQ(m[11 + 36], 3);
    EXPECT_EQ(m[11 + 84], 4);
    EXPECT_EQ(m[11 + 87], 1);
    KRoleRow rows[kRoleListMax];
    ASSERT_EQ(g_DecodeRoleList(m.data(), m.size(), rows), 1);
    EXPECT_STREQ(rows[0].szName, "Lan Anh");
    EXPECT_EQ(rows[0].bySeries, 2);
    EXPECT_EQ(rows[0].nTime, 0x01020304);

    const Bytes names = testsupport::WriteRoleList(std::vector<std::string>{"Kiem"}, 1);
    EXPECT_EQ(names[11 + 33], 10);
    EXPECT_EQ(names[11 + 36], 1);
    EXPECT_EQ(testsupport::WriteRoleList(std::vector<std::string>{}, 0).size(), 11u);
}

} // namespace
