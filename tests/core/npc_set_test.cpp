/*
 * Tests the NPC pool: handing out and freeing indexes, distances, requests for NPCs, how two NPCs
 * stand to each other, and the searches by tap and around the player. The first tests use a local
 * set over bare pools, the later ones the global NpcSet over a loaded window. Add takes a free
 * index, puts the NPC at the front of the used list, links it to a region and counts it on a cell.
 * Remove gives back the index but leaves the link to the caller; CheckBalance does both for NPCs
 * not refreshed in time. Index 0 means none.
 */
#include <gtest/gtest.h>

#include <string>

#include <functional>
#include <vector>

#include "core/npc/npc_set.h"
#include "core/player/team.h"
#include "core/world/ui_records.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/npc_builder.h"
#include "support/npc_world.h"

namespace {

TEST(NpcSetRelationTable, FirstMatchingRule) {
    struct {
        int kindA, kindB, campA, campB, want;
    } cases[] = {
        {3, 0, 1, 1, 16}, {3, 2, 6, 6, 16}, {2, 1, 1, 1, 1}, {0, 5, 0, 0, 1}, {1, 0, 6, 1, 1}, {1, 1, 1, 1, 4},
        {0, 0, 0, 5, 8},  {0, 1, 5, 0, 8},  {1, 0, 0, 3, 4}, {1, 1, 4, 4, 8}, {0, 0, 4, 4, 4}, {0, 0, 1, 2, 8},
    };
    coretest::Pools pools;
    KNpcSet set;
    set.Init();
    // The first rule that fits decides, and the table filled by Init has to agree with the
    // function. Kind 3 gives 16 even in camp 6, which gives 1 for the kinds 1 and 0. Camps 0 and 5
    // are enemies (8) while 0 and 3 are not (4), and two of kind 1 in camp 4 are enemies though
    // two of kind 0 there are allies.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.kindA) + " " + std::to_string(c.kindB) + " " + std::to_string(c.campA) + " " +
                     std::to_string(c.campB));
        EXPECT_EQ(KNpcSet::GenOneRelation(c.kindA, c.kindB, c.campA, c.campB), c.want);
        EXPECT_EQ(set.TableRelation(c.kindA, c.kindB, c.campA, c.campB), c.want);
    }
}

class NpcSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data root is an empty directory, so Init finds no file and falls back on its
        // built-in values; the root has to be set before Init.
        testsupport::UseDataRoot(m_Dir.path());
        m_Set.Init();
        SubWorld[0].m_nCellWidth = 32;
        SubWorld[0].m_nCellHeight = 32;
    }
    void TearDown() override { testsupport::ClearDataRoot(); }

    coretest::Pools m_Pools;
    testsupport::TempDir m_Dir;
    KNpcSet m_Set;
};

TEST_F(NpcSetTest, BaseValues) {
    EXPECT_EQ(m_Set.m_nPlayerStandFrame[0], 15);
    EXPECT_EQ(m_Set.m_nPlayerRunFrame[1], 15);
    EXPECT_EQ(m_Set.m_nPlayerWalkSpeed, 5);
    EXPECT_EQ(m_Set.m_nPlayerRunSpeed, 10);
    EXPECT_EQ(m_Set.m_nPlayerAttackFrame, 20);
    EXPECT_EQ(m_Set.m_nPlayerHurtFrame, 12);
    EXPECT_EQ(m_Set.m_nItemDescMode, -1);
    EXPECT_EQ(m_Set.m_nShowFlags, 7);

    testsupport::WriteFile(m_Dir.file("settings/npc/player/BaseValue.ini"),
                           testsupport::IniText({{"Male", {{"StandFrame", "9"}}}, {"Common", {{"RunSpeed", "14"}}}}));
    // A second Init reads the file over the defaults. Keys the file lacks keep them, so of the two
    // stand frames only index 0, the Male section, changes.
    m_Set.Init();
    EXPECT_EQ(m_Set.m_nPlayerStandFrame[0], 9);
    EXPECT_EQ(m_Set.m_nPlayerStandFrame[1], 15);
    EXPECT_EQ(m_Set.m_nPlayerRunSpeed, 14);
    EXPECT_EQ(m_Set.m_nPlayerWalkSpeed, 5);
    EXPECT_EQ(m_Set.m_nPlayerHurtFrame, 12);
}

TEST_F(NpcSetTest, FreeListHandsOutOneFirst) {
    EXPECT_EQ(m_Set.FindFree(), 1);
    EXPECT_EQ(Npc[1023].m_Index, 1023);
    // Indexes outside 1 to 1023 have to be ignored: 0 stands for none and the pool ends at 1023.
    m_Set.Remove(0);
    m_Set.Remove(1024);
    m_Set.Remove(-1);
    EXPECT_EQ(m_Set.GetNextIdx(1024), 0);
    EXPECT_EQ(m_Set.GetNextIdx(-1), 0);
}

