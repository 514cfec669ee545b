// One package from the package list down to the readers: a pak written by the pak
// writer, named in "data/package.ini", opened by the pak list through the real pak
// reader, and read back by every loader of the base layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/pak_archive.h"
#include "base/pak_file.h"
#include "base/pak_list.h"
#include "base/spr_file.h"
#include "base/tab_file.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/pak_writer.h"
#include "support/spr_writer.h"
#include "support/tab_writer.h"

namespace {

using testsupport::PakWriter;

std::vector<uint8_t> Bytes(const std::string &s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// "中" in UTF-8 and in GBK.
const std::string kZhUtf8 = "\xE4\xB8\xAD";
const std::string kZhGbk = "\xD6\xD0";

// Three colours put the frame table at 32 + 3 * 3 = 41 bytes into the sprite. Each inner list is
// one row of pixels, so the frames are 3 x 2 and 2 x 1.
testsupport::SprWriter Sprite() {
    testsupport::SprWriter w;
    w.width = 8;
    w.height = 4;
    w.directions = 2;
    w.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    w.AddFrameRows(0, 0, {{{0, 255}, {1, 255}, {0, 0}}, {{2, 128}, {0, 0}, {1, 255}}});
    w.AddFrameRows(1, 2, {{{2, 255}, {2, 255}}});
    return w;
}

// Every third byte is a letter that follows from its position, such as 'd' at 3 and 'b' at 27; the
// rest is random. The seed is constant, so each run packs the same data.
std::vector<uint8_t> Noise(size_t n) {
    std::mt19937 gen(7);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = i % 3 ? uint8_t(gen()) : uint8_t('a' + i % 26);
    return v;
}

// PlainFile writes the pak under data, ExpansionZip puts it inside the expansion file.
enum class Where { PlainFile, ExpansionZip };
// The folders the client is given: plain, or as a phone's package folder (dots) under a folder
// with a blank and a non-ASCII letter.
enum class Root { Plain, Dotted };

// Runs every case for each pairing of Where and Root, four times in all, and expects the same
// results regardless of where the pak lies or how its folder is named.
class PakEndToEnd : public ::testing::TestWithParam<std::tuple<Where, Root>> {
protected:
    Where where() const { return std::get<0>(GetParam()); }
    std::string Folder() const {
        return m_Dir.path() + (std::get<1>(GetParam()) == Root::Plain ? "/files" : "/Thư mục/com.example.game/files");
    }
    std::string File(const std::string &name) const { return Folder() + "/" + name; }

    // The order matters: folders and global settings first, then the pak, then the package.ini
    // that names it, and last the list's Open, which reads both.
    void SetUp() override {
        std::filesystem::create_directories(Folder());
        m_SDcardDirPath = Folder() + "/";
        m_PreDownloadDirPath = Folder() + "/";
        eng::FileUtils::instance().setWritablePath(Folder() + "/");
        // Clears an opener or converter that another test may have left behind, so that the real
        // reader and the default conversion are the ones exercised.
        g_SetPakArchiveOpener(nullptr);
        g_SetPathTextConverter(nullptr);
        // Mode 1 asks the paks before the disk; mode 0 asks the disk first.
        g_SetPakFileMode(1);
        eng::takeMessageBoxes();

        m_IniText = testsupport::IniText({{"Main", {{"Name", "pak ini"}, {"Level", "12"}}}});
        m_PackedText = testsupport::IniText({{"Packed", {{"k", "lzo"}, {"n", "-3"}}}});
        m_TabText = testsupport::TabText({{"Name", "Level"}, {"Sword", "3"}, {kZhGbk, "9"}});
        m_Big = Noise(300 * 1024);

        PakWriter w;
        w.AddPath("settings\\a.ini", Bytes(m_IniText), PakWriter::Nrv2b);
        w.AddPath("settings\\packed.ini", testsupport::IniPacked(m_PackedText, 2));
        w.AddPath("settings\\" + kZhGbk + ".txt", Bytes(m_TabText), PakWriter::Nrv2b);
        w.AddPath("spr\\" + kZhGbk + ".spr", m_Sprite.BuildDisk(), PakWriter::Nrv2b);
        w.AddFrameWise(PakWriter::IdOf("spr\\wise.spr"), m_Sprite.BuildFrameWise(), {false, true});
        // Filed under the id form used for engine assets, unlike the path ids above, because the
        // asset hooks look it up that way.
        w.AddPath("ui/x.png", Bytes("PNGDATA"), PakWriter::Stored, PakWriter::AssetId);
        w.AddPath("maps\\big.dat", m_Big, PakWriter::Nrv2b);
        w.order = PakWriter::Descending; // the reader builds its lookup
        // Just one of the two is written, so in the zip case the list cannot reach the pak as a
        // plain file.
        if (where() == Where::PlainFile)
            ASSERT_TRUE(w.WriteTo(File("data/p.pak")));
        else
            ASSERT_TRUE(w.WriteToExpansion(m_PreDownloadDirPath, "p.pak"));
        ASSERT_TRUE(testsupport::WriteFile(File("data/package.ini"),
                                           testsupport::IniText({{"Package", {{"Path", "//"}, {"0", "p.pak"}}}})));
        // Open returns the number of paks it opened. If this ASSERT fails, the test body is
        // skipped, but TearDown still runs.
        ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    }
    // The list is closed while the folder still exists; m_Dir is destroyed with the fixture, after
    // this.
    void TearDown() override {
        g_pcPakList.Close();
        eng::FileUtils::instance().reset();
        eng::takeMessageBoxes();
        m_SDcardDirPath.clear();
        m_PreDownloadDirPath.clear();
    }

    testsupport::TempDir m_Dir;
    testsupport::SprWriter m_Sprite = Sprite();
    std::string m_IniText, m_PackedText, m_TabText;
    std::vector<uint8_t> m_Big;
};

TEST_P(PakEndToEnd, PakFileReadsElementsWholeAndInPieces) {
    KPakFile f;
    // Stored as settings\a.ini: lookup ignores letter case and a leading backslash.
    ASSERT_TRUE(f.Open("\\Settings\\A.ini"));
    ASSERT_TRUE(f.IsFileInPak());
    ASSERT_EQ(f.Size(), m_IniText.size());
    std::string text(m_IniText.size(), '\0');
    // text has room for the file's bytes only, so this relies on Read stopping at the end of the
    // element however much is asked for. The next Read, from the end, gives 0.
    EXPECT_EQ(f.Read(&text[0], 1000), m_IniText.size());
    EXPECT_EQ(text, m_IniText);
    EXPECT_EQ(f.Read(&text[0], 10), 0u);

    // A big element in odd pieces, with a seek back in between.
    ASSERT_TRUE(f.Open("maps\\big.dat"));
    ASSERT_EQ(f.Size(), m_Big.size());
    std::vector<uint8_t> got(m_Big.size());
    size_t at = 0;
    // 307200 bytes take 39 full reads of 7777 and a last one of 3897. That last call asks for more
    // than got has left and again relies on Read stopping at the end.
    while (at < got.size()) {
        uint32_t n = f.Read(got.data() + at, 7777);
        ASSERT_GT(n, 0u);
        at += n;
    }
    EXPECT_EQ(got, m_Big);
    // Origin 2 counts from the end, and the new position is returned: 307200 - 100 = 307100.
    EXPECT_EQ(f.Seek(-100, 2), m_Big.size() - 100);
    uint8_t tail[100];
    ASSERT_EQ(f.Read(tail, sizeof tail), 100u);
    EXPECT_EQ(std::memcmp(tail, m_Big.data() + m_Big.size() - 100, 100), 0);

    // f still has the big element open here; a failed Open on a used object must report false too.
    EXPECT_FALSE(f.Open("maps\\none.dat"));
}

TEST_P(PakEndToEnd, IniAndTabFilesLoadFromThePak) {
    KIniFile ini;
    ASSERT_TRUE(ini.Load("\\settings\\a.ini"));
    char value[32];
    EXPECT_TRUE(ini.GetString("Main", "Name", "", value, sizeof value));
    EXPECT_STREQ(value, "pak ini");
    int level = 0;
    EXPECT_TRUE(ini.GetInteger("Main", "Level", 0, &level));
    EXPECT_EQ(level, 12);

    // The packed form decodes through the LZO codec.
    KIniFile packed;
    ASSERT_TRUE(packed.Load("settings\\packed.ini"));
    EXPECT_TRUE(packed.GetString("Packed", "k", "", value, sizeof value));
    EXPECT_STREQ(value, "lzo");
    int n = 0;
    EXPECT_TRUE(packed.GetInteger("Packed", "n", 0, &n));
    EXPECT_EQ(n, -3);

    // A table stored under its GBK name, opened by the UTF-8 name.
    KTabFile tab;
    ASSERT_TRUE(tab.Load(("\\settings\\" + kZhUtf8 + ".txt").c_str()));
    EXPECT_EQ(tab.GetWidth(), 2);
    EXPECT_EQ(tab.GetHeight(), 3);
    // Rows and columns count from 1 and the heading is row 1, so Sword is in row 2 and the GBK
    // text in row 3, column 1. Cell bytes come back as stored, with no conversion to UTF-8.
    EXPECT_EQ(tab.FindRow("Sword"), 2);
    int value3 = 0;
    EXPECT_TRUE(tab.GetInteger(2, "Level", 0, &value3));
    EXPECT_EQ(value3, 3);
    EXPECT_TRUE(tab.GetString(3, 1, "", value, sizeof value));
    EXPECT_EQ(std::string(value), kZhGbk);
}

TEST_P(PakEndToEnd, SpritesFromThePak) {
    // Stored whole under its GBK name: frames inside the block.
    SPROFFS *table = nullptr;
    SPRHEAD *whole = SprGetHeader(("spr\\" + kZhUtf8 + ".spr").c_str(), table);
    ASSERT_NE(whole, nullptr);
    // The number is the pak's place among the opened ones, which is 0 for the only pak in the
    // list.
    EXPECT_EQ(whole->PakIndex, 0);
    EXPECT_EQ(whole->Frames, 2);
    EXPECT_EQ(whole->Directions, 2);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(table), reinterpret_cast<uint8_t *>(whole) + 32 + 3 * 3);
    for (int i = 0; i < 2; ++i) {
        uint32_t len = 0;
        const SPRFRAME *frame = SprFrameInBlock(whole, whole->BlockLen, i, &len);
        ASSERT_NE(frame, nullptr) << i;
        std::vector<uint8_t> want = m_Sprite.BuildFrame(i);
        ASSERT_EQ(len, want.size()) << i;
        EXPECT_EQ(std::memcmp(frame, want.data(), len), 0) << i;
    }
    SprReleaseHeader(whole);

    // Frame-wise: the block ends after the frame table and frames come one by one.
    SPRHEAD *wise = SprGetHeader("\\spr\\wise.spr", table);
    ASSERT_NE(wise, nullptr);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(wise->PakIndex, 0);
    for (int i = 0; i < 2; ++i) {
        int len = 0;
        // Uses the PakIndex in the header to find the pak to read from, so the list must stay open
        // for as long as frames are wanted. Each frame is released separately from the header.
        void *frame = SprGetFrame(wise, i, len);
        ASSERT_NE(frame, nullptr) << i;
        std::vector<uint8_t> want = m_Sprite.BuildFrame(i);
        ASSERT_EQ(len, int(want.size())) << i;
        EXPECT_EQ(std::memcmp(frame, want.data(), want.size()), 0) << i;
        SprReleaseFrame(frame);
    }
    SprReleaseHeader(wise);
    EXPECT_TRUE(eng::takeMessageBoxes().empty());

    // With the disk first, a sprite on the disk wins and has no pak number.
    ASSERT_TRUE(testsupport::WriteFile(File("spr/wise.spr"), m_Sprite.BuildDisk()));
    g_SetPakFileMode(0);
    SPRHEAD *disk = SprGetHeader("\\spr\\wise.spr", table);
    // Mode 1 is restored before the ASSERT, which would otherwise return early and leave mode 0
    // set.
    g_SetPakFileMode(1);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->PakIndex, -1);
    int len = 0;
    // With PakIndex at -1 there is no pak to fetch single frames from; the frames of a disk sprite
    // lie in its own block.
    EXPECT_EQ(SprGetFrame(disk, 0, len), nullptr);
    SprReleaseHeader(disk);
}

