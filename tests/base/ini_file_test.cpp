/*
 * Checks how KIniFile parses, looks up, changes and saves settings, and how the ZEF_String helpers
 * read numbers and text through a moving cursor. Most cases stay in memory: text goes in through
 * LoadFromBuffer or the Write methods and comes out through the typed getters or SaveToText. The
 * IniDisk cases use real files below a temporary folder, with the global paths, pak mode and codec
 * set before each test and put back after it. They cover plain and packed files and a save that is
 * cut off halfway.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/pak_file.h"
#include "platform/engine/file_utils.h"
#include "support/child.h"
#include "support/files.h"
#include "support/ini_writer.h"

namespace {

using testsupport::IniPacked;
using testsupport::IniText;

// Returns a marker for a missing key, so that a missing key and a key with an empty value can be
// told apart.
std::string Str(const KIniFile &ini, const char *sec, const char *key) {
    char buf[512];
    if (!ini.GetString(sec, key, "<absent>", buf, sizeof(buf)))
        return "<absent>";
    return buf;
}

bool Load(KIniFile &ini, const std::string &text) { return ini.LoadFromBuffer(text.data(), text.size()); }

class IniDisk : public ::testing::Test {
protected:
    // Both root paths must name the temporary folder and end in a slash. Codec 0 makes Save write
    // plain text, which the tests compare byte for byte.
    void SetUp() override {
        eng::FileUtils::instance().setWritablePath(m_Dir.path() + "/");
        m_SDcardDirPath = m_Dir.path() + "/";
        g_SetPakFileMode(0);
        g_SetIniCodec(0);
    }
    // These settings are shared by the whole process and would otherwise carry over into later
    // tests.
    void TearDown() override {
        g_SetIniCodec(0);
        g_SetPakFileMode(1);
        eng::FileUtils::instance().reset();
        m_SDcardDirPath.clear();
    }
    testsupport::TempDir m_Dir;
};

TEST(IniFile, NameIds) {
    EXPECT_EQ(KIniFile::String2Id("[MAIN]"), 0xE59D5FCBu);
    EXPECT_EQ(KIniFile::String2Id("[Package]"), 0xBAC7AED7u);
    EXPECT_EQ(KIniFile::String2Id("Path"), 0x926DCBADu);
    // A single character gives (code x 0xFFFFFFEF) xor 0x12345678 in 32 bits. For "0", 0x30 turns
    // into 0xFFFFFCD0 and then 0xEDCBAAA8. The empty name leaves the bare xor constant.
    EXPECT_EQ(KIniFile::String2Id("0"), 0xEDCBAAA8u);
    EXPECT_EQ(KIniFile::String2Id(""), 0x12345678u);
    // Bytes of 0x80 and more count unsigned: 1 x 0x81, not 1 x (0x81 - 256).
    EXPECT_EQ(KIniFile::String2Id("\x81"), (0x81u * 0xFFFFFFEFu) ^ 0x12345678u);
}

TEST(IniFile, ParsesSectionsKeysAndComments) {
    KIniFile ini;
    // Keys ahead of the first header go to MAIN. The second [S] continues the first one, so its
    // a=9 replaces a=1.
    ASSERT_TRUE(Load(ini, "k=v\r\n[S]\r\na=1\r\n;c\r\n b=2\r\na =b\r\n[Box] ;note\r\nx=1\r\n[S]\r\nc=3\r\na=9\r\n"));
    EXPECT_EQ(Str(ini, "MAIN", "k"), "v");
    EXPECT_EQ(Str(ini, "[MAIN]", "k"), "v");
    EXPECT_EQ(Str(ini, "S", "a"), "9");
    EXPECT_EQ(Str(ini, "S", "c"), "3");
    // The blank before '=' belongs to the key, so "a " and "a" are two keys. A line that starts
    // with a blank, like " b=2", is dropped altogether.
    EXPECT_EQ(Str(ini, "S", "a "), "b");
    EXPECT_EQ(Str(ini, "S", "b"), "<absent>");
    EXPECT_EQ(Str(ini, "S", " b"), "<absent>");
    // The whole header line is the name, trailing note included, so the plain name finds nothing.
    EXPECT_FALSE(ini.IsSectionExist("Box"));
    EXPECT_TRUE(ini.IsSectionExist("[Box] ;note"));
    EXPECT_EQ(Str(ini, "[Box] ;note", "x"), "1");
    EXPECT_EQ(ini.GetSectionCount(), 3);

    char name[80];
    // An empty name starts the walk. Names come back with their brackets, but the next call also
    // accepts them without.
    ASSERT_TRUE(ini.GetNextSection("", name, sizeof(name)));
    EXPECT_STREQ(name, "[MAIN]");
    ASSERT_TRUE(ini.GetNextSection("MAIN", name, sizeof(name)));
    EXPECT_STREQ(name, "[S]");
    ASSERT_TRUE(ini.GetNextKey("S", "", name, sizeof(name)));
    EXPECT_STREQ(name, "a");
    ASSERT_TRUE(ini.GetNextKey("S", "a", name, sizeof(name)));
    EXPECT_STREQ(name, "a ");
    ASSERT_TRUE(ini.GetNextKey("S", "a ", name, sizeof(name)));
    // The order is that of first appearance: the later a=9 did not move "a" behind "c".
    EXPECT_STREQ(name, "c");
    EXPECT_FALSE(ini.GetNextKey("S", "c", name, sizeof(name)));
}

TEST(IniFile, LineEndsValuesAndSectionLimits) {
    KIniFile ini;
    std::string longLine = "[" + std::string(80, 'x') + "]";
    // A lone CR or a lone LF ends a line and empty lines are skipped. Only the first '='
    // separates, so the value of a is "b=c".
    ASSERT_TRUE(Load(ini, "a=b=c\rk\n\n\r" + longLine + "\nq=1"));
    EXPECT_EQ(Str(ini, "MAIN", "a"), "b=c");
    EXPECT_EQ(Str(ini, "MAIN", "k"), ""); // a key line without "=" has the empty value
    // The section line is cut to its first 64 bytes.
    EXPECT_TRUE(ini.IsSectionExist(longLine.substr(0, 63).c_str()) == false);
    char first[80];
    ASSERT_TRUE(ini.GetNextSection("MAIN", first, sizeof(first)));
    // The 82-byte header keeps its '[' and 63 of the x's, and loses its closing bracket.
    EXPECT_EQ(std::string(first), longLine.substr(0, 64));

    // Names over 61 bytes (63 with brackets) are refused.
    std::string n61(61, 'n'), n62(62, 'n');
    EXPECT_TRUE(ini.WriteString(n61.c_str(), "k", "v"));
    EXPECT_EQ(Str(ini, ("[" + n61 + "]").c_str(), "k"), "v");
    EXPECT_FALSE(ini.WriteString(n62.c_str(), "k", "v"));
    EXPECT_FALSE(ini.IsSectionExist(n62.c_str()));
}

TEST(IniFile, SaveText) {
    KIniFile ini;
    ASSERT_TRUE(Load(ini, "k=v\r\n[S]\r\na=1\r\nb=2\r\n"));
    std::string out;
    ini.SaveToText(out);
    EXPECT_EQ(out, "[MAIN]\r\nk=v\r\n\r\n[S]\r\na=1\r\nb=2\r\n\r\n");

    ASSERT_TRUE(ini.EraseSection("S"));
    ASSERT_TRUE(ini.EraseKey("MAIN", "k"));
    // Erasing removes the keys but keeps the section, so both headers are still saved. The text
    // replaces what out held before.
    ini.SaveToText(out);
    EXPECT_EQ(out, "[MAIN]\r\n\r\n[S]\r\n\r\n");
}

TEST(IniFile, TypedReads) {
    KIniFile ini;
    ASSERT_TRUE(Load(ini, IniText({{"T",
                                    {{"long", std::string(40, 'L')},
                                     {"t1", "True"},
                                     {"t2", "true"},
                                     {"hex9", "00ab10ff0"},
                                     {"i2", "3"},
                                     {"i2b", "-4,17"},
                                     {"rect", "1, 2,3 ,4"},
                                     {"int", "  42xyz"},
                                     {"f", "2.5"},
                                     {"f2", "1.5,-2"},
                                     {"i3", "7,8"},
                                     {"f3", "1,2,3"}}}})));
    char buf[32];
    // A value that is too long is cut to fit, 31 characters and the terminator in 32 bytes, and
    // the read still succeeds.
    EXPECT_TRUE(ini.GetString("T", "long", "d", buf, 32));
    EXPECT_EQ(std::string(buf), std::string(31, 'L'));
    // The result tells that the key is missing, yet the buffer is filled with the default.
    EXPECT_FALSE(ini.GetString("T", "none", "dflt", buf, 32));
    EXPECT_STREQ(buf, "dflt");

    int b = 7;
    EXPECT_TRUE(ini.GetBool("T", "t1", &b));
    EXPECT_EQ(b, 1);
    // Only the exact spelling "True" counts as 1 here; "true" is found, so the call succeeds, but
    // gives 0.
    EXPECT_TRUE(ini.GetBool("T", "t2", &b));
    EXPECT_EQ(b, 0);
    b = 7;
    EXPECT_FALSE(ini.GetBool("T", "none", &b));
    EXPECT_EQ(b, 7);

    unsigned char st[4] = {1, 2, 3, 4};
    // Four bytes need exactly eight hex digits. Nine are refused, and the target keeps its old
    // bytes.
    EXPECT_FALSE(ini.GetStruct("T", "hex9", st, 4));
    EXPECT_EQ(st[0], 1);
    EXPECT_EQ(st[3], 4);

    int a = -1, c = -1;
    // A missing second number is set to 0, not left at -1. GetInt3 and GetFloat4 below differ:
    // they leave the elements without a number untouched.
    EXPECT_TRUE(ini.GetInteger2("T", "i2", &a, &c));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(c, 0);
    EXPECT_TRUE(ini.GetInteger2("T", "i2b", &a, &c));
    EXPECT_EQ(a, -4);
    EXPECT_EQ(c, 17);

    RECT r{9, 9, 9, 9};
    EXPECT_TRUE(ini.GetRect("T", "rect", &r));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);

    int n = 0;
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number.
    EXPECT_TRUE(ini.GetInteger("T", "int", 5, &n));
    EXPECT_EQ(n, 42);
    EXPECT_FALSE(ini.GetInteger("T", "none", 5, &n));
    EXPECT_EQ(n, 5);

    float f = 0, g = 0;
    EXPECT_TRUE(ini.GetFloat("T", "f", 0, &f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_TRUE(ini.GetFloat2("T", "f2", &f, &g));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_FLOAT_EQ(g, -2.0f);

    int i3[3] = {0, 0, 99};
    EXPECT_TRUE(ini.GetInt3("T", "i3", i3));
    EXPECT_EQ(i3[0], 7);
    EXPECT_EQ(i3[1], 8);
    EXPECT_EQ(i3[2], 99);
    float f4[4] = {0, 0, 0, 9};
    EXPECT_TRUE(ini.GetFloat4("T", "f3", f4));
    EXPECT_FLOAT_EQ(f4[2], 3.0f);
    EXPECT_FLOAT_EQ(f4[3], 9.0f);
}

TEST(IniFile, Writes) {
    KIniFile ini;
    const unsigned char bytes[4] = {0x00, 0xAB, 0x10, 0xFF};
    ASSERT_TRUE(ini.WriteStruct("W", "s", bytes, 4));
    // Two lowercase hex digits for each byte, in memory order.
    EXPECT_EQ(Str(ini, "W", "s"), "00ab10ff");
    unsigned char back[4] = {};
    EXPECT_TRUE(ini.GetStruct("W", "s", back, 4));
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);

    unsigned char big[256] = {};
    // A block of 256 bytes is refused before anything is stored, so the key does not come into
    // being. A block of 0 bytes is accepted and stores an empty value.
    EXPECT_FALSE(ini.WriteStruct("W", "big", big, 256));
    EXPECT_EQ(Str(ini, "W", "big"), "<absent>");
    EXPECT_TRUE(ini.WriteStruct("W", "zero", big, 0));
    EXPECT_EQ(Str(ini, "W", "zero"), "");

    EXPECT_TRUE(ini.WriteInteger("W", "i", -12));
    EXPECT_TRUE(ini.WriteInteger2("W", "i2", 3, -4));
    EXPECT_TRUE(ini.WriteFloat("W", "f", 1.25f));
    EXPECT_TRUE(ini.WriteFloat2("W", "f2", 0.5f, -3.0f));
    EXPECT_EQ(Str(ini, "W", "i"), "-12");
    EXPECT_EQ(Str(ini, "W", "i2"), "3,-4");
    EXPECT_EQ(Str(ini, "W", "f"), "1.250000");
    EXPECT_EQ(Str(ini, "W", "f2"), "0.500000,-3.000000");
    float f = 0;
    EXPECT_TRUE(ini.GetFloat("W", "f", 0, &f));
    EXPECT_FLOAT_EQ(f, 1.25f);
}

TEST(IniFile, RepeatedWritesReuseTheirBytes) {
    KIniFile ini;
    ASSERT_TRUE(Load(ini, "[S]\r\nk=old value that is long\r\n"));
    ASSERT_TRUE(ini.WriteString("S", "k", "12345678"));
    int size = ini.GetStackSize();
    ASSERT_TRUE(ini.WriteString("S", "n", "12345678"));
    size = ini.GetStackSize();
    for (int i = 0; i < 1000; ++i) {
        char v[16];
        // Padding to eight characters keeps each new value as long as the one it replaces, so it
        // can go into the same bytes.
        std::snprintf(v, sizeof(v), "%08d", i);
        ASSERT_TRUE(ini.WriteString("S", "n", v));
        ASSERT_TRUE(ini.WriteString("S", "k", v));
    }
    // 2,000 further writes have taken no additional space.
    EXPECT_EQ(ini.GetStackSize(), size);
    EXPECT_EQ(Str(ini, "S", "n"), "00000999");
    EXPECT_EQ(Str(ini, "S", "k"), "00000999");
}

TEST(IniFile, ExhaustedStackKeepsOldValue) {
    KIniFile ini;
    ASSERT_TRUE(ini.WriteString("S", "keep", "old"));
    std::string big(70000, 'x');
    bool failed = false;
    // The loop ends at the first refused write; 400 rounds, about 28 million bytes, are just an
    // upper bound.
    for (int i = 0; i < 400 && !failed; ++i) {
        char key[16];
        std::snprintf(key, sizeof(key), "k%d", i);
        failed = !ini.WriteString("S", key, big.c_str());
    }
    ASSERT_TRUE(failed);
    EXPECT_FALSE(ini.WriteString("S", "keep", big.c_str()));
    EXPECT_EQ(Str(ini, "S", "keep"), "old");
    // Two characters go into the bytes that held "old", so this works even with no space left.
    EXPECT_TRUE(ini.WriteString("S", "keep", "ne")); // fits in place
    EXPECT_EQ(Str(ini, "S", "keep"), "ne");
}

TEST(IniFile, LineBreaksAreRefusedAndNothingIsWritten) {
    KIniFile ini;
    ASSERT_TRUE(ini.WriteString("S", "keep", "old"));
    std::string before;
    ini.SaveToText(before);
    // The saved form is line based. Written as it stands, the third value would be read back as a
    // new section T with a key y.
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"S", "keep", "a\nb"}, {"S", "keep", "a\r"},   {"S", "new", "x\r\n[T]\r\ny=1"},
        {"S", "k\n", "v"},     {"S\r\nT", "k", "v"}, {"N\n", "k", "v"},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.value;
    std::string after;
    ini.SaveToText(after);
    // Comparing the full text also shows that no empty key or section was left behind by a refused
    // write.
    EXPECT_EQ(after, before);
    EXPECT_EQ(Str(ini, "S", "keep"), "old");
}

TEST(IniFile, PackedForm) {
    std::string text = IniText({{"A", {{"x", "1"}, {"y", "two"}}}, {"B", {{"z", std::string(300, 'q')}}}});
    for (uint32_t codec : {0u, 2u}) {
        std::vector<unsigned char> packed = IniPacked(text, codec);
        KIniFile ini;
        ASSERT_TRUE(ini.LoadFromBuffer(packed.data(), packed.size())) << codec;
        EXPECT_EQ(Str(ini, "A", "y"), "two");
        EXPECT_EQ(Str(ini, "B", "z"), std::string(300, 'q'));
    }
    struct Bad {
        const char *what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> good = IniPacked(text, 2);
    // Each entry breaks one thing: the codec, the stated text length by one byte either way, the
    // header, or the last byte of the data.
    std::vector<Bad> bad = {
        {"codec 1", IniPacked(text, 1)},
        {"text length + 1", IniPacked(text, 2, 1)},
        {"text length - 1", IniPacked(text, 2, -1)},
        {"short header", std::vector<unsigned char>(good.begin(), good.begin() + 12)},
        {"packed length beyond the file", std::vector<unsigned char>(good.begin(), good.end() - 1)},
    };
    for (const Bad &b : bad) {
        KIniFile ini;
        // Old content is put in first to show that a failed load does not keep it: the section
        // count falls to 0.
        ASSERT_TRUE(ini.WriteString("Old", "k", "v"));
        EXPECT_FALSE(ini.LoadFromBuffer(b.bytes.data(), b.bytes.size())) << b.what;
        EXPECT_EQ(ini.GetSectionCount(), 0) << b.what;
    }
}

TEST(IniFile, TextHelpers) {
    struct IntCase {
        const char *text;
        int def;
        int want;
        char stop;
    };
    // Each row gives the text, the default, the result and the character where the cursor stops.
    // Leading blanks and a quote are skipped, and a blank may follow the minus sign. The fraction
    // is consumed and counts: -12.5 gives -13. Without digits the default is returned and the
    // cursor stays put. 4294967297 is 2^32 + 1 and wraps to 1.
    const IntCase cases[] = {
        {"-12.5x", 0, -13, 'x'}, {" \"7,8", 0, 7, ','}, {"abc", 9, 9, 'a'}, {"12.4", 0, 12, 0},
        {"- 3", 0, -3, 0},       {"", 5, 5, 0},         {"4294967297", 0, 1, 0},
    };
    for (const IntCase &c : cases) {
        const char *cursor = c.text;
        EXPECT_EQ(ZEF_StringGetInt(&cursor, c.def), c.want) << c.text;
        EXPECT_EQ(*cursor, c.stop) << c.text;
    }
    EXPECT_EQ(ZEF_StringGetInt(nullptr, 4), 4);

    // The number is taken as 123|456|789 with parts counted from 1 on the left, so setting part 2
    // to 7 gives 123|007|789.
    EXPECT_EQ(ZEF_StringSetValue(3, 123456789, 2, 7), 123007789);
    EXPECT_EQ(ZEF_StringGetValue(3, 123456789, 3), 789);
    // Arguments out of range give the number back unchanged: a part that does not exist, a first
    // argument of 0, a negative number, a new value of 1000, or a number of ten digits.
    EXPECT_EQ(ZEF_StringGetValue(1, 5, 9), 5);
    EXPECT_EQ(ZEF_StringSetValue(3, 123456789, 4, 7), 123456789);
    EXPECT_EQ(ZEF_StringSetValue(0, 123456789, 1, 7), 123456789);
    EXPECT_EQ(ZEF_StringSetValue(3, -1, 1, 7), -1);
    EXPECT_EQ(ZEF_StringSetValue(3, 123456789, 1, 1000), 123456789);
    EXPECT_EQ(ZEF_StringGetValue(3, 1000000000, 1), 1000000000);

    const char *cursor = "ab#cd";
    // One byte more than the limit passed below, because the terminator is not counted in it: a
    // limit of 3 gives "abc" and a zero.
    char out[9];
    EXPECT_EQ(ZEF_StringGetStr(&cursor, out, 8), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(*cursor, '#');
    cursor = "abcdef";
    ZEF_StringGetStr(&cursor, out, 3);
    EXPECT_STREQ(out, "abc");

    cursor = "  ,x";
    // Blanks before the symbol are skipped with it. When the symbol is not there, the result is 0
    // and the cursor stays on 'x'.
    EXPECT_EQ(ZEF_StringSkipSymbol(&cursor, ','), 1);
    EXPECT_EQ(*cursor, 'x');
    EXPECT_EQ(ZEF_StringSkipSymbol(&cursor, ','), 0);
    EXPECT_EQ(*cursor, 'x');
}

TEST_F(IniDisk, LoadSaveAndCreate) {
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("UserData/a.ini"), "k=v\r\n[S]\r\na=1\r\nb=2\r\n"));
    KIniFile ini;
    // Backslashes, including a leading one, are accepted and lead to the same file below the root
    // folder.
    ASSERT_TRUE(ini.Load("\\UserData\\a.ini"));
    EXPECT_EQ(Str(ini, "S", "b"), "2");
    ASSERT_TRUE(ini.Save("UserData/b.ini"));
    EXPECT_EQ(testsupport::ReadText(m_Dir.file("UserData/b.ini")), "[MAIN]\r\nk=v\r\n\r\n[S]\r\na=1\r\nb=2\r\n\r\n");

    EXPECT_FALSE(ini.Load("UserData/missing.ini"));
    EXPECT_FALSE(ini.Load(""));
    EXPECT_FALSE(ini.Save(""));
    // With 1 as second argument a missing file is created empty and the load succeeds. The content
    // loaded earlier is gone.
    EXPECT_TRUE(ini.Load("UserData/new.ini", 1));
    EXPECT_EQ(ini.GetSectionCount(), 0);
    EXPECT_TRUE(testsupport::FileExists(m_Dir.file("UserData/new.ini")));

    // A save that cannot be written reports false.
    ASSERT_TRUE(ini.WriteString("S", "k", "v"));
    EXPECT_FALSE(ini.Save("no/such/folder/c.ini"));
}

TEST_F(IniDisk, PackedSaveRoundTrip) {
    KIniFile ini;
    ASSERT_TRUE(ini.WriteString("A", "x", "1"));
    ASSERT_TRUE(ini.WriteString("B", "y", std::string(500, 'r').c_str()));
    g_SetIniCodec(2);
    ASSERT_TRUE(ini.Save("p.ini"));
    // With the codec back at 0, the loads below must recognise the packed form from the file
    // itself, not from the setting.
    g_SetIniCodec(0);
    std::vector<unsigned char> bytes = testsupport::ReadFile(m_Dir.file("p.ini"));
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PACK");
    // The value alone is 500 bytes, so a file below 400 shows that the text was really compressed.
    EXPECT_LT(bytes.size(), 400u);
    KIniFile back;
    ASSERT_TRUE(back.Load("p.ini"));
    EXPECT_EQ(Str(back, "A", "x"), "1");
    EXPECT_EQ(Str(back, "B", "y"), std::string(500, 'r'));
    KIniFile pack;
    ASSERT_TRUE(pack.LoadPack("p.ini"));
    EXPECT_EQ(Str(pack, "A", "x"), "1");
}

TEST_F(IniDisk, InterruptedSaveKeepsTheOldFile) {
    const std::string before = "[S]\r\nold=1\r\n\r\n";
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("UiCommon.ini"), before));
    // The save has to die with its process, so it runs in a child and the test itself lives on to
    // look at the folder.
    testsupport::ChildResult child = testsupport::RunInChild([](int) {
        KIniFile ini;
        ini.WriteString("S", "new", std::string(10000, 'n').c_str());
        testsupport::DieInsideNextFileWrite(3);
        ini.Save("UiCommon.ini");
    });
    ASSERT_TRUE(child.bExited);
    EXPECT_EQ(child.nExitCode, 3); // it died inside the save
    // The old text survives because the save writes to a temporary file beside it and had not yet
    // put that in its place.
    EXPECT_EQ(testsupport::ReadText(m_Dir.file("UiCommon.ini")), before);
    int temps = 0;
    // The dot at the end of the prefix keeps UiCommon.ini itself out of the count.
    for (const auto &e : std::filesystem::directory_iterator(m_Dir.path()))
        temps += e.path().filename().string().rfind("UiCommon.ini.", 0) == 0;
    EXPECT_EQ(temps, 1); // the half-written temporary

    // The stale temporary file left behind does not stop the next save.
    KIniFile ini;
    ASSERT_TRUE(ini.WriteString("S", "k", "2"));
    ASSERT_TRUE(ini.Save("UiCommon.ini"));
    EXPECT_EQ(testsupport::ReadText(m_Dir.file("UiCommon.ini")), "[S]\r\nk=2\r\n\r\n");
}

} // namespace