TEST_F(NpcSetTest, Distances) {
    KNpc &a = Npc[1], &b = Npc[2];
    a.m_RegionIndex = b.m_RegionIndex = 4;
    a.m_MapX = 3, a.m_MapY = 4, a.m_OffX = 512, a.m_OffY = 0;
    b.m_MapX = 1, b.m_MapY = 4, b.m_OffX = 0, b.m_OffY = 0;
    // Two cells of 32 make 64. Offsets are in 1024ths of a map unit, so 512 is half a unit and is
    // shifted away.
    EXPECT_EQ(m_Set.GetDistance(1, 2), 64);
    EXPECT_EQ(m_Set.GetDistanceSquare(1, 2), 4096u);

    // The fine difference is shifted, rounding down, before the cells are added.
    a.m_MapX = b.m_MapX = 1;
    a.m_OffX = 1023;
    EXPECT_EQ(m_Set.GetDistance(1, 2), 0);
    a.m_OffX = 1024;
    EXPECT_EQ(m_Set.GetDistance(1, 2), 1);
    EXPECT_EQ(m_Set.GetDistanceSquare(1, 2), 1u);
    a.m_OffX = 0, b.m_OffX = 1023; // -1023 >> 10 is -1
    EXPECT_EQ(m_Set.GetDistanceSquare(1, 2), 1u);

    coretest::PlaceNpcAt(a, 1000, 1000);
    KRegion &r7 = SubWorld[0].m_Region[7];
    r7.m_nRegionX = 1300;
    r7.m_nRegionY = 1400;
    b.m_RegionIndex = 7;
    b.m_MapX = b.m_MapY = b.m_OffX = b.m_OffY = 0;
    // In different regions the map positions are compared: from (1000, 1000) to the corner (1300,
    // 1400) it is 300 and 400, hence 500.
    EXPECT_EQ(m_Set.GetDistance(1, 2), 500);
    EXPECT_EQ(m_Set.GetDistanceSquare(1, 2), 250000u);

    b.m_SubWorldIndex = 1;
    EXPECT_EQ(m_Set.GetDistance(1, 2), -1);
    EXPECT_EQ(m_Set.GetDistanceSquare(1, 2), 0xFFFFFFFFu);
    b.m_SubWorldIndex = 0;
    for (int bad : {0, 1024, -1}) {
        EXPECT_EQ(m_Set.GetDistance(bad, 2), -1);
        EXPECT_EQ(m_Set.GetDistanceSquare(1, bad), 0xFFFFFFFFu);
    }
}

TEST_F(NpcSetTest, Requests) {
    SubWorld[0].m_dwCurrentTime = 4900;
    m_Set.InsertNpcRequest(77);
    // The second insert of the same id must not add a second entry, or the single removal below
    // would leave one behind.
    m_Set.InsertNpcRequest(77);
    EXPECT_TRUE(m_Set.IsNpcRequestExist(77));
    m_Set.RemoveNpcRequest(77);
    EXPECT_FALSE(m_Set.IsNpcRequestExist(77));

    // The list is full after 199 requests, so the 200th is dropped.
    for (uint32_t id = 1; id <= 200; ++id)
        m_Set.InsertNpcRequest(id);
    EXPECT_TRUE(m_Set.IsNpcRequestExist(199));
    EXPECT_FALSE(m_Set.IsNpcRequestExist(200));
}

TEST_F(NpcSetTest, RequestsAgeInWorldFrames) {
    struct {
        uint32_t made;
        bool kept;
    } cases[] = {{4900, true}, {4899, false}, {5050, true}};
    for (const auto &c : cases) {
        SubWorld[0].m_dwCurrentTime = c.made;
        m_Set.InsertNpcRequest(c.made);
    }
    SubWorld[0].m_dwCurrentTime = 5000;
    // At frame 5000 the request of 4900 is 100 frames old and stays, and the one of 4899 is 101
    // frames old and goes. The one stamped 5050 lies ahead of the clock.
    m_Set.CheckBalance();
    for (const auto &c : cases)
        EXPECT_EQ(m_Set.IsNpcRequestExist(c.made), c.kept) << c.made;
    // The request from "5050" got the current frame: it gets the full window again.
    SubWorld[0].m_dwCurrentTime = 5100;
    m_Set.CheckBalance();
    EXPECT_TRUE(m_Set.IsNpcRequestExist(5050));
    SubWorld[0].m_dwCurrentTime = 5101;
    m_Set.CheckBalance();
    EXPECT_FALSE(m_Set.IsNpcRequestExist(5050));
    EXPECT_FALSE(m_Set.IsNpcRequestExist(4900));
}

// ---- relations