TEST_P(PakEndToEnd, FileExistsAsksThePaksThenTheDisk) {
    ASSERT_TRUE(testsupport::WriteFile(File("settings/disk.ini"), "[S]\r\n"));
    EXPECT_TRUE(g_FileExists("\\settings\\a.ini"));
    EXPECT_TRUE(g_FileExists(("spr\\" + kZhUtf8 + ".spr").c_str()));
    // This file is in no pak, so the answer can only come from the disk after the paks have
    // missed.
    EXPECT_TRUE(g_FileExists("\\settings\\disk.ini"));
    EXPECT_FALSE(g_FileExists("\\settings\\none.ini"));
    EXPECT_FALSE(g_FileExists(""));
    EXPECT_FALSE(g_FileExists(nullptr));
}

TEST_P(PakEndToEnd, EngineReadsAssetsThroughTheHooks) {
    g_InstallPakAssetHooks();
    std::vector<unsigned char> bytes;
    // All three spellings lead to one element: a leading assets/ or data/ is dropped and letter
    // case is ignored.
    for (const char *name : {"ui/x.png", "assets/ui/X.png", "data/ui/x.png"}) {
        ASSERT_TRUE(eng::FileUtils::instance().getFileData(name, bytes)) << name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PNGDATA") << name;
    }
    EXPECT_FALSE(eng::FileUtils::instance().getFileData("ui/none.png", bytes));
}

INSTANTIATE_TEST_SUITE_P(Where, PakEndToEnd,
                         ::testing::Combine(::testing::Values(Where::PlainFile, Where::ExpansionZip),
                                            ::testing::Values(Root::Plain, Root::Dotted)),
                         [](const ::testing::TestParamInfo<std::tuple<Where, Root>> &info) {
                             // gtest wants unique names made of letters, digits and underscores,
                             // so the pairing is spelled out, for example
                             // ExpansionZipUnderADottedFolder.
                             return std::string(std::get<0>(info.param) == Where::PlainFile ? "PlainFile"
                                                                                            : "ExpansionZip") +
                                    (std::get<1>(info.param) == Root::Plain ? "" : "UnderADottedFolder");
                         });

} // namespace
