#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_standin.h"
#include "base/ini_file.h"
#include "base/pak_file.h"
#include "base/pak_list.h"
#include "platform/engine/file_utils.h"
#include "platform/host/log.h"
#include "support/fake_pak.h"
#include "support/files.h"
#include "support/ini_writer.h"

namespace {

using testsupport::FakePaks;

uint32_t PathId(const std::string &path) { return fsi::CheckFileExist(path.c_str()); }

class PakListTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::instance().setWritablePath(m_Dir.path() + "/");
        FakePaks::Install();
        host::setLogSink([this](host::LogLevel, const std::string &tag, const std::string &text) {
            m_Log.push_back(tag + ": " + text);
        });
        g_SetPakFileMode(1);
    }
    void TearDown() override {
        g_pcPakList.Close();
        FakePaks::Uninstall();
        host::setLogSink(nullptr);
        g_SetPakFileMode(1);
        eng::FileUtils::instance().reset();
    }
    void WriteList(const std::vector<std::pair<std::string, std::string>> &keys) {
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("data/package.ini"),
                                           testsupport::IniText({{"Package", keys}})));
    }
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
    FakePaks::AddPak("data/a.pak");
    FakePaks::AddPak("data/b.pak");
    FakePaks::AddPak("data/c.pak");
    FakePaks::AddElem("data/b.pak", PathId("\\in\\b.txt"), "B");

    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 0); // no list

    WriteList({{"0", "a.pak"}, {"1", "b.pak"}});
    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 0); // no "Path"
    EXPECT_TRUE(FakePaks::Opened().empty());

    WriteList({{"Path", "//"}, {"0", "a.pak"}, {"2", "b.pak"}, {"50", "c.pak"}, {"7", ""}});
    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 2);
    ASSERT_EQ(FakePaks::Opened().size(), 2u);
    EXPECT_EQ(FakePaks::Opened()[0].first, "data/a.pak");
    EXPECT_EQ(FakePaks::Opened()[1].first, "data/b.pak");
    EXPECT_EQ(LogLines("past key 49"), 1);
    XPackElemFileRef ref;
    ASSERT_TRUE(g_pcPakList.pGetFilePath("In\\B.txt", ref));
    EXPECT_EQ(ref.nPackIndex, 1); // "2" opened second

    // The three spellings of the list's name are one file.
    EXPECT_EQ(g_pcPakList.Open("data/package.ini"), 2);

    WriteList({{"Path", "//"}, {"0", "missing.pak"}, {"1", "b.pak"}});
    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    ASSERT_TRUE(g_pcPakList.pGetFilePath("in\\b.txt", ref));
    EXPECT_EQ(ref.nPackIndex, 0);

    FakePaks::Install();
    std::string name40 = std::string(36, 'n') + ".pak";
    FakePaks::AddPak("data/" + name40.substr(0, 31));
    WriteList({{"Path", "//"}, {"0", name40}});
    m_Log.clear();
    EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 0);
    EXPECT_TRUE(FakePaks::Opened().empty()); // never opened cut short
    EXPECT_EQ(LogLines("longer than 31"), 1);
}

TEST_F(PakListTest, IdMapAndMissSet) {
    FakePaks::AddElem("data/a.pak", 0x1234, "0123456789");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    int finds = FakePaks::FindCalls();

    XPackElemFileRef ref;
    EXPECT_FALSE(g_pcPakList.pFindElemFileA(0, ref));
    ASSERT_TRUE(g_pcPakList.pFindElemFileA(0x1234, ref));
    EXPECT_EQ(FakePaks::FindCalls(), finds + 1);
    char buf[4];
    EXPECT_EQ(g_pcPakList.ElemFileRead(ref, buf, 4), 4);
    XPackElemFileRef again;
    again.nOffset = 7;
    ASSERT_TRUE(g_pcPakList.pFindElemFileA(0x1234, again));
    EXPECT_EQ(FakePaks::FindCalls(), finds + 1); // from the id map
    EXPECT_EQ(again.nOffset, 0);
    EXPECT_EQ(again.nCacheIndex, -1);
    EXPECT_EQ(again.nSize, 10);

    EXPECT_FALSE(g_pcPakList.pFindElemFileA(0x999, ref));
    EXPECT_EQ(ref.nElemIndex, -1);
    EXPECT_FALSE(g_pcPakList.pFindElemFileA(0x999, ref));
    EXPECT_EQ(FakePaks::FindCalls(), finds + 2); // the second miss searched nothing

    // A reference to a pak that is not open reads nothing.
    XPackElemFileRef stray = again;
    stray.nPackIndex = 5;
    EXPECT_EQ(g_pcPakList.ElemFileRead(stray, buf, 4), 0);
}