class NpcRelation : public ::testing::Test {
protected:
    enum { A = 2, B = 3, ME = 10 };
    NpcRelation() { Player[CLIENT_PLAYER_INDEX].m_nIndex = ME; }
    // A plain fighting NPC of camp 1, or the client player's character.
    static testsupport::NpcBuilder Plain(int n) {
        // Sets the fields again on each call, so a setup that calls Plain(A) starts from these
        // values and changes only what its case is about. The id is 700 plus the index, which the
        // duel and feud cases rely on: B is 703.
        return testsupport::NpcBuilder(Npc[n])
            .Kind(n == ME ? 1 : 0)
            .Camp(1)
            .Team(-1)
            .Side(-1)
            .PK(0)
            .Fight(false)
            .Doing(do_stand)
            .Id(700 + n)
            .Feud(0)
            .Guild(0)
            .ClientCreated(false);
    }
    static KPlayerPK &PK() { return Player[CLIENT_PLAYER_INDEX].m_cPK; }

    coretest::Pools m_Pools;
    KNpcSet m_Set;
};

// The results are bits: 1 none, 2 self, 4 ally, 8 enemy, 16 dialog. An early rule settles the pair
// before camps are compared, such as a dead or client-created NPC; a shared team makes allies even
// of enemy camps, and a duel or feud makes enemies even within one camp. Where players are
// involved, an enemy camp alone is not enough: fight flags, and between two players the PK value,
// decide as well.
TEST_F(NpcRelation, Rules) {
    using testsupport::NpcBuilder;
    struct Case {
        const char *name;
        int a, b;
        std::function<void()> setup;
        int want;
    } cases[] = {
        {"self, even dead", A, A, [] { Plain(A).Doing(do_death); }, 2},
        {"client-created", A, B, [] { Plain(A).ClientCreated(); }, 1},
        {"kind 6", A, B, [] { Plain(A).Kind(6); }, 1},
        {"current camp 9", A, B, [] { Plain(A).CurrentCamp(9); }, 1},
        {"negative camp", A, B, [] { Plain(B).CurrentCamp(-1); }, 1},
        {"A dead", A, B, [] { Plain(A).Doing(do_death); }, 1},
        {"B reviving", A, B, [] { Plain(B).Doing(do_revive); }, 1},
        {"B in camp 7", A, B, [] { Plain(B).CurrentCamp(7); }, 1},
        {"one team beats the table", A, B, [] { Plain(A).Team(5), Plain(B).Camp(2).Team(5); }, 4},
        {"no team: the table", A, B, [] { Plain(B).Camp(2); }, 8},
        {"player, kind 0 enemy camp, no fight flag", ME, B, [] { Plain(B).Camp(2); }, 1},
        {"player with fight flag", ME, B, [] { Plain(ME).Fight(), Plain(B).Camp(2); }, 8},
        {"duel target", ME, B, [] { PK().m_dwExerciseID = 700 + B; }, 8},
        {"feud fighting", ME, B,
         [] {
             PK().m_nEnmityState = 2;
             PK().m_dwEnmityID = 700 + B;
         },
         8},
        {"feud not fighting", ME, B,
         [] {
             // In state 1 the feud does not count yet, which leaves two characters of camp 1 as
             // allies.
             PK().m_nEnmityState = 1;
             PK().m_dwEnmityID = 700 + B;
         },
         4},
        {"duel seen from the other side", A, ME, [] { PK().m_dwExerciseID = 700 + A; }, 8},
        {"feud between NPCs", A, B, [] { Plain(A).Feud(700 + B); }, 8},
        {"feud from B", A, B, [] { Plain(B).Feud(700 + A); }, 8},
        {"player vs PK 0 player", ME, B, [] { Plain(ME).Fight(), Plain(B).Kind(1).Camp(2).Fight(); }, 1},
        {"player PK 2, both fight", ME, B, [] { Plain(ME).PK(2).Fight(), Plain(B).Kind(1).Camp(2).Fight(); }, 8},
        {"player PK 2, B no fight", ME, B, [] { Plain(ME).PK(2).Fight(), Plain(B).Kind(1).Camp(2); }, 1},
        {"B PK 1", ME, B, [] { Plain(ME).Fight(), Plain(B).Kind(1).Camp(2).PK(1).Fight(); }, 1},
        {"B PK 2", ME, B, [] { Plain(ME).Fight(), Plain(B).Kind(1).Camp(2).PK(2).Fight(); }, 8},
        {"dialog, other sides", A, ME, [] { Plain(A).Kind(3).Side(1), Plain(ME).Side(2); }, 1},
        {"dialog, same side", A, ME, [] { Plain(A).Kind(3).Side(1), Plain(ME).Side(1); }, 16},
        {"camp 8, other sides", ME, B, [] { Plain(ME).Camp(8).Side(1), Plain(B).Camp(8).Side(2); }, 8},
        {"camp 8, same side", ME, B, [] { Plain(ME).Camp(8).Side(1), Plain(B).Camp(8).Side(1); }, 4},
        {"guild war, same guild", A, B,
         [] { Plain(A).Kind(1).Camp(3).PK(3).Fight().Guild(9), Plain(B).Kind(1).Camp(3).Fight().Guild(9); }, 4},
        {"guild war, other guild", A, B,
         [] { Plain(A).Kind(1).Camp(3).PK(3).Fight().Guild(9), Plain(B).Kind(1).Camp(3).Fight().Guild(8); }, 8},
        {"NPC kind 0 vs player kind 1 without fight", A, B, [] { Plain(B).Kind(1).Camp(2); }, 1},
        {"NPC kind 0 vs fighting player", A, B, [] { Plain(B).Kind(1).Camp(2).Fight(); }, 8},
        {"index 0", 0, B, [] {}, 1},
        {"index 1024", A, 1024, [] {}, 1},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Plain(A);
        Plain(B);
        Plain(ME);
        // The player's duel and feud live in Player and not in the NPCs, so Plain does not clear
        // them; they are reset before each setup.
        PK() = KPlayerPK{};
        c.setup();
        EXPECT_EQ(m_Set.GetRelation(c.a, c.b), c.want);
    }
}

