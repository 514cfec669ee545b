/*
 * Checks, without any connection, the code that decides whether raw message bytes may be read.
 * NextBoundedString moves a position past one NUL-terminated string, and
 * IsFriendExtensionWellFormed judges a whole message by the sub-kind byte at offset 3. Both run
 * over tables of cases that sit on either side of each bound. In the case names L is the full
 * message length, which is the little-endian field at offsets 1 and 2 plus one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/message_check.h"
#include "support/net_messages.h"

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::HexBytes;

TEST(NextBoundedString, Cases) {
    // Two strings, "AB" at 0 and "CDE" at 3. max counts characters without the NUL: from 3, a max
    // of 3 passes and moves to 7, while 2 fails. A failure leaves the position where it was.
    // Position 2 is an empty string, which passes even with max 0, and the largest int as max must
    // not overflow when added to the position.
    const Bytes msg = HexBytes("41 42 00 43 44 45 00");
    struct Case {
        int size, pos, max;
        bool ok;
        int after;
    } cases[] = {
        {7, 0, 31, true, 3},  {7, 3, 31, true, 7},  {7, 3, 2, false, 3},  {7, 3, 3, true, 7},
        {6, 3, 31, false, 3}, {7, 7, 31, false, 7}, {7, 8, 31, false, 8}, {7, -1, 31, false, -1},
        {7, 2, 0, true, 3},   {7, 0, 1, false, 0},  {0, 0, 31, false, 0}, {7, 0, 2147483647, true, 3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.size << " " << k.pos << " " << k.max);
        int pos = k.pos;
        EXPECT_EQ(NextBoundedString(msg.data(), k.size, pos, k.max), k.ok);
        EXPECT_EQ(pos, k.after);
    }
    int pos = 0;
    EXPECT_FALSE(NextBoundedString(nullptr, 7, pos, 31));
}

namespace {

// A friend-extension message: id 252, length field, then the bytes from offset 3.
Bytes Friend(const Bytes &fromSubKind) {
    // The field holds the total less one, low byte first. Six head bytes and Text(31) make 38, so
    // the total is 41 and the field reads 28 00.
    const size_t total = fromSubKind.size() + 3;
    const Bytes head{0xFC, static_cast<uint8_t>((total - 1) & 0xFF), static_cast<uint8_t>((total - 1) >> 8)};
    return Concat({head, fromSubKind});
}

Bytes Text(size_t n, char c = 'n') {
    Bytes b(n, static_cast<uint8_t>(c));
    b.push_back(0);
    return b;
}

} // namespace

TEST(FriendExtension, WellFormed) {
    const Bytes head0 = HexBytes("00 00 00 00 00 00"); // sub 0, offsets 4..8
    // In sub 4 the list starts at offset 5 and ends with a 0. An entry 1 is a text; an entry 2
    // must come after a 1 and holds a status byte, a name of at most 31 characters and four value
    // bytes. So in "02 79 00 0A 0B 0C 0D" the 79 is the status and the name is empty. Sub 10 and
    // sub 12 need an empty text as their end.
    struct Case {
        const char *name;
        Bytes msg;
        bool ok;
    } cases[] = {
        {"L = 3", HexBytes("FC 02 00"), false},
        {"sub 2", HexBytes("FC 03 00 02"), true},
        {"sub 0", HexBytes("FC 0B 00 00 00 00 00 00 00 41 42 00"), true},
        {"sub 0, 31 characters", Friend(Concat({head0, Text(31)})), true},
        {"sub 0, 32 characters", Friend(Concat({head0, Text(32)})), false},
        {"sub 1, no NUL", HexBytes("FC 0A 00 01 00 00 00 00 00 41 42"), false},
        {"sub 1, nothing at 9", HexBytes("FC 08 00 01 00 00 00 00 00"), false},
        {"sub 4", HexBytes("FC 0F 00 04 00 01 78 00 02 79 00 0A 0B 0C 0D 00"), true},
        {"sub 4, long text after 1", Friend(Concat({HexBytes("04 00 01"), Text(200), HexBytes("00")})), true},
        {"sub 4, long name after 2 and its status byte",
         Friend(Concat({HexBytes("04 00 01 78 00 02 01"), Text(32), HexBytes("0A 0B 0C 0D 00")})), false},
        {"sub 4, 31 characters after 2 and its status byte",
         Friend(Concat({HexBytes("04 00 01 78 00 02 01"), Text(31), HexBytes("0A 0B 0C 0D 00")})), true},
        {"sub 4, no room for the value after the status byte",
         HexBytes("FC 0E 00 04 00 01 47 00 02 00 41 42 43 44 00"), false},
        {"sub 4, byte 2 first", HexBytes("FC 0C 00 04 00 02 79 00 0A 0B 0C 0D 00"), false},
        {"sub 4, byte 3", HexBytes("FC 08 00 04 00 03 78 00 00"), false},
        {"sub 4, no final 0", HexBytes("FC 07 00 04 00 01 78 00"), false},
        {"sub 4, 3 bytes after", HexBytes("FC 0D 00 04 00 01 78 00 02 79 00 0A 0B 0C"), false},
        {"sub 4, empty list", HexBytes("FC 05 00 04 00 00"), true},
        {"sub 9", HexBytes("FC 0B 00 09 04 00 00 00 00 00 5A 00"), true},
        {"sub 9, byte 4 = 5", HexBytes("FC 0B 00 09 05 00 00 00 00 00 5A 00"), false},
        {"sub 9, L = 10", HexBytes("FC 09 00 09 04 00 00 00 00 00"), false},
        {"sub 10", HexBytes("FC 0A 00 0A 00 61 00 62 63 00 00"), true},
        {"sub 10, no empty text", HexBytes("FC 09 00 0A 00 61 00 62 63 00"), false},
        {"sub 10, 32 characters", Friend(Concat({HexBytes("0A 00"), Text(32), HexBytes("00")})), false},
        {"sub 12", Friend(Concat({HexBytes("0C"), Text(40), HexBytes("61 00 00")})), true},
        {"sub 12, no NUL in the prefix", Friend(Concat({HexBytes("0C"), Bytes(40, 'x')})), false},
        {"sub 12, prefix then nothing", Friend(Concat({HexBytes("0C"), Text(3)})), false},
        {"sub 13", HexBytes("FC 03 00 0D"), true},
        {"sub 255", HexBytes("FC 03 00 FF"), true},
        {"sub 11", HexBytes("FC 03 00 0B"), true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The message sits at the very end of its buffer, so any read past L is caught by the
        // sanitizer build; bytes past L within the buffer would be a different check.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[k.msg.size()]);
        std::memcpy(exact.get(), k.msg.data(), k.msg.size());
        // The function gets no buffer size and goes by the length field alone, so a case whose
        // field claims more than its bytes would itself cause a read past the end.
        ASSERT_LE(static_cast<size_t>(exact[1] | exact[2] << 8) + 1, k.msg.size());
        EXPECT_EQ(IsFriendExtensionWellFormed(exact.get()), k.ok);
    }
    EXPECT_FALSE(IsFriendExtensionWellFormed(nullptr));
}

// Bytes past L never count, even when they would complete the message.
TEST(FriendExtension, IgnoresBytesPastTheLength) {
    Bytes m = HexBytes("FC 09 00 0A 00 61 00 62 63 00 00"); // L = 10: the final 0 lies outside
    EXPECT_FALSE(IsFriendExtensionWellFormed(m.data()));
    Bytes n = HexBytes("FC 0A 00 00 00 00 00 00 00 41 42 00"); // L = 11: the NUL lies outside
    EXPECT_FALSE(IsFriendExtensionWellFormed(n.data()));
}
