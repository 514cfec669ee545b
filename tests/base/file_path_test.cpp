/*
 * Checks how game paths are resolved, normalised and hashed, and how KFile reads and writes
 * through them. The path functions share process-wide state: the current folder, the root folder,
 * and the writable and download folders. PathTest therefore resets most of it around each test and
 * points the writable folder at a temporary one. Hashes are pinned to fixed values, and overlong
 * paths must be refused without touching memory behind the output buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/file_path.h"
#include "platform/engine/file_utils.h"
#include "support/files.h"

namespace {

// The writable folder points at a fresh temporary folder for each test.
class PathTest : public ::testing::Test {
protected:
    // The current folder is cleared as well, because relative paths are joined to it and an
    // earlier test may have set one.
    void SetUp() override {
        m_SDcardDirPath = dir.path() + "/";
        m_PreDownloadDirPath.clear();
        eng::FileUtils::instance().setWritablePath(dir.path());
        g_SetFilePath("");
    }
    // Undoes the global settings, so later tests do not resolve paths into a folder that belonged
    // to this one.
    void TearDown() override {
        m_SDcardDirPath.clear();
        eng::FileUtils::instance().reset();
        g_SetFilePath("");
    }
    testsupport::TempDir dir;
};

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b)
        s.push_back(char(x));
    return s;
}

} // namespace

// The two hashes agree on ASCII and differ in how they walk a lead byte of 0x81 or more: they part
// when the byte after it is below 0x80 or missing. An empty name gives the start value 0x12345678,
// and null gives 0xFFFFFFFF.
TEST(FileNameId, KnownValues) {
    struct Case {
        const char *name;
        std::string bytes;
        uint32_t fileName2Id, checkFileExist;
    } cases[] = {
        {"empty", "", 0x12345678u, 0x12345678u},
        {"a", "a", 0xEDCBAFF7u, 0xEDCBAFF7u},
        {"abc", "abc", 0xEDCD2E32u, 0xEDCD2E32u},
        {"gbk second byte below 0x80", Bytes({0x5C, 0x78, 0xB0, 0x41}), 0x9256BEDBu, 0x92577ADBu},
        {"trailing lead byte", Bytes({0x81}), 0x92345F52u, 0xEDCBD089u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g_FileName2Id(c.bytes.c_str()), c.fileName2Id);
        EXPECT_EQ(g_CheckFileExist(c.bytes.c_str()), c.checkFileExist);
    }
    EXPECT_EQ(g_FileName2Id(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(g_CheckFileExist(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(g_FileName2Id("\\ui/x.png"), 0x2DBA7CCFu);
    // A second byte of 0x80 or more makes both walks agree.
    std::string both = Bytes({'x', 0xB0, 0xA1, 'y'});
    EXPECT_EQ(g_FileName2Id(both.c_str()), g_CheckFileExist(both.c_str()));
}

// The one-pass id of a pak lookup must equal the long way's: the pak form, "\\" in front, hashed.
TEST(FileNameId, OnePassPackIdMatchesTheLongWay) {
    const std::string overlong(300, 'a');
    // The last entry has 254 characters. With the backslash in front and the terminator that makes
    // 256, the limit passed below; the 255 characters in the refused list are one too many. In
    // "a\.b\c" the dot belongs to a name, so the path is accepted.
    const char *same[] = {"\\UI\\Common\\Button_OK.spr", "/ui/x.png", "plain.txt", "\\", "a\\.b\\c", overlong.c_str() + 46};
    for (const char *path : same) {
        SCOPED_TRACE(path);
        char pack[KPATH_BUF_LEN];
        ASSERT_TRUE(g_GetPackPath(pack, path));
        uint32_t id = 0;
        ASSERT_TRUE(g_PackPathIdAscii(path, 256, id));
        EXPECT_EQ(id, g_CheckFileExist((std::string("\\") + pack).c_str()));
    }
    const std::string high = Bytes({'u', 'i', '\\', 0xB0, 0xA1});
    const char *longWay[] = {high.c_str(), "ui/./x.png", "ui/../x.png", overlong.c_str(), overlong.c_str() + 45};
    for (const char *path : longWay) {
        // A refused path must leave the id as it was, so a caller can go on to the long way.
        uint32_t id = 7;
        EXPECT_FALSE(g_PackPathIdAscii(path, 256, id)) << path;
        EXPECT_EQ(id, 7u);
    }
    uint32_t id = 0;
    EXPECT_FALSE(g_PackPathIdAscii(nullptr, 256, id));
}

// Only dot segments between forward slashes are resolved. A backslash still bounds the segment
// that ".." removes, so "p\q/../r" becomes "p/r". If the removed segment began the text, the slash
// remains: "seg/../y" gives "/y".
TEST(DotSegments, RemovalRules) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"x/seg/../y", "x/y"},        {"seg/../y", "/y"},    {"/../a", "/a"},      {"a/./b", "a/b"},
        {"\\x\\..\\y", "\\x\\..\\y"}, {"a/b/../../c", "/c"}, {"p\\q/../r", "p/r"}, {"a/././b", "a/b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        char buf[KPATH_BUF_LEN];
        std::strcpy(buf, c.in);
        // Both the length passed in and the one returned include the terminator.
        int n = RemoveAllPointPath(buf, int(std::strlen(buf)) + 1);
        EXPECT_STREQ(buf, c.out);
        EXPECT_EQ(n, int(std::strlen(c.out)) + 1);
    }
}

TEST_F(PathTest, PathFunctions) {
    std::string w = dir.path();
    char out[KPATH_BUF_LEN];

    // The pack form drops the leading separator and lowers the letters but keeps the kind of
    // separator. That is why the ".." between backslashes survives here and the one between
    // slashes below is resolved.
    ASSERT_TRUE(g_GetPackPath(out, "\\Spr\\UI\\..\\Icon.SPR"));
    EXPECT_STREQ(out, "spr\\ui\\..\\icon.spr");
    ASSERT_TRUE(g_GetPackPath(out, "/a/b/../c"));
    EXPECT_STREQ(out, "a/c");
    std::string gbk = Bytes({0xC4, 'A', 'B'}); // upper-case letters are lowered also as a second byte
    ASSERT_TRUE(g_GetPackPath(out, gbk.c_str()));
    EXPECT_EQ(std::string(out), Bytes({0xC4, 'a', 'b'}));

    // The stored folder loses its leading separator, uses forward slashes and ends in one, so
    // names can be appended directly.
    ASSERT_TRUE(g_SetFilePath("\\maps"));
    g_GetFilePath(out);
    EXPECT_STREQ(out, "maps/");
    // Dot segments are resolved before the backslashes are turned round, so these are still there
    // afterwards.
    ASSERT_TRUE(g_SetFilePath("maps\\x\\..\\y\\"));
    g_GetFilePath(out);
    EXPECT_STREQ(out, "maps/x/../y/") << "dot segments with backslashes stay";
    ASSERT_TRUE(g_SetFilePath("maps/x/../y"));
    g_GetFilePath(out);
    EXPECT_STREQ(out, "maps/y/");
    ASSERT_TRUE(g_GetFullPath(out, "f.txt"));
    EXPECT_EQ(std::string(out), w + "/maps/y/f.txt");
    ASSERT_TRUE(g_GetFullPath(out, ".\\f.txt"));
    EXPECT_EQ(std::string(out), w + "/maps/y/f.txt");

    ASSERT_TRUE(g_SetFilePath(""));
    g_GetFilePath(out);
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(g_GetFullPath(out, "f.txt"));
    EXPECT_EQ(std::string(out), w + "/f.txt");
    // A leading separator skips the current folder and appends the path to the writable folder
    // with its backslashes unchanged. A drive letter, as in "c:x" or "d:/base", bypasses the
    // writable folder too.
    ASSERT_TRUE(g_GetFullPath(out, "\\settings\\item"));
    EXPECT_EQ(std::string(out), w + "\\settings\\item");
    ASSERT_TRUE(g_GetFullPath(out, "c:x"));
    EXPECT_STREQ(out, "c:x");
    ASSERT_TRUE(g_SetFilePath("d:/base"));
    ASSERT_TRUE(g_GetFullPath(out, "f"));
    EXPECT_STREQ(out, "d:/base/f");
    ASSERT_TRUE(g_SetFilePath("maps"));
    // The half path stops at the current folder and leaves out the writable one.
    ASSERT_TRUE(g_GetHalfPath(out, "f"));
    EXPECT_STREQ(out, "/maps/f");
    ASSERT_TRUE(g_GetHalfPath(out, "\\f"));
    EXPECT_STREQ(out, "\\f");

    // A separator is added only if the name does not start with one. The end of the folder is not
    // looked at, so "x\" and "a" join with two backslashes. The folder is also the return value.
    EXPECT_STREQ(g_UnitePathAndName("\\settings\\item", "\\a.txt", out), "\\settings\\item");
    EXPECT_STREQ(out, "\\settings\\item\\a.txt");
    g_UnitePathAndName("x\\", "a", out);
    EXPECT_STREQ(out, "x\\\\a");
    std::strcpy(out, "/A/b/../C");
    ASSERT_TRUE(g_GetPackPath(out, out)) << "the output may be the input";
    EXPECT_STREQ(out, "a/c");
    // Input and output are the same buffer, so the folder must not be lost before it is joined.
    std::strcpy(out, "\\dir");
    g_UnitePathAndName(out, "\\f", out);
    EXPECT_STREQ(out, "\\dir\\f");
    std::strcpy(out, "keep");
    g_UnitePathAndName(nullptr, "a", out);
    EXPECT_STREQ(out, "keep");
}

// A trailing separator is removed from the root. Null selects the download folder if one is set
// and otherwise keeps the current root.
TEST_F(PathTest, RootFolder) {
    char out[KPATH_BUF_LEN];
    ASSERT_TRUE(g_SetRootPath("/r/x/"));
    g_GetRootPath(out);
    EXPECT_STREQ(out, "/r/x");
    m_PreDownloadDirPath = "/dl/";
    ASSERT_TRUE(g_SetRootPath(nullptr));
    g_GetRootPath(out);
    EXPECT_STREQ(out, "/dl");
    m_PreDownloadDirPath.clear();
    ASSERT_TRUE(g_SetRootPath(nullptr));
    g_GetRootPath(out);
    EXPECT_STREQ(out, "/dl");

    // Without a writable folder the root is used; the full path never writes it.
    m_SDcardDirPath.clear();
    ASSERT_TRUE(g_GetFullPath(out, "\\a"));
    EXPECT_STREQ(out, "/dl\\a");
    m_SDcardDirPath = "/w/";
    ASSERT_TRUE(g_GetFullPath(out, "\\a"));
    EXPECT_STREQ(out, "/w\\a");
    g_GetRootPath(out);
    EXPECT_STREQ(out, "/dl");

    ASSERT_TRUE(g_SetRootPath(""));
    // m_SDcardDirPath is "/w/" by now, so the expected folder comes from the writable path that
    // SetUp gave to FileUtils.
    initRootPath();
    g_GetRootPath(out);
    EXPECT_EQ(std::string(out), dir.path());
}

// The folder is the text before the last separator. Without a separator, or with one just at the
// very start, the whole path is returned, as for "abc" and "/ab". The "junk" contents show that an
// empty path still writes an empty result.
TEST_F(PathTest, NameParts) {
    struct Case {
        const char *path, *name, *folder;
    } cases[] = {
        {"a\\b\\c.txt", "c.txt", "a\\b"}, {"abc", "abc", "abc"}, {"/ab", "ab", "/ab"}, {"x/y", "y", "x"}, {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        char name[KPATH_BUF_LEN] = "junk", folder[KPATH_BUF_LEN] = "junk";
        EXPECT_TRUE(g_ExtractFileName(name, c.path));
        EXPECT_TRUE(g_ExtractFilePath(folder, c.path));
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(folder, c.folder);
    }
    // The extension starts at the first dot of the last path part, so "b.c.d" becomes "b.e" and
    // the dot in the folder "a.b" is ignored. Without a dot the extension is appended.
    struct Ext {
        const char *path, *ext, *out;
    } exts[] = {
        {"a.b/c.txt", "ini", "a.b/c.ini"},
        {"maps/x", "wor", "maps/x.wor"},
        {".hidden", "x", ".x"},
        {"a\\b.c.d", "e", "a\\b.e"},
    };
    for (const Ext &e : exts) {
        SCOPED_TRACE(e.path);
        char buf[KPATH_BUF_LEN];
        std::strcpy(buf, e.path);
        EXPECT_TRUE(g_ChangeFileExt(buf, e.ext));
        EXPECT_STREQ(buf, e.out);
    }
}

TEST_F(PathTest, OverlongTextsAreRefused) {
    std::string longName(300, 'a');
    std::string nearly(258, 'b'); // fits alone, not with a separator and more
    // The guard lies directly behind the buffer, so an overrun would change its 'G' bytes.
    struct Guarded {
        char buf[KPATH_BUF_LEN];
        char guard[16];
    };
    // A refusal must return false, leave an empty string and keep the guard intact.
    auto check = [](const char *what, bool ok, const Guarded &g) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(ok);
        EXPECT_EQ(g.buf[0], 0);
        for (char c : g.guard)
            EXPECT_EQ(c, 'G');
    };
    Guarded g;
    auto reset = [&] { std::memset(&g, 'G', sizeof g); };
    reset();
    check("full", g_GetFullPath(g.buf, longName.c_str()), g);
    reset();
    check("full joined", g_GetFullPath(g.buf, nearly.c_str()), g);
    reset();
    check("half", g_GetHalfPath(g.buf, longName.c_str()), g);
    reset();
    check("pack", g_GetPackPath(g.buf, longName.c_str()), g);
    reset();
    check("name", g_ExtractFileName(g.buf, longName.c_str()), g);
    reset();
    check("folder", g_ExtractFilePath(g.buf, longName.c_str()), g);
    reset();
    g_UnitePathAndName(nearly.c_str(), "abc", g.buf);
    // g_UnitePathAndName reports no success flag, so false is passed in and just the buffer is
    // judged.
    check("unite", false, g);

    char cur[KPATH_BUF_LEN];
    ASSERT_TRUE(g_SetFilePath("maps"));
    // A refused folder leaves the previous one in force, as the read-back below shows.
    EXPECT_FALSE(g_SetFilePath(longName.c_str()));
    EXPECT_FALSE(g_SetFilePath(std::string(259, 'c').c_str())) << "no room for the trailing separator";
    g_GetFilePath(cur);
    EXPECT_STREQ(cur, "maps/");
    EXPECT_FALSE(g_SetRootPath(longName.c_str()));
    KFile f;
    EXPECT_FALSE(f.Open(longName.c_str()));
}

TEST_F(PathTest, KFileReadsAndWrites) {
    std::vector<unsigned char> bytes(100);
    for (int i = 0; i < 100; ++i)
        bytes[size_t(i)] = uint8_t(i);
    ASSERT_TRUE(testsupport::WriteFile(dir.file("sub/f.bin"), bytes));

    KFile f;
    // Before Open, reads and writes give 0, and Seek and Tell give 0xFFFFFFFF.
    EXPECT_EQ(f.Read(bytes.data(), 1), 0u);
    EXPECT_EQ(f.Write(bytes.data(), 1), 0u);
    EXPECT_EQ(f.Seek(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(f.Tell(), 0xFFFFFFFFu);
    EXPECT_EQ(f.Size(), 0u);
    EXPECT_FALSE(f.Open("\\sub\\missing.bin"));

    ASSERT_TRUE(f.Open("\\sub\\f.bin"));
    unsigned char half[50];
    EXPECT_EQ(f.Read(half, 50), 50u);
    // Asking for the size must not move the read position, which stays at 50.
    EXPECT_EQ(f.Size(), 100u);
    EXPECT_EQ(f.Tell(), 50u);
    EXPECT_EQ(f.Read(half, 50), 50u);
    EXPECT_EQ(half[0], 50);
    // Origin 2 counts from the end: 100 - 10 = 90. The read of 50 bytes that follows then gets the
    // 10 that are left.
    EXPECT_EQ(f.Seek(-10, 2), 90u);
    EXPECT_EQ(f.Seek(5, 7), 90u) << "an unknown origin does not move";
    EXPECT_EQ(f.Read(half, 50), 10u);
    EXPECT_EQ(f.Tell(), 100u);
    f.Close();
    EXPECT_EQ(f.Tell(), 0xFFFFFFFFu);

    ASSERT_TRUE(f.Create("out.bin"));
    EXPECT_EQ(f.Write("abc", 3), 3u);
    EXPECT_EQ(f.Size(), 3u);
    f.Close();
    // Append starts at the end of the existing three bytes, so "de" lands behind "abc".
    ASSERT_TRUE(f.Append("out.bin"));
    EXPECT_EQ(f.Tell(), 3u);
    EXPECT_EQ(f.Write("de", 2), 2u);
    EXPECT_EQ(f.Size(), 5u) << "a write makes the size measured again";
    f.Close();
    EXPECT_EQ(testsupport::ReadText(dir.file("out.bin")), "abcde");

    ASSERT_TRUE(testsupport::WriteFile(dir.file("e.txt"), std::string("x")));
    EXPECT_TRUE(g_FileExists("\\e.txt"));
    EXPECT_TRUE(g_FileExists("sub/f.bin"));
    EXPECT_FALSE(g_FileExists("nope"));
    EXPECT_FALSE(g_FileExists(""));
    EXPECT_FALSE(g_FileExists(nullptr));
}