// ---- the pool on a loaded window

class NpcSetWorld : public ::testing::Test {
protected:
    // Region numbers times 512 by 1024, the size of a region in map units, give the corner of the
    // centre region.
    enum { OX = testsupport::NpcWorld::CENTRE_X * 512, OY = testsupport::NpcWorld::CENTRE_Y * 1024, MONSTER = 1 };
    // An earlier test's character-type table would name a type for templates without one.
    void SetUp() override { g_NpcKindFile.Clear(); }
    // Template 0 at level 1, at an offset from the centre region's corner.
    int AddAt(int dx, int dy, int bBarrier = 0) { return NpcSet.Add(MONSTER, 0, OX + dx, OY + dy, bBarrier); }
    KRegion &RegionOf(int n) { return w.World().m_Region[Npc[n].m_RegionIndex]; }
    int CellCount(const KRegion &r, int x, int y) {
        return r.GetNpcCellCount(x, y);
    }
    // Walks the used list from its head: GetNextIdx(0) gives the first NPC, and 0 ends the list.
    std::vector<int> Used() {
        std::vector<int> out;
        for (int i = NpcSet.GetNextIdx(0); i > 0; i = NpcSet.GetNextIdx(i))
            out.push_back(i);
        return out;
    }

    testsupport::NpcWorld w;
};

TEST_F(NpcSetWorld, IndexesAndTheUsedList) {
    EXPECT_EQ(AddAt(100, 100), 1);
    EXPECT_EQ(AddAt(100, 164), 2);
    EXPECT_EQ(AddAt(100, 228), 3);
    EXPECT_EQ(Used(), (std::vector<int>{3, 2, 1})) << "newest first";
    EXPECT_EQ(Npc[2].m_SkillList.m_nNpcIndex, 2);
    NpcSet.Remove(2);
    EXPECT_EQ(Used(), (std::vector<int>{3, 1}));
    EXPECT_EQ(AddAt(100, 164), 2) << "a freed index is handed out first";

    Npc[1].m_dwID = Npc[3].m_dwID = 55;
    // The list now runs 2, 3, 1, so the search for the shared id meets 3 before 1.
    EXPECT_EQ(NpcSet.SearchID(55), 3);
    EXPECT_EQ(NpcSet.SearchID(56), 0);
    EXPECT_EQ(NpcSet.SearchID(0), 0) << "NPC 2 has no server id yet";
    EXPECT_EQ(NpcSet.GetNextIdx(500), 0) << "not in use";

    NpcSet.RemoveAll();
    EXPECT_TRUE(Used().empty());
    EXPECT_EQ(NpcSet.FindFree(), 1);
}

TEST_F(NpcSetWorld, FullPool) {
    // Index 0 is the answer for a full pool, so only MAX_NPC - 1 NPCs fit. They all go on one
    // cell, which this form of Add accepts.
    for (int i = 1; i < MAX_NPC; ++i)
        ASSERT_EQ(NpcSet.Add(MONSTER, 0, 4, 1, 1, 0, 0), i);
    EXPECT_EQ(NpcSet.FindFree(), 0);
    EXPECT_EQ(NpcSet.Add(MONSTER, 0, 4, 1, 1, 0, 0), 0);
    NpcSet.Remove(77);
    EXPECT_EQ(NpcSet.Add(MONSTER, 0, 4, 1, 1, 0, 0), 77);
}

