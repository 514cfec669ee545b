#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/world/map_obstacle.h"
#include "core/world/scene_place.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"
#include "support/region_writer.h"

namespace {

using namespace testsupport;

// Cells as text: '.' free, '#' 255, '?' anything else; one line per row.
std::string Picture(const ObstacleMapEntry &e) {
    std::string s;
    for (int y = 0; y < e.nHeight; ++y) {
        for (int x = 0; x < e.nWidth; ++x) {
            const unsigned char v = e.cells[static_cast<size_t>(y) * e.nWidth + x];
            s += v == 0 ? '.' : v == 255 ? '#' : '?';
        }
        s += '\n';
    }
    return s;
}

ObstacleMapEntry FromPicture(int nOriginX, int nOriginY, const std::vector<std::string> &rows) {
    ObstacleMapEntry e;
    e.nWidth = static_cast<int>(rows[0].size());
    e.nHeight = static_cast<int>(rows.size());
    e.nOriginX = nOriginX;
    e.nOriginY = nOriginY;
    for (const std::string &r : rows)
        for (char c : r)
            e.cells.push_back(c == '.' ? 0 : 255);
    return e;
}

class ScenePlaceObstacleTest : public ::testing::Test {
protected:
    ScenePlaceObstacleTest() {
        UseDataRoot(m_Dir.path());
        WriteMapList(m_Dir.path(), {{99, "small", ""}, {5, "test", ""}});
        g_MapObstacleMgr.Clear();
    }
    ~ScenePlaceObstacleTest() override {
        g_MapObstacleMgr.Clear();
        ClearDataRoot();
    }

    TempDir m_Dir;
    KScenePlaceC m_Place;
};

TEST_F(ScenePlaceObstacleTest, LoadObstacleFillsTheGlobalManager) {
    // A cache picture is taken as it is, whatever the start cell.
    CacheBmpSpec s;
    s.width = 4;
    s.height = 2;
    s.coloursUsed = 2;
    s.palette = {0x000000, 0xC80000};
    s.indexes = {0, 1, 0, 1, 1, 0, 0, 0};
    ASSERT_TRUE(WriteLogical(m_Dir.path(), "\\Spr\\mapcache\\99.bmp", CacheBmp(s)));
    EXPECT_TRUE(m_Place.LoadObstacle(99, 0, 1000, 1000));
    const ObstacleMapEntry *cache = g_MapObstacleMgr.GetMapObstacle(99);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->cells, (std::vector<unsigned char>{0, 200, 0, 200, 200, 0, 0, 0}));

    // Map 5 has no cache: regions (0, 0) and (1, 0) are generated, column 8 walls off the left part,
    // and the bitmap is reduced around the given cell. The second argument changes nothing.
    MapFileInfo info;
    info.right = 1;
    ASSERT_TRUE(WriteMapFile(m_Dir.path(), "test", info));
    ObstacleCells cells;
    for (int r = 0; r < 32; ++r)
        cells.cells[8][r] = 1;
    RegionFileBuilder b;
    b.Section(0, ObstacleSection(cells));
    ASSERT_TRUE(WriteRegionFile(m_Dir.path(), "maps\\test", 0, 0, b.Bytes()));

    EXPECT_TRUE(m_Place.LoadObstacle(5, 12345, 2, 2));
    const ObstacleMapEntry *e = g_MapObstacleMgr.GetMapObstacle(5);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->nWidth, 32);
    ASSERT_EQ(e->nHeight, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool free = x >= 1 && x <= 7 && y >= 1 && y <= 30;
            ASSERT_EQ(e->cells[y * 32 + x], free ? 0 : 255) << x << "," << y;
        }

    // The other side of the wall, from a fresh generation.
    EXPECT_TRUE(m_Place.LoadObstacle(5, 0, 20, 3));
    e = g_MapObstacleMgr.GetMapObstacle(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cells[10 * 32 + 3], 255);
    EXPECT_EQ(e->cells[10 * 32 + 20], 0);

    // A start outside the bitmap and a map without a name fail.
    EXPECT_FALSE(m_Place.LoadObstacle(5, 0, 32, 0));
    EXPECT_FALSE(m_Place.LoadObstacle(42, 0, 0, 0));
    EXPECT_EQ(g_MapObstacleMgr.GetMapObstacle(42), nullptr);
}

TEST_F(ScenePlaceObstacleTest, FillObstacleTakesMapCells) {
    struct Case {
        const char *name;
        int x, y; // map cells; the bitmap starts at (16, 32)
        bool ok;
        std::vector<std::string> after;
    };
    const std::vector<std::string> before = {
        "........",
        "...#....",
        "####.##.",
        "........",
        "...#.#..",
        "...#.#..",
    };
    const Case cases[] = {
        // The wall at column 3 closes the seed's corner off from the rest.
        {"free seed", 17, 33, true,
         {"########",
          "#..#####",
          "########",
          "########",
          "########",
          "########"}},
        // The seed cell is blocked: the first free cell down its column, (19, 35), is used.
        {"blocked seed", 19, 33, true,
         {"########",
          "####...#",
          "####.###",
          "#......#",
          "#..#.#.#",
          "########"}},
        {"left of the origin", 15, 33, false, before},
        {"above the origin", 17, 31, false, before},
        {"past the width", 24, 33, false, before},
        {"past the height", 17, 38, false, before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ObstacleMapEntry e = FromPicture(16, 32, before);
        EXPECT_EQ(m_Place.FillObstacle(&e, c.x, c.y), c.ok);
        EXPECT_EQ(Picture(e), Picture(FromPicture(16, 32, c.after)));
    }

    // No free cell in the searched block: nothing changes.
    ObstacleMapEntry closed = FromPicture(0, 0, {"###", "###"});
    EXPECT_FALSE(m_Place.FillObstacle(&closed, 0, 0));
    EXPECT_EQ(Picture(closed), "###\n###\n");
    EXPECT_FALSE(m_Place.FillObstacle(nullptr, 0, 0));
}

} // namespace
