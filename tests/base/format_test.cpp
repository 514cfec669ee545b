/*
 * Pins the exact output of the unbounded and bounded formatters, the string helpers and the
 * decimal writers. S and SN pass their arguments on to t_vsprintf and t_vsnprintf, check that the
 * returned count equals the length of the text written, and hand that text back for comparison.
 * The two formatters are tested apart because they differ: an empty string under %3s gives nothing
 * from the unbounded one and three spaces from the bounded one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/sprintf.h"
#include "base/str_base.h"

// Some cases feed the formatter letters outside its subset on purpose.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-zero-length"

namespace {

std::string S(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string S(const char *fmt, ...) {
    char buf[256];
    // The fill holds no zero byte, so the text ends only where the formatter itself writes a
    // terminator.
    std::memset(buf, 'Z', sizeof(buf));
    va_list ap;
    va_start(ap, fmt);
    int n = t_vsprintf(buf, fmt, ap);
    va_end(ap);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    return buf;
}

std::string SN(size_t size, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
std::string SN(size_t size, const char *fmt, ...) {
    char buf[256];
    std::memset(buf, 'Z', sizeof(buf));
    va_list ap;
    va_start(ap, fmt);
    int n = t_vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    EXPECT_LT(std::strlen(buf), size);
    // This reads the byte just past the allowed size, so callers must pass a size below 256.
    EXPECT_EQ(buf[size], 'Z') << "wrote past the size";
    return buf;
}

} // namespace

TEST(Formatter, UnboundedConversions) {
    EXPECT_EQ(S("%05d", -42), "-0042");
    EXPECT_EQ(S("%-4d|", 7), "7   |");
    EXPECT_EQ(S("%x", -1), "ffffffff");
    EXPECT_EQ(S("%X", 255), "FF");
    EXPECT_EQ(S("%u", -1), "4294967295");
    EXPECT_EQ(S("%d", -2147483647 - 1), "-2147483648");
    EXPECT_EQ(S("%5d", -42), "  -42");
    // With both flags the zero fill goes on the right, so 42 in width 5 reads 42000.
    EXPECT_EQ(S("%-05d|", 42), "42000|");
    EXPECT_EQ(S("%c%3c", 'a', 'b'), "a  b");
    EXPECT_EQ(S("[%s]", ""), "[]");
    EXPECT_EQ(S("%3s", ""), "");
    EXPECT_EQ(S("%s", (const char *)nullptr), "");
    EXPECT_EQ(S("%-4s|%4s", "ab", "cd"), "ab  |  cd");
    EXPECT_EQ(S("%2s", "long"), "long");
    EXPECT_EQ(S("100%"), "100");
    EXPECT_EQ(S("%%"), "%");
}

TEST(Formatter, UnboundedNonConversionsTakeNoArgument) {
    EXPECT_EQ(S("%ld"), "%ld");
    EXPECT_EQ(S("%f"), "%f");
    // The next argument is still the first one: nothing was consumed.
    EXPECT_EQ(S("%ld %d", 5), "%ld 5");
    // Here the percent sign is dropped and the rest copied, while %ld and %f above keep theirs.
    EXPECT_EQ(S("%5q"), "5q");
}

TEST(Formatter, UnboundedNullFormat) {
    char buf[4] = {'x', 'x', 'x', 0};
    // A null format returns 0 and leaves the buffer alone, without even a terminator.
    EXPECT_EQ(t_sprintf(buf, nullptr), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(t_printf("%05d", 1), 5);
}

TEST(Formatter, Bounded) {
    EXPECT_EQ(SN(8, "%3s", ""), "   ");
    // Size 4 holds three characters and the zero, so 12345 is cut to 123. SN also requires the
    // count to be the 3 stored, not the 5 that C's snprintf would report.
    EXPECT_EQ(SN(4, "%d", 12345), "123");
    EXPECT_EQ(SN(1, "%d", 12345), "");
    EXPECT_EQ(SN(16, "%f", 0.5), ".50");
    EXPECT_EQ(SN(16, "%f", 12.25), "12.25");
    EXPECT_EQ(SN(16, "%s", (const char *)nullptr), "(null)");
    // The bounded formatter drops %q whole and takes no argument for it, so %d still receives 3.
    EXPECT_EQ(SN(16, "a%qb%d", 3), "ab3");
    EXPECT_EQ(SN(6, "%8s", "x"), "     ");
    EXPECT_EQ(SN(64, "%u-%d-%d", 3987654321u, 17, 999), "3987654321-17-999");
}

TEST(Formatter, BoundedRefusals) {
    char buf[4] = {'x', 'x', 'x', 0};
    // A zero size leaves the buffer untouched, whereas a null format with room available stores an
    // empty string.
    EXPECT_EQ(t_snprintf(buf, 0, "%d", 1), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(t_snprintf(nullptr, 4, "%d", 1), 0);
    EXPECT_EQ(t_snprintf(buf, 4, nullptr), 0);
    EXPECT_EQ(buf[0], 0);
}

TEST(StringHelpers, CompareAndCopy) {
    // The result is 1 for equal and 0 for different, the reverse of testing strcmp against zero.
    EXPECT_EQ(g_StrCmp("abc", "abd"), 0);
    EXPECT_EQ(g_StrCmp("", ""), 1);
    EXPECT_EQ(g_StrCmp("ab", "abc"), 0);
    // The comparison ends with the first string, so a prefix such as "ab", or an empty string,
    // matches "abc".
    EXPECT_EQ(g_StrCmpLen("ab", "abc", 5), 1);
    EXPECT_EQ(g_StrCmpLen("abd", "abc", 3), 0);
    EXPECT_EQ(g_StrCmpLen("", "abc", 3), 1);

    char d[8];
    std::memset(d, 'Z', sizeof(d));
    // A positive length writes exactly that many bytes: no terminator when the text fills them,
    // zero padding when it is shorter. Length 0 copies the whole text with its terminator.
    g_StrCpyLen(d, "abcd", 4);
    EXPECT_EQ(std::string(d, 4), "abcd");
    EXPECT_EQ(d[4], 'Z');
    g_StrCpyLen(d, "ab", 4);
    EXPECT_EQ(std::string(d, 4), std::string("ab\0\0", 4));
    g_StrCpyLen(d, "whole", 0);
    EXPECT_STREQ(d, "whole");

    g_StrCpy(d, nullptr);
    EXPECT_STREQ(d, "");
    g_StrCpy(d, "ab");
    g_StrCat(d, "cd");
    EXPECT_STREQ(d, "abcd");
    g_StrCatLen(d, "efgh", 2);
    EXPECT_EQ(std::string(d, 6), "abcdef");
}

TEST(StringHelpers, CaseReplaceAndHash) {
    char t[32] = "aZ\xe0q";
    g_StrUpper(t);
    EXPECT_STREQ(t, "AZ\xe0Q");
    g_StrLower(t);
    EXPECT_STREQ(t, "az\xe0q");

    struct Case {
        const char *text, *from, *to, *want;
    } cases[] = {
        {"elseif x then", "elseif", "if", "if x then"},
        {"xif", "if", "or", "xor"},
        {"if if", "if", "while", "while if"},
        {"abc", "zz", "y", "abc"},
        {"ab", "abc", "y", "ab"},
    };
    // Only the first match is replaced, so "if if" becomes "while if".
    for (const Case &c : cases) {
        char buf[32];
        std::strcpy(buf, c.text);
        g_StrRep(buf, c.from, c.to);
        EXPECT_STREQ(buf, c.want) << c.text;
    }

    // Letters hash as upper case, and the hash starts at 0. Each step multiplies by 16777619 and
    // then XORs in the next character.
    EXPECT_EQ(_ccHash("a"), 65u);
    EXPECT_EQ(_ccHash("a"), _ccHash("A"));
    EXPECT_EQ(_ccHash("ab"), 65u * 16777619u ^ 66u);
    EXPECT_EQ(_ccHash(""), 0u);
}

TEST(StringHelpers, Decimals) {
    char b[32];
    // The third argument is a minimum digit count: 7 is padded to 007, 12345 is not cut to two
    // digits, and 0 with no minimum gives an empty text.
    EXPECT_EQ(intToStr(7, b, 3), 3);
    EXPECT_STREQ(b, "007");
    EXPECT_EQ(intToStr(0, b, 0), 0);
    EXPECT_STREQ(b, "");
    EXPECT_EQ(intToStr(12345, b, 2), 5);
    EXPECT_STREQ(b, "12345");
    ftoa(0.5f, b, 2);
    EXPECT_STREQ(b, ".50");
    ftoa(3.0f, b, 0);
    EXPECT_STREQ(b, "3");
    char r[] = "abcd";
    reverse(r, 3);
    EXPECT_STREQ(r, "cbad");
}