TEST_F(NpcSetWorld, AddPlacesLinksAndMarks) {
    // The cell and the fine offset are separate arguments: cell (3, 5) starts 96 and 160 units
    // from the region's corner, and the offsets 512 and 256 are less than one unit and do not show
    // in the origin.
    const int n = NpcSet.Add(MONSTER, 0, 4, 3, 5, 512, 256);
    ASSERT_GT(n, 0);
    KNpc &npc = Npc[n];
    KRegion &r = w.World().m_Region[4];
    EXPECT_EQ(npc.m_RegionIndex, 4);
    EXPECT_EQ(npc.m_RegionId, r.m_RegionID);
    EXPECT_EQ(npc.m_OriginX, r.m_nRegionX + 3 * 32);
    EXPECT_EQ(npc.m_OriginY, r.m_nRegionY + 5 * 32);
    EXPECT_EQ(npc.m_ClientIdPair[0], 0u);
    EXPECT_EQ(npc.m_ClientIdPair[1], 0xFFFFFFFFu);
    EXPECT_TRUE(npc.m_RegionNode.IsLinked());
    EXPECT_TRUE(r.IsNpcCellSet(3, 5));
    EXPECT_STREQ(npc.m_DataRes.m_szTypeName, "") << "the template was loaded: its (empty) type";

    // A second NPC on the cell raises its count.
    NpcSet.Add(MONSTER, 0, 4, 3, 5, 0, 0);
    EXPECT_EQ(CellCount(r, 3, 5), 2);

    // Outside the cell map or the window: placed, but nothing marked or linked.
    const auto before = r.m_NpcCellCount;
    // Column 16 is one past the 16 columns of the cell map, so no count changes, yet the NPC is
    // linked to region 4.
    const int far = NpcSet.Add(MONSTER, 0, 4, 16, 0, 0, 0);
    EXPECT_EQ(r.m_NpcCellCount, before);
    EXPECT_TRUE(Npc[far].m_RegionNode.IsLinked());
    // Slots 9 and -1 lie outside the window; the NPC still takes an index but belongs to no
    // region, which is stored as -1.
    for (int slot : {9, -1}) {
        const int k = NpcSet.Add(MONSTER, 0, slot, 1, 1, 0, 0);
        ASSERT_GT(k, 0);
        EXPECT_EQ(Npc[k].m_RegionIndex, -1) << slot;
        EXPECT_FALSE(Npc[k].m_RegionNode.IsLinked()) << slot;
    }
}

TEST_F(NpcSetWorld, AddAtMapPoint) {
    EXPECT_EQ(NpcSet.Add(MONSTER, 1, OX + 100, OY + 100, 0), 0) << "sub world 1";
    EXPECT_EQ(NpcSet.Add(MONSTER, 0, 100, 100, 0), 0) << "outside the window";
    const int first = AddAt(100, 100);
    ASSERT_GT(first, 0);
    EXPECT_EQ(Npc[first].m_RegionIndex, w.World().FindRegion(Npc[first].m_RegionId));
    // 100 and 110 both fall into cell 3, which covers 96 to 127, so the second NPC meets the first
    // one's mark.
    EXPECT_EQ(AddAt(110, 110, 1), 0) << "an occupied cell blocks with the flag";
    EXPECT_GT(AddAt(110, 110), 0) << "the same cell without it";
}

TEST_F(NpcSetWorld, RemoveClearsInOrderAndLeavesTheRegionToTheCaller) {
    const int n = AddAt(100, 100);
    Npc[n].m_SkillList.m_Skills[1].SkillId = 30;
    // Cleared so that the calls found below come from Remove alone and their positions give its
    // order.
    w.rec.calls.clear();
    NpcSet.Remove(n);
    // The special sprite goes with the states, then the sprites with the record.
    const int state = w.rec.IndexOf("DrawPrimitives_SpecialSpr"), record = w.rec.IndexOf("KScenePlaceC::RemoveObject");
    EXPECT_GE(state, 0);
    EXPECT_LT(state, record);
    EXPECT_EQ(Npc[n].m_SkillList.m_Skills[1].SkillId, 0);
    EXPECT_TRUE(Npc[n].m_RegionNode.IsLinked()) << "callers unlink first";
    w.World().m_Region[4].RemoveNpc(n, true);
}

TEST_F(NpcSetWorld, CheckBalanceDropsUnrefreshedNpcs) {
    w.SetFrame(5000);
    const int kept = AddAt(100, 100), old = AddAt(164, 100);
    KNpc &me = w.AddPlayer(OX + 300, OY + 300);
    // The window is 1000 frames: at 5000 a stamp of 4000 is just in time and 3999 is one frame
    // late. The player's own NPC stays even with stamp 0. A stamp of 5001 lies ahead of the clock
    // and is set to 5000.
    Npc[kept].m_LastSyncFrame = 4000;
    Npc[old].m_LastSyncFrame = 3999;
    me.m_LastSyncFrame = 0;
    const int later = AddAt(228, 100);
    Npc[later].m_LastSyncFrame = 5001;
    KRegion &r = RegionOf(old);
    const int cx = Npc[old].m_MapX, cy = Npc[old].m_MapY;
    ASSERT_TRUE(r.IsNpcCellSet(cx, cy));

    NpcSet.CheckBalance();
    EXPECT_EQ(Used(), (std::vector<int>{later, testsupport::NpcWorld::PLAYER_NPC, kept}));
    EXPECT_FALSE(Npc[old].m_RegionNode.IsLinked());
    EXPECT_FALSE(r.IsNpcCellSet(cx, cy));
    EXPECT_EQ(NpcSet.FindFree(), old);
    EXPECT_EQ(Npc[later].m_LastSyncFrame, 5000u) << "a frame set back gives a full window again";

    // Counted from 5000, the NPC in later is exactly 1000 frames old here and is dropped at 6001,
    // while kept was refreshed at 6000.
    w.SetFrame(6000);
    Npc[kept].m_LastSyncFrame = 6000;
    NpcSet.CheckBalance();
    EXPECT_EQ(NpcSet.GetNextIdx(0), later);
    w.SetFrame(6001);
    NpcSet.CheckBalance();
    EXPECT_EQ(Used(), (std::vector<int>{testsupport::NpcWorld::PLAYER_NPC, kept}));
}