TEST_F(PakListTest, MissSetIsEmptiedPastItsLimit) {
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    FakePaks::AddPak("data/a.pak");
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    XPackElemFileRef ref;
    for (uint32_t id = 1; id <= 131072; ++id)
        g_pcPakList.pFindElemFileA(id, ref);
    EXPECT_EQ(g_pcPakList.GetMissSetSize(), 131072u);
    g_pcPakList.pFindElemFileA(0xFFFFFF00u, ref);
    EXPECT_EQ(g_pcPakList.GetMissSetSize(), 1u);
}

TEST_F(PakListTest, PathLookups) {
    const std::string utf8 = "\\spr\\\xE4\xB8\xAD.spr"; // raw UTF-8 bytes of the entry name
    FakePaks::AddElem("data/a.pak", PathId(utf8), "U");
    FakePaks::AddElem("data/a.pak", PathId("\\settings\\item.txt"), "I");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);

    XPackElemFileRef ref;
    EXPECT_TRUE(g_pcPakList.pGetFilePath("spr\\\xE4\xB8\xAD.spr", ref));
    EXPECT_TRUE(g_pcPakList.pGetFilePath("\\Settings\\ITEM.txt", ref));
    EXPECT_FALSE(g_pcPakList.pGetFilePath("", ref));
    EXPECT_FALSE(g_pcPakList.pGetFilePath(nullptr, ref));
    EXPECT_FALSE(g_pcPakList.pGetFilePath(std::string(254, 'a').c_str(), ref));
    EXPECT_TRUE(g_PakFileExists("settings\\item.txt"));
    EXPECT_FALSE(g_PakFileExists("settings\\none.txt"));
    EXPECT_FALSE(g_PakFileExists(""));
    EXPECT_FALSE(g_PakFileExists(nullptr));
    EXPECT_EQ(KPakList::FileNameToId("AbC"), KIniFile::String2Id("abc"));
    EXPECT_EQ(KPakList::FileNameToId("\xC3"), KIniFile::String2Id("\xC3"));

    // A lookup text of 256 bytes with its "\" is absent; 255 fits.
    std::string name254(254, 'b');
    FakePaks::Install();
    FakePaks::AddElem("data/a.pak", PathId("\\" + name254), "L");
    FakePaks::AddElem("data/a.pak", PathId("\\" + name254 + "c"), "L");
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    EXPECT_TRUE(g_pcPakList.pGetFilePath(name254.c_str(), ref));
    EXPECT_FALSE(g_pcPakList.pGetFilePath((name254 + "c").c_str(), ref));
}

