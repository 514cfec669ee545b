/*
 * Checks how one map region is loaded from files or raw section bytes, and what it then answers.
 * Region files are built in memory, written under a temporary data root and read back through
 * ToLoad followed by LoadRe, while the per-section tests feed bytes straight to the single
 * loaders. Many inputs carry wrong counts, offsets or sizes, to pin down what is rejected, what is
 * cut short and what survives from an earlier load. Other tests cover objects shared between
 * neighbouring regions, state that depends on the process area, and obstacle shapes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/world/scene_place_region.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"
#include "support/region_writer.h"

namespace {

using namespace testsupport;

const char *const kFolder = "\\maps\\test";
const char *const kMapFolder = "maps\\test";

ObstacleCells SomeObstacles() {
    ObstacleCells o;
    // The first index is the column, the second the row. 0x21 holds kind 1 in the low four bits
    // and shape 2 above them, so a read at the cell centre gives 1.
    o.cells[0][0] = 0x21;
    o.cells[15][31] = 3;
    return o;
}

std::vector<TrapRecord> SomeTraps() {
    // Column 2, row 3, four cells wide, trap value 7: it fills columns 2 to 5 of that row.
    return {{2, 3, 4, 7}};
}

GroundSectionSpec SomeGround() {
    GroundSectionSpec g;
    g.tiles = {{1, 2, 3, "a.spr"}, {4, 5, 6, "bb.spr"}};
    CoverRecord c;
    c.x = 2600;
    c.y = 7200;
    c.w = 10;
    c.h = 10;
    g.covers = {c};
    return g;
}

BuildinSectionSpec SomeScenery() {
    BuildinSectionSpec s;
    // One point, one line and one above-head object add up to the three objects here. Above-head
    // objects sit at the end, so index 2 is the one given the animation.
    s.objects.resize(3);
    s.objects[2].animation = 5;
    s.point = 1;
    s.line = 1;
    s.above = 1;
    s.lights = 1;
    return s;
}

class ScenePlaceRegionTest : public ::testing::Test {
protected:
    ScenePlaceRegionTest() { UseDataRoot(m_Dir.path()); }
    ~ScenePlaceRegionTest() override { ClearDataRoot(); }

    // ToLoad must come first, because LoadRe refuses a record that is not marked for loading.
    // EXPECT is used since a fatal assertion cannot sit in a function that returns a value.
    bool Load(KScenePlaceRegionC &r, int rx = 5, int ry = 7) {
        EXPECT_TRUE(r.ToLoad(rx, ry));
        return r.LoadRe(kFolder);
    }
    void WriteCombined(const RegionFileBuilder &b, int rx = 5, int ry = 7) {
        ASSERT_TRUE(WriteRegionFile(m_Dir.path(), kMapFolder, rx, ry, b.Bytes()));
    }
    static RegionFileBuilder Full() {
        RegionFileBuilder b;
        b.Section(0, ObstacleSection(SomeObstacles()))
            .Section(1, TrapSection(SomeTraps()))
            .Section(4, GroundSection(SomeGround()))
            .Section(5, BuildinSection(SomeScenery()));
        return b;
    }
    // The content a load gives, as one comparable text.
    static std::string Content(KScenePlaceRegionC &r) {
        // The text holds counts and cell indices relative to the region's own corner, and no world
        // coordinates, so regions at different places can be compared.
        std::string s = "tiles " + std::to_string(r.GetTileCount()) + " covers " + std::to_string(r.GetCoverCount());
        KBuildinObj *p = nullptr;
        int n = 0;
        r.GetBIOSBuildinObjs(p, n);
        s += " objs " + std::to_string(n);
        KBuildInLightInfo *pl = nullptr;
        r.GetBuildinLights(pl, n);
        s += " lights " + std::to_string(n);
        const int x0 = r.GetLeft(), y0 = r.GetTop();
        for (int c = 0; c < 16; ++c)
            for (int row = 0; row < 32; ++row) {
                const int x = x0 + 32 * c + 16, y = y0 + 32 * row + 16;
                if (int v = r.GetObstacleInfo(x, y))
                    s += " o" + std::to_string(c) + "," + std::to_string(row) + "=" + std::to_string(v);
                if (int v = r.GetTrapInfo(x, y))
                    s += " t" + std::to_string(c) + "," + std::to_string(row) + "=" + std::to_string(v);
            }
        return s;
    }

    TempDir m_Dir;
};

TEST_F(ScenePlaceRegionTest, CombinedAndSeparateFilesGiveTheSameContent) {
    WriteCombined(Full());
    KScenePlaceRegionC a;
    ASSERT_TRUE(Load(a));
    EXPECT_EQ(a.GetStatus(), KScenePlaceRegionC::STATUS_LOADED);
    // 5 * 512 = 2560 and 7 * 1024 = 7168: a region spans 512 by 1024 units.
    EXPECT_EQ(a.GetLeft(), 2560);
    EXPECT_EQ(a.GetTop(), 7168);
    const std::string full = Content(a);
    EXPECT_EQ(full, "tiles 2 covers 1 objs 3 lights 1 o0,0=1 t2,3=7 t3,3=7 t4,3=7 t5,3=7 o15,31=3");

    // Entries beyond the sixth are skipped, whatever they hold.
    RegionFileBuilder eight = Full();
    // Offset plus length wraps round in 32 bits for both entries (1 + 0xFFFFFFFF gives 0), so a
    // check on such a sum could take them for valid. The load has to succeed without regard to
    // them.
    eight.Count(8).Entry(6, 0xFFFFFF00u, 0xFFFFu).Entry(7, 1, 0xFFFFFFFFu);
    WriteCombined(eight, 6, 7);
    KScenePlaceRegionC b;
    ASSERT_TRUE(Load(b, 6, 7));
    EXPECT_EQ(Content(b), full);

    // Without the combined file the four separate files give the same.
    WriteRegionSeparate(m_Dir.path(), kMapFolder, 7, 7, "Ground.dat", GroundSection(SomeGround()));
    WriteRegionSeparate(m_Dir.path(), kMapFolder, 7, 7, "BuildinObj.Dat", BuildinSection(SomeScenery()));
    WriteRegionSeparate(m_Dir.path(), kMapFolder, 7, 7, "OBSTACLE.DAT", ObstacleSection(SomeObstacles()));
    WriteRegionSeparate(m_Dir.path(), kMapFolder, 7, 7, "Trap.dat", TrapSection(SomeTraps()));
    KScenePlaceRegionC c;
    ASSERT_TRUE(Load(c, 7, 7));
    EXPECT_EQ(Content(c), full);
}

TEST_F(ScenePlaceRegionTest, FourSectionsOrNoFileAtAll) {
    RegionFileBuilder four;
    four.Section(0, ObstacleSection(SomeObstacles())).Section(1, TrapSection(SomeTraps())).Count(4).TableEntries(4);
    WriteCombined(four);
    KScenePlaceRegionC r;
    ASSERT_TRUE(Load(r));
    EXPECT_EQ(Content(r), "tiles 0 covers 0 objs 0 lights 0 o0,0=1 t2,3=7 t3,3=7 t4,3=7 t5,3=7 o15,31=3");

    KScenePlaceRegionC none;
    // Having no file at all counts as an empty region, not as a failure.
    EXPECT_TRUE(Load(none, 9, 9));
    EXPECT_EQ(none.GetStatus(), KScenePlaceRegionC::STATUS_LOADED);
    EXPECT_EQ(Content(none), "tiles 0 covers 0 objs 0 lights 0");
}

TEST_F(ScenePlaceRegionTest, BrokenTablesFailButLoad) {
    struct Case {
        const char *name;
        RegionFileBuilder file;
    };
    RegionFileBuilder huge = Full();
    huge.Count(0xFFFFFFFFu).TableEntries(6);
    RegionFileBuilder past = Full();
    past.Entry(5, 0, 100000);
    RegionFileBuilder cut = Full();
    cut.Length(20);
    const Case cases[] = {{"N = 0xFFFFFFFF", huge}, {"section 5 past the end", past}, {"table cut short", cut}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteCombined(c.file);
        const int before = g_GetRegionLoadFailures();
        KScenePlaceRegionC r;
        // A broken file makes LoadRe return false, yet the record still ends up loaded, with no
        // objects, and the failure counter goes up by exactly one.
        EXPECT_FALSE(Load(r));
        EXPECT_EQ(r.GetStatus(), KScenePlaceRegionC::STATUS_LOADED);
        EXPECT_EQ(g_GetRegionLoadFailures(), before + 1);
        KBuildinObj *p = nullptr;
        int n = -1;
        r.GetBIOSBuildinObjs(p, n);
        EXPECT_EQ(n, 0);
    }
}

TEST_F(ScenePlaceRegionTest, StatusRulesAndReload) {
    KScenePlaceRegionC r;
    EXPECT_FALSE(r.LoadRe(kFolder)); // not to-load
    ASSERT_TRUE(r.ToLoad(5, 7));
    // An empty or null folder is refused without touching the status, so the record stays marked
    // and the later LoadRe needs no second ToLoad.
    EXPECT_FALSE(r.LoadRe(""));
    EXPECT_FALSE(r.LoadRe(nullptr));
    EXPECT_EQ(r.GetStatus(), KScenePlaceRegionC::STATUS_TO_LOAD);

    WriteCombined(Full());
    ASSERT_TRUE(r.LoadRe(kFolder));
    EXPECT_NE(r.GetTrapInfo(2560 + 2 * 32, 7168 + 3 * 32), 0);
    // Clear keeps the status and the cells, drops the rest.
    r.Clear();
    EXPECT_EQ(r.GetStatus(), KScenePlaceRegionC::STATUS_LOADED);
    EXPECT_EQ(r.GetCoverCount(), 0);

    // The same record reused for a region without a trap section has no traps.
    RegionFileBuilder noTraps;
    noTraps.Section(0, ObstacleSection(SomeObstacles()));
    WriteCombined(noTraps, 6, 7);
    ASSERT_TRUE(Load(r, 6, 7));
    // No trap text may remain: loading resets the trap cells even when the new file brings none.
    EXPECT_EQ(Content(r), "tiles 0 covers 0 objs 0 lights 0 o0,0=1 o15,31=3");
}

// A record keeps its file's bytes between loads: a larger file than the last one, then a
// smaller one, each gives its own whole content.
TEST_F(ScenePlaceRegionTest, ReusedRecordReadsLargerAndSmallerFiles) {
    GroundSectionSpec big;
    for (int i = 0; i < 600; ++i)
        big.tiles.push_back({static_cast<uint16_t>(i % 16), static_cast<uint16_t>(i / 16), static_cast<uint16_t>(i),
                             "ground\\tile_" + std::to_string(100000 + i) + "_with_a_long_name.spr"});
    RegionFileBuilder large;
    large.Section(0, ObstacleSection(SomeObstacles())).Section(4, GroundSection(big));
    WriteCombined(Full(), 5, 7);
    WriteCombined(large, 6, 7);
    KScenePlaceRegionC r;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Load(r, 5, 7));
        EXPECT_EQ(Content(r), "tiles 2 covers 1 objs 3 lights 1 o0,0=1 t2,3=7 t3,3=7 t4,3=7 t5,3=7 o15,31=3");
        ASSERT_TRUE(Load(r, 6, 7));
        EXPECT_EQ(Content(r), "tiles 600 covers 0 objs 0 lights 0 o0,0=1 o15,31=3");
        // The tile records walk to the end of their bytes, the last one the last tile's.
        const auto tiles = r.GetTileData();
        size_t at = 0, last = 0;
        for (int i = 0; i < r.GetTileCount(); ++i) {
            ASSERT_LE(at + 8, tiles.size());
            last = at;
            // Each tile record is eight header bytes plus its name, with the name length stored
            // low byte first in bytes 6 and 7. These long names have 39 characters, so each step
            // is 47 bytes.
            at += 8 + (tiles[at + 6] | tiles[at + 7] << 8);
        }
        // The walk ends exactly at the end of the data, so no bytes of another load trail behind
        // the tiles.
        EXPECT_EQ(at, tiles.size());
        const std::string name(reinterpret_cast<const char *>(tiles.data()) + last + 8, at - last - 8);
        EXPECT_NE(name.find("tile_100599_"), std::string::npos) << name;
    }
}

TEST_F(ScenePlaceRegionTest, ToLoadStoresTheIndex) {
    KScenePlaceRegionC r;
    ASSERT_TRUE(r.ToLoad(1, 2));
    int x = -1, y = -1;
    r.GetRegionIndex(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

TEST(ScenePlaceRegionTraps, Records) {
    KScenePlaceRegionC r;
    // Three of the six records apply. Row 32 is past the last row, a run of 2 from column 15 would
    // leave the row and is dropped whole, and length 0 covers nothing. The record with value 0
    // comes after the first one and clears column 3 again.
    const std::vector<TrapRecord> recs = {
        {2, 3, 4, 7}, {0, 32, 1, 9}, {15, 0, 2, 9}, {0, 0, 0, 9}, {3, 3, 1, 0}, {0, 31, 16, 5},
    };
    const auto bytes = TrapSection(recs);
    ASSERT_TRUE(r.LoadTrap(bytes.data(), bytes.size()));
    // Without ToLoad the record's corner is at (0, 0), so cell indices turn straight into points.
    auto at = [&](int c, int row) { return r.GetTrapInfo(32 * c, 32 * row); };
    EXPECT_EQ(at(2, 3), 7);
    EXPECT_EQ(at(3, 3), 0);
    EXPECT_EQ(at(4, 3), 7);
    EXPECT_EQ(at(5, 3), 7);
    EXPECT_EQ(at(6, 3), 0);
    EXPECT_EQ(at(15, 0), 0);
    EXPECT_EQ(at(0, 0), 0);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(at(c, 31), 5);

    // The count cannot run past the section.
    const auto bounded = TrapSection({{0, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 1, 3}}, 1000);
    ASSERT_TRUE(r.LoadTrap(bounded.data(), bounded.size()));
    EXPECT_EQ(at(0, 0), 1);
    EXPECT_EQ(at(1, 0), 2);
    EXPECT_EQ(at(2, 0), 3);
    const auto huge = TrapSection({{0, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 1, 3}}, 1000000);
    EXPECT_TRUE(r.LoadTrap(huge.data(), huge.size()));
}

TEST(ScenePlaceRegionGround, Sections) {
    CoverRecord cover;
    cover.w = 4;
    std::vector<CoverRecord> three(3, cover);
    struct Case {
        const char *name;
        GroundSectionSpec spec;
        int64_t cut; // -1 none
        bool ok;
        int tiles, covers;
    };
    // K is the offset where the covers start. Tiles lie between the 12-byte header and K, so K =
    // 12 means no tiles, and a smaller K would point into the header.
    GroundSectionSpec k12;
    k12.covers = three;
    GroundSectionSpec k11 = k12;
    k11.coverOffset = 11;
    GroundSectionSpec kBig = k12;
    kBig.coverOffset = 100000;
    GroundSectionSpec l0;
    // The fifth value overrides the stored name length. A length of 0, or of 129 as below, ends
    // the tile list at once, but the covers are found through K and still load.
    l0.tiles = {{0, 0, 0, "a", 0}, {0, 0, 0, "b"}};
    l0.covers = three;
    GroundSectionSpec l129 = l0;
    l129.tiles[0].nameLength = 129;
    GroundSectionSpec l550;
    l550.tiles = {{0, 0, 0, "aaaaa"}, {0, 0, 0, "bbbbb"}, {0, 0, 0, "", 0}};
    GroundSectionSpec partial;
    partial.covers = {cover, cover};
    partial.coverCount = 3;
    // Two covers of 146 bytes and 73 spare bytes make 365, room for 2.5 records. The count says 3,
    // and two are taken.
    partial.extraCoverBytes.assign(73, 0); // 365 bytes after K
    GroundSectionSpec farCount = k12;
    farCount.coverCount = 0xFFFFFFFF;
    GroundSectionSpec nameRun;
    nameRun.tiles = {{0, 0, 0, "aaaa"}, {0, 0, 0, "bbbb", 40}};
    // K is 42. The first tile takes bytes 12 to 23, the second's header 24 to 31, and its 40-byte
    // name would end at 72, so only the first tile counts.
    nameRun.coverOffset = 12 + 12 + 8 + 10; // the second name runs past K
    const Case cases[] = {
        {"size 11", k12, 11, false, 0, 0},
        {"K = 11", k11, -1, false, 0, 0},
        {"K beyond the size", kBig, -1, false, 0, 0},
        {"K = 12, 3 covers", k12, -1, true, 0, 3},
        {"first L = 0", l0, -1, true, 0, 3},
        {"first L = 129", l129, -1, true, 0, 3},
        {"L = 5, 5, 0", l550, -1, true, 2, 0},
        {"2.5 covers of room", partial, -1, true, 0, 2},
        {"cover count far beyond", farCount, -1, true, 0, 3},
        {"name past K", nameRun, -1, true, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = GroundSection(c.spec);
        if (c.cut >= 0)
            bytes.resize(static_cast<size_t>(c.cut));
        KScenePlaceRegionC r;
        EXPECT_EQ(r.LoadGroundLayer(bytes.data(), bytes.size()), c.ok);
        EXPECT_EQ(r.GetTileCount(), c.tiles);
        EXPECT_EQ(r.GetCoverCount(), c.covers);
        for (int i = 0; i < r.GetCoverCount(); ++i)
            EXPECT_EQ(r.GetCoverObjs()[i].bRelateRegion, 4);
    }
}

TEST(ScenePlaceRegionGround, LongNamesAreTerminated) {
    GroundSectionSpec g;
    CoverRecord c;
    // 128 characters leave no room for a terminator, so the last one gives way to it and 127
    // remain.
    c.name = std::string(128, 'n');
    g.covers = {c};
    const auto bytes = GroundSection(g);
    KScenePlaceRegionC r;
    ASSERT_TRUE(r.LoadGroundLayer(bytes.data(), bytes.size()));
    ASSERT_EQ(r.GetCoverCount(), 1);
    EXPECT_EQ(strlen(r.GetCoverObjs()[0].szImage), 127u);
}

TEST(ScenePlaceRegionScenery, Sections) {
    BuildinSectionSpec s = SomeScenery();
    auto bytes = BuildinSection(s);
    ASSERT_EQ(bytes.size(), 728u);
    {
        KScenePlaceRegionC r;
        ASSERT_TRUE(r.LoadAboveGroundObjects(bytes.data(), bytes.size()));
        KBuildinObj *pAbove = nullptr;
        ASSERT_EQ(r.GetAboveHeadLayer(pAbove), 1);
        EXPECT_EQ(pAbove->nEndX, 0);
        EXPECT_EQ(pAbove->nEndY, 0xFFFFFFFFu);
        EXPECT_EQ(pAbove->nAniSpeed, 1);
        KBuildInLightInfo *pl = nullptr;
        int n = 0;
        r.GetBuildinLights(pl, n);
        EXPECT_EQ(n, 1);
    }
    struct Case {
        const char *name;
        BuildinSectionSpec spec;
        int64_t size;
    };
    BuildinSectionSpec counts = SomeScenery();
    // Three objects with one above head leave two for the other kinds, but 2 + 1 + 1 claims four.
    counts.point = 2;
    counts.line = 1;
    counts.branch = 1;
    BuildinSectionSpec above = SomeScenery();
    above.above = 4;
    BuildinSectionSpec huge;
    huge.count = 0x01000000;
    huge.objects.resize(0);
    const Case cases[] = {
        {"one byte short", SomeScenery(), 727},
        {"counts beyond n - above", counts, -1},
        {"above beyond n", above, -1},
        {"n = 0x01000000 in 100 bytes", huge, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto b = BuildinSection(c.spec);
        b.resize(c.size >= 0 ? static_cast<size_t>(c.size) : b.size(), 0);
        KScenePlaceRegionC r;
        EXPECT_FALSE(r.LoadAboveGroundObjects(b.data(), b.size()));
        // A rejected section leaves the head zeroed as well, so its counts never promise objects
        // that are not there.
        EXPECT_EQ(r.GetBuildinHead().nNumObj, 0u);
        EXPECT_EQ(r.GetBuildinHead().nNumPoint, 0);
        KBuildinObj *p = nullptr;
        int n = -1;
        r.GetBIOSBuildinObjs(p, n);
        EXPECT_EQ(n, 0);
    }
}

TEST(ScenePlaceRegionScenery, TreeObjectsWhileInTheProcessArea) {
    BuildinSectionSpec s;
    s.objects.resize(4);
    for (int i = 0; i < 4; ++i) {
        // Objects are stored in the order point, line, branch, above, and the coordinates give
        // away the index: the line object is i = 1, with x 10 and y 100.
        s.objects[i].posX = 10 * i;
        s.objects[i].posY = 100 * i;
        s.objects[i].endX = 10 * i + 5;
        s.objects[i].endY = 100 * i + 5;
    }
    s.point = 1;
    s.line = 1;
    s.branch = 1;
    s.above = 1;
    const auto bytes = BuildinSection(s);
    KScenePlaceRegionC r;
    ASSERT_TRUE(r.LoadAboveGroundObjects(bytes.data(), bytes.size()));
    KIpotBuildinObj *pp, *pl, *pb;
    int np, nl, nb;
    // The tree objects can be had only between EnterProcessArea and LeaveProcessArea; before and
    // after, the point pointer comes back null.
    r.GetBuildinObjs(pp, np, pl, nl, pb, nb);
    EXPECT_EQ(pp, nullptr);
    KSPRegionGroundImage image;
    r.EnterProcessArea(&image);
    EXPECT_EQ(image.bInUse, 1);
    r.GetBuildinObjs(pp, np, pl, nl, pb, nb);
    ASSERT_TRUE(pp && pl && pb);
    EXPECT_EQ(np + nl + nb, 3);
    // The section gives this object y 0 and end y 5, yet ny is 6, so a point object does not keep
    // its stored y, unlike the line object below, which keeps 100.
    EXPECT_EQ(pp->ny, 6);
    EXPECT_EQ(pl->nx, 10);
    EXPECT_EQ(pl->ny, 100);
    EXPECT_EQ(pb->nEndY, 205);
    EXPECT_EQ(pb->nImage, -1);
    r.LeaveProcessArea();
    EXPECT_EQ(image.bInUse, 0);
    r.GetBuildinObjs(pp, np, pl, nl, pb, nb);
    EXPECT_EQ(pp, nullptr);
}

// Region B (5, 7) with its neighbours, all loaded from ground sections.
class CoverSharing : public ::testing::Test {
protected:
    static void LoadCovers(KScenePlaceRegionC &r, int rx, int ry, const std::vector<CoverRecord> &covers) {
        GroundSectionSpec g;
        g.covers = covers;
        const auto bytes = GroundSection(g);
        ASSERT_TRUE(r.ToLoad(rx, ry));
        // No files: the record becomes loaded and empty, then takes the section.
        ASSERT_TRUE(r.LoadRe("\\maps\\nothing"));
        ASSERT_TRUE(r.LoadGroundLayer(bytes.data(), bytes.size()));
    }
    static CoverRecord Cover(int x, int w, int y, int h) {
        CoverRecord c;
        c.x = x;
        c.w = static_cast<uint16_t>(w);
        c.y = y;
        c.h = static_cast<uint16_t>(h);
        return c;
    }
};

TEST_F(CoverSharing, CopiesWhatReachesIn) {
    KScenePlaceRegionC b, left, up, far;
    LoadCovers(b, 5, 7, {});
    EXPECT_EQ(b.GetLeft(), 2560);
    // Region (4, 7) ends at x 2560. 2448 + 112 = 2560 only touches that edge, while a width of 113
    // reaches one unit into region b.
    LoadCovers(left, 4, 7, {Cover(2448, 112, 7200, 50), Cover(2448, 113, 7200, 50)});
    // The top of b is y 7168. These figures fit a height counted twice: 6968 + 2 * 100 = 7168
    // stops at the edge, 6969 + 200 = 7169 crosses it.
    LoadCovers(up, 5, 6, {Cover(2600, 50, 6968, 100), Cover(2600, 50, 6969, 100)});
    // This cover's coordinates lie inside b, but its region is two columns away, so it must not be
    // copied.
    LoadCovers(far, 7, 7, {Cover(2600, 50, 7200, 50)});
    KSPRegionGroundImage image;
    b.EnterProcessArea(&image);
    image.bPrepared = 1;

    b.SetNestRegion(&left);
    ASSERT_EQ(b.GetCoverCount(), 1);
    EXPECT_EQ(b.GetCoverObjs()[0].nWidth, 113);
    // The owner values seen here fit (dx + 1) * 3 + (dy + 1): left is 1, up is 3 and the region
    // itself is 4.
    EXPECT_EQ(b.GetCoverObjs()[0].bRelateRegion, 1);
    EXPECT_EQ(image.bPrepared, 0);
    b.SetNestRegion(&up);
    ASSERT_EQ(b.GetCoverCount(), 2);
    EXPECT_EQ(b.GetCoverObjs()[0].nPositionY, 6969); // sorted by y
    EXPECT_EQ(b.GetCoverObjs()[0].bRelateRegion, 3);
    // Taking the same neighbour twice adds nothing, and neither do the region itself, null or a
    // region that is not adjacent.
    b.SetNestRegion(&left);
    b.SetNestRegion(&b);
    b.SetNestRegion(nullptr);
    b.SetNestRegion(&far);
    EXPECT_EQ(b.GetCoverCount(), 2);
    // The neighbour keeps its own objects as they were.
    EXPECT_EQ(left.GetCoverObjs()[1].bRelateRegion, 4);
}

TEST_F(CoverSharing, InsertionOrder) {
    KScenePlaceRegionC r;
    auto make = [](int layer, int order, int y, int owner, int frame) {
        KSPRCoverGroundObj o{};
        o.nLayer = static_cast<uint8_t>(layer);
        o.nOrder = static_cast<int16_t>(order);
        o.nPositionY = y;
        o.bRelateRegion = static_cast<uint8_t>(owner);
        o.nFrame = static_cast<uint16_t>(frame);
        return o;
    };
    // nFrame carries the insertion number. Layer decides first, so frame 1 leads in spite of its
    // order 9. Frames 2, 3 and 4 tie on layer, order and y; there the lower owner goes first, and
    // 4 lands behind its equal 3.
    r.AddGrundCoverObj(make(2, 0, 0, 4, 0));
    r.AddGrundCoverObj(make(0, 9, 0, 4, 1));
    r.AddGrundCoverObj(make(1, 5, 100, 4, 2));
    r.AddGrundCoverObj(make(1, 5, 100, 1, 3));
    r.AddGrundCoverObj(make(1, 5, 100, 1, 4));
    std::vector<int> frames;
    for (int i = 0; i < r.GetCoverCount(); ++i)
        frames.push_back(r.GetCoverObjs()[i].nFrame);
    EXPECT_EQ(frames, (std::vector<int>{1, 3, 4, 2, 0}));
}

TEST(ScenePlaceRegionObstacles, Shapes) {
    struct Case {
        int shape;
        bool at16, at17, at15;
    };
    // At y 16 of a 32-unit cell, shapes 2 and 4 block x 15 and 16, shapes 3 and 5 block x 16 and
    // 17. Shapes 1 and 9 block all three points.
    const Case cases[] = {
        {2, true, false, true}, {3, true, true, false}, {4, true, false, true},
        {5, true, true, false}, {1, true, true, true},  {9, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        ObstacleCells cells;
        cells.cells[0][0] = static_cast<uint32_t>(c.shape << 4 | 2);
        const auto bytes = ObstacleSection(cells);
        KScenePlaceRegionC r;
        ASSERT_TRUE(r.LoadObstacle(bytes.data(), bytes.size()));
        EXPECT_EQ(r.GetObstacleInfo(16, 16), c.at16 ? 2 : 0);
        EXPECT_EQ(r.GetObstacleInfo(17, 16), c.at17 ? 2 : 0);
        EXPECT_EQ(r.GetObstacleInfo(15, 16), c.at15 ? 2 : 0);
        if (c.shape == 2 || c.shape == 5) {
            EXPECT_EQ(r.GetObstacleInfoMin(16, 16, 0, 0), 2);
            // With (1, 0) as the last pair the answers match those at x 17: blocked for shape 5,
            // free for shape 2.
            EXPECT_EQ(r.GetObstacleInfoMin(16, 16, 1, 0), c.shape == 5 ? 2 : 0);
        }
    }
}

TEST(ScenePlaceRegionObstacles, ChangesAndOutsidePoints) {
    ObstacleCells cells;
    cells.cells[1][0] = 3;
    auto bytes = ObstacleSection(cells);
    KScenePlaceRegionC r;
    ASSERT_TRUE(r.LoadObstacle(bytes.data(), bytes.size()));
    EXPECT_FALSE(r.AddObstacle(5, 5, 5));
    EXPECT_EQ(r.GetObstacleInfo(5, 5), 0);
    EXPECT_TRUE(r.AddObstacle(5, 5, 4));
    EXPECT_EQ(r.GetObstacleInfo(5, 5), 4);
    EXPECT_EQ(r.GetObstacleInfo(40, 5), 3);
    EXPECT_TRUE(r.ClearObstacle(40, 5));
    EXPECT_EQ(r.GetObstacleInfo(40, 5), 0);
    EXPECT_FALSE(r.AddObstacle(-1, 5, 1));
    // The region covers 0 to 511 in x and 0 to 1023 in y, so 512 and 1024 are the first values
    // outside. Reads out there give 0 and changes return false.
    EXPECT_FALSE(r.AddObstacle(512, 5, 1));
    EXPECT_FALSE(r.ClearObstacle(5, 1024));
    EXPECT_EQ(r.GetObstacleInfo(5, 1024), 0);
    EXPECT_EQ(r.GetTrapInfo(-5, 0), 0);
    // A short section gives no obstacles.
    bytes.resize(2047);
    EXPECT_TRUE(r.LoadObstacle(bytes.data(), bytes.size()));
    EXPECT_EQ(r.GetObstacleInfo(5, 5), 0);
}

} // namespace
