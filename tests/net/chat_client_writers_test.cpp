/*
 * Checks the writers of the client's chat messages against literal bytes. Byte 0 is 0xFB, bytes 1
 * and 2 hold the size less one, and byte 3 selects the kind of message.
 */
#include <gtest/gtest.h>

#include "support/chat_msg_writer.h"
#include "support/net_messages.h"

using testsupport::ChatBytes;
using testsupport::HexBytes;

namespace {

ChatBytes Hex(const char *hex) {
    testsupport::Bytes b = HexBytes(hex);
    return ChatBytes(b.begin(), b.end());
}

// The client's 251 messages byte by byte: sizes, the length field, the line sizes with and
// without an attachment.
TEST(ClientChatWriters, Layouts) {
    ChatBytes query = testsupport::WriteClientChatQuery("WORLD");
    ASSERT_EQ(query.size(), 36u);
    EXPECT_EQ(ChatBytes(query.begin(), query.begin() + 10), Hex("FB230002574F524C4400"));
    // The name field ends at byte 35, so 40 characters are cut to 31 and a zero.
    EXPECT_EQ(testsupport::WriteClientChatQuery(std::string(40, 'x'))[34], 'x');
    EXPECT_EQ(testsupport::WriteClientChatQuery(std::string(40, 'x'))[35], 0);

    EXPECT_EQ(testsupport::WriteClientChatSubscribe(0x01020304, true), Hex("FB0B00060403020101000000"));
    EXPECT_EQ(testsupport::WriteClientChatSubscribe(7, false), Hex("FB0B00060700000000000000"));

    EXPECT_EQ(testsupport::WriteClientChatChannel(5, 2, 3, "hi"), Hex("FB120008FFFFFFFF0105000000020303126869"));
    ChatBytes withAtt = testsupport::WriteClientChatChannel(5, 2, 3, "hi", "ab");
    ASSERT_EQ(withAtt.size(), 16u + 3 + 3);
    // The size counts the 0x12 mark: 1 + 2 for hi, plus 1 + 2 for 0x11 and ab, makes 6.
    EXPECT_EQ(withAtt[14], 6);
    EXPECT_EQ(ChatBytes(withAtt.end() - 3, withAtt.end()), Hex("116162"));

    ChatBytes priv = testsupport::WriteClientChatPrivate("Lan", "yo");
    ASSERT_EQ(priv.size(), 41u + 2);
    EXPECT_EQ(ChatBytes(priv.begin(), priv.begin() + 11), Hex("FB2A0007FFFFFFFF4C616E"));
    EXPECT_EQ(priv[39], 0);
    // A private line has no leading mark, so yo counts 2; with 0x11 and z it becomes 4.
    EXPECT_EQ(priv[40], 2);
    EXPECT_EQ(ChatBytes(priv.end() - 2, priv.end()), Hex("796F"));
    ChatBytes privAtt = testsupport::WriteClientChatPrivate("Lan", "yo", "z");
    EXPECT_EQ(privAtt.size(), 41u + 2 + 2);
    EXPECT_EQ(privAtt[1], 44);
    EXPECT_EQ(privAtt[40], 4);
}

} // namespace