TEST_F(NpcSetWorld, WorldFrameSetBackKeepsEveryone) {
    std::vector<int> npcs;
    for (int i = 0; i < 30; ++i) {
        npcs.push_back(AddAt(16 + (i % 14) * 32, 16 + (i / 14) * 32));
        Npc[npcs.back()].m_LastSyncFrame = 99990;
    }
    // The stamps lie far above frame 50, as after a clock set back. All are restamped to 50, so
    // they last through frame 1050, and 29 of them go in the single check at 1051.
    w.SetFrame(50);
    NpcSet.CheckBalance();
    EXPECT_EQ(Used().size(), 30u);
    w.SetFrame(1050);
    NpcSet.CheckBalance();
    EXPECT_EQ(Used().size(), 30u);
    Npc[npcs[4]].m_LastSyncFrame = 1000;
    w.SetFrame(1051);
    NpcSet.CheckBalance();
    EXPECT_EQ(Used(), (std::vector<int>{npcs[4]}));

    // Across the wrap of the counter: refreshed at 0xFFFFFF00, 756 frames old at 500.
    Npc[npcs[4]].m_LastSyncFrame = 0xFFFFFF00u;
    // As plain numbers the stamp is above the frame, but the 32-bit difference wraps to 256 + 500
    // = 756, which is inside the window.
    w.SetFrame(500);
    NpcSet.CheckBalance();
    EXPECT_EQ(Used(), (std::vector<int>{npcs[4]}));
}

TEST_F(NpcSetWorld, CheckBalanceLowersSharedCells) {
    w.SetFrame(5000);
    // Both NPCs fall into the same cell. Its count goes 2, 1, 0 as they are dropped, and the cell
    // stays set until the last has gone; clearing it at the first would free a cell that is still
    // occupied.
    const int a = AddAt(100, 100), b = AddAt(101, 101);
    KRegion &r = RegionOf(a);
    const int cx = Npc[a].m_MapX, cy = Npc[a].m_MapY;
    ASSERT_EQ(CellCount(r, cx, cy), 2);
    Npc[a].m_LastSyncFrame = 1000;
    Npc[b].m_LastSyncFrame = 5000;
    NpcSet.CheckBalance();
    EXPECT_TRUE(r.IsNpcCellSet(cx, cy));
    EXPECT_EQ(CellCount(r, cx, cy), 1);
    w.SetFrame(7000);
    NpcSet.CheckBalance();
    EXPECT_FALSE(r.IsNpcCellSet(cx, cy));
    EXPECT_EQ(r.GetNpcCellCount(cx, cy), 0);
}

TEST_F(NpcSetWorld, InsertNpcToRegion) {
    const int n = NpcSet.Add(MONSTER, 0, 2, 3, 3, 0, 0);
    KRegion &r = w.World().m_Region[2];
    r.RemoveNpc(n, true);
    Npc[n].m_RegionIndex = -1;
    Npc[n].m_Command = do_none;
    w.SetFrame(1234);

    NpcSet.InsertNpcToRegion(2);
    EXPECT_FALSE(Npc[n].m_RegionNode.IsLinked()) << "a first id word of 0 waits for nothing";
    NpcSet.InsertNpcToRegion(9);
    // A first word other than 0 marks an NPC waiting to be placed. Slot 3 leaves it alone and slot
    // 2, where it was added, takes it; the new stamp of 1234 gives it a full window in
    // CheckBalance.
    Npc[n].m_ClientIdPair[0] = 7;
    NpcSet.InsertNpcToRegion(3);
    EXPECT_FALSE(Npc[n].m_RegionNode.IsLinked()) << "another region";
    NpcSet.InsertNpcToRegion(2);
    EXPECT_TRUE(Npc[n].m_RegionNode.IsLinked());
    EXPECT_EQ(Npc[n].m_RegionIndex, 2);
    EXPECT_EQ(Npc[n].m_RegionId, r.m_RegionID);
    EXPECT_EQ(Npc[n].m_LastSyncFrame, 1234u);
    EXPECT_EQ(Npc[n].m_Command, do_stand);
    NpcSet.InsertNpcToRegion(9);
    NpcSet.InsertNpcToRegion(-1);
}

// ---- picking and the around-player queries

