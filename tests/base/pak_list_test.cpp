/*
 * Exercises the global pak list and what rests on it: lookups by path and id, the asset hooks,
 * KPakFile, ini loading and the sprite helpers. Paks are prepared in TestPaks, named in
 * data/package.ini, and come into use when g_pcPakList.Open reads that file, so the cases open the
 * list again after changing either. A path becomes an id, the id is sought in the paks in list
 * order, and the resulting reference carries the pak's number for later reads. TestPaks counts
 * searches and records opens, which shows when an answer came from memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/pak_file.h"
#include "base/pak_list.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "platform/host/log.h"
#include "support/test_paks.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/spr_writer.h"

namespace {

using testsupport::TestPaks;

// Despite its name, the function called returns a path's element id; the cases file elements under
// it.
uint32_t PathId(const std::string &path) { return g_CheckFileExist(path.c_str()); }

// Points the global list at a temporary folder and at the paks of TestPaks, and keeps every log
// line as "tag: text" so that cases can count messages.
class PakListTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::instance().setWritablePath(m_Dir.path() + "/");
        m_SDcardDirPath = m_Dir.path() + "/";
        TestPaks::Install();
        host::setLogSink([this](host::LogLevel, const std::string &tag, const std::string &text) {
            m_Log.push_back(tag + ": " + text);
        });
        g_SetPakFileMode(1);
    }
    // The list is closed first, while the paks it opened through TestPaks are still installed. The
    // log sink captures this and has to go before the fixture does.
    void TearDown() override {
        g_pcPakList.Close();
        TestPaks::Uninstall();
        host::setLogSink(nullptr);
        g_SetPakFileMode(1);
        eng::FileUtils::instance().reset();
        m_SDcardDirPath.clear();
    }
    // An ASSERT in a helper leaves only the helper: if the write fails, the test is marked failed
    // but its body carries on.
    void WriteList(const std::vector<std::pair<std::string, std::string>> &keys) {
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("data/package.ini"),
                                           testsupport::IniText({{"Package", keys}})));
    }
    // Counts the lines that contain part, adding each comparison as 0 or 1; a line holding it
    // twice still counts once.
    int LogLines(const std::string &part) const {
        int n = 0;
        for (const std::string &l : m_Log)
            n += l.find(part) != std::string::npos;
        return n;
    }
    testsupport::TempDir m_Dir;
    std::vector<std::string> m_Log;
};

TEST_F(PakListTest, GlobalList) {
    EXPECT_EQ(g_pPakList, &g_pcPakList);
    EXPECT_EQ(g_GetPakFileMode(), 1);
}

TEST_F(PakListTest, OpensThePaksOfTheList) {
    TestPaks::AddPak("data/a.pak");
    TestPaks::AddPak("data/b.pak");
    TestPaks::AddPak("data/c.pak");
    TestPaks::AddElem("data/b.pak", PathId("\\in\\b.txt"), "B");

    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 0); // no list

    WriteList({{"0", "a.pak"}, {"1", "b.pak"}});
    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 0); // no "Path"
    EXPECT_TRUE(TestPaks::Opened().empty());

    // Keys need not be consecutive: 1 is absent and 7 is empty, and both are passed over. Key 50
    // lies past the last one read, 49, and earns a log line instead of an open, so two paks
    // remain.
    WriteList({{"Path", "//"}, {"0", "a.pak"}, {"2", "b.pak"}, {"50", "c.pak"}, {"7", ""}});
    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 2);
    ASSERT_EQ(TestPaks::Opened().size(), 2u);
    EXPECT_EQ(TestPaks::Opened()[0].first, "data/a.pak");
    EXPECT_EQ(TestPaks::Opened()[1].first, "data/b.pak");
    EXPECT_EQ(LogLines("past key 49"), 1);
    XPackElemFileRef ref;
    ASSERT_TRUE(g_pcPakList.pGetFilePath("In\\B.txt", ref));
    EXPECT_EQ(ref.nPackIndex, 1); // "2" opened second

    // The three spellings of the list's name are one file.
    EXPECT_EQ(g_pcPakList.Open("data/package.ini"), 2);

    // A pak that fails to open takes up no number, so b.pak under key 1 becomes pak 0.
    WriteList({{"Path", "//"}, {"0", "missing.pak"}, {"1", "b.pak"}});
    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    ASSERT_TRUE(g_pcPakList.pGetFilePath("in\\b.txt", ref));
    EXPECT_EQ(ref.nPackIndex, 0);

    // Installing again starts with no paks and an empty record of opens, which the emptiness check
    // below depends on.
    TestPaks::Install();
    // 36 + 4 = 40 characters. A pak is set up under the first 31 of them, so a name cut to that
    // length would find something to open and be noticed.
    std::string name40 = std::string(36, 'n') + ".pak";
    TestPaks::AddPak("data/" + name40.substr(0, 31));
    WriteList({{"Path", "//"}, {"0", name40}});
    m_Log.clear();
    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 0);
    EXPECT_TRUE(TestPaks::Opened().empty()); // never opened cut short
    EXPECT_EQ(LogLines("longer than 31"), 1);
}

// Two paks hold the same file: the one earlier in the list wins, whichever its file name.
TEST_F(PakListTest, TheFirstPakOfTheListWins) {
    // One id is filed in both paks with different text, so the text read back tells which pak
    // answered. Each round swaps the two in the list.
    const uint32_t id = PathId("\\settings\\same.txt");
    TestPaks::AddPak("data/a.pak");
    TestPaks::AddPak("data/b.pak");
    TestPaks::AddElem("data/a.pak", id, "from a");
    TestPaks::AddElem("data/b.pak", id, "from b");
    struct Case {
        const char *first, *second, *text;
    } cases[] = {{"a.pak", "b.pak", "from a"}, {"b.pak", "a.pak", "from b"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        WriteList({{"Path", "//"}, {"0", c.first}, {"1", c.second}});
        ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 2);
        XPackElemFileRef ref;
        ASSERT_TRUE(g_pcPakList.pGetFilePath("\\settings\\same.txt", ref));
        // The winner is pak 0 in both rounds, because numbers follow the list and not the file
        // names.
        EXPECT_EQ(ref.nPackIndex, 0);
        KPakFile f;
        ASSERT_TRUE(f.Open("\\settings\\same.txt"));
        // Zero-filled and longer than the 6 bytes read, so the text is terminated for the string
        // comparison.
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof(buf)), 6u);
        EXPECT_STREQ(buf, c.text);
        f.Close();
        g_pcPakList.Close();
    }
}

TEST_F(PakListTest, IdMapAndMissSet) {
    TestPaks::AddElem("data/a.pak", 0x1234, "0123456789");
    // Ten further elements, one for each slot of the reader's cache, used below to push out
    // 0x1234.
    for (uint32_t id = 0x2000; id < 0x200A; ++id)
        TestPaks::AddElem("data/a.pak", id, "other");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    // Later checks compare against this count, so they measure only the searches made after Open.
    int finds = TestPaks::FindCalls();

    XPackElemFileRef ref;
    // Id 0 is refused without a search: the count below has risen by one, for 0x1234 alone.
    EXPECT_FALSE(g_pcPakList.pFindElemFileA(0, ref));
    ASSERT_TRUE(g_pcPakList.pFindElemFileA(0x1234, ref));
    EXPECT_EQ(TestPaks::FindCalls(), finds + 1);
    char buf[4];
    EXPECT_EQ(g_pcPakList.ElemFileRead(ref, buf, 4), 4);
    XPackElemFileRef again;
    // A stale position, set to show that the id map hands out a fresh reference: offset 0 and no
    // cache slot, even though ref has already read 4 bytes of the same element.
    again.nOffset = 7;
    ASSERT_TRUE(g_pcPakList.pFindElemFileA(0x1234, again));
    EXPECT_EQ(TestPaks::FindCalls(), finds + 1); // from the id map
    EXPECT_EQ(again.nOffset, 0);
    EXPECT_EQ(again.nCacheIndex, -1);
    EXPECT_EQ(again.nSize, 10);

    // Ten other elements push it out of the reader's element cache; the id map
    // still answers, and the element reads again from the pak.
    for (uint32_t id = 0x2000; id < 0x200A; ++id) {
        XPackElemFileRef other;
        ASSERT_TRUE(g_pcPakList.pFindElemFileA(id, other));
        EXPECT_EQ(g_pcPakList.ElemFileRead(other, buf, 4), 4);
    }
    // Looks at every slot, whichever pak owns it, to confirm that 0x1234 has really left the cache
    // before it is asked for again.
    for (int slot = 0; slot < int(XPACK_CACHE_SLOTS); ++slot) {
        int pak = -1;
        uint32_t id = 0;
        EXPECT_FALSE(XPackFile::CacheSlotInfo(slot, pak, id) && id == 0x1234u) << slot;
    }
    // Counted anew because the ten lookups above searched the pak as well.
    finds = TestPaks::FindCalls();
    ASSERT_TRUE(g_pcPakList.pFindElemFileA(0x1234, again));
    EXPECT_EQ(TestPaks::FindCalls(), finds);
    EXPECT_EQ(again.nOffset, 0);
    EXPECT_EQ(again.nCacheIndex, -1);
    EXPECT_EQ(g_pcPakList.ElemFileRead(again, buf, 4), 4);
    EXPECT_EQ(std::memcmp(buf, "0123", 4), 0);

    // The first miss searches the pak and is remembered; the second is answered from the miss set.
    // A miss also puts the element index at -1, although ref held a good reference before.
    EXPECT_FALSE(g_pcPakList.pFindElemFileA(0x999, ref));
    EXPECT_EQ(ref.nElemIndex, -1);
    EXPECT_FALSE(g_pcPakList.pFindElemFileA(0x999, ref));
    EXPECT_EQ(TestPaks::FindCalls(), finds + 1); // the second miss searched nothing

    // A reference to a pak that is not open reads nothing.
    XPackElemFileRef stray = again;
    // Only pak 0 is open. Everything else in the reference is valid, so the pak number alone has
    // to be checked before it is used.
    stray.nPackIndex = 5;
    EXPECT_EQ(g_pcPakList.ElemFileRead(stray, buf, 4), 0);
}

// The miss set may grow to 131072 ids. The next new miss empties it and is then recorded itself,
// which leaves a size of 1 and not 0.
TEST_F(PakListTest, MissSetIsEmptiedPastItsLimit) {
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    TestPaks::AddPak("data/a.pak");
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    XPackElemFileRef ref;
    // Starts at 1 because id 0 is refused before it could be recorded; the pak is empty, so every
    // id misses.
    for (uint32_t id = 1; id <= 131072; ++id)
        g_pcPakList.pFindElemFileA(id, ref);
    EXPECT_EQ(g_pcPakList.GetMissSetSize(), 131072u);
    // Lies outside 1 to 131072, so it is a miss not yet in the set.
    g_pcPakList.pFindElemFileA(0xFFFFFF00u, ref);
    EXPECT_EQ(g_pcPakList.GetMissSetSize(), 1u);
}

TEST_F(PakListTest, PathLookups) {
    const std::string utf8 = "\\spr\\\xE4\xB8\xAD.spr"; // raw UTF-8 bytes of the entry name
    TestPaks::AddElem("data/a.pak", PathId(utf8), "U");
    TestPaks::AddElem("data/a.pak", PathId("\\settings\\item.txt"), "I");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);

    XPackElemFileRef ref;
    EXPECT_TRUE(g_pcPakList.pGetFilePath("spr\\\xE4\xB8\xAD.spr", ref));
    // Matches the lower-case entry: letter case makes no difference to the id.
    EXPECT_TRUE(g_pcPakList.pGetFilePath("\\Settings\\ITEM.txt", ref));
    EXPECT_FALSE(g_pcPakList.pGetFilePath("", ref));
    EXPECT_FALSE(g_pcPakList.pGetFilePath(nullptr, ref));
    // With the added backslash this has 255 characters and still fits; it fails because no such
    // element exists.
    EXPECT_FALSE(g_pcPakList.pGetFilePath(std::string(254, 'a').c_str(), ref));
    EXPECT_TRUE(g_PakFileExists("settings\\item.txt"));
    EXPECT_FALSE(g_PakFileExists("settings\\none.txt"));
    EXPECT_FALSE(g_PakFileExists(""));
    EXPECT_FALSE(g_PakFileExists(nullptr));
    EXPECT_EQ(KPakList::FileNameToId("AbC"), KIniFile::String2Id("abc"));
    EXPECT_EQ(KPakList::FileNameToId("\xC3"), KIniFile::String2Id("\xC3"));

    // A lookup text of 256 bytes with its "\" is absent; 255 fits.
    std::string name254(254, 'b');
    TestPaks::Install();
    TestPaks::AddElem("data/a.pak", PathId("\\" + name254), "L");
    // This element does exist under the id of its 256-character text, so the refusal below is due
    // to the length and not to a missing entry.
    TestPaks::AddElem("data/a.pak", PathId("\\" + name254 + "c"), "L");
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    EXPECT_TRUE(g_pcPakList.pGetFilePath(name254.c_str(), ref));
    EXPECT_FALSE(g_pcPakList.pGetFilePath((name254 + "c").c_str(), ref));
}

// Through the code-page converters registered by default.
TEST_F(PakListTest, PathFormsGbkUtf8AndRaw) {
    TestPaks::AddElem("data/a.pak", PathId("\\spr\\\xD6\xD0.spr"), "gbk");
    // In GBK 0x81 0x40 is a single character whose second byte equals the ASCII '@', so bytes
    // cannot be judged one at a time here.
    TestPaks::AddElem("data/a.pak", PathId("\\spr\\\x81\x40.spr"), "gbk-only");
    TestPaks::AddElem("data/a.pak", PathId("\\spr\\\xE4\xB8\xAD\\raw.spr"), "raw");
    TestPaks::AddElem("data/a.pak", PathId("\\ui\\\xE4\xB8\xAD.png"), "utf8");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    struct Case {
        const char *path;
        // Length of the element expected to answer, which stands in for its identity: 8 for
        // "gbk-only", 4 for "utf8". -1 means the path must not be found.
        int size;
    } cases[] = {
        {"spr\\\xE4\xB8\xAD.spr", 3},       // UTF-8 path, GBK entry
        {"spr\\\xE4\xB8\x82.spr", 8},       // the id needs the two-byte units
        {"spr\\\xE4\xB8\xAD\\raw.spr", 3}, // entry under the raw UTF-8 bytes
        {"ui\\\xD6\xD0.png", 4},             // GBK path, UTF-8 entry
        {"spr\\\xE4\xB8\xAE.spr", -1},
    };
    for (const Case &c : cases) {
        XPackElemFileRef ref;
        EXPECT_EQ(g_pcPakList.pGetFilePath(c.path, ref), c.size >= 0) << c.path;
        if (c.size >= 0) {
            EXPECT_EQ(ref.nSize, c.size) << c.path;
        }
    }
}

TEST_F(PakListTest, AssetHooks) {
    // Pins the asset id to a number, so a change in the hash shows here first and not as lookups
    // that fail for no visible reason. The name is hashed with a leading backslash and forward
    // slashes inside.
    ASSERT_EQ(g_FileName2Id("\\ui/x.png"), 0x2DBA7CCFu);
    TestPaks::AddElem("data/a.pak", 0x2DBA7CCFu, "PNGDATA");
    TestPaks::AddElem("data/a.pak", g_FileName2Id("\\ui/empty.png"), "");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);

    // Everything up to the last assets/ or data/ is dropped and the rest lower-cased, so each path
    // ends up as ui/x.png. The final one has data/ twice; cutting at the first would leave
    // y/data/ui/x.png.
    for (const char *path : {"assets/ui/X.png", "data/ui/X.png", "/any/folder/data/ui/X.png", "/a/assets/ui/X.png",
                             "/x/data/y/data/ui/X.png"}) {
        XPackElemFileRef ref;
        EXPECT_TRUE(g_FindPakAsset(path, ref)) << path;
        EXPECT_EQ(ref.uId, 0x2DBA7CCFu) << path;
        EXPECT_TRUE(g_PakFileExistsForAssets(path)) << path;
    }
    // An element of size 0 counts as absent for assets, even though the pak holds it.
    EXPECT_FALSE(g_PakFileExistsForAssets("assets/ui/empty.png"));
    EXPECT_FALSE(g_PakFileExistsForAssets("assets/"));
    EXPECT_FALSE(g_PakFileExistsForAssets(""));
    EXPECT_FALSE(g_PakFileExistsForAssets(nullptr));
    EXPECT_FALSE(g_PakFileExistsForAssets(("ui/" + std::string(1030, 'z')).c_str()));

    unsigned char *data = nullptr;
    uint64_t size = 99;
    // On success the bytes are in a new array that belongs to the caller, to be freed with
    // delete[].
    ASSERT_TRUE(g_ReadPakFileForAssets("data/ui/X.png", &data, &size));
    ASSERT_EQ(size, 7u);
    EXPECT_EQ(std::memcmp(data, "PNGDATA", 7), 0);
    delete[] data;
    // Preset to 99 so that the check for 0 shows size being reset when the call fails.
    size = 99;
    EXPECT_FALSE(g_ReadPakFileForAssets("data/ui/X.png", nullptr, &size));
    EXPECT_EQ(size, 0u);
    // data still holds the address freed above; a failed read has to overwrite it with null so
    // that no caller frees it twice.
    EXPECT_FALSE(g_ReadPakFileForAssets("ui/empty.png", &data, &size));
    EXPECT_EQ(data, nullptr);

    // Through the engine's file utilities.
    g_InstallPakAssetHooks();
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(eng::FileUtils::instance().getFileData("ui/X.png", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PNGDATA");
}

TEST_F(PakListTest, PakOrDiskFile) {
    TestPaks::AddElem("data/a.pak", PathId("\\maps\\m.txt"), "from pak!!");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("maps/m.txt"), "from disk"));
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("maps/disk.txt"), "only disk"));

    // Mode 0 prefers the disk copy and mode 1 the pak copy of the same path, while a file found
    // only on the disk opens in mode 1 too. A null text marks a path that must not open.
    struct Case {
        int mode;
        const char *path;
        bool inPak;
        const char *text;
    } cases[] = {{0, "\\maps\\m.txt", false, "from disk"},
                 {1, "\\maps\\m.txt", true, "from pak!!"},
                 {1, "maps/disk.txt", false, "only disk"},
                 {0, "maps/none.txt", false, nullptr}};
    for (const Case &c : cases) {
        g_SetPakFileMode(c.mode);
        KPakFile f;
        if (!c.text) {
            EXPECT_FALSE(f.Open(c.path));
            continue;
        }
        ASSERT_TRUE(f.Open(c.path)) << c.path;
        EXPECT_EQ(f.IsFileInPak(), c.inPak) << c.path;
        char buf[32] = {};
        EXPECT_EQ(f.Read(buf, sizeof(buf)), std::strlen(c.text));
        EXPECT_STREQ(buf, c.text);
    }
    g_SetPakFileMode(1);
    KPakFile f;
    EXPECT_FALSE(f.Open(""));
    EXPECT_FALSE(f.Open(nullptr));
    ASSERT_TRUE(f.Open("maps\\m.txt"));
    ASSERT_TRUE(f.IsFileInPak());
    EXPECT_EQ(f.Size(), 10u);
    // Positions are clamped to the 10 bytes of the element: 1000 from the start gives 10 and -5
    // gives 0. Origin 2 counts from the end, so -3 gives 7, and origin 1 from the current
    // position, so 1 more gives 8. From there a read of 4 finds just 2 bytes.
    EXPECT_EQ(f.Seek(1000, 0), 10u);
    EXPECT_EQ(f.Seek(-5, 0), 0u);
    EXPECT_EQ(f.Seek(-3, 2), 7u);
    EXPECT_EQ(f.Seek(1, 1), 8u);
    char two[4] = {};
    EXPECT_EQ(f.Read(two, 4), 2u);
    EXPECT_EQ(f.Tell(), 10u);
    // Saving a file that was opened from a pak is refused with 0.
    EXPECT_EQ(f.Save("x"), 0);
    f.Close();
    EXPECT_FALSE(f.IsFileInPak());

    // Ini files and tables read from the paks as well.
    TestPaks::AddElem("data/a.pak", PathId("\\settings\\a.ini"), "[S]\r\nk=pak\r\n");
    // The element was added after the list had been opened, so the list is opened again to make it
    // visible.
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    KIniFile ini;
    ASSERT_TRUE(ini.Load("\\settings\\a.ini"));
    char v[8];
    EXPECT_TRUE(ini.GetString("S", "k", "", v, 8));
    EXPECT_STREQ(v, "pak");
}

// Two colours make 6 palette bytes, so the frame table starts at 32 + 6 = 38. The frames hold 2
// and 3 pixels.
testsupport::SprWriter TwoFrames() {
    testsupport::SprWriter w;
    w.width = 4;
    w.height = 2;
    w.palette = {{255, 0, 0}, {0, 0, 255}};
    w.AddFrame(2, 1, 0, 0, {{1, 255}, {0, 0}});
    w.AddFrame(3, 1, 1, 0, {{0, 255}, {1, 255}, {1, 128}});
    return w;
}

TEST_F(PakListTest, SpriteHelpers) {
    testsupport::SprWriter spr = TwoFrames();
    // a.pak holds nothing and comes first, so the sprites lie in pak 1. A PakIndex left at 0 would
    // then stand out.
    TestPaks::AddPak("data/a.pak");
    TestPaks::Writer("data/b.pak").AddPath("spr\\a.spr", spr.BuildDisk());
    TestPaks::Writer("data/b.pak").AddFrameWise(PathId("\\spr\\f.spr"), spr.BuildFrameWise(), {true, false});
    WriteList({{"Path", "//"}, {"0", "a.pak"}, {"1", "b.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 2);
    // Drops message boxes left from earlier, so the counts below cover the sprite calls only.
    eng::takeMessageBoxes();

    // Stored whole: the frame table inside the block.
    SPROFFS *table = nullptr;
    SPRHEAD *whole = g_PakSprGetHeader("spr\\A.spr", table);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->PakIndex, 1);
    // The table pointer leads into the sprite's block, 32 head bytes and 2 x 3 palette bytes from
    // its start, and becomes invalid once the header is released.
    EXPECT_EQ(reinterpret_cast<unsigned char *>(table), reinterpret_cast<unsigned char *>(whole) + 38);
    uint32_t len = 0;
    ASSERT_NE(SprFrameInBlock(whole, whole->BlockLen, 1, &len), nullptr);
    EXPECT_EQ(len, spr.BuildFrame(1).size());
    SprReleaseHeader(whole);

    // Frame-wise: frames one at a time from the header's pak.
    SPRHEAD *wise = g_PakSprGetHeader("spr\\f.spr", table);
    ASSERT_NE(wise, nullptr);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(wise->PakIndex, 1);
    for (int i = 0; i < 2; ++i) {
        int n = 0;
        void *frame = SprGetFrame(wise, i, n);
        ASSERT_NE(frame, nullptr) << i;
        std::vector<uint8_t> want = spr.BuildFrame(i);
        ASSERT_EQ(n, static_cast<int>(want.size())) << i;
        EXPECT_EQ(std::memcmp(frame, want.data(), want.size()), 0) << i;
        SprReleaseFrame(frame);
    }
    int n = 0;
    // Frame 2 is one past the end: the pak reader refuses it, raises a box and the length stays 0.
    EXPECT_EQ(SprGetFrame(wise, 2, n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(eng::takeMessageBoxes().size(), 1u);
    // With -1 no pak is asked at all, so the frame is null and, unlike above, no box appears.
    wise->PakIndex = -1; // a sprite read from the disk
    EXPECT_EQ(SprGetFrame(wise, 0, n), nullptr);
    EXPECT_TRUE(eng::takeMessageBoxes().empty());
    SprReleaseHeader(wise);

    EXPECT_EQ(g_PakSprGetHeader("spr\\none.spr", table), nullptr);
    // table pointed at nothing already, but a failed lookup must also leave it null, since callers
    // read null as having no table in the block.
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(get_jpg_image("a.jpg", 0), nullptr);
}

} // namespace
