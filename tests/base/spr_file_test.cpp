/*
 * Tests the sprite format from the file down to single pixels. SprGetHeader loads a file into one
 * block holding header, palette, frame table and frame data; SprFrameInBlock finds a frame in it,
 * and KSprRunReader and the decoders turn its runs into pixels. Sprites come from SprWriter, or
 * from FrameBytes where the runs have to be exact. Damage is refused at the level where it shows:
 * a bad header or table costs the whole block, a bad entry only its own frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/spr_file.h"
#include "support/files.h"
#include "support/spr_writer.h"

using testsupport::SprPixel;
using testsupport::SprWriter;
using Bytes = std::vector<uint8_t>;

namespace {

// Points the path globals at a temporary directory, so that sprite paths resolve there.
class SprTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_SDcardDirPath = dir.path() + "/";
        g_SetFilePath("");
    }
    void TearDown() override { m_SDcardDirPath.clear(); }

    // The block returned belongs to the caller, who frees it as a uint8_t array. The table points
    // into that block and dies with it.
    SPRHEAD *Load(const Bytes &file, SPROFFS *&table) {
        EXPECT_TRUE(testsupport::WriteFile(dir.file("spr/t.spr"), file));
        return SprGetHeader("\\spr\\t.spr", table);
    }
    testsupport::TempDir dir;
};

// Builds a frame from its 8-byte header, width and height low byte first and both offsets zero,
// followed by the raw runs. A run is a count and an alpha, then one index per pixel unless the
// alpha is 0.
Bytes FrameBytes(uint16_t w, uint16_t h, Bytes runs) {
    Bytes v = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
    for (uint8_t b : runs)
        v.push_back(b);
    return v;
}

} // namespace

TEST_F(SprTest, DiskLayout) {
    SprWriter w;
    w.width = 8;
    w.height = 4;
    w.centerX = 3;
    w.light = 2;
    w.palette = {{1, 2, 3}, {4, 5, 6}};
    w.AddFrameRows(1, 1, {{{1, 255}, {0, 0}}, {{0, 0}, {1, 9}}});
    Bytes file = w.BuildDisk();
    SPROFFS *table = nullptr;
    SPRHEAD *h = Load(file, table);
    ASSERT_NE(h, nullptr);
    auto *block = reinterpret_cast<uint8_t *>(h);
    // 32 bytes of header plus 2 colours of 3 bytes put the table at 38.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(table), block + 38);
    EXPECT_EQ(h->PakIndex, -1);
    EXPECT_EQ(h->BlockLen, file.size());
    EXPECT_EQ(h->Width, 8);
    EXPECT_EQ(h->CenterX, 3);
    EXPECT_TRUE(SprIsLight(*h));
    EXPECT_EQ(table, SprFrameTable(h));
    // Compared from byte 32 on, because the header in memory also carries loader fields such as
    // PakIndex.
    EXPECT_EQ(std::memcmp(block + 32, file.data() + 32, file.size() - 32), 0);
    uint32_t len = 0;
    const SPRFRAME *f = SprFrameInBlock(h, h->BlockLen, 0, &len);
    ASSERT_NE(f, nullptr);
    // Offsets count from the end of the table: 38 plus one 8-byte entry is 46.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(f), block + 46 + table[0].Offset);
    EXPECT_EQ(len, w.BuildFrame(0).size());
    EXPECT_EQ(f->Width, 2);
    EXPECT_EQ(f->OffsetY, 1);
    delete[] block;
}

TEST_F(SprTest, DiskRefusals) {
    SprWriter w;
    w.palette.assign(3, {0, 0, 0});
    w.AddFrame(1, 1, 0, 0, {{0, 255}});
    SprWriter many = w;
    // A pixel's index is one byte, so 256 colours is the most it can address.
    many.colorsOverride = 257;
    SprWriter tableTooLong = w;
    // 40 entries of 8 bytes make 320 bytes of table, more than this one-pixel sprite's whole file.
    tableTooLong.framesOverride = 40;
    Bytes badSig = w.BuildDisk();
    badSig[3] = 'X';
    Bytes shortFile = w.BuildDisk();
    shortFile.resize(20);
    struct Case {
        const char *name;
        Bytes file;
    } cases[] = {{"257 colours", many.BuildDisk()},
                 {"signature", badSig},
                 {"short", shortFile},
                 {"frame table past the file", tableTooLong.BuildDisk()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a junk pointer that is never followed, to show that a refusal sets the table
        // to null.
        SPROFFS *table = reinterpret_cast<SPROFFS *>(8);
        EXPECT_EQ(Load(c.file, table), nullptr);
        EXPECT_EQ(table, nullptr);
        EXPECT_FALSE(SprCheckBlock(c.file.data(), c.file.size()));
    }
    SPROFFS *table = nullptr;
    EXPECT_EQ(SprGetHeader("\\spr\\missing.spr", table), nullptr);
    EXPECT_EQ(SprGetHeader("", table), nullptr);
    EXPECT_EQ(SprGetHeader(nullptr, table), nullptr);
}

TEST(SprFormat, Directions) {
    SPRHEAD h{};
    h.Frames = 16;
    h.Directions = 8;
    EXPECT_EQ(SprFramesPerDirection(h), 2);
    EXPECT_EQ(SprFrameOfDirection(h, 1, 0), 2);
    EXPECT_EQ(SprFrameOfDirection(h, 1, 1), 3);
    // Each direction has 16 / 8 = 2 frames, so frame 2 of direction 1 would already be frame 4,
    // the first of direction 2.
    EXPECT_EQ(SprFrameOfDirection(h, 1, 2), -1);
    EXPECT_EQ(SprFrameOfDirection(h, 8, 0), -1);
    // Zero directions must give 0 frames without dividing.
    h.Directions = 0;
    EXPECT_EQ(SprFramesPerDirection(h), 0);
    EXPECT_EQ(SprFrameOfDirection(h, 0, 0), -1);
}

TEST(SprFormat, DamagedFrameEntries) {
    SprWriter w;
    w.palette.assign(2, {0, 0, 0});
    for (int i = 0; i < 4; ++i)
        w.AddFrame(2, 1, 0, 0, {{uint8_t(i % 2), 255}, {1, 255}});
    w.tableOverrides.push_back({1, {std::nullopt, 1000}}); // passes the block
    w.tableOverrides.push_back({2, {std::nullopt, 7}});    // shorter than a frame header
    // The frame data starts at 32 + 6 + 32 = 70. In 32 bits, 0xFFFFFFF0 + 70 wraps to 54, which
    // would pass for a place inside the block.
    w.tableOverrides.push_back({3, {0xFFFFFFF0u, std::nullopt}});
    Bytes b = w.BuildDisk();
    ASSERT_TRUE(SprCheckBlock(b.data(), b.size()));
    uint32_t len = 0;
    EXPECT_NE(SprFrameInBlock(b.data(), b.size(), 0, &len), nullptr);
    // 8 bytes of header, a count, an alpha and two indexes.
    EXPECT_EQ(len, 12u);
    // Frames 1 to 3 are the damaged entries; 4 and -1 lie outside the table. The length is reset
    // to 0 on each refusal.
    for (int i : {1, 2, 3, 4, -1}) {
        EXPECT_EQ(SprFrameInBlock(b.data(), b.size(), i, &len), nullptr) << i;
        EXPECT_EQ(len, 0u);
    }
    EXPECT_FALSE(SprCheckBlock(b.data(), 31));
}

TEST(SprFormat, Runs) {
    // {5, 0} covers five transparent pixels with two bytes; then five indexed pixels.
    Bytes frame = FrameBytes(5, 2, {5, 0, 5, 200, 0, 1, 0, 1, 0});
    KSprRunReader rd(frame.data(), frame.size());
    SprRun run;
    ASSERT_TRUE(rd.Next(run));
    EXPECT_EQ(run.nCount, 5);
    EXPECT_EQ(run.byAlpha, 0);
    EXPECT_EQ(run.pIndexes, nullptr);
    ASSERT_TRUE(rd.Next(run));
    // The indexes follow the frame header, the transparent run's two bytes and this run's own
    // count and alpha.
    EXPECT_EQ(run.pIndexes, frame.data() + 8 + 2 + 2) << "the transparent run used two bytes";
    EXPECT_EQ(run.nCount, 5);
    EXPECT_FALSE(rd.Next(run));
    EXPECT_EQ(rd.PixelsDone(), 10);

    // The expected pixels show the rules: a run may go on into the next row, an index equal to the
    // colour count turns transparent, and pixels no run reaches become index 0, alpha 0. With 2
    // colours, {2, 4, 1, 2} gives index 1 at alpha 4, then a transparent pixel.
    struct Case {
        const char *name;
        Bytes frame;
        Bytes index, alpha;
    } cases[] = {
        {"runs cross rows", FrameBytes(2, 2, {3, 9, 1, 0, 1, 1, 0}), {1, 0, 1, 0}, {9, 9, 9, 0}},
        {"count 0 adds nothing", FrameBytes(2, 1, {0, 7, 2, 5, 1, 1}), {1, 1}, {5, 5}},
        {"runs that end on the last pixel", FrameBytes(2, 2, {1, 0, 3, 3, 1, 1, 1}), {0, 1, 1, 1}, {0, 3, 3, 3}},
        {"index at the colour count", FrameBytes(2, 1, {2, 4, 1, 2}), {1, 0}, {4, 0}},
        {"data cut short", FrameBytes(3, 1, {3, 6, 1}), {1, 0, 0}, {6, 0, 0}},
        {"empty runs", FrameBytes(2, 1, {}), {0, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with 0xEE so that a pixel the decoder leaves unwritten shows up.
        Bytes index(c.index.size(), 0xEE), alpha(c.alpha.size(), 0xEE);
        ASSERT_TRUE(SprDecodeFrameIndexes(c.frame.data(), c.frame.size(), 2, index.data(), alpha.data(), index.size()));
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(alpha, c.alpha);
    }
    Bytes small(1);
    // The frame has 5 x 2 = 10 pixels and the buffers hold one.
    EXPECT_FALSE(SprDecodeFrameIndexes(frame.data(), frame.size(), 2, small.data(), small.data(), 1));
    // 7 bytes is one short of the frame header.
    EXPECT_FALSE(SprDecodeFrameIndexes(frame.data(), 7, 2, small.data(), small.data(), 1));

    // The writer's runs decode back to its pixels.
    std::vector<SprPixel> px(600);
    // The first 300 pixels are opaque, more than the 255 a one-byte count can hold. After that,
    // stretches of 50 alternate between alpha 128 and 0.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = {uint8_t(i % 5), uint8_t(i < 300 ? 255 : (i / 50) % 2 ? 0 : 128)};
    SprWriter w;
    w.AddFrame(30, 20, 0, 0, px);
    Bytes f = w.BuildFrame(0);
    Bytes index(600), alpha(600);
    ASSERT_TRUE(SprDecodeFrameIndexes(f.data(), f.size(), 5, index.data(), alpha.data(), 600));
    for (size_t i = 0; i < px.size(); ++i) {
        ASSERT_EQ(alpha[i], px[i].alpha) << i;
        // Runs store no index for transparent pixels, so only their alpha can be compared.
        if (px[i].alpha) {
            ASSERT_EQ(index[i], px[i].index) << i;
        }
    }
}

// One wrong count refuses the whole frame in every frame decoder; the output is written only
// within the frame's pixels, whatever the caller's buffer would hold.
TEST(SprFormat, RunsPastTheFrameAreRefused) {
    const KPAL24 pal[2] = {{1, 2, 3}, {4, 5, 6}};
    // The counts add up to 3 pixels for a frame of 2, 1 + 4 = 5 for a frame of 4, and 15 + 255 =
    // 270 for a frame of 16.
    struct Case {
        const char *name;
        Bytes frame;
    } cases[] = {
        {"opaque run one past", FrameBytes(2, 1, {3, 3, 1, 1, 1})},
        {"transparent run past", FrameBytes(2, 2, {1, 9, 1, 4, 0})},
        {"last run of 255 on a 16-pixel frame", FrameBytes(4, 4, {15, 0, 255, 0})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SPRFRAME f;
        // Copies the header out, as a byte buffer is not an SPRFRAME object to read through a
        // cast.
        std::memcpy(&f, c.frame.data(), sizeof f);
        const size_t pixels = size_t(f.Width) * f.Height;
        // Room for far more than the frame: only the decoder's own bound can refuse it.
        Bytes index(1024, 0xEE), alpha(1024, 0xEE), rgba(4096, 0xEE);
        EXPECT_FALSE(SprDecodeFrameIndexes(c.frame.data(), c.frame.size(), 2, index.data(), alpha.data(), index.size()));
        // The first byte after the frame's pixels must still hold the fill value, even though the
        // call failed.
        EXPECT_EQ(index[pixels], 0xEE);
        EXPECT_FALSE(SprDecodeFrameRGBA(c.frame.data(), c.frame.size(), pal, 2, false, false, rgba.data(), 1024));
        EXPECT_FALSE(SprDecodeFrameRGBA(c.frame.data(), c.frame.size(), pal, 2, true, true, rgba.data(), 1024));
        EXPECT_FALSE(SprDecodeFrameBGRA(c.frame.data(), c.frame.size(), pal, 2, rgba.data(), 1024));
        EXPECT_EQ(rgba[pixels * 4], 0xEE);
    }
    // The same runs one pixel shorter decode.
    Bytes index(2), alpha(2), rgba(8);
    const Bytes fits = FrameBytes(2, 1, {2, 3, 1, 1});
    EXPECT_TRUE(SprDecodeFrameIndexes(fits.data(), fits.size(), 2, index.data(), alpha.data(), 2));
    EXPECT_TRUE(SprDecodeFrameRGBA(fits.data(), fits.size(), pal, 2, false, false, rgba.data(), 2));
    // Both pixels use palette entry 1, {4, 5, 6}, and the run's alpha of 3 follows each colour.
    EXPECT_EQ(rgba, (Bytes{4, 5, 6, 3, 4, 5, 6, 3}));
}