TEST_F(NpcSetWorld, SearchNpcAt) {
    using testsupport::NpcBuilder;
    // The view origin puts the tap (100, 50) on map point (OX + 100, OY + 100).
    w.World().m_nViewOriginX = OX;
    // The screen shows map y at half height, so tap y 50 plus OY / 2 stands for map y OY + 100.
    w.World().m_nViewOriginY = OY / 2;
    KNpc &me = w.AddPlayer(OX + 300, OY + 500);
    NpcBuilder(me).Kind(1).Camp(1).Fight();
    // b is 5 units beside the tap and a is 10, so b wins until its kind, its client-created flag
    // or its camp takes it out; with a range of 5 even b is not near enough.
    const int a = AddAt(110, 150), b = AddAt(95, 120);
    NpcBuilder(Npc[a]).Camp(2);
    NpcBuilder(Npc[b]).Camp(2);
    ASSERT_EQ(NpcSet.GetRelation(me.m_Index, b), relation_enemy);
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_enemy, 40), b);
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_enemy, 5), 0) << "strictly below the range";
    Npc[b].m_Kind = 2;
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_enemy, 40), a);
    NpcBuilder(Npc[b]).Kind(0).ClientCreated();
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_enemy, 40), a);
    NpcBuilder(Npc[b]).ClientCreated(false).Camp(1);
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_enemy, 40), a) << "an ally is not an enemy";
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_ally, 40), b);
    Npc[a].m_RegionIndex = -1;
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_enemy, 40), 0) << "in no region";
}

TEST_F(NpcSetWorld, SearchNpcAtHeightBand) {
    w.World().m_nViewOriginX = OX;
    w.World().m_nViewOriginY = OY / 2;
    KNpc &me = w.AddPlayer(OX + 100, OY + 100);
    testsupport::NpcBuilder(me).Kind(1).Camp(1).Fight();
    // One NPC stands 1 unit above the tap point and the other 121 below it. Sideways both are
    // level with the tap, so only the height can rule them out.
    const int c = AddAt(100, 99), d = AddAt(100, 221);
    testsupport::NpcBuilder(Npc[c]).Camp(2);
    testsupport::NpcBuilder(Npc[d]).Camp(2);
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_enemy, 40), 0) << "above or too far below the tap";
    NpcSet.Remove(c);
    NpcSet.Remove(d);
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_enemy, 40), 0) << "the own NPC needs the self bit";
    EXPECT_EQ(NpcSet.SearchNpcAt(100, 50, relation_self, 40), me.m_Index);
}

class AroundPlayer : public NpcSetWorld {
protected:
    void SetUp() override {
        KNpc &me = w.AddPlayer(OX + 300, OY + 300);
        testsupport::NpcBuilder(me).Kind(1).Camp(1).Name("Me");
    }
    // g_Team is global, so members set by one test would still be there for the next.
    void TearDown() override { g_Team[0] = KTeam{}; }
    int AddPlayerNpc(int dx, int dy, const char *name) {
        const int n = AddAt(dx, dy);
        testsupport::NpcBuilder(Npc[n]).Kind(1).Camp(1).Id(900 + n).HighNibble(0).Name(name);
        return n;
    }
    KNpc &Me() { return Npc[testsupport::NpcWorld::PLAYER_NPC]; }
};

TEST_F(AroundPlayer, GetAroundPlayer) {
    const int a = AddPlayerNpc(10, 10, "Anh"), b = AddPlayerNpc(50, 10, "Binh"), c = AddPlayerNpc(90, 10, "Chi");
    AddAt(130, 10); // a monster
    const int away = NpcSet.Add(MONSTER, 0, 9, 0, 0, 0, 0);
    testsupport::NpcBuilder(Npc[away]).Kind(1);
    Npc[b].SetMenuState(6);

    KUiPlayerItem items[10];
    std::memset(items, 0x55, sizeof(items));
    ASSERT_EQ(NpcSet.GetAroundPlayer(items, 10), 3);
    EXPECT_EQ(items[0].nIndex, c);
    EXPECT_EQ(items[1].nIndex, b);
    EXPECT_EQ(items[2].nIndex, a);
    EXPECT_STREQ(items[1].Name, "Binh");
    EXPECT_EQ(items[1].uId, 900u + b);
    EXPECT_EQ(items[1].nData, 6);
    EXPECT_EQ(items[0].nData, 0);
    EXPECT_EQ(items[3].nIndex, 0x55555555) << "nothing past the count";
    // A count of 0 asks for the number alone and needs no array; with a positive count a null
    // array gives 0.
    EXPECT_EQ(NpcSet.GetAroundPlayer(items, 2), 2);
    EXPECT_EQ(NpcSet.GetAroundPlayer(nullptr, 0), 3);
    EXPECT_EQ(NpcSet.GetAroundPlayer(nullptr, 2), 0);

    // A name of 32 characters is cut to 31 and terminated.
    std::memset(Npc[a].m_Name, 'N', sizeof(Npc[a].m_Name));
    ASSERT_EQ(NpcSet.GetAroundPlayer(items, 10), 3);
    EXPECT_EQ(std::string(items[2].Name), std::string(31, 'N'));
}

