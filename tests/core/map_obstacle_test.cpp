/*
 * Checks the obstacle bitmap of a map, in which 0 is free and 255 is blocked. A cached picture is
 * parsed and used unchanged; without one, the bitmap is generated from the map's region files and
 * reduced to what can be reached from a start cell. The fixture writes those inputs to a temporary
 * data root before the manager loads them. CSeedFill, the fill algorithm, is also tested by
 * itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/world/map_obstacle.h"
#include "core/world/seed_fill.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"
#include "support/region_writer.h"

namespace {

using namespace testsupport;

// The map list is written before anything is loaded, because map names come from it. A test that
// wants additional blocked cells must set m_ExtraBlocked before it calls WriteGeneratedMap.
class MapObstacleTest : public ::testing::Test {
protected:
    MapObstacleTest() {
        UseDataRoot(m_Dir.path());
        WriteMapList(m_Dir.path(), {{99, "small", ""}, {100, "big", ""}, {5, "test", ""}});
        m_Mgr.Clear();
    }
    // Runs before m_Dir is destroyed, so the data root does not outlive its folder.
    ~MapObstacleTest() override { ClearDataRoot(); }

    // A 4 x 2 picture with two colours: index 1 red 200.
    static CacheBmpSpec TwoColours() {
        CacheBmpSpec s;
        s.width = 4;
        s.height = 2;
        s.coloursUsed = 2;
        s.palette = {0x000000, 0xC80000};
        s.indexes = {0, 1, 0, 1, 1, 0, 0, 0};
        return s;
    }
    void WriteCache(const std::string &logical, const CacheBmpSpec &s) {
        ASSERT_TRUE(WriteLogical(m_Dir.path(), logical, CacheBmp(s)));
    }
    // Map 5 ("test"), rect 0,0,1,0; region (0, 0) has column 8 blocked in every row.
    void WriteGeneratedMap(const std::string &rect = "") {
        MapFileInfo info;
        // Left 0 to right 1 makes two regions side by side, but a region file is written for (0,
        // 0) only.
        info.right = 1;
        if (!rect.empty())
            info.extraMainKeys = {};
        // When a rect is given, the file written here is replaced by a bare MAIN section, so the
        // text of the rect reaches the reader exactly as typed.
        WriteMapFile(m_Dir.path(), "test", info);
        if (!rect.empty())
            WriteLogical(m_Dir.path(), "\\maps\\test.wor", "[MAIN]\nrect=" + rect + "\n");
        ObstacleCells cells;
        // The first index is the column and the second the row.
        for (int r = 0; r < 32; ++r)
            cells.cells[8][r] = 1;
        for (const auto &cr : m_ExtraBlocked)
            cells.cells[cr.first][cr.second] = 1;
        RegionFileBuilder b;
        b.Section(0, ObstacleSection(cells));
        ASSERT_TRUE(WriteRegionFile(m_Dir.path(), "maps\\test", 0, 0, b.Bytes()));
    }
    static std::string Picture(const ObstacleMapEntry &e) {
        std::string s;
        for (int y = 0; y < e.nHeight; ++y) {
            for (int x = 0; x < e.nWidth; ++x)
                s += e.cells[y * e.nWidth + x] == 0 ? '.' : e.cells[y * e.nWidth + x] == 255 ? '#' : '?';
            s += '\n';
        }
        return s;
    }

    TempDir m_Dir;
    KMapObstacleMgr m_Mgr;
    std::vector<std::pair<int, int>> m_ExtraBlocked;
};

TEST_F(MapObstacleTest, CachePictureIsRead) {
    CacheBmpSpec s = TwoColours();
    s.originX = 3;
    s.originY = 2;
    WriteCache("\\Spr\\mapcache\\99.bmp", s);
    ASSERT_TRUE(m_Mgr.LoadMapObstacleBitmap(99, 0));
    const ObstacleMapEntry *e = m_Mgr.GetMapObstacle(99);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->nWidth, 4);
    EXPECT_EQ(e->nHeight, 2);
    // Origins are stored in regions of 16 x 32 cells and kept in cells: 3 * 16 = 48 and 2 * 32 =
    // 64.
    EXPECT_EQ(e->nOriginX, 48);
    EXPECT_EQ(e->nOriginY, 64);
    EXPECT_EQ(e->cells, (std::vector<unsigned char>{0, 200, 0, 200, 200, 0, 0, 0}));

    // A cache is used as it is.
    EXPECT_TRUE(m_Mgr.LoadMapObstacle(99, 0, 48, 64));
    // The 200 is still there, so the picture was not turned into the 0 and 255 of a generated
    // bitmap.
    EXPECT_EQ(m_Mgr.GetMapObstacle(99)->cells[1], 200);
}

TEST_F(MapObstacleTest, FullPaletteAndOutOfRangeIndexes) {
    CacheBmpSpec s = TwoColours();
    // In a BMP header zero colours used means the full palette, here 256 entries. The size below
    // is 56 bytes of headers, 256 * 4 of palette and 8 pixels.
    s.coloursUsed = 0;
    s.palette.assign(256, 0);
    s.palette[1] = 0x110000;
    s.palette[255] = 0x220000;
    s.indexes = {1, 255, 0, 0, 0, 0, 0, 0};
    const Bytes b = CacheBmp(s);
    ASSERT_EQ(b.size(), 1080u + 8u);
    ObstacleMapEntry e;
    ASSERT_TRUE(g_ParseObstacleBitmap(b.data(), b.size(), e));
    // A cell takes the red part of its palette colour: 0x110000 gives 0x11.
    EXPECT_EQ(e.cells[0], 0x11);
    EXPECT_EQ(e.cells[1], 0x22);

    CacheBmpSpec seven = TwoColours();
    seven.indexes[0] = 7;
    const Bytes b7 = CacheBmp(seven);
    ASSERT_TRUE(g_ParseObstacleBitmap(b7.data(), b7.size(), e));
    // Index 7 has no entry in a palette of two, so the cell counts as blocked.
    EXPECT_EQ(e.cells[0], 255);
}

TEST_F(MapObstacleTest, BadPicturesAreRefused) {
    struct Case {
        const char *name;
        CacheBmpSpec spec;
    };
    std::vector<Case> cases;
    // Starts each case from the good picture, so that the refusal comes from the change alone.
    auto add = [&](const char *name, auto change) {
        CacheBmpSpec s = TwoColours();
        change(s);
        cases.push_back({name, s});
    };
    add("24 bpp", [](CacheBmpSpec &s) { s.bitsPerPixel = 24; });
    add("no BM", [](CacheBmpSpec &s) { s.signature = "XM"; });
    add("300 colours", [](CacheBmpSpec &s) { s.coloursUsed = 300; });
    add("width 0", [](CacheBmpSpec &s) { s.width = 0; });
    add("width -5", [](CacheBmpSpec &s) { s.width = -5; });
    add("height -5", [](CacheBmpSpec &s) { s.height = -5; });
    add("5000 x 5000", [](CacheBmpSpec &s) {
        s.width = 5000;
        s.height = 5000;
    });
    // The headers take 56 bytes and the palette 8, so 60 ends after the first colour, and the next
    // case stops one pixel byte short of the full 8.
    add("cut in the palette", [](CacheBmpSpec &s) { s.cutAt = 60; });
    add("cut in the pixels", [](CacheBmpSpec &s) { s.cutAt = 56 + 8 + 7; });
    add("cut in the header", [](CacheBmpSpec &s) { s.cutAt = 30; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A good picture is loaded first, because a refused one must also drop the entry already
        // held.
        WriteCache("\\Spr\\mapcache\\99.bmp", TwoColours());
        ASSERT_TRUE(m_Mgr.LoadMapObstacleBitmap(99, 0));
        WriteCache("\\Spr\\mapcache\\99.bmp", c.spec);
        EXPECT_FALSE(m_Mgr.LoadMapObstacleBitmap(99, 0));
        EXPECT_EQ(m_Mgr.GetMapObstacle(99), nullptr);
    }
}

TEST_F(MapObstacleTest, CacheNames) {
    // Id 99 is looked up by number and id 100 by its name in the map list; both folders are tried.
    struct Case {
        int id;
        const char *path;
    };
    const Case cases[] = {
        {99, "\\Spr\\mapcache\\99.bmp"},
        {100, "\\Spr\\mapcache\\big.bmp"},
        {99, "\\UserData\\MapCache\\99.bmp"},
        {100, "\\UserData\\MapCache\\big.bmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // A new folder for each case leaves just one picture to be found.
        TempDir dir;
        UseDataRoot(dir.path());
        WriteMapList(dir.path(), {{99, "small", ""}, {100, "big", ""}});
        ASSERT_TRUE(WriteLogical(dir.path(), c.path, CacheBmp(TwoColours())));
        EXPECT_TRUE(m_Mgr.LoadMapObstacleBitmap(c.id, 0));
    }
    // The root set in the loop belongs to a folder that is gone by now.
    UseDataRoot(m_Dir.path());
    // The "Spr" folder comes first.
    CacheBmpSpec first = TwoColours();
    // Origin 1 marks this picture, so the 16 read back tells which folder won.
    first.originX = 1;
    WriteCache("\\Spr\\mapcache\\big.bmp", first);
    WriteCache("\\UserData\\MapCache\\big.bmp", TwoColours());
    ASSERT_TRUE(m_Mgr.LoadMapObstacleBitmap(100, 0));
    EXPECT_EQ(m_Mgr.GetMapObstacle(100)->nOriginX, 16);
    // No map name: nothing.
    EXPECT_FALSE(m_Mgr.LoadMapObstacleBitmap(42, 0));
}

TEST_F(MapObstacleTest, GenerationAndReduction) {
    WriteGeneratedMap();
    ASSERT_TRUE(m_Mgr.LoadMapObstacle(5, 0, 2, 2));
    const ObstacleMapEntry *e = m_Mgr.GetMapObstacle(5);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->nWidth, 32);
    ASSERT_EQ(e->nHeight, 32);
    int l, t, r, b;
    m_Mgr.GetExtent(l, t, r, b);
    // The extent holds the first cell of the last region, 1 * 16, not the right edge of the
    // bitmap.
    EXPECT_EQ(r, 16);
    EXPECT_EQ(b, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // From (2, 2) the fill cannot pass the wall at x = 8, so everything to its right turns
            // to 255. The outer cells x = 0, y = 0 and y = 31 come out blocked too.
            const bool free = x >= 1 && x <= 7 && y >= 1 && y <= 30;
            ASSERT_EQ(e->cells[y * 32 + x], free ? 0 : 255) << x << "," << y;
        }

    // A start outside the bitmap.
    EXPECT_FALSE(m_Mgr.LoadMapObstacle(5, 0, 32, 0));
    EXPECT_FALSE(m_Mgr.LoadMapObstacle(5, 0, -1, 0));
}

TEST_F(MapObstacleTest, SeedIsTheFirstFreeCellDownTheColumn) {
    m_ExtraBlocked = {{3, 2}, {3, 3}, {3, 4}};
    WriteGeneratedMap();
    ObstacleMapEntry *e = m_Mgr.GenOriginObstacle(5, 0);
    ASSERT_NE(e, nullptr);
    // Wall off (3, 5) .. (3, 6) as a pocket so the seed choice shows in the result.
    for (int y : {5, 6})
        for (int x : {2, 4})
            e->cells[y * 32 + x] = 255;
    e->cells[7 * 32 + 3] = 255;
    // The start (3, 2) is blocked, as are rows 3 and 4, so the seed moves down to (3, 5). Only the
    // pocket stays free and (1, 10) is closed. The cells diagonal to the pocket are open, so a
    // fill that stepped diagonally would leak out.
    ASSERT_TRUE(g_FillObstacle(e, 3, 2));
    EXPECT_EQ(e->cells[5 * 32 + 3], 0);
    EXPECT_EQ(e->cells[6 * 32 + 3], 0);
    EXPECT_EQ(e->cells[10 * 32 + 1], 255);
}

TEST_F(MapObstacleTest, BlockedBlockLeavesTheBitmap) {
    WriteGeneratedMap();
    ObstacleMapEntry *e = m_Mgr.GenOriginObstacle(5, 0);
    ASSERT_NE(e, nullptr);
    for (int y = 0; y < 32; ++y)
        for (int x = 16; x < 32; ++x)
            e->cells[y * 32 + x] = 255;
    const auto before = e->cells;
    // Column 16 has no free cell to seed from, so the call must fail before it changes the bitmap.
    EXPECT_FALSE(g_FillObstacle(e, 16, 0));
    EXPECT_EQ(e->cells, before);
}

TEST_F(MapObstacleTest, BadRectsGiveNoBitmap) {
    // Too wide, left past right, a negative edge, top past bottom, and finally 1000 x 1000
    // regions, which would need 16000 * 32000 = 512,000,000 cells.
    for (const char *rect : {"0,0,2000,0", "1,0,0,0", "-1,0,0,0", "0,5,0,4", "0,0,999,999"}) {
        SCOPED_TRACE(rect);
        WriteGeneratedMap(rect);
        EXPECT_EQ(m_Mgr.GenOriginObstacle(5, 0), nullptr);
        EXPECT_FALSE(m_Mgr.LoadMapObstacle(5, 0, 2, 2));
        EXPECT_EQ(m_Mgr.GetMapObstacle(5), nullptr);
    }
}

TEST(SeedFill, TwoByteElementsAndPoolGrowth) {
    // A 3 x 3 room in a 5 x 5 array of 16-bit cells, walled by 0x0101.
    std::vector<uint16_t> a(25, 0);
    a[2 * 5 + 2] = 0x0101;
    const uint16_t wall = 0x0101, fill = 7;
    CSeedFill &f = CSeedFill::Instance();
    ASSERT_TRUE(f.SetRegion(a.data(), 5, 5, &wall, 2));
    ASSERT_TRUE(f.ReverseFill(1, 1, &fill, true));
    int open = 0;
    for (uint16_t v : a)
        open += v == 0;
    // Cells reached by a reverse fill keep their value. That leaves the inner 3 x 3 less its
    // centre, 8 cells, while the 16 edge cells are overwritten.
    EXPECT_EQ(open, 8);
    EXPECT_EQ(a[2 * 5 + 2], wall);
    // A fill value equal to the wall value is refused, and so is a start at x = 5 in an array 5
    // wide.
    EXPECT_FALSE(f.Fill(1, 1, &wall, false));
    EXPECT_FALSE(f.Fill(5, 1, &fill, false));
    EXPECT_EQ(f.PoolSize() % CSeedFill::POOL_GROW, 0u);

    // A comb of many runs needs more than one pool block.
    const int w = 4001, h = 3;
    std::vector<unsigned char> comb(static_cast<size_t>(w) * h, 0);
    // Walls at each odd x cut the top row into 2001 runs of one cell, joined only through the open
    // rows below.
    for (int x = 1; x < w; x += 2)
        comb[x] = 255;
    const unsigned char b = 255, one = 1;
    ASSERT_TRUE(f.SetRegion(comb.data(), w, h, &b, 1));
    ASSERT_TRUE(f.Fill(0, 2, &one, false));
    EXPECT_GE(f.PoolSize(), 4000u);
    // The gaps at x = 0 and x = 4000 count too, so this fill, unlike the reverse one above,
    // reaches the edge.
    for (int x = 0; x < w; x += 2)
        EXPECT_EQ(comb[x], 1) << x;
}

} // namespace