// A converter that knows two characters: U+4E2D (GBK D6 D0) and U+4E02 (GBK 81 40,
// whose second byte is below 0x80).
bool TwoCharConverter(bool bToGbk, const char *pIn, char *pOut, size_t nOutSize) {
    static const char *const kPairs[][2] = {{"\xE4\xB8\xAD", "\xD6\xD0"}, {"\xE4\xB8\x82", "\x81\x40"}};
    std::string out;
    for (const char *p = pIn; *p;) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            out += *p++;
            continue;
        }
        bool known = false;
        for (auto &pair : kPairs) {
            const char *from = pair[bToGbk ? 0 : 1], *to = pair[bToGbk ? 1 : 0];
            size_t n = std::strlen(from);
            if (std::strncmp(p, from, n) == 0) {
                out += to;
                p += n;
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    if (out.size() + 1 > nOutSize)
        return false;
    std::memcpy(pOut, out.c_str(), out.size() + 1);
    return true;
}

TEST_F(PakListTest, PathFormsGbkUtf8AndRaw) {
    g_SetPathTextConverter(TwoCharConverter);
    FakePaks::AddElem("data/a.pak", PathId("\\spr\\\xD6\xD0.spr"), "gbk");
    FakePaks::AddElem("data/a.pak", PathId("\\spr\\\x81\x40.spr"), "gbk-only");
    FakePaks::AddElem("data/a.pak", PathId("\\spr\\\xE4\xB8\xAD\\raw.spr"), "raw");
    FakePaks::AddElem("data/a.pak", PathId("\\ui\\\xE4\xB8\xAD.png"), "utf8");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    struct Case {
        const char *path;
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
    g_SetPathTextConverter(nullptr);
}

TEST_F(PakListTest, AssetHooks) {
    ASSERT_EQ(fsi::FileName2Id("\\ui/x.png"), 0x2DBA7CCFu);
    FakePaks::AddElem("data/a.pak", 0x2DBA7CCFu, "PNGDATA");
    FakePaks::AddElem("data/a.pak", fsi::FileName2Id("\\ui/empty.png"), "");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);

    for (const char *path : {"assets/ui/X.png", "data/ui/X.png", "/any/folder/data/ui/X.png", "/a/assets/ui/X.png",
                             "/x/data/y/data/ui/X.png"}) {
        XPackElemFileRef ref;
        EXPECT_TRUE(g_FindPakAsset(path, ref)) << path;
        EXPECT_EQ(ref.uId, 0x2DBA7CCFu) << path;
        EXPECT_TRUE(g_PakFileExistsForAssets(path)) << path;
    }
    EXPECT_FALSE(g_PakFileExistsForAssets("assets/ui/empty.png"));
    EXPECT_FALSE(g_PakFileExistsForAssets("assets/"));
    EXPECT_FALSE(g_PakFileExistsForAssets(""));
    EXPECT_FALSE(g_PakFileExistsForAssets(nullptr));
    EXPECT_FALSE(g_PakFileExistsForAssets(("ui/" + std::string(1030, 'z')).c_str()));

    unsigned char *data = nullptr;
    uint64_t size = 99;
    ASSERT_TRUE(g_ReadPakFileForAssets("data/ui/X.png", &data, &size));
    ASSERT_EQ(size, 7u);
    EXPECT_EQ(std::memcmp(data, "PNGDATA", 7), 0);
    delete[] data;
    size = 99;
    EXPECT_FALSE(g_ReadPakFileForAssets("data/ui/X.png", nullptr, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(g_ReadPakFileForAssets("ui/empty.png", &data, &size));
    EXPECT_EQ(data, nullptr);

    // Through the engine's file utilities.
    g_InstallPakAssetHooks();
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(eng::FileUtils::instance().getFileData("ui/X.png", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PNGDATA");
}

TEST_F(PakListTest, PakOrDiskFile) {
    FakePaks::AddElem("data/a.pak", PathId("\\maps\\m.txt"), "from pak!!");
    WriteList({{"Path", "//"}, {"0", "a.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("maps/m.txt"), "from disk"));
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("maps/disk.txt"), "only disk"));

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
    EXPECT_EQ(f.Seek(1000, 0), 10u);
    EXPECT_EQ(f.Seek(-5, 0), 0u);
    EXPECT_EQ(f.Seek(-3, 2), 7u);
    EXPECT_EQ(f.Seek(1, 1), 8u);
    char two[4] = {};
    EXPECT_EQ(f.Read(two, 4), 2u);
    EXPECT_EQ(f.Tell(), 10u);
    EXPECT_EQ(f.Save("x"), 0);
    f.Close();
    EXPECT_FALSE(f.IsFileInPak());

    // Ini files and tables read from the paks as well.
    FakePaks::AddElem("data/a.pak", PathId("\\settings\\a.ini"), "[S]\r\nk=pak\r\n");
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    KIniFile ini;
    ASSERT_TRUE(ini.Load("\\settings\\a.ini"));
    char v[8];
    EXPECT_TRUE(ini.GetString("S", "k", "", v, 8));
    EXPECT_STREQ(v, "pak");
}

std::vector<unsigned char> FakeSprite(int frames) {
    std::vector<unsigned char> s(32 + 2 * 3 + frames * 8, 0);
    std::memcpy(s.data(), "SPR", 4);
    s[12] = static_cast<unsigned char>(frames);
    s[14] = 2; // colours
    s[20] = 0xAA; // what the file holds there is replaced
    return s;
}

TEST_F(PakListTest, SpriteHelpers) {
    FakePaks::AddPak("data/a.pak");
    FakePaks::AddElem("data/b.pak", PathId("\\spr\\a.spr"), FakeSprite(3));
    WriteList({{"Path", "//"}, {"0", "a.pak"}, {"1", "b.pak"}});
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 2);

    void *table = nullptr;
    auto *header = static_cast<unsigned char *>(g_PakSprGetHeader("spr\\a.spr", &table));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(static_cast<int16_t>(header[20] | header[21] << 8), 1);
    EXPECT_EQ(table, header + 38);
    int len = 0;
    void *frame = SprGetFrame(header, 2, len);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(*static_cast<int *>(frame), 2);
    SprReleaseFrame(frame);
    EXPECT_EQ(SprGetFrame(header, 3, len), nullptr);
    header[20] = 0xFF; // -1: a sprite read from the disk
    header[21] = 0xFF;
    EXPECT_EQ(SprGetFrame(header, 0, len), nullptr);
    SprReleaseHeader(header);
    EXPECT_EQ(g_PakSprGetHeader("spr\\none.spr", &table), nullptr);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(get_jpg_image("a.jpg", 0), nullptr);
}

} // namespace