TEST_F(AroundPlayer, TeamInvite) {
    const int plain = AddPlayerNpc(10, 10, "A"), flagged = AddPlayerNpc(50, 10, "B"),
              member = AddPlayerNpc(90, 10, "C"), stranger = AddPlayerNpc(130, 10, "D");
    Npc[flagged].m_SyncFlag3 = 1;
    g_Team[0].m_nMember[3] = static_cast<int>(Npc[member].m_dwID);
    testsupport::NpcBuilder(Npc[stranger]).HighNibble(-1).Camp(2);
    // With the own camp 0 the stranger of camp 2 is left out; once the own camp is 1 that rule no
    // longer applies and the count is 2. The flagged one and the member of g_Team[0] stay out both
    // times.
    Me().m_Camp = 0;

    KUiPlayerItem items[10] = {};
    ASSERT_EQ(NpcSet.GetAroundPlayerForTeamInvite(items, 10), 1);
    EXPECT_EQ(items[0].nIndex, plain);
    EXPECT_EQ(NpcSet.GetAroundPlayerForTeamInvite(items, 0), 1);
    EXPECT_EQ(NpcSet.GetAroundPlayerForTeamInvite(items, -1), 0);
    EXPECT_EQ(NpcSet.GetAroundPlayerForTeamInvite(nullptr, 3), 0);
    Me().m_Camp = 1;
    EXPECT_EQ(NpcSet.GetAroundPlayerForTeamInvite(nullptr, 0), 2) << "the camp rule needs the own camp 0";
}

TEST_F(AroundPlayer, SimulatedTeam) {
    const int team = 0x5A100007;
    // Seven share the team but at most five are returned. The eighth has the same team and differs
    // in its HighNibble of -1, which leaves it out.
    for (int i = 0; i < 7; ++i)
        testsupport::NpcBuilder(Npc[AddPlayerNpc(10 + 40 * i, 10, "Bot")]).Team(team).HighNibble(0);
    const int other = AddPlayerNpc(10, 60, "Other");
    testsupport::NpcBuilder(Npc[other]).Team(team).HighNibble(-1);

    KUiPlayerItem items[10];
    std::memset(items, 0x55, sizeof(items));
    ASSERT_EQ(NpcSet.GetSimBotTeamMembers(team, items, 10), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].nData, 0x5342544D);
        // In little-endian memory 0x5342544D lies as the bytes 4D 54 42 53, the letters MTBS.
        EXPECT_EQ(std::memcmp(&items[i].nData, "MTBS", 4), 0);
        EXPECT_EQ(items[i].nGroupValue, team);
        EXPECT_STREQ(items[i].Name, "Bot");
        EXPECT_NE(items[i].nIndex, other);
    }
    EXPECT_EQ(items[5].nIndex, 0x55555555);
    EXPECT_EQ(NpcSet.GetSimBotTeamMembers(team, items, 3), 3);
    EXPECT_EQ(NpcSet.GetSimBotTeamMembers(team, nullptr, 0), 5);
    EXPECT_EQ(NpcSet.GetSimBotTeamMembers(0x5A0FFFFF, items, 10), 0);
    EXPECT_EQ(NpcSet.GetSimBotTeamMembers(0x5A200000, items, 10), 0);
}

TEST_F(AroundPlayer, Cure) {
    Me().m_TeamServerID = 4;
    const int full = AddPlayerNpc(10, 10, "Full"), zero = AddPlayerNpc(50, 10, "Zero"),
              hurt = AddPlayerNpc(90, 10, "Hurt");
    // Life has to be strictly below the limit of 50: full, at 50 of 100, is out and hurt, at 40,
    // is in. The one with a maximum of 0 is skipped, and the one with 1 of 100 belongs to another
    // team.
    testsupport::NpcBuilder(Npc[full]).Team(4).Life(50, 100);
    testsupport::NpcBuilder(Npc[zero]).Team(4).Life(0, 0);
    testsupport::NpcBuilder(Npc[hurt]).Team(4).Life(40, 100);
    const int otherTeam = AddPlayerNpc(130, 10, "Other");
    testsupport::NpcBuilder(Npc[otherTeam]).Team(5).Life(1, 100);
    EXPECT_EQ(NpcSet.GetAroundPlayerForCure(50), hurt);
    Npc[hurt].m_CurrentLife = 50;
    EXPECT_EQ(NpcSet.GetAroundPlayerForCure(50), 0);

    // Without teams, both -1 count as one team (same camp: allies).
    Me().m_TeamServerID = -1;
    testsupport::NpcBuilder(Npc[hurt]).Team(-1).Life(10, 100);
    EXPECT_EQ(NpcSet.GetAroundPlayerForCure(50), hurt);
    testsupport::NpcBuilder(Npc[hurt]).Camp(2);
    EXPECT_EQ(NpcSet.GetAroundPlayerForCure(50), 0) << "not an ally";
}

} // namespace
