/*
 * Checks the text encoder, which rewrites tags such as <enter=> in place as control bytes, and the
 * helpers that work on its output. In encoded text 0x02 starts a four-byte colour unit and 0x06 a
 * three-byte picture unit, so the helpers must step over whole units instead of looking at single
 * bytes. The remaining tests cover placeholder replacement, colour parsing, shortening and
 * splitting, and the single registration slot for inline pictures. Guard bytes behind the buffers
 * reveal writes past the given size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/encode_text.h"

namespace {

// Runs TEncodeText on a copy inside a guarded buffer and checks nothing past nLen changed.
std::string Encode(const std::string &in) {
    // The 16 extra '#' bytes are the guard behind the text.
    std::vector<char> buf(in.size() + 16, '#');
    std::memcpy(buf.data(), in.data(), in.size());
    int n = TEncodeText(buf.data(), static_cast<int>(in.size()));
    EXPECT_LE(n, static_cast<int>(in.size()));
    // A zero follows the result only if the text got shorter. At full length there is no room for
    // one inside nLen, and the guard check below would catch it.
    if (n < static_cast<int>(in.size())) {
        EXPECT_EQ(buf[n], 0);
    }
    for (size_t i = in.size(); i < buf.size(); ++i)
        EXPECT_EQ(buf[i], '#') << "wrote past the length";
    return std::string(buf.data(), static_cast<size_t>(n));
}

// A carriage return with its line feed becomes one 0x0A, as does a lone carriage return. Tag names
// must match exactly and in lower case, and the first '>' closes a tag, so "<color=a>b>" leaves
// "b>". Unclosed, unknown or overlong tags stay as plain text. Raw control bytes other than tab
// and line feed are removed; otherwise they would read as format codes later.
TEST(EncodeText, TagsLineEndsAndControlBytes) {
    const std::string longTag = "<" + std::string(300, 'x') + ">";
    const std::string farColor = "<color" + std::string(260, ' ') + "=1>";
    struct {
        std::string in, out;
    } cases[] = {
        {std::string("\x0D\x0A\x0D"
                     "a"),
         std::string("\x0A\x0A"
                     "a")},
        {"<enter>", ""},
        {"<enter=>", "\x0A"},
        {"<pic=>", std::string("\x06\x00\x00", 3)},
        {"<pic=7>", ""},
        {"<bclr=>x<color=>", "\x05x\x03"},
        {"<color=red>word<color>", "word"},
        {"a<b", "a<b"},
        {"<colour=1>x", "<colour=1>x"},
        {"<Color>x", "<Color>x"},
        {longTag, longTag},
        {farColor, farColor},
        {"<color=red", "<color=red"},
        {"<", "<"},
        {"<color", "<color"},
        {"\x02"
         "ab",
         "ab"},
        {"\x06\x01\x02"
         "c\x12\x7F\x09\x0A\x01",
         "c\x7F\x09\x0A"},
        {"x</color>", "x</color>"},
        {"\xB8<enter=>\xFF", "\xB8\x0A\xFF"},
        {"<color=a>b>", "b>"},
        {"", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(Encode(c.in), c.out) << c.in;

    EXPECT_EQ(TEncodeText(nullptr, 5), 0);
    char t[] = "<enter=>";
    EXPECT_EQ(_TEncodeText(t, 8), 1);
    char u[] = "\x0D";
    EXPECT_EQ(TEncodeText_(u, 1), 1);
    EXPECT_EQ(u[0], 0x0A);
}

// The size counts the terminator. With 5, "Hi Bob!" is cut to the four characters "Hi B". With 20,
// the long name and " hit " take 14 + 5 = 19 characters, which leaves no room for the second name.
// An empty search text changes nothing.
TEST(EncodeText, ReplaceText) {
    struct {
        const char *text, *search, *repl;
        int size;
        const char *out;
    } cases[] = {
        {"Hi <player>!", "<player>", "Bob", 64, "Hi Bob!"},
        {"Hi <player>!", "<player>", "Bob", 5, "Hi B"},
        {"<npc> and <npc>", "<npc>", "Ann", 64, "Ann and Ann"},
        {"a <pl", "<player>", "Bob", 64, "a <pl"},
        {"abc", "", "X", 64, "abc"},
        {"$N hit $N", "$N", "Long name here", 20, "Long name here hit "},
    };
    for (auto &c : cases) {
        std::vector<char> buf(80, '#');
        std::strcpy(buf.data(), c.text);
        TReplaceText(buf.data(), c.search, c.repl, c.size);
        EXPECT_STREQ(buf.data(), c.out) << c.text << " / " << c.size;
        // The copied source text may be longer than the size under test, so the untouched area
        // begins after the larger of the two.
        size_t used = std::max(std::strlen(c.text) + 1, static_cast<size_t>(c.size));
        for (size_t i = used; i < buf.size(); ++i)
            EXPECT_EQ(buf[i], '#') << "wrote past the size";
    }
}

// Three comma-separated fields give an opaque ARGB value, and each keeps its low byte: 300 is
// 0x12C and gives 0x2C. Without a comma within the first 16 characters the text is read as a plain
// number.
TEST(EncodeText, Color) {
    struct {
        const char *in;
        uint32_t out;
    } cases[] = {
        {"255,128,0", 0xFFFF8000u},
        {"0,0,255", 0xFF0000FFu},
        {"300,0,0", 0xFF2C0000u},
        {"1234", 1234u},
        {"255,128", 0xFFFF0000u},
        {",,", 0xFF000000u},
        {"1,2,3333333333333333", 0xFF010200u},
        {"1,2222222222222222,3", 0xFF010000u},
        {"000000000000042,1,1", 0xFF2A0101u}, // ',' at position 15: three fields
        {"0000000000000042,1,1", 42u},        // ',' at position 16: a plain number
    };
    for (auto &c : cases)
        EXPECT_EQ(static_cast<uint32_t>(TEncodeColor(c.in)), c.out) << c.in;
    EXPECT_EQ(TEncodeColor(nullptr), 0);
}

TEST(EncodeText, UnitWalkers) {
    {
        // Clearing 0x02 takes its three colour bytes along, which leaves "x" and 0x03.
        char t[] = "\x02rgbx\x03";
        EXPECT_EQ(TClearSpecialCtrlInEncodedText(t, 6, 0x02), 2);
        EXPECT_EQ(std::string(t, 2), "x\x03");
        // A unit cut off by the end of the text is dropped, although another code was asked for.
        char cut[] = "\x02r";
        EXPECT_EQ(TClearSpecialCtrlInEncodedText(cut, 2, 0x03), 0);
        // The zero byte belongs to the picture unit, so it does not end the text.
        char pic[] = "a\x06\x01\x00"
                     "b\x0A";
        EXPECT_EQ(TClearSpecialCtrlInEncodedText(pic, 6, 0x0A), 5);
        EXPECT_EQ(std::string(pic, 5), std::string("a\x06\x01\x00"
                                                   "b",
                                                   5));
        EXPECT_EQ(TClearSpecialCtrlInEncodedText(nullptr, 3, 0x02), 0);
    }
    {
        const char t[] = "a\x02\x06\x06\x06x\x06\x01\x02";
        EXPECT_EQ(TFindSpecialCtrlInEncodedText(t, 9, 0, 0x06), 6);  // the 0x06 inside the colour is a colour byte
        EXPECT_EQ(TFindSpecialCtrlInEncodedText(t, 8, 0, 0x06), -1); // cut unit
        EXPECT_EQ(TFindSpecialCtrlInEncodedText(t, 9, 0, 0x03), -1);
        EXPECT_EQ(TFindSpecialCtrlInEncodedText(t, 9, -1, 0x06), -1);
    }
    {
        // Unlike the removal of all codes below, the filter keeps the complete colour unit and
        // drops the loose 0x03 and 0x01. The comparison takes seven bytes to include the
        // terminator.
        char t[] = "a\x03\x02rgbb\x01";
        EXPECT_EQ(TFilterEncodedText(t, 8), 6);
        EXPECT_EQ(std::string(t, 7), std::string("a\x02rgbb\0", 7));
        char end[] = "ab\x02rg";
        EXPECT_EQ(TFilterEncodedText(end, 5), 2);
        EXPECT_EQ(TFilterEncodedText(nullptr, 5), 0);
    }
    {
        // Colour and picture units go as a whole and single codes go too, but the tab stays
        // because it is text.
        char t[] = "a\x02rgb\x05\x09\x06\x01\x00z\x03";
        EXPECT_EQ(TRemoveCtrlInEncodedText(t, 12), 3);
        EXPECT_EQ(std::string(t, 3), "a\x09z");
    }
}

TEST(EncodeText, LimitAndSplit) {
    const char *text = "0123456789";
    char buf[16];
    std::memset(buf, '#', sizeof(buf));
    // The limit counts the terminator: three characters and two dots fill six bytes. Text that
    // fits is not copied, and the original pointer comes back, so callers must use the return
    // value and not the buffer. A length of -1 means the text is measured first.
    EXPECT_STREQ(TGetLimitLenString(text, 10, buf, 6), "012..");
    EXPECT_EQ(buf[6], '#');
    EXPECT_STREQ(TGetLimitLenString(text, 10, buf, 2), ".");
    EXPECT_EQ(TGetLimitLenString(text, 10, buf, 1), nullptr);
    EXPECT_EQ(TGetLimitLenString(text, 10, buf, 11), text);
    EXPECT_STREQ(TGetLimitLenString(text, -1, buf, 6), "012..");
    EXPECT_EQ(TGetLimitLenString(text, -1, buf, 11), text);
    EXPECT_EQ(TGetLimitLenString(nullptr, 3, buf, 6), nullptr);
    EXPECT_EQ(TGetLimitLenString(text, 3, nullptr, 6), nullptr);

    EXPECT_EQ(TSplitString(text, 4, 0), 4);
    // A limit beyond the text is clamped to its length of 10.
    EXPECT_EQ(TSplitString(text, 40, 1), 10);
    EXPECT_EQ(TSplitString(text, 0, 0), 0);
    EXPECT_EQ(TSplitString(nullptr, 4, 0), 0);

    const char enc[] = "ab\x02rgbcdefgh";
    EXPECT_EQ(TSplitEncodedString(nullptr, 5, 3, 0), 0);
    EXPECT_EQ(TSplitEncodedString(enc, 12, 20, 0), 12);
    EXPECT_EQ(TSplitEncodedString(enc, 12, 3, 0), 4);
    EXPECT_EQ(TSplitEncodedString(enc, 12, 8, 0), 2); // never inside the colour unit
    EXPECT_EQ(TSplitEncodedString(enc, 12, 10, 0), 6);
}

// The slot keeps its first sink and refuses a second one with 0. Removing a sink that is not
// registered returns 1 but leaves the slot alone. The sinks are locals, so s1 must be removed
// before the test ends or the global would dangle.
TEST(EncodeText, InlinePicSink) {
    struct Sink : IInlinePicEngineSink {};
    Sink s1, s2;
    EXPECT_EQ(AdviseEngine(&s1), 1);
    EXPECT_EQ(AdviseEngine(&s2), 0);
    EXPECT_EQ(UnAdviseEngine(&s2), 1);
    EXPECT_EQ(g_pIInlinePicSink, &s1);
    EXPECT_EQ(UnAdviseEngine(&s1), 1);
    EXPECT_EQ(g_pIInlinePicSink, nullptr);
}

} // namespace
