/*
 * Checks the conversion between UTF-8 and UTF-16 with a table of strings, then with unpaired
 * surrogates. Malformed input does not fail: a bad sequence becomes U+FFFD and the valid
 * characters around it are kept.
 */
#include <gtest/gtest.h>

#include "platform/host/utf16.h"

namespace {

TEST(Utf16, ConvertsBothWaysAndReplacesBadSequences) {
    struct Case {
        const char *name;
        std::string utf8;
        std::u16string utf16;
        bool roundTrips;
    };
    const Case cases[] = {
        {"ascii", "abc", u"abc", true},
        {"two and three bytes", "\xC3\xA9\xE1\xBB\x87", {0x00E9, 0x1EC7}, true},
        {"above U+FFFF", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, true},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
        {"lone continuation", "a\x80z", {u'a', 0xFFFD, u'z'}, false},
        {"cut sequence", "a\xE1\xBBz", {u'a', 0xFFFD, u'z'}, false},
        {"overlong", "\xC0\xAF", {0xFFFD}, false},
        {"encoded surrogate", "\xED\xA0\x80", {0xFFFD}, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD}, false},
        {"cut at the end", "ok\xF0\x9F", {u'o', u'k', 0xFFFD}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::utf8ToUtf16(c.utf8), c.utf16);
        // Replacement loses the original bytes, since U+FFFD converts back to EF BF BD, so
        // malformed cases are checked in one direction.
        if (c.roundTrips) {
            EXPECT_EQ(host::utf16ToUtf8(c.utf16.data(), c.utf16.size()), c.utf8);
        }
    }
    // A high surrogate followed by a letter and a low one with nothing before it: each turns into
    // its own U+FFFD, and the y between them is not consumed.
    const std::u16string lone = {u'x', 0xD83D, u'y', 0xDE00};
    EXPECT_EQ(host::utf16ToUtf8(lone.data(), lone.size()), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

} // namespace
