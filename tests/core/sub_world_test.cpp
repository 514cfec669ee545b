/*
 * Drives the world's window of loaded regions and compares the resulting state with the calls that
 * the fakes record. A region covers 512 by 1024 map units in 16 by 32 cells, and nine regions
 * around a centre stay loaded in slots whose numbers say nothing lasting about position. Tests
 * therefore look slots up by region coordinates, mostly after LoadCentre has put region (5, 7) in
 * the middle. NPCs, objects and missiles live in region lists, which the main loop steps and
 * closing empties. Their arrays and the sound pointer are globals that tests set up directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/world/direction.h"
#include "core/world/map_music.h"
#include "core/world/obj.h"
#include "core/world/sound.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/audio_silent.h"
#include "world_fixture.h"

namespace {

using coretest::WorldTest;
using Calls = std::vector<std::string>;

// An index is a 64th of a turn. g_nSin holds 1024 times the cosine, so direction 0 points along +y
// and 16 along -x. g_nCos is the same curve read 16 entries ahead: g_nCos[8] = g_nSin[24] = -724.
TEST(Directions, TablesMatchTheirAnchorsAndSymmetry) {
    EXPECT_EQ(g_nSin[0], 1024);
    EXPECT_EQ(g_nSin[16], 0);
    EXPECT_EQ(g_nSin[32], -1024);
    EXPECT_EQ(g_nCos[0], 0);
    EXPECT_EQ(g_nCos[16], -1024);
    EXPECT_EQ(g_nCos[48], 1024);
    EXPECT_EQ(g_nSin[8], 724);
    EXPECT_EQ(g_nSin[56], 724);
    EXPECT_EQ(g_nCos[8], -724);
    int nSumSin = 0, nSumCos = 0;
    for (int d = 0; d < 64; ++d) {
        EXPECT_EQ(g_nCos[d], g_nSin[(d + 16) & 63]) << d;
        EXPECT_EQ(g_nSin[(64 - d) & 63], g_nSin[d]) << d;
        EXPECT_EQ(g_nSin[(32 - d) & 63], -g_nSin[d]) << d;
        EXPECT_EQ(g_nSin[d], std::lround(1024 * std::cos(2 * M_PI * d / 64))) << d;
        nSumSin += g_nSin[d];
        nSumCos += g_nCos[d];
    }
    for (int d = 0; d < 32; ++d)
        EXPECT_GT(g_nSin[d], g_nSin[d + 1]) << d;
    EXPECT_EQ(nSumSin, 0);
    EXPECT_EQ(nSumCos, 0);
}

TEST_F(WorldTest, ConversionsBetweenScreenAndMap) {
    KSubWorld &w = World();
    // In a 960 by 640 frame the origin is x - 480 and y / 2 - 320, less the height's share. A
    // height of 100 counts 86.6, rounded down to 86 and giving 594; -100 rounds down to -87 and
    // gives 767. Halving y rounds toward zero instead: -3 becomes -1, hence -321.
    struct LookCase {
        int x, y, z, ox, oy;
    } looks[] = {
        {1000, 2000, 0, 520, 680}, {1000, 2000, 100, 520, 594}, {1000, 2000, -100, 520, 767}, {1000, -3, 0, 520, -321}};
    for (auto &c : looks) {
        w.LookAt(c.x, c.y, c.z);
        EXPECT_EQ(w.m_nViewOriginX, c.ox) << c.y << " " << c.z;
        EXPECT_EQ(w.m_nViewOriginY, c.oy) << c.y << " " << c.z;
    }
    w.SetFocusPosition(1000, 2000, 100);
    EXPECT_EQ(w.m_nViewOriginY, 680) << "the focus ignores the height";
    // Half of an odd width keeps its fraction until after the subtraction: 1000 - 480.5 ends as
    // 519, not 520.
    eng::Director::instance().setFrameSize(961, 640);
    w.LookAt(1000, 2000, 0);
    EXPECT_EQ(w.m_nViewOriginX, 519);
    eng::Director::instance().setFrameSize(960, 640);
    // Brings back the origin (520, 680), which the conversions below count from.
    w.LookAt(1000, 2000, 0);

    int x = 100, y = 50;
    w.GetMpsByLocalPosition(x, y, 0);
    EXPECT_EQ(x, 620);
    EXPECT_EQ(y, 1460);
    x = 100, y = 50;
    // Screen y is half of map y, so the height's 86 is added before doubling: (50 + 680 + 86) * 2
    // = 1632.
    w.GetMpsByLocalPosition(x, y, 100);
    EXPECT_EQ(y, 1632);
    w.GetLocalPositionByMps(x, y, 100);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    x = 620, y = 1461;
    w.GetLocalPositionByMps(x, y, 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50) << "the odd unit is lost";
    x = 620, y = -3;
    w.GetLocalPositionByMps(x, y, 0);
    EXPECT_EQ(y, -681);
    int z = 0;
    x = 620, y = -3;
    // This variant rounds the halved y down, so -3 becomes -2 rather than -1 and the result is one
    // lower than above. In this case z comes back as that halved y, before the origin is taken
    // off.
    w.GetLocalPositionByMps2(x, y, z);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, -682);
    EXPECT_EQ(z, -2);

    float fx = 100, fy = 50;
    w.GetMpsByLocalPositionF(fx, fy, 10);
    EXPECT_FLOAT_EQ(fx, 620);
    // The float version keeps the fraction: 1460 plus 10 * 1.73205, twice the height's factor of
    // 0.866.
    EXPECT_FLOAT_EQ(fy, 1477.3205f);
    w.GetLocalPositionByMpsF(fx, fy, 10);
    EXPECT_NEAR(fx, 100, 1e-3);
    EXPECT_NEAR(fy, 50, 1e-3);

    // Products are shifted down by 1024 and so round toward minus infinity: direction 8 gives
    // -72400 / 1024 = -70.7, stored as -71, but +70.7 as 70. Directions wrap, so 64 acts as 0 and
    // -1 as 63.
    struct MpsCase {
        int dir, x, y;
    } moves[] = {{0, 0, 100}, {16, -100, 0}, {8, -71, 70}, {64, 0, 100}, {-1, 9, 99}, {48, 100, 0}};
    for (auto &c : moves) {
        int mx = 0, my = 0;
        KSubWorld::GetMps(&mx, &my, 100, c.dir);
        EXPECT_EQ(mx, c.x) << c.dir;
        EXPECT_EQ(my, c.y) << c.dir;
    }
    EXPECT_EQ(KSubWorld::GetDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(KSubWorld::GetDistance(0, 0, 1, 1), 1);
}

TEST_F(WorldTest, WindowPositionsAndMapPositions) {
    KSubWorld &w = World();
    // Starting the outputs at 7 makes the later zeros proof that they were written.
    int slot = 7, cx = 7, cy = 7, fx = 7, fy = 7;
    w.Mps2Map(2660, 7368, &slot, &cx, &cy, &fx, &fy);
    EXPECT_EQ(slot, -1) << "no window yet";
    EXPECT_EQ(cx + cy + fx + fy, 0);
    LoadCentre();
    // 2660 - 5 * 512 = 100 is cell 3 with 4 units left, and 7368 - 7 * 1024 = 200 is cell 6 with 8
    // left. The rest is kept in 1024ths of a unit.
    w.Mps2Map(2660, 7368, &slot, &cx, &cy, &fx, &fy);
    EXPECT_EQ(slot, Slot(5, 7));
    EXPECT_EQ(cx, 3);
    EXPECT_EQ(cy, 6);
    EXPECT_EQ(fx, 4 << 10);
    EXPECT_EQ(fy, 8 << 10);
    int x = 0, y = 0;
    // An extra 1023 / 1024 of a unit is dropped on the way back, so the position does not creep
    // upward.
    w.NewMap2Mps(slot, cx, cy, fx + 1023, fy, &x, &y);
    EXPECT_EQ(x, 2660);
    EXPECT_EQ(y, 7368);
    w.NewMap2Mps(9, 1, 1, 0, 0, &x, &y);
    EXPECT_EQ(x + y, 0);
    w.Mps2Map(9 * 512, 9 * 1024, &slot, &cx, &cy, &fx, &fy);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(cx + cy + fx + fy, 0);

    // A cell width of 0 cannot be divided by, so the conversion returns before touching its
    // outputs, unlike the case of a position outside the window, and the barrier test reports 255.
    w.m_nCellWidth = 0;
    slot = 5;
    w.Mps2Map(2660, 7368, &slot, &cx, &cy, &fx, &fy);
    EXPECT_EQ(slot, 5) << "nothing written without geometry";
    EXPECT_EQ(w.TestBarrier(2660, 7368), 255);
}

TEST_F(WorldTest, LoadsAndRecentresTheWindow) {
    KSubWorld &w = World();
    EXPECT_TRUE(w.LoadMapC(5, 77, (7 << 16) | 5, 2660, 7368, false));
    // The order matters here: the old place is closed before the new one opens, and the centre
    // region gets its NPCs before the obstacles load and the focus moves. The eight neighbours
    // follow last. Obstacles are asked for in cells, 2660 / 32 = 83 and 7368 / 32 = 230, while the
    // focus is the corner of the region, (2560, 7168).
    Calls want = {"KScenePlaceC::ClosePlace",
                  "KScenePlaceC::LoadMap 5",
                  "KScenePlaceC::OpenPlace 5",
                  "KPlayer::StopAutoPath ChangeMap",
                  "KNpcSet::InsertNpcToRegion 0",
                  "KScenePlaceC::LoadObstacle 77 83 230",
                  "KScenePlaceC::SetFocusPosition 2560 7168 0 0"};
    for (int k = 0; k < 8; ++k) {
        want.push_back("KNpcSet::InsertNpcToRegion " + std::to_string(k + 1));
    }
    EXPECT_EQ(m_Rec.calls, want);
    EXPECT_EQ(w.m_SubWorldID, 77);
    EXPECT_EQ(w.m_nMapID, 5);
    EXPECT_STREQ(w.m_szMapPath, "maps\\test");
    for (int rx = 4; rx <= 6; ++rx)
        for (int ry = 6; ry <= 8; ++ry)
            EXPECT_GE(Slot(rx, ry), 0) << rx << "," << ry;
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(w.m_nNeighbour[k], Slot(5 + g_nRegionNeighbourDx[k], 7 + g_nRegionNeighbourDy[k])) << k;

    // The left neighbour's links inside the window.
    KRegion &left = w.m_Region[Slot(4, 7)];
    // Links count in eighths of a turn from +y: 0 is (4, 8), 2 lies toward -x, 4 is (4, 6) and 6
    // lies toward +x. Past the window's edge the index is -1 and the pointer null, and the two
    // must agree.
    EXPECT_EQ(left.m_nConRegion[6], w.m_nCenterRegion);
    EXPECT_EQ(left.m_nConRegion[0], Slot(4, 8));
    EXPECT_EQ(left.m_nConRegion[4], Slot(4, 6));
    EXPECT_EQ(left.m_nConRegion[2], -1);
    EXPECT_EQ(left.m_pConRegion[2], nullptr);
    EXPECT_EQ(left.m_pConRegion[6], &w.m_Region[w.m_nCenterRegion]);

    int kept[9];
    for (int i = 0; i < 9; ++i)
        kept[i] = w.m_Region[i].m_RegionID;
    // These have to be looked up before the move, because afterwards column 4 is no longer in the
    // window and Slot cannot find it.
    const int oldSlots[3] = {Slot(4, 8), Slot(4, 7), Slot(4, 6)};
    m_Rec.calls.clear();
    // Moving one column to the right reuses the three slots of column 4 for column 7. The other
    // six regions stay in their slots, and since the map is the same, neither the place nor its
    // obstacles are loaded again.
    EXPECT_TRUE(w.LoadMapC(5, 77, Id(6, 7), 3172, 7368, false));
    EXPECT_EQ(Named("KNpcSet::InsertNpcToRegion"),
              (Calls{"KNpcSet::InsertNpcToRegion " + std::to_string(oldSlots[0]),
                     "KNpcSet::InsertNpcToRegion " + std::to_string(oldSlots[1]),
                     "KNpcSet::InsertNpcToRegion " + std::to_string(oldSlots[2])}));
    EXPECT_EQ(w.m_Region[oldSlots[0]].m_RegionID, Id(7, 6));
    EXPECT_EQ(w.m_Region[oldSlots[1]].m_RegionID, Id(7, 7));
    EXPECT_EQ(w.m_Region[oldSlots[2]].m_RegionID, Id(7, 8));
    EXPECT_TRUE(Named("KScenePlaceC::LoadObstacle").empty());
    EXPECT_TRUE(Named("KScenePlaceC::ClosePlace").empty());
    for (int i = 0; i < 9; ++i) {
        if (i != oldSlots[0] && i != oldSlots[1] && i != oldSlots[2]) {
            EXPECT_EQ(w.m_Region[i].m_RegionID, kept[i]) << i;
        }
    }
    EXPECT_EQ(w.m_nCenterRegion, Slot(6, 7));
    EXPECT_EQ(w.m_Region[Slot(7, 7)].m_nConRegion[2], Slot(6, 7));

    m_Rec.calls.clear();
    // With the centre and map unchanged, the only call left is the focus, and the flag is passed
    // on as its last value.
    w.LoadMapC(5, 77, Id(6, 7), 3172, 7368, true);
    EXPECT_EQ(m_Rec.calls, (Calls{"KScenePlaceC::SetFocusPosition 3072 7168 0 1"}));

    m_Rec.calls.clear();
    // A new map throws away all nine regions even though the centre region is the same. The centre
    // slot is filled first, and it need not be slot 0 after the earlier move.
    w.LoadMapC(6, 78, Id(6, 7), 3172, 7368, false);
    EXPECT_EQ(Calls(m_Rec.calls.begin(), m_Rec.calls.begin() + 3),
              (Calls{"KScenePlaceC::ClosePlace", "KScenePlaceC::LoadMap 6", "KScenePlaceC::OpenPlace 6"}));
    EXPECT_EQ(Named("KNpcSet::InsertNpcToRegion").size(), 9u);
    EXPECT_EQ(Named("KNpcSet::InsertNpcToRegion")[0],
              "KNpcSet::InsertNpcToRegion " + std::to_string(w.m_nCenterRegion));
    EXPECT_STREQ(w.m_szMapPath, "maps\\other");

    m_Rec.calls.clear();
    // A map without a folder still counts as loaded, but the previous map's path is cleared and no
    // region receives NPCs.
    EXPECT_TRUE(w.LoadMapC(9, 79, Id(6, 7), 3172, 7368, false));
    EXPECT_STREQ(w.m_szMapPath, "");
    EXPECT_TRUE(Named("KNpcSet::InsertNpcToRegion").empty());
}

TEST_F(WorldTest, MapListValuesAreBounded) {
    // Overlong values are cut, not refused: the folder to 127 characters after its prefix, and the
    // name to 15 so that the terminator fits into 16 bytes.
    testsupport::WriteMapList(m_Dir.path(), {{5, std::string(300, 'a'), std::string(300, 'n')}});
    LoadCentre();
    EXPECT_EQ(std::string(World().m_szMapPath), "maps\\" + std::string(127, 'a'));
    char name[16];
    EXPECT_TRUE(g_SubWorldSet.GetWorldNameFromID(5, name, sizeof(name)));
    EXPECT_EQ(std::string(name), std::string(15, 'n'));
}

TEST_F(WorldTest, WorldNamesFromTheMapList) {
    char name[64] = "old";
    EXPECT_TRUE(g_SubWorldSet.GetWorldNameFromID(5, name, sizeof(name)));
    EXPECT_STREQ(name, "Test Town");
    // A listed map without a name succeeds with an empty string, whereas a missing list, tested
    // next, fails and also clears the caller's old text.
    EXPECT_TRUE(g_SubWorldSet.GetWorldNameFromID(6, name, sizeof(name)));
    EXPECT_STREQ(name, "");
    // Two lookups have already succeeded, so the failure after this shows that the list is not
    // remembered between calls.
    ASSERT_EQ(std::remove(testsupport::LogicalToDisk(m_Dir.path(), "\\settings\\MapList.ini").c_str()), 0);
    std::strcpy(name, "old");
    EXPECT_FALSE(g_SubWorldSet.GetWorldNameFromID(5, name, sizeof(name)));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(g_SubWorldSet.SearchWorld(77), -1);
    // The world is entered even without the list, so the search finds it at index 0 with an empty
    // path.
    LoadCentre();
    EXPECT_EQ(g_SubWorldSet.SearchWorld(77), 0);
    EXPECT_STREQ(World().m_szMapPath, "") << "no map list: no folder";
}

TEST_F(WorldTest, FindsFreeRegions) {
    KSubWorld &w = World();
    EXPECT_EQ(w.FindFreeRegion(5, 7), -1) << "no pool yet";
    LoadCentre();
    // Slot 0 now holds (6, 8), which belongs to the nine regions around (5, 7) and must not be
    // taken. Slot 1 holds (7, 7), two columns from the centre, and can be reused.
    w.m_Region[0].Load(6, 8);
    w.m_Region[1].Load(7, 7);
    EXPECT_EQ(w.FindFreeRegion(5, 7), 1);
    // With nine regions loaded at (50, 50) to (58, 50) no slot is offered for (0, 0), until
    // closing slot 4 releases it.
    for (int i = 0; i < 9; ++i)
        w.m_Region[i].Load(50 + i, 50);
    EXPECT_EQ(w.FindFreeRegion(0, 0), -1);
    w.m_Region[4].Close();
    EXPECT_EQ(w.FindFreeRegion(0, 0), 4);
}

TEST_F(WorldTest, BarrierTests) {
    KSubWorld &w = World();
    EXPECT_EQ(w.TestBarrier(2660, 7368), 255) << "before any map";
    EXPECT_EQ(w.TestBarrier(0, 0, 0, 0, 0, 0, 0), 255);
    LoadCentre();
    const int c = Slot(5, 7);
    EXPECT_EQ(w.TestBarrier(9 * 512, 9 * 1024), 255);
    // Only the low byte of the scene's answer is returned, so 0x113 becomes 0x13. That leaves 255
    // as the answer for positions that have no region.
    m_Place.obstacles[{2660, 7368}] = 0x113;
    EXPECT_EQ(w.TestBarrier(2660, 7368), 0x13);
    EXPECT_EQ(w.TestBarrier(2661, 7368), 0);

    // A cell is 32 * 1024 = 32768 wide in offsets, so 32758 + 20 passes its end by 10. From column
    // 15 this enters the right neighbour at x = 3072, with y = 7168 + 5 * 32 = 7328. From row 31
    // it also enters the next region down, at y = 8192.
    m_Place.obstacles[{3072, 7328}] = 7;
    m_Place.obstacles[{3072, 8192}] = 0x109;
    EXPECT_EQ(w.TestBarrier(c, 15, 5, 32758, 0, 20, 0), 7) << "across the right edge";
    EXPECT_EQ(w.TestBarrier(c, 15, 31, 32758, 32758, 20, 20), 9) << "across the corner";
    EXPECT_EQ(w.TestBarrier(Slot(6, 7), 15, 5, 32758, 0, 20, 0), 255) << "no right neighbour";
    EXPECT_EQ(w.TestBarrier(-1, 1, 1, 0, 0, 0, 0), 255);
    EXPECT_EQ(w.TestBarrier(9, 1, 1, 0, 0, 0, 0), 255);
    EXPECT_EQ(w.TestBarrierMin(9, 1, 1, 0, 0, 0, 0, 1), 255);
    EXPECT_EQ(w.TestBarrierMin(-1, 1, 1, 0, 0, 0, 0, 1), 255);

    // Leaving cell (3, 4) to the right: the scene says 0, the NPC bit of (4, 4) decides.
    w.m_Region[c].AddNpcRef(4, 4);
    EXPECT_EQ(w.TestBarrierMin(c, 3, 4, 32758, 0, 20, 0, 1), 4);
    // The scene is asked about the cell being entered: 2560 + 4 * 32 = 2688 and 7168 + 4 * 32 =
    // 7296, with the 10 left over as the offset.
    EXPECT_EQ(m_Place.minQueries.back(), "GetObstacleInfoMin 2688 7296 10 0");
    // The last argument decides whether NPCs block. With 0 the same step is free although cell (4,
    // 4) is still referenced.
    EXPECT_EQ(w.TestBarrierMin(c, 3, 4, 32758, 0, 20, 0, 0), 0);
    EXPECT_EQ(w.TestBarrierMin(c, 4, 4, 100, 0, 20, 0, 1), 0) << "staying in the cell";
    // An obstacle in the scene outranks the NPC reference: the low byte 2 is returned, not 4.
    m_Place.obstaclesMin[{2688, 7296}] = 0x102;
    EXPECT_EQ(w.TestBarrierMin(c, 3, 4, 32758, 0, 20, 0, 1), 2);
}

TEST_F(WorldTest, NpcRegionChanges) {
    KSubWorld &w = World();
    LoadCentre();
    const int c = Slot(5, 7);
    // A target outside the window leaves the NPC unlinked and painting off. This function takes
    // region ids, unlike the object and missile versions, which take slots.
    w.NpcChangeRegion(-1, Id(9, 9), 3, false);
    EXPECT_FALSE(m_Place.bPaintEnabled);
    EXPECT_FALSE(Npc[3].m_RegionNode.IsLinked());

    testsupport::FakeGameWorld scene;
    w.NpcChangeRegion(-1, Id(5, 7), 3, true);
    EXPECT_TRUE(m_Place.bPaintEnabled);
    EXPECT_TRUE(Npc[3].m_RegionNode.IsLinked());
    EXPECT_EQ(Npc[3].m_RegionIndex, c);
    EXPECT_EQ(Npc[3].m_RegionId, Id(5, 7));
    EXPECT_EQ(w.m_Region[c].m_NpcList.GetNodeCount(), 1);
    EXPECT_EQ(scene.calls, (Calls{"ClearMapLayers"}));

    m_Rec.calls.clear();
    scene.calls.clear();
    w.NpcChangeRegion(Id(5, 7), Id(6, 7), 3, false);
    EXPECT_TRUE(scene.calls.empty()) << "resources kept inside the window";
    EXPECT_EQ(w.m_Region[c].m_NpcList.GetNodeCount(), 0);
    EXPECT_EQ(w.m_Region[Slot(6, 7)].m_NpcList.GetNodeCount(), 1);
    EXPECT_EQ(Npc[3].m_RegionIndex, Slot(6, 7));

    w.NpcChangeRegion(Id(6, 7), Id(9, 9), 3, false);
    ASSERT_FALSE(scene.calls.empty());
    EXPECT_EQ(scene.calls.front(), "MoveObject 4 3 0 1 0 0 0") << "the resources are released";
    EXPECT_FALSE(Npc[3].m_RegionNode.IsLinked());

    // 0, 1024 and -5 are not usable NPC numbers and must be turned away before painting is
    // switched on, which is why the flag is cleared each time.
    for (int n : {0, 1024, -5}) {
        m_Place.bPaintEnabled = false;
        w.NpcChangeRegion(-1, Id(5, 7), n, false);
        EXPECT_FALSE(m_Place.bPaintEnabled) << n;
    }
    EXPECT_EQ(w.m_Region[c].m_NpcList.GetNodeCount(), 0);

    // The player's NPC re-centres the window.
    w.NpcChangeRegion(-1, Id(5, 7), PLAYER_NPC, false);
    // Beyond the right edge of region (5, 7): at (3100, 7300) in region (6, 7).
    Npc[PLAYER_NPC].m_MapX = 16;
    // Column 16 is one past the last cell, so x = 2560 + 16 * 32 + 28 = 3100, and y = 7168 + 4 *
    // 32 + 4 = 7300. The window is centred from this position.
    Npc[PLAYER_NPC].m_OffX = 28 << 10;
    Npc[PLAYER_NPC].m_MapY = 4;
    Npc[PLAYER_NPC].m_OffY = 4 << 10;
    m_Rec.calls.clear();
    w.NpcChangeRegion(Id(5, 7), Id(6, 7), PLAYER_NPC, false);
    EXPECT_EQ(Named("KNpcSet::InsertNpcToRegion").size(), 3u);
    EXPECT_EQ(w.m_nCenterRegion, Slot(6, 7));
    EXPECT_EQ(Npc[PLAYER_NPC].m_RegionIndex, w.m_nCenterRegion);
    // A count of 1 shows that re-centring and the region change together do not link the NPC
    // twice.
    EXPECT_EQ(w.m_Region[w.m_nCenterRegion].m_NpcList.GetNodeCount(), 1);

    // Out of the window: the window moves first, then the NPC enters it.
    m_Rec.calls.clear();
    w.NpcChangeRegion(Id(6, 7), Id(20, 20), PLAYER_NPC, false);
    // Nothing around (20, 20) overlaps the old window, so all nine regions are filled, not three
    // as in the step before.
    EXPECT_EQ(Named("KNpcSet::InsertNpcToRegion").size(), 9u);
    EXPECT_EQ(Npc[PLAYER_NPC].m_RegionIndex, Slot(20, 20));
    EXPECT_EQ(Npc[PLAYER_NPC].m_RegionId, Id(20, 20));
    EXPECT_TRUE(Npc[PLAYER_NPC].m_RegionNode.IsLinked());
}

TEST_F(WorldTest, ObjectMissileAndPlayerRegionChanges) {
    KSubWorld &w = World();
    LoadCentre();
    const int c = Slot(5, 7), r = Slot(6, 7);
    w.ObjChangeRegion(-1, c, 9);
    EXPECT_NE(w.m_Region[c].GetObjNode(9), nullptr);
    w.ObjChangeRegion(c, r, 9);
    EXPECT_EQ(w.m_Region[c].GetObjNode(9), nullptr);
    EXPECT_NE(w.m_Region[r].GetObjNode(9), nullptr);
    w.ObjChangeRegion(r, -1, 9);
    EXPECT_EQ(w.m_Region[r].GetObjNode(9), nullptr);
    // Object 256 and slot 9 are both out of range and must leave the lists untouched.
    w.ObjChangeRegion(-1, c, 256);
    w.ObjChangeRegion(-1, 9, 5);
    EXPECT_EQ(w.m_Region[c].m_ObjList.GetNodeCount(), 0);

    w.MissleChangeRegion(-1, c, 7);
    EXPECT_TRUE(Missle[7].m_RegionNode.IsLinked());
    w.MissleChangeRegion(c, r, 7);
    EXPECT_EQ(w.m_Region[r].m_MissleList.GetNodeCount(), 1);
    // Missile 7 was linked directly so far and is not in use in the set. Adding seven missiles
    // hands out the numbers 1 to 7, so that its release can be observed.
    MissleSet.Init();
    for (int i = 1; i <= 7; ++i)
        ASSERT_EQ(MissleSet.Add(0, r, 0, 0, 0, 0), i);
    w.MissleChangeRegion(r, -1, 7);
    EXPECT_FALSE(MissleSet.IsUsed(7)) << "leaving the window frees the missile";
    EXPECT_FALSE(Missle[7].m_RegionNode.IsLinked());
    w.MissleChangeRegion(-1, c, 500);
    EXPECT_EQ(w.m_Region[c].m_MissleList.GetNodeCount(), 0);

    // Adding the player activates the region and its eight neighbours, and a repeated add must not
    // raise the count to 2, nor a repeated removal take it below 0. Player index 0 and slot -1
    // change nothing.
    w.AddPlayer(c, CLIENT_PLAYER_INDEX);
    w.AddPlayer(c, CLIENT_PLAYER_INDEX);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(w.m_Region[i].m_nActive, 1) << i;
    w.RemovePlayer(c, CLIENT_PLAYER_INDEX);
    w.RemovePlayer(c, CLIENT_PLAYER_INDEX);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(w.m_Region[i].m_nActive, 0) << i;
    w.AddPlayer(c, 0);
    w.AddPlayer(-1, CLIENT_PLAYER_INDEX);
    EXPECT_EQ(w.m_Region[c].m_nActive, 0);
}

TEST_F(WorldTest, MainLoopOrderAndProfile) {
    KSubWorldSet set;
    const int nLoops = set.m_nLoopRate;
    set.MainLoop();
    EXPECT_EQ(set.m_nLoopRate, nLoops + 1);
    EXPECT_EQ(World().m_dwCurrentTime, 0u) << "no map, no world frame";

    LoadCentre();
    const int c = Slot(5, 7);
    Npc[PLAYER_NPC].m_RegionIndex = c;
    Npc[PLAYER_NPC].m_FightMode = 1;
    World().m_Region[c].AddNpc(3);
    World().m_Region[c].AddNpc(4);
    World().m_Region[c].AddObj(9);
    World().m_Region[c].AddObj(10);
    Missle[7].m_nIndex = 7;
    Missle[7].m_nRegion = c; // without a launcher its step vanishes it
    World().m_Region[c].AddMissle(7);
    World().m_dwCurrentTime = 40;
    // NPC 3 has had no server refresh for too long and leaves its region in its step.
    Npc[3].m_RegionIndex = Npc[4].m_RegionIndex = c;
    // The last refresh lies 200 world frames before the current 40, while NPC 4 was refreshed at
    // 40 and therefore survives the step.
    Npc[3].m_LastSyncFrame = 40 - 200;
    Npc[4].m_LastSyncFrame = 40;
    Object[9].m_nKind = Obj_Kind_Num; // object 9 is not consistent and fails
    // The scene writes to the fixture's recorder, so its calls interleave with the others and one
    // list can prove the overall order.
    testsupport::FakeGameWorld scene(&m_Rec);
    scene.bProfile = true;
    // A music with one empty row shows the world and the fight flag it was played with.
    eng::SilentAudioEngine audio;
    g_pSound = &audio;
    set.m_cMusic.m_pRows = new KMapMusic::KMapRow[1]();
    set.m_cMusic.m_nRowNum = 1;
    set.m_cMusic.m_nMode = KMapMusic::MUSIC_MAP;
    m_Rec.calls.clear();
    set.MainLoop();
    // The engine is local to this test, so the global must be cleared before it goes out of scope.
    g_pSound = nullptr;
    // The music follows the sub world id 77, not the map id 5, and takes the fight flag from the
    // player's NPC.
    EXPECT_EQ(set.m_cMusic.m_nCurMapId, 77);
    EXPECT_EQ(set.m_cMusic.m_nFight, 1);
    EXPECT_EQ(World().m_dwCurrentTime, 41u);
    Calls calls;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (auto &call : m_Rec.calls)
        if (call.rfind("KNpcRes::", 0) != 0) // the NPC sprite pushes
            calls.push_back(call);
    EXPECT_EQ(Npc[4].m_ActiveFrames, 1);
    // NPCs are stepped before objects, objects before missiles, and the player after them. NPC 3
    // is taken out and its eight parts released before NPC 4 moves. The balance check comes near
    // the end, between the last two samples.
    EXPECT_EQ(calls,
              (Calls{"KScenePlaceC::RemoveObject 5 3", "MoveObject 4 3 0 1 0 0 0", "MoveObject 4 3 1 1 0 0 0",
                     "MoveObject 4 3 2 1 0 0 0", "MoveObject 4 3 3 1 0 0 0", "MoveObject 4 3 4 1 0 0 0",
                     "MoveObject 4 3 5 1 0 0 0", "MoveObject 4 3 6 1 0 0 0", "MoveObject 4 3 7 1 0 0 0",
                     "KScenePlaceC::MoveObject 5 4 2560 7168 0 14", "KScenePlaceC::MoveObject 2 10 0 0 0 6",
                     "KScenePlaceC::RemoveObject 7 7", "MoveObject 3 7 0 1 0 0 0", "KPlayer::Active",
                     "G1PerfAddSample 14", "G1PerfAddSample 15", "G1PerfAddSample 16", "G1PerfAddSample 12",
                     "KNpcSet::CheckBalance", "G1PerfAddSample 13"}));
    EXPECT_FALSE(Npc[3].m_RegionNode.IsLinked());
    EXPECT_EQ(World().m_Region[c].GetObjNode(9), nullptr);
    EXPECT_NE(World().m_Region[c].GetObjNode(10), nullptr);
}

TEST_F(WorldTest, CloseLeavesTheWorld) {
    LoadCentre();
    const int c = Slot(5, 7);
    World().m_Region[c].AddNpc(3);
    World().m_Region[c].AddObj(9);
    // Missile 7 has to be in use in the set as well as linked to the region, so that closing can
    // be seen to free it in both places.
    MissleSet.Init();
    for (int i = 1; i <= 7; ++i)
        ASSERT_EQ(MissleSet.Add(0, c, 0, 0, 0, 0), i);
    World().m_Region[c].AddMissle(7);
    m_Rec.calls.clear();
    // This set is a fresh local one, yet closing it empties the shared world that the fixture
    // filled.
    KSubWorldSet set;
    eng::SilentAudioEngine audio;
    g_pSound = &audio;
    set.m_cMusic.m_nMode = KMapMusic::MUSIC_MAP;
    set.Close();
    g_pSound = nullptr;
    EXPECT_EQ(set.m_cMusic.m_nMode, KMapMusic::MUSIC_STOP);
    EXPECT_EQ(audio.calls(), std::vector<std::string>{"stopMusic 1"}) << "the music stops";
    // The region gives up its NPCs, then missiles, then objects, while the global sets still
    // exist. The sets, teams and player are released after that.
    EXPECT_EQ(m_Rec.calls, (Calls{"KScenePlaceC::RemoveObject 5 3", "KScenePlaceC::RemoveObject 7 7",
                                  "KScenePlaceC::RemoveObject 2 9", "KNpcSet::RemoveAll", "KPlayerTeam::Release",
                                  "KTeam::Release", "KPlayer::Release"}));
    EXPECT_EQ(World().m_SubWorldID, -1);
    EXPECT_EQ(World().m_nMapID, -1);
    EXPECT_EQ(Npc[3].m_RegionIndex, -1);
    EXPECT_EQ(Missle[7].m_nRegion, -1);
    EXPECT_FALSE(MissleSet.IsUsed(7));
    // No region can be found any more, so slots looked up before closing, such as c, must not be
    // used again.
    EXPECT_EQ(Slot(5, 7), -1);
}

} // namespace
