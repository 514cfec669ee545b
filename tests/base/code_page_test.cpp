/*
 * Checks the conversions between TCVN3, UTF-8 and GBK byte by byte. The first tests pin the shared
 * letter table, since the conversion tests rest on its order: 67 small letters, then their 67
 * capitals in the same sequence. Table-driven cases then feed raw bytes through each direction and
 * compare hex dumps, so a failure shows the bytes. The last test holds the compile-time literal
 * conversion to the same results as the run-time ones.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/code_page.h"

namespace {

// Takes byte values as ints, so a case can hold 0x00 or bytes above 0x7F without a hex escape
// swallowing the letters after it.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// The loop variable is unsigned char on purpose: 0xD6 must give the indexes 13 and 6, "D6", while
// a signed char would shift to a negative index.
std::string Hex(const std::string &s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty())
            out += ' ';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

struct Case {
    std::string in;
    std::string out;
};

// The eight ranges add up to 74 distinct bytes: 67 small letters plus the seven capitals that have
// a byte of their own. The entry after the last letter has code 0 and ends the table.
TEST(CodePageTable, HoldsTheVietnameseBytesAndCapitalsInOrder) {
    std::set<int> bytes(std::begin(g_TcvnBytes), std::end(g_TcvnBytes));
    std::set<int> expected;
    const int ranges[][2] = {{0xA1, 0xAE}, {0xB5, 0xB9}, {0xBB, 0xBE}, {0xC6, 0xCC},
                             {0xCE, 0xD8}, {0xDC, 0xDF}, {0xE1, 0xEF}, {0xF1, 0xFE}};
    for (auto &r : ranges)
        for (int b = r[0]; b <= r[1]; ++b)
            expected.insert(b);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(expected.size(), 74u);
    EXPECT_EQ(g_TcvnCodes[kTcvnLetterCount], 0u);

    const std::set<uint32_t> ownCapital = {0x0102, 0x00C2, 0x00CA, 0x00D4, 0x01A0, 0x01AF, 0x0110};
    for (int i = 0; i < 67; ++i) {
        uint32_t lower = g_TcvnCodes[i], upper = g_TcvnCodes[i + 67];
        // Latin-1 letters lie 0x20 above their capital (0xE1 and 0xC1), the others directly after
        // it (0x0103 and 0x0102).
        EXPECT_EQ(upper, lower >= 0xE0 && lower <= 0xFD ? lower - 0x20 : lower - 1) << i;
        // Seven capitals have bytes from 0xA1 to 0xA7. The remaining 60 share the byte of their
        // small letter, so TCVN3 text cannot keep their case.
        if (ownCapital.count(upper)) {
            EXPECT_GE(g_TcvnBytes[i + 67], 0xA1) << i;
            EXPECT_LE(g_TcvnBytes[i + 67], 0xA7) << i;
        } else {
            EXPECT_EQ(g_TcvnBytes[i + 67], g_TcvnBytes[i]) << i;
        }
    }
    EXPECT_EQ(g_TcvnBytes[67 + 66], 0xA7); // Đ
    EXPECT_EQ(g_TcvnBytes[67 + 11], 0xA1); // Ă
}

// Byte 0xB8 stands in the table twice, for U+00E1 and U+00C1. The search stops at the first entry,
// so the small letter wins; a byte without an entry gives 0.
TEST(CodePageTable, LookUpCharGivesTheFirstEntry) {
    EXPECT_EQ(lookUpChar(0xB8), 0x00E1u);
    EXPECT_EQ(lookUpChar(0xA1), 0x0102u);
    EXPECT_EQ(lookUpChar(0xAE), 0x0111u);
    EXPECT_EQ(lookUpChar(0xB0), 0u);
    EXPECT_EQ(lookUpChar(0x41), 0u);

    // Index 2 holds 0xB0, which has no table entry. Indexes outside the text, -1 and 3 here, count
    // as valid.
    const char text[] = "a\xB8\xB0";
    EXPECT_TRUE(isValidVN(text, 3, 0));
    EXPECT_TRUE(isValidVN(text, 3, 1));
    EXPECT_FALSE(isValidVN(text, 3, 2));
    EXPECT_TRUE(isValidVN(text, 3, -1));
    EXPECT_TRUE(isValidVN(text, 3, 3));

    EXPECT_EQ(UnicodeToTCVN(0x00E1), 0xB8);
    EXPECT_EQ(UnicodeToTCVN(0x00C1), 0xB8);
    EXPECT_EQ(UnicodeToTCVN(0x0102), 0xA1);
    // A code without a table entry falls back to its low byte: 0x4E2D gives 0x2D.
    EXPECT_EQ(UnicodeToTCVN(0x4E2D), 0x2D);
}

TEST(Tcvn2Utf8, ConvertsTcvnAndLeavesUtf8) {
    // Input that is already valid UTF-8 comes back unchanged, and otherwise the bytes with a table
    // entry are converted one at a time. ED A0 80 encodes a surrogate, which UTF-8 forbids, so ED
    // becomes U+1EDB and the other two bytes stay. A leading 0x12 marks text to be passed on as it
    // is, without the marker; alone it is kept.
    const Case cases[] = {
        {B({0xB8}), B({0xC3, 0xA1})},
        {B({0xA1}), B({0xC4, 0x82})},
        {B({0xAE}), B({0xC4, 0x91})},
        {B({0x12}), B({0x12})},
        {B({0x12, 0xB8}), B({0xB8})},
        {B({0x61, 0x80}), B({0x61, 0x80})},
        {B({0x61, 0xB0}), B({0x61, 0xB0})},
        {B({0x61, 0xFF}), B({0x61, 0xFF})},
        {B({0x61, 0xB8, 0x62}), B({0x61, 0xC3, 0xA1, 0x62})},
        {B({0xC3, 0xA1}), B({0xC3, 0xA1})},
        {B({0xED, 0xA0, 0x80}), B({0xE1, 0xBB, 0x9B, 0xA0, 0x80})},
        {B({0xC0, 0x80}), B({0xC0, 0x80})},
        {B({0xF4, 0x90, 0x80, 0x80}), B({0xE1, 0xBB, 0xA5, 0x90, 0x80, 0x80})}, // over U+10FFFF
        {B({0xE1, 0xBB}), B({0xE1, 0xBB, 0x8F, 0xE1, 0xBA, 0xB1})},             // cut sequence fails the test
        {"", ""},
        {"Plain ASCII label of some length", "Plain ASCII label of some length"},
        {"Tr\xC6\xB0\xE1\xBB\x9Dng", "Tr\xC6\xB0\xE1\xBB\x9Dng"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Hex(tcvn2utf8(c.in.c_str(), 1)), Hex(c.out)) << Hex(c.in);
        // Into a buffer: the same bytes in exactly their room, and a refusal one byte short.
        std::string buf(c.out.size() + 1, '#');
        // Starting at 99 shows that the call sets the length itself, even for empty output.
        size_t n = 99;
        ASSERT_TRUE(tcvn2utf8(c.in.data(), c.in.size(), 1, &buf[0], c.out.size(), &n)) << Hex(c.in);
        EXPECT_EQ(Hex(buf.substr(0, n)), Hex(c.out)) << Hex(c.in);
        EXPECT_EQ(buf.back(), '#') << Hex(c.in);
        if (!c.out.empty()) {
            // One byte short is a refusal, with the length set to 0 rather than to a partial
            // count.
            EXPECT_FALSE(tcvn2utf8(c.in.data(), c.in.size(), 1, &buf[0], c.out.size() - 1, &n)) << Hex(c.in);
            EXPECT_EQ(n, 0u);
        }
    }
    // With 0 as the second argument the text is returned unconverted.
    EXPECT_EQ(tcvn2utf8("\xB8", 0), "\xB8");
    EXPECT_EQ(tcvn2utf8("", 0), "");
    EXPECT_EQ(tcvn2utf8(static_cast<const char *>(nullptr), 1), "");
    // A TCVN3 text beyond the eight-byte fast path.
    EXPECT_EQ(tcvn2utf8("abcdefgh\xB8xyz", 1), "abcdefgh\xC3\xA1xyz");
}

// A single byte from 0xA1 to 0xFE is not valid UTF-8, so it takes the conversion path. Entries of
// shared capitals come back as the same byte by way of the small letter.
TEST(Tcvn2Utf8, EveryVietnameseByteRoundTrips) {
    for (int i = 0; i < kTcvnLetterCount; ++i) {
        std::string one(1, static_cast<char>(g_TcvnBytes[i]));
        std::string utf = tcvn2utf8(one.c_str(), 1);
        EXPECT_EQ(Hex(utf2tcvn(utf.c_str(), 1)), Hex(one)) << i;
    }
}

TEST(Utf2Tcvn, ConvertsTypedText) {
    // A decoded character without a table entry is cut to its low byte, and '?' replaces it if
    // that byte is an unwanted control code: U+4E02 would give 0x02. Tab, line feed and carriage
    // return pass. A stray continuation byte or a cut sequence ends the output there. C3 41
    // decodes as 0xC0 | 0x01, U+00C1, hence 0xB8.
    const Case cases[] = {
        {B({0xC3, 0xA1}), B({0xB8})},
        {B({0xC3, 0x81}), B({0xB8})},
        {B({0xC4, 0x82}), B({0xA1})},
        {B({0xE4, 0xB8, 0xAD}), B({0x2D})},
        {B({0x61, 0x80, 0x62}), B({0x61})},
        {B({0x61, 0xC3}), B({0x61})}, // sequence cut by the end
        {B({0xC4, 0x80}), "?"},
        {B({0xE4, 0xB8, 0x82}), "?"},
        {B({0xC0, 0x82}), "?"},
        {B({0x02}), "?"},
        {B({0xC4, 0x92}), "?"},             // U+0112 would be the UTF-8 marker
        {B({0xF0, 0x9F, 0x98, 0x80}), "?"}, // U+1F600 would be 0x00
        {B({0x61, 0x09, 0x62, 0x0A}), B({0x61, 0x09, 0x62, 0x0A})},
        {B({0x0D}), B({0x0D})},
        {B({0xC3, 0x41}), B({0xB8})}, // top bits of the following byte are ignored
        {"", ""},
        {"Tr\xC6\xB0\xE1\xBB\x9Dng \xC4\x90\xE1\xBA\xA1i", B({'T', 'r', 0xAD, 0xEA, 'n', 'g', ' ', 0xA7, 0xB9, 'i'})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Hex(utf2tcvn(c.in.c_str(), 1)), Hex(c.out)) << Hex(c.in);
    EXPECT_EQ(utf2tcvn("\xC3\xA1", 0), "\xC3\xA1");
    EXPECT_EQ(utf2tcvn(static_cast<const char *>(nullptr), 1), "");
}

// A text of 1,000,000 characters gives an empty result, while 999,999 still convert.
TEST(Utf2Tcvn, LongTexts) {
    std::string many(1000000, 'a');
    EXPECT_EQ(utf2tcvn(many.c_str(), 1), "");
    many.pop_back();
    EXPECT_EQ(utf2tcvn(many.c_str(), 1), many);
    // Counted in characters, not bytes.
    std::string letters;
    for (int i = 0; i < 600000; ++i)
        letters += "\xC3\xA1";
    EXPECT_EQ(utf2tcvn(letters.c_str(), 1), std::string(600000, '\xB8'));
}

// Text that cannot be converted comes back byte for byte: U+AC00 has no GBK code, FF is not UTF-8,
// and D6 alone lacks its second byte.
TEST(GbkConversion, ConvertsOrFallsBack) {
    EXPECT_EQ(Hex(utf2gbk("\xE4\xB8\xAD")), "D6 D0");
    EXPECT_EQ(Hex(gbk2utf8("\xD6\xD0", 1)), "E4 B8 AD");
    EXPECT_EQ(Hex(gbk2utf8("\x81\x40", 1)), "E4 B8 82");
    EXPECT_EQ(Hex(utf2gbk("\xE4\xB8\x82")), "81 40");
    EXPECT_EQ(Hex(utf2gbk("\xEA\xB0\x80")), "EA B0 80");
    EXPECT_EQ(Hex(utf2gbk("\xFF")), "FF");
    EXPECT_EQ(Hex(gbk2utf8("\xD6\xD0", 0)), "D6 D0");
    EXPECT_EQ(Hex(gbk2utf8("\xD6", 1)), "D6"); // cut pair
    EXPECT_EQ(gbk2utf8("", 1), "");
    EXPECT_EQ(utf2gbk(""), "");
    EXPECT_EQ(gbk2utf8("\\settings\\npc\\a.txt", 1), "\\settings\\npc\\a.txt");
    EXPECT_EQ(utf2gbk(static_cast<const char *>(nullptr)), "");
}

TEST(ConstantTcvn, CompileTimeAndRunTimeAgree) {
    // The static_assert lines need a constant expression, so this conversion has to run in the
    // compiler.
    static constexpr auto kText = g_MakeTcvn("Không đủ tiền");
    static_assert(kText.exact(), "every letter has a TCVN3 byte");
    static_assert(kText.size() == 13, "one byte per character");
    EXPECT_EQ(Hex(kText.str()), Hex(B({'K', 'h', 0xAB, 'n', 'g', ' ', 0xAE, 0xF1, ' ', 't', 'i', 0xD2, 'n'})));
    EXPECT_EQ(kText.str(), g_Utf8ToTcvn("Không đủ tiền"));
    EXPECT_EQ(kText.str(), utf2tcvn("Không đủ tiền", 1));
    EXPECT_EQ(tcvn2utf8(kText.c_str(), 1), "Không đủ tiền");

    // Characters TCVN3 lacks, control bytes and malformed bytes become '?'.
    static constexpr auto kOdd = g_MakeTcvn("a\xE4\xB8\xAD\x01\xC0\x82?");
    static_assert(!kOdd.exact(), "");
    EXPECT_EQ(kOdd.str(), "a????");
    EXPECT_EQ(g_Utf8ToTcvn("a\xE4\xB8\xAD\x01\xC0\x82?"), "a????");
    EXPECT_EQ(g_Utf8ToTcvn("\xE1\xBB"), "?");
    static_assert(g_MakeTcvn("ok?").exact(), "a literal '?' is exact");
}

} // namespace
