/*
 * Checks a map region as the keeper of its NPCs, missiles, objects and players: the lists, the
 * per-cell maps, searches, barriers, closing, the frame step and loading objects from file. Most
 * tests use a region at (5, 7) with index 4 and 16 by 32 cells, and work on the global Npc,
 * Missle, Object and Player pools by index. Pool entries are linked into the region through nodes
 * of their own, so an entry sits in one list at a time. Calls to the scene are logged in m_Rec,
 * and the tests compare that log to check order as well as effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/region.h"
#include "support/obj_table_writer.h"
#include "world_fixture.h"

namespace {

using coretest::WorldTest;
using Calls = std::vector<std::string>;

TEST(Region, NeighbourIdsAndCorner) {
    KRegion r;
    ASSERT_EQ(r.Load(5, 7), 1);
    // An id holds y in the high word and x in the low word. The order starts at y + 1 and goes on
    // through x - 1, y - 1 and x + 1, with the corners in between.
    const int want[8] = {(8 << 16) | 5, (8 << 16) | 4, (7 << 16) | 4, (6 << 16) | 4,
                         (6 << 16) | 5, (6 << 16) | 6, (7 << 16) | 6, (8 << 16) | 6};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(r.m_nConRegionID[k], want[k]) << k;
    EXPECT_EQ(r.m_RegionID, (7 << 16) | 5);
    EXPECT_EQ(r.m_nRegionX, 2560);
    EXPECT_EQ(r.m_nRegionY, 7168);
    // At x = 0 the left neighbours have x = -1, which is kept as 0xFFFF in the low word without
    // touching y: (8 << 16) | 0xFFFF = 0x8FFFF.
    r.Load(0, 7);
    EXPECT_EQ(r.m_nConRegionID[1], 0x8FFFF);
    EXPECT_EQ(r.m_nConRegionID[2], 0x7FFFF);
    EXPECT_EQ(r.m_nConRegionID[3], 0x6FFFF);
}

class RegionTest : public WorldTest {
protected:
    RegionTest() {
        m_Region.Load(5, 7);
        // Members whose region index is 4 count as being in this region, which the step and close
        // tests rely on.
        m_Region.m_nIndex = 4;
        m_Region.Init(16, 32);
    }
    // Window slot 8, at the map origin, puts the object at map point (x, y) whatever its cell:
    // the fine offsets make up the rest.
    void PlaceObject(int n, int kind, int cx, int cy, int x = 0, int y = 0) {
        if (!World().m_Region)
            World().m_Region.reset(new KRegion[MAX_REGION]);
        Object[n].m_nKind = kind;
        Object[n].m_nMapX = cx;
        Object[n].m_nMapY = cy;
        Object[n].m_nRegionIdx = MAX_REGION - 1;
        // Offsets are in 1/1024 of a map point, and the cell's share is subtracted first. Cell and
        // map point can therefore be chosen independently of each other.
        Object[n].m_nOffX = (x - cx * World().m_nCellWidth) * 1024;
        Object[n].m_nOffY = (y - cy * World().m_nCellHeight) * 1024;
    }
    // The calls without the NPC sprite pushes of each NPC step.
    Calls WithoutSprites() const {
        Calls out;
        for (auto &c : m_Rec.calls)
            if (c.rfind("KNpcRes::", 0) != 0)
                out.push_back(c);
        return out;
    }
    KRegion m_Region;
};

TEST_F(RegionTest, ListsIgnoreDoubleAddsAndForeignIndexes) {
    EXPECT_EQ(m_Region.AddNpc(3), 1);
    EXPECT_EQ(m_Region.AddNpc(3), 0);
    EXPECT_EQ(m_Region.m_NpcList.GetNodeCount(), 1);
    EXPECT_EQ(Npc[3].m_RegionNode.m_Ref, 1);
    // Index 0 is not a valid member and 1024 is past the NPC pool. The checks below do the same
    // for missiles at 500, players at 0 and objects at 256.
    for (int n : {0, -1, 1024})
        EXPECT_EQ(m_Region.AddNpc(n), 0) << n;
    m_Region.RemoveNpc(3, true);
    EXPECT_EQ(Npc[3].m_RegionNode.m_Ref, 0);
    EXPECT_EQ(m_Region.m_NpcList.GetNodeCount(), 0);

    EXPECT_EQ(m_Region.AddMissle(499), 1);
    EXPECT_EQ(m_Region.AddMissle(500), 0);
    m_Region.RemoveMissle(499);
    EXPECT_EQ(Missle[499].m_RegionNode.m_Ref, 0);

    EXPECT_EQ(m_Region.AddPlayer(0), 0);
    EXPECT_EQ(m_Region.AddPlayer(1), 1);
    KRegion other;
    // A player has one node, so linking it into a second region would break the first region's
    // list.
    EXPECT_EQ(other.AddPlayer(1), 0) << "the player is in a region already";
    EXPECT_EQ(m_Region.RemovePlayer(1), 1);
    EXPECT_EQ(m_Region.RemovePlayer(1), 0);

    m_Region.AddObj(9);
    m_Region.AddObj(9);
    m_Region.AddObj(256);
    EXPECT_EQ(m_Region.m_ObjList.GetNodeCount(), 1);
}

TEST_F(RegionTest, ObjectCellMapsAndObstacles) {
    struct Cell {
        int x, y;
    };
    // Two objects share a cell, so the cell must stay marked until the second one leaves. Removing
    // object 6 twice must not lower the count again, and cell (0, 0) must work like any other.
    for (Cell c : {Cell{3, 4}, Cell{0, 0}}) {
        PlaceObject(5, 0, c.x, c.y);
        PlaceObject(6, 0, c.x, c.y);
        m_Region.AddObj(5);
        m_Region.AddObj(6);
        EXPECT_TRUE(m_Region.IsObjCellSet(c.x, c.y));
        EXPECT_EQ(m_Region.GetObjCellCount(c.x, c.y), 2);
        m_Region.RemoveObj(5);
        EXPECT_TRUE(m_Region.IsObjCellSet(c.x, c.y));
        EXPECT_EQ(m_Region.GetObjCellCount(c.x, c.y), 1);
        m_Region.RemoveObj(6);
        m_Region.RemoveObj(6);
        EXPECT_FALSE(m_Region.IsObjCellSet(c.x, c.y));
        EXPECT_EQ(KRegion::CellCountTotal(m_Region.m_ObjCellCount), 0);
    }
    PlaceObject(7, 0, 16, 40);
    m_Region.AddObj(7);
    EXPECT_EQ(KRegion::CellCountTotal(m_Region.m_ObjCellCount), 0) << "a cell outside the region is not mapped";
    m_Region.RemoveObj(7);

    PlaceObject(8, 0, 1, 1, 1234, 5678);
    // An object with an obstacle kind also blocks the scene at its map point, and removing it must
    // clear the same point.
    Object[8].m_nObstacleKind = 2;
    m_Rec.calls.clear();
    m_Region.AddObj(8);
    m_Region.RemoveObj(8);
    EXPECT_EQ(m_Rec.calls, (Calls{"KScenePlaceC::AddObstacle 1234 5678 2", "KScenePlaceC::ClearObstacle 1234 5678"}));
}

TEST_F(RegionTest, Searches) {
    // Items within a squared distance of 159999: 69^2 + 394^2 = 159997 is, (400, 0) is not.
    PlaceObject(5, 3, 0, 0, 1069, 1394);
    // (400, 0) gives 160000, one more than the limit, so object 6 is never returned although it
    // stays in the list.
    PlaceObject(6, 4, 0, 0, 1400, 1000);
    PlaceObject(7, 1, 0, 0, 1000, 1000); // not an item
    m_Region.AddObj(7);
    m_Region.AddObj(6);
    m_Region.AddObj(5);
    EXPECT_EQ(m_Region.FindObjectNear(1000, 1000), 5);
    PlaceObject(8, 3, 0, 0, 1000, 1000);
    PlaceObject(9, 4, 0, 0, 1000, 1000);
    m_Region.AddObj(8);
    m_Region.AddObj(9);
    EXPECT_EQ(m_Region.FindObjectNear(1000, 1000), 8) << "the nearest, the first on a tie";
    m_Region.RemoveObj(5);
    m_Region.RemoveObj(8);
    m_Region.RemoveObj(9);
    // Object 6, too far away, and object 7, of the wrong kind, are what is left, so the search
    // finds nothing.
    EXPECT_EQ(m_Region.FindObjectNear(1000, 1000), 0);

    PlaceObject(10, 2, 3, 3);
    Object[10].m_dwID = 4242;
    m_Region.AddObj(10);
    // FindObject() is overloaded: with a cell it searches by position, and with one unsigned
    // number, as below, by id. The object of kind 2 is found with false and passed over with true.
    EXPECT_EQ(m_Region.FindObject(3, 3, false), 10);
    EXPECT_EQ(m_Region.FindObject(3, 3, true), 0);
    EXPECT_EQ(m_Region.FindObject(4242u), 10);

    Npc[3].m_MapX = 2;
    Npc[3].m_MapY = 2;
    Npc[3].m_dwID = 77;
    Npc[3].m_TemplateIndex = 12;
    std::strcpy(Npc[3].m_Name, "Guard");
    m_Region.AddNpc(3);
    m_Rec.calls.clear();
    // Being in the list is not enough. The search first looks at the cell's NPC mark, which
    // AddNpcRef() sets and AddNpc() does not.
    EXPECT_EQ(m_Region.FindNpc(2, 2, 1, relation_none), 0);
    EXPECT_TRUE(m_Rec.calls.empty()) << "a clear bit asks nobody";
    m_Region.AddNpcRef(2, 2);
    // Two plain NPCs of one camp are allies.
    EXPECT_EQ(m_Region.FindNpc(2, 2, 1, relation_ally), 3);
    EXPECT_EQ(m_Region.FindNpc(2, 2, 1, relation_enemy), 0);
    EXPECT_EQ(m_Region.SearchNpc(77u), 3);
    EXPECT_EQ(m_Region.SearchNpcSettingIdx(12), 3);
    EXPECT_EQ(m_Region.SearchNpcName("Guard"), 3);
    // The whole name has to match; a prefix finds nothing.
    EXPECT_EQ(m_Region.SearchNpcName("Guar"), 0);

    Npc[1].m_dwID = 77; // the launcher's id as the asking NPC's
    Missle[7].m_nMapX = 2;
    Missle[7].m_nMapY = 2;
    Missle[7].m_nLauncher = 3;
    Missle[7].m_nTemplateId = 5;
    m_Region.AddMissle(7);
    EXPECT_EQ(m_Region.FindMissle(2, 2, 1, 0), 7);
    // With -1 as the last argument the missile of template 5 is not found, while 0 accepts it.
    // Once its template is -1, the same search finds it.
    EXPECT_EQ(m_Region.FindMissle(2, 2, 1, -1), 0);
    Missle[7].m_nTemplateId = -1;
    EXPECT_EQ(m_Region.FindMissle(2, 2, 1, -1), 7);
    EXPECT_EQ(m_Region.FindMissle(2, 2, 0, 0), 0);
}

TEST_F(RegionTest, MinimumBarrier) {
    m_Region.AddNpcRef(5, 6);
    // The last argument decides whether NPCs count: the same cell gives 0 without them and 4 with
    // them. Cells outside the region, such as (16, 0) and (0, -1), give 0.
    EXPECT_EQ(m_Region.GetBarrierMin(5, 6, 0, 0, 0), 0);
    EXPECT_EQ(m_Region.GetBarrierMin(5, 6, 0, 0, 1), 4);
    EXPECT_EQ(m_Region.GetBarrierMin(5, 7, 0, 0, 1), 0);
    EXPECT_EQ(m_Region.GetBarrierMin(16, 0, 0, 0, 1), 0);
    EXPECT_EQ(m_Region.GetBarrierMin(0, -1, 0, 0, 1), 0);
    m_Region.Init(8, 16);
    // After Init() with 8 columns, cell (10, 0) gives 4 although no NPC was added there.
    EXPECT_EQ(m_Region.GetBarrierMin(10, 0, 0, 0, 1), 4);
    EXPECT_EQ(m_Region.GetBarrierMin(5, 6, 0, 0, 1), 0) << "Init empties the cell maps";
    // The cell keeps a count, not a flag: two adds and one removal still block it, and the second
    // removal frees it.
    m_Region.AddNpcRef(5, 6);
    m_Region.AddNpcRef(5, 6);
    m_Region.DecNpcRef(5, 6);
    EXPECT_EQ(m_Region.GetNewBarrier(5, 6, 0, 0, 1), 4);
    m_Region.DecNpcRef(5, 6);
    EXPECT_EQ(m_Region.GetBarrierNewMin(5, 6, 0, 0, 1), 0);
    EXPECT_EQ(m_Region.GetBarrier(5, 6, 0, 0), 0);
}

TEST_F(RegionTest, CloseEmptiesAnInitialisedRecordOnly) {
    KRegion fresh;
    fresh.m_nIndex = 3;
    fresh.m_RegionID = 5;
    // Without Init() there is nothing to release, and Close() must leave even the index and id
    // alone.
    fresh.Close();
    EXPECT_EQ(fresh.m_nIndex, 3);
    EXPECT_EQ(fresh.m_RegionID, 5);

    m_Region.AddNpc(3);
    Npc[3].m_RegionIndex = 4;
    m_Region.AddObj(9);
    MissleSet.Init();
    // Slots are handed out in order, so seven adds are needed before slot 7 is in use and can be
    // seen to be freed.
    for (int i = 1; i <= 7; ++i)
        ASSERT_EQ(MissleSet.Add(0, 4, 2, 2, 0, 0), i);
    m_Region.AddMissle(7);
    m_Region.AddPlayer(1);
    m_Region.AddNpcRef(1, 1);
    m_Region.m_nActive = 2;
    m_Rec.calls.clear();
    m_Region.Close();
    // The scene is told about the NPC first, then the missile, then the object. Missiles 1 to 6 do
    // not appear because they were never linked into this region's list.
    EXPECT_EQ(m_Rec.calls, (Calls{"KScenePlaceC::RemoveObject 5 3", "KScenePlaceC::RemoveObject 7 7",
                                  "KScenePlaceC::RemoveObject 2 9"}));
    EXPECT_FALSE(MissleSet.IsUsed(7)) << "the region's missile is freed";
    EXPECT_EQ(Missle[7].m_nIndex, -1);
    EXPECT_EQ(Npc[3].m_RegionIndex, -1);
    EXPECT_EQ(Missle[7].m_nRegion, -1);
    EXPECT_FALSE(Npc[3].m_RegionNode.IsLinked());
    EXPECT_FALSE(Missle[7].m_RegionNode.IsLinked());
    EXPECT_FALSE(Player[1].m_Node.IsLinked());
    EXPECT_FALSE(m_Region.IsNpcCellSet(1, 1));
    EXPECT_EQ(m_Region.m_nActive, 0);
    EXPECT_EQ(m_Region.m_nIndex, -1);
    EXPECT_EQ(m_Region.m_RegionID, -1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(m_Region.m_nConRegion[k], -1);
        EXPECT_EQ(m_Region.m_nConRegionID[k], -1);
    }
}

TEST_F(RegionTest, StepRunsMembersInOrderAndSurvivesRemovals) {
    // The player's NPC is in region 4, the index of this region, which is what brings
    // KPlayerAI::Active into the step.
    Npc[PLAYER_NPC].m_RegionIndex = 4;
    m_Region.AddNpc(3);
    m_Region.AddNpc(5);
    m_Region.AddObj(9);
    m_Region.AddObj(10);
    Missle[7].m_nIndex = 7;
    Missle[7].m_nRegion = 4; // without a launcher its step vanishes it
    m_Region.AddMissle(7);
    // NPC 3 has had no server refresh for too long and leaves in its step; NPC 5 stays.
    Npc[3].m_RegionIndex = Npc[5].m_RegionIndex = 4;
    // 500 frames without a refresh is past the limit, so the NPC removes itself while the list is
    // being walked. The step must have the next node before it runs the current one.
    Npc[3].m_LastSyncFrame = World().m_dwCurrentTime - 500;
    Npc[5].m_LastSyncFrame = World().m_dwCurrentTime;
    Object[9].m_nKind = Obj_Kind_Num; // not consistent: its step fails
    testsupport::FakeGameWorld scene(&m_Rec);
    scene.bProfile = true;
    m_Rec.calls.clear();
    m_Region.NewRegActivate();
    // NPCs come first, then objects, then missiles, then the player's AI. NPC 3 leaves the scene
    // and has its eight parts moved, NPC 5 is moved as usual, and object 9 is missing because its
    // step failed. The three samples at the end appear because bProfile is on.
    EXPECT_EQ(WithoutSprites(),
              (Calls{"KScenePlaceC::RemoveObject 5 3", "MoveObject 4 3 0 1 0 0 0", "MoveObject 4 3 1 1 0 0 0",
                     "MoveObject 4 3 2 1 0 0 0", "MoveObject 4 3 3 1 0 0 0", "MoveObject 4 3 4 1 0 0 0",
                     "MoveObject 4 3 5 1 0 0 0", "MoveObject 4 3 6 1 0 0 0", "MoveObject 4 3 7 1 0 0 0",
                     "KScenePlaceC::MoveObject 5 5 0 0 0 14", "KScenePlaceC::MoveObject 2 10 0 0 0 6",
                     "KScenePlaceC::RemoveObject 7 7", "MoveObject 3 7 0 1 0 0 0", "KPlayerAI::Active",
                     "G1PerfAddSample 14", "G1PerfAddSample 15",
                     "G1PerfAddSample 16"}));
    EXPECT_EQ(Npc[5].m_ActiveFrames, 1);
    EXPECT_EQ(m_Region.m_NpcList.GetNodeCount(), 1);
    // An object whose step fails is taken out of the list, not just skipped.
    EXPECT_EQ(m_Region.GetObjNode(9), nullptr);

    // An index outside the pool ends the NPC walk.
    Npc[PLAYER_NPC].m_RegionIndex = 2;
    KIndexNode stray;
    stray.m_nIndex = 2000;
    // At the head of the list the stray node stops the walk before NPC 5, while objects are still
    // stepped.
    m_Region.m_NpcList.AddHead(&stray);
    m_Rec.calls.clear();
    scene.bProfile = false;
    m_Region.NewRegActivate();
    EXPECT_EQ(m_Rec.calls, (Calls{"KScenePlaceC::MoveObject 2 10 0 0 0 6"}));
    EXPECT_EQ(Missle[7].m_eMissleStatus, MISSLE_STATUS_VANISH);
    // The node is a local variable and the region outlives it, so it has to be unlinked before it
    // goes out of scope.
    stray.Remove();
}

// The object section of the region files, with the region in slot 4 of map folder "maps\test":
// a section holding one corpse record shows by the object it adds.
TEST_F(RegionTest, ObjectFiles) {
    using testsupport::RegionFileBuilder;
    ASSERT_TRUE(testsupport::WriteObjData(m_Dir.path(), {{{3, "Body"}, {5, "body.spr"}, {7, "10"}}}));
    ASSERT_TRUE(testsupport::WriteMoneyObj(m_Dir.path()));
    ASSERT_TRUE(ObjSet.Init());
    LoadCentre();
    const std::vector<unsigned char> corpse =
        testsupport::RegionObjSection({{1, 0, 2560 + 40, 7168 + 40, 0, ""}}); // 36 bytes
    std::vector<unsigned char> padded(100, 0);
    padded.insert(padded.end(), corpse.begin(), corpse.end());
    // With a count of 2 the table is two 8-byte entries, and the data begins where entry 2 would
    // be. Entry 3 would then be read from data bytes 8 to 15: offset 0, length 36. The loader must
    // go by the count and not read it.
    std::vector<unsigned char> fakeTable(64, 0); // bytes that would read as entry 3 = (0, 36)
    fakeTable[12] = 36;
    // 51 bytes is one short of a count and six entries, 4 + 6 * 8 = 52. In "N 6" the record starts
    // 100 bytes into the data, so it is found by its entry's offset and not by position. A length
    // of 35 does not hold one 36-byte record, and the largest count must not overflow when the
    // table size is worked out.
    struct Case {
        const char *what;
        std::vector<unsigned char> file;
        int added;
    } cases[] = {
        {"51 bytes", RegionFileBuilder().Section(3, corpse).Length(51).Bytes(), 0},
        {"N 6", RegionFileBuilder().Section(0, padded).Entry(3, 100, 36).Bytes(), 1},
        {"N 8", RegionFileBuilder().Count(8).Section(3, corpse).Bytes(), 1},
        {"size short of the record", RegionFileBuilder().Section(3, corpse).Entry(3, 0, 35).Bytes(), 0},
        {"N 2", RegionFileBuilder().Count(2).Section(0, fakeTable).Bytes(), 0},
        {"N max", RegionFileBuilder().Count(0xFFFFFFFFu).Section(3, corpse).Bytes(), 0},
        {"past the end", RegionFileBuilder().Entry(3, 0, 1000).Length(200).Bytes(), 0},
        {"empty section", RegionFileBuilder().Section(3, {}).Length(100).Bytes(), 0},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(testsupport::WriteRegionFile(m_Dir.path(), "maps\\test", 5, 7, c.file));
        m_Rec.calls.clear();
        // A damaged or empty file is not an error: the result is still 1 and the region's NPCs are
        // still inserted.
        EXPECT_EQ(m_Region.LoadObjectC(0, 5, 7, "maps\\test"), 1) << c.what;
        EXPECT_EQ(m_Rec.calls, Calls{"KNpcSet::InsertNpcToRegion 4"}) << c.what;
        EXPECT_EQ(ObjSet.m_UseIdx.GetCount(), c.added) << c.what;
        // Starts from 0 again after each removal, because removing an object takes its index out
        // of the list being walked. The next case needs the count back at 0.
        for (int i = ObjSet.GetNextIdx(0); i > 0; i = ObjSet.GetNextIdx(0))
            Object[i].Remove(false);
    }

    // Without the combined file the separate object file of the region is read.
    ASSERT_TRUE(
        testsupport::WriteRegionObjFile(m_Dir.path(), "maps\\test", 6, 7, {{1, 0, 3072 + 40, 7168 + 40, 0, ""}}));
    m_Rec.calls.clear();
    EXPECT_EQ(m_Region.LoadObjectC(0, 6, 7, "maps\\test"), 1);
    EXPECT_EQ(m_Rec.calls, Calls{"KNpcSet::InsertNpcToRegion 4"});
    EXPECT_EQ(ObjSet.m_UseIdx.GetCount(), 1);

    m_Rec.calls.clear();
    // A path that is too long or empty is the real failure: it returns 0 before the NPCs are
    // inserted.
    EXPECT_EQ(m_Region.LoadObjectC(0, 5, 7, std::string(512, 'm').c_str()), 0);
    EXPECT_EQ(m_Region.LoadObjectC(0, 5, 7, ""), 0);
    EXPECT_TRUE(m_Rec.calls.empty());

    // Server region ids that name no file load nothing and break nothing.
    EXPECT_EQ(m_Region.LoadObjectC(0, 0xFFFF, -1, "maps\\test"), 1);
    // Still the one object from region (6, 7); this load added none.
    EXPECT_EQ(ObjSet.m_UseIdx.GetCount(), 1);
    ObjSet.Init(); // every slot free and no table for the tests that follow
    ObjSet.m_cTabFile.Clear();
}

} // namespace
