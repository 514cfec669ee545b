/*
 * Checks one NPC record at a time: its defaults, how it is filled from templates, its resource
 * clamps, its facing and its place on the map grid. The record tests load small in-memory tables
 * through the template cache, and a recorder lists the drawing and scene calls the record makes.
 * The position tests build two joined regions by hand and move an NPC by steps and to points,
 * checking region, cell, offset and cell mark together. Npc, SubWorld, NpcSet and the tables are
 * globals, so the fixtures reset or rebuild what they depend on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/npc_template.h"
#include "core/world/core_init.h"
#include "core/world/direction.h"
#include "core/world/sub_world.h"
#include "support/core_pools.h"
#include "support/core_fakes.h"
#include "support/tab_writer.h"

using testsupport::StandInRecorder;
using Calls = std::vector<std::string>;

namespace {

// The first row holds the column names. A failed ASSERT returns only from this helper, so the
// calling test would carry on with the table it had.
void LoadTable(KTabFile &t, const std::vector<std::vector<std::string>> &rows) {
    const std::string text = testsupport::TabText(rows);
    ASSERT_TRUE(t.LoadFromBuffer(text.data(), text.size()));
}

// Emptying the cache makes the next Load read the current table. The pointers must go back to
// null, because this runs both before and after each test and would otherwise delete twice.
void ClearTemplates() {
    for (auto &p : g_pNpcTemplate) {
        delete p;
        p = nullptr;
    }
}

class NpcRecord : public ::testing::Test {
protected:
    coretest::Pools pools;
    StandInRecorder rec;
    // Takes the address of rec, so rec must stay declared above it.
    testsupport::FakeGameWorld world{&rec};

    NpcRecord() {
        ClearTemplates();
        const std::string longType(40, 'L');
        // Rows count from 0 below the column names: wolf is template 0, man 1, long 2. Empty cells
        // are there to make the loader use its defaults.
        LoadTable(g_NpcSetting, {
                                    {"Name", "Kind", "Camp", "Series", "WalkSpeed", "StandFrame", "StandFrame1",
                                     "DeathFrame", "HorseType", "NpcResType", "AIMode", "AIParam7"},
                                    {"wolf", "3", "2", "1", "7", "9", "4", "", "", "Wolf", "11", "5"},
                                    {"man", "0", "1", "0", "5", "", "", "20", "3", "", "13", "5"},
                                    {"long", "0", "1", "0", "5", "", "", "", "", longType, "", "5"},
                                });
        LoadTable(g_NpcKindFile, {{"CharacterName"}, {"MainMan"}});
    }
    ~NpcRecord() override { ClearTemplates(); }
};

TEST_F(NpcRecord, DefaultsAndRemove) {
    KNpc &n = Npc[7];
    // Run before and after Remove, so a removed record has to match a fresh one field by field.
    // The level is left out because Remove keeps it.
    auto check = [](const KNpc &n) {
        EXPECT_EQ(n.m_dwID, 0u);
        EXPECT_EQ(n.m_RegionIndex, -1);
        EXPECT_EQ(n.m_Camp, 4);
        EXPECT_EQ(n.m_CurrentCamp, 4);
        EXPECT_EQ(n.m_Doing, do_stand);
        EXPECT_EQ(n.m_ClientAction, cdo_stand);
        EXPECT_EQ(n.m_Command, do_stand);
        EXPECT_EQ(n.m_ProcessAI, 1);
        EXPECT_EQ(n.m_ProcessState, 1);
        for (int v : {n.m_CurrentLife, n.m_CurrentLifeMax, n.m_BaseLifeMax, n.m_CurrentMana, n.m_CurrentManaMax,
                      n.m_BaseManaMax, n.m_CurrentStamina, n.m_CurrentStaminaMax, n.m_BaseStaminaMax,
                      n.m_CurrentAttackRating, n.m_BaseAttackRating})
            EXPECT_EQ(v, 100);
        EXPECT_EQ(n.m_CurrentDefence, 10);
        EXPECT_EQ(n.m_BaseDefence, 10);
        EXPECT_EQ(n.m_BaseWalkSpeed, 6);
        EXPECT_EQ(n.m_BaseRunSpeed, 10);
        EXPECT_EQ(n.m_BaseJumpSpeed, 12);
        EXPECT_EQ(n.m_CurrentJumpSpeed, 12);
        EXPECT_EQ(n.m_JumpFrameLimit, 40);
        EXPECT_EQ(n.m_AttackFrames, 18);
        EXPECT_EQ(n.m_CastFrames, 18);
        EXPECT_EQ(n.m_BaseVisionRadius, 40);
        EXPECT_EQ(n.m_CurrentVisionRadius, 40);
        EXPECT_EQ(n.m_AttackRadius, 30);
        EXPECT_EQ(n.m_BaseHitRecover, 12);
        // 15376 is 124 squared.
        EXPECT_EQ(n.m_FollowDistanceSquare, 15376);
        EXPECT_EQ(n.m_PlateScale, 1.0f);
        for (int v : {n.m_HorseType, n.m_DisguiseTemplate, n.m_MantleType, n.m_ShownDisguise, n.m_ChatMark,
                      n.m_DeferredTarget, n.m_ServerLifeMax, n.m_ServerManaMax, n.m_LifeLimit, n.m_ManaLimit})
            EXPECT_EQ(v, -1);
        EXPECT_EQ(n.m_HelmExtra, 255);
        EXPECT_EQ(n.m_ArmorExtra, 255);
        EXPECT_EQ(n.m_DeathFrames, 15);
        EXPECT_EQ(n.m_StandFrames, 15);
        EXPECT_EQ(n.m_HurtFrames, 10);
        EXPECT_EQ(n.m_AttackSpeedFrames, 20);
        EXPECT_EQ(n.m_CastSpeedFrames, 20);
        EXPECT_EQ(n.m_WalkFrames, 12);
        EXPECT_EQ(n.m_RunFrames, 15);
        EXPECT_EQ(n.m_SitFrames, 15);
        EXPECT_TRUE(n.m_StateList.IsEmpty());
        EXPECT_EQ(n.m_ServerLife, 0);
        EXPECT_EQ(n.m_Name[0], 0);
    };
    check(n);
    // These fields have different defaults (0, 4, -1, 255, an empty string), so a reset that
    // simply zeroed the record would fail.
    n.m_dwID = 99;
    n.m_Camp = 1;
    n.m_Level = 33;
    n.m_ServerLifeMax = 500;
    n.m_HelmExtra = 3;
    std::strcpy(n.m_Name, "x");
    n.m_Command = do_walk;
    // Drops what the set-up recorded, since the whole list is compared below, order included.
    rec.calls.clear();
    n.Remove();
    check(n);
    EXPECT_EQ(n.m_Level, 33) << "the level stays";
    EXPECT_EQ(n.m_Index, 7);
    Calls want = {"DrawPrimitives_RolePoint 0 0 7 0 0", "KScenePlaceC::RemoveObject 5 7",
                  "MoveObject 4 7 0 1 0 0 0"};
    for (int i = 1; i <= 7; ++i) // the after-images
        want.push_back("MoveObject 4 7 " + std::to_string(i) + " 1 0 0 0");
    want.push_back("DrawPrimitives_NpcBlood 7 -1 0 0 0 0 1"); // the reset drops the floating texts
    EXPECT_EQ(rec.calls, want);
}

TEST_F(NpcRecord, LoadsTemplates) {
    KNpc &n = Npc[3];
    // Template 0 at level 8; the level comes from the argument, not from the table.
    n.Load(0, 8);
    EXPECT_EQ(n.m_Kind, 3);
    EXPECT_EQ(n.m_Camp, 2);
    EXPECT_EQ(n.m_CurrentCamp, 2);
    EXPECT_EQ(n.m_Series, 1);
    EXPECT_EQ(n.m_BaseWalkSpeed, 7);
    // An empty DeathFrame cell loads as 12, not as the 15 of a reset record.
    EXPECT_EQ(n.m_DeathFrames, 12);
    EXPECT_EQ(n.m_HorseType, -1);
    EXPECT_EQ(n.m_StandFrames, 9) << "StandFrame before StandFrame1";
    EXPECT_EQ(n.m_Level, 8);
    EXPECT_EQ(n.m_TemplateIndex, 0);
    EXPECT_EQ(n.m_AIMode, 11);
    // AIParam7 is 5 in every row, yet it loads as 11 in mode 11 and as 12 in mode 12. Only mode 13
    // of the three keeps the 5.
    EXPECT_EQ(n.m_AIParams[6], 11);
    EXPECT_EQ(n.m_ActiveRadius, 12);
    EXPECT_STREQ(n.m_DataRes.m_szTypeName, "Wolf");
    EXPECT_TRUE(rec.Has("MoveObject 4 3 0 1 0 0 0")) << "the old sprites go first";

    // The man row has no NpcResType and falls back to MainMan. The long row's 40 letters are cut
    // to fit the name buffer, and its empty AIMode loads as 12.
    struct {
        int templ;
        const char *type;
        int a7, mode;
    } cases[] = {
        {1, "MainMan", 5, 13},
        {2, "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", 12, 12},
    };
    for (auto &c : cases) {
        rec.calls.clear();
        Npc[4].Init();
        Npc[4].Load(c.templ, 1);
        EXPECT_STREQ(Npc[4].m_DataRes.m_szTypeName, c.type) << c.templ;
        EXPECT_EQ(Npc[4].m_AIParams[6], c.a7) << c.templ;
        EXPECT_EQ(Npc[4].m_AIMode, c.mode) << c.templ;
    }

    // Past the rows: every column its default.
    Npc[5].Load(5, 1);
    // A reset record has camp 4 and 12 walk frames, so 0 and 15 show that Load wrote the column
    // defaults instead of leaving the record alone.
    EXPECT_EQ(Npc[5].m_Camp, 0);
    EXPECT_EQ(Npc[5].m_WalkFrames, 15);
    EXPECT_EQ(Npc[5].m_HorseType, -1);

    // Indexes the cache cannot hold load nothing.
    for (int t : {3000, 65535, -5}) {
        Npc[6].Init();
        Npc[6].Load(t, 1);
        // Camp 4 is the value from Init, so Load returned without writing. The two calls after it
        // have no check of their own; they only have to get through a bad index.
        EXPECT_EQ(Npc[6].m_Camp, 4) << t;
        Npc[6].GetNpcCopyFromTemplate(t);
        Npc[6].LoadDataFromTemplate(t);
        KNpcTemplate tmpl;
        tmpl.Init(t);
        EXPECT_EQ(tmpl.m_nTemplateIndex, 0) << t;
    }

    // A template is read once.
    Npc[8].Load(1, 1);
    LoadTable(g_NpcSetting, {{"Kind", "Camp"}, {"0", "0"}, {"0", "6"}});
    // Row 1 now says camp 6, but template 1 is already cached with camp 1. The cache belongs to
    // the template, so a different NPC slot gets the old value too.
    Npc[9].Load(1, 1);
    EXPECT_EQ(Npc[9].m_Camp, 1);
}

TEST_F(NpcRecord, PlayerBodiesAndDisguises) {
    // Entry 0 serves the male body and entry 1 the female. The values differ from the reset frames
    // (15, 12, 15), so a match proves they were copied.
    NpcSet.m_nPlayerStandFrame[0] = 16;
    NpcSet.m_nPlayerWalkFrame[0] = 17;
    NpcSet.m_nPlayerRunFrame[0] = 18;
    NpcSet.m_nPlayerStandFrame[1] = 16;
    NpcSet.m_nPlayerWalkFrame[1] = 17;
    NpcSet.m_nPlayerRunFrame[1] = 18;
    // Marker -1 stands for the male player body and -2 for the female, in place of a table row.
    for (int marker : {-1, -2}) {
        rec.calls.clear();
        KNpc &n = Npc[10];
        n.Init();
        n.Load(marker, 1);
        EXPECT_EQ(n.m_Female, marker == -2 ? 1 : 0);
        EXPECT_STREQ(n.m_DataRes.m_szTypeName, marker == -1 ? "MainMan" : "MainLady");
        EXPECT_EQ(n.m_StandFrames, 16);
        EXPECT_EQ(n.m_WalkFrames, 17);
        EXPECT_EQ(n.m_RunFrames, 18);
        EXPECT_EQ(n.m_BaseWalkSpeed, 5);
        EXPECT_EQ(n.m_BaseRunSpeed, 10);
        EXPECT_EQ(n.m_AttackSpeedFrames, 20);
        EXPECT_EQ(n.m_HurtFrames, 12);
    }
    // NpcSet outlives this test, so the counts are put back.
    NpcSet.m_nPlayerStandFrame[0] = NpcSet.m_nPlayerStandFrame[1] = 15;
    NpcSet.m_nPlayerWalkFrame[0] = NpcSet.m_nPlayerWalkFrame[1] = 15;
    NpcSet.m_nPlayerRunFrame[0] = NpcSet.m_nPlayerRunFrame[1] = 15;

    // A disguised player takes the look and frames but keeps who it is.
    LoadTable(g_NpcSetting, {{"Kind", "Camp", "WalkFrame", "WalkSpeed", "RunSpeed", "HorseType", "HelmType"},
                             {"0", "5", "9", "3", "20", "7", "4"}});
    // Template 0 has not been loaded in this test yet, so it is read from the table just set and
    // not from the cache.
    KNpc &p = Npc[11];
    p.m_Kind = 1;
    p.m_Camp = 1;
    p.m_Series = 2;
    p.m_BaseRunSpeed = 10;
    p.m_HorseType = 3;
    p.GetNpcCopyFromTemplate(0);
    EXPECT_EQ(p.m_WalkFrames, 9);
    EXPECT_EQ(p.m_BaseWalkSpeed, 3);
    EXPECT_EQ(p.m_HelmType, 4);
    EXPECT_EQ(p.m_Kind, 1);
    EXPECT_EQ(p.m_Camp, 1);
    EXPECT_EQ(p.m_Series, 2);
    EXPECT_EQ(p.m_BaseRunSpeed, 10);
    EXPECT_EQ(p.m_HorseType, 3);

    // Marker -2 or the female flag alone is enough to make both female. The look is rebuilt when
    // either had to change, or on force if there is no disguise. A marker of an ordinary template,
    // such as 7, is left alone even on force.
    struct {
        int marker, female, force, disguise;
        int wantMarker, wantFemale;
        bool rebuilt;
    } cases[] = {
        {-2, 0, 0, -1, -2, 1, true},  {-2, 1, 0, -1, -2, 1, false}, {-1, 1, 0, -1, -2, 1, true},
        {-1, 0, 0, -1, -1, 0, false}, {-1, 0, 1, -1, -1, 0, true},  {-1, 0, 1, 3, -1, 0, false},
        {7, 0, 1, -1, 7, 0, false},
    };
    for (auto &c : cases) {
        KNpc &n = Npc[12];
        n.Init();
        n.m_TemplateIndex = c.marker;
        n.m_Female = c.female;
        n.m_DisguiseTemplate = c.disguise;
        rec.calls.clear();
        // Blanked after Init, so a name found here afterwards can only come from a rebuild.
        n.m_DataRes.m_szTypeName[0] = 0;
        n.NormalizePlayerRes(c.force);
        EXPECT_EQ(n.m_TemplateIndex, c.wantMarker) << c.marker << c.female << c.force;
        EXPECT_EQ(n.m_Female, c.wantFemale) << c.marker << c.female << c.force;
        EXPECT_EQ(n.m_DataRes.m_szTypeName[0] != 0, c.rebuilt) << c.marker << c.female << c.force;
    }
}

TEST_F(NpcRecord, Resources) {
    KNpc &n = Npc[2];
    // A maximum of 0 reads as full instead of dividing by zero.
    n.m_CurrentLifeMax = 0;
    EXPECT_EQ(n.GetLifePercent(), 100);
    n.m_CurrentLife = 37;
    n.m_CurrentLifeMax = 200;
    // 37 of 200 is 18.5 percent, and the fraction is dropped.
    EXPECT_EQ(n.GetLifePercent(), 18);
    n.m_CurrentLife = n.m_CurrentLifeMax = 10;
    // The local 10 of 10 would be 100 percent; once a server maximum is set, 250 of 1000 is used
    // instead.
    n.m_ServerLife = 250;
    n.m_ServerLifeMax = 1000;
    EXPECT_EQ(n.GetLifePercent(), 25);
    n.m_ServerManaMax = 0;
    EXPECT_EQ(n.GetManaPercent(), 100);

    n.Init();
    n.m_CurrentLife = 80;
    n.SetBaseLifeMax(50);
    EXPECT_EQ(n.m_CurrentLifeMax, 50);
    EXPECT_EQ(n.m_CurrentLife, 50);
    n.Init();
    n.m_CurrentLife = 80;
    // With server resources on, lowering the maximum no longer pulls the current life down from
    // 80.
    n.m_ServerResources = 1;
    n.SetBaseLifeMax(50);
    EXPECT_EQ(n.m_CurrentLife, 80);
    n.Init();
    n.m_ResourceRecalcDepth = 1;
    n.AddCurLifeMax(-200);
    EXPECT_EQ(n.m_CurrentLife, 100) << "inside a scope the clamp waits";
    n.Init();
    // 100 - 200 would be -100; the maximum stops at 0 and the life follows it.
    n.AddCurLifeMax(-200);
    EXPECT_EQ(n.m_CurrentLifeMax, 0);
    EXPECT_EQ(n.m_CurrentLife, 0);
    n.Init();
    // Stamina, unlike life, is not clamped and may stay above its maximum.
    n.m_CurrentStamina = 50;
    n.SetBaseStaminaMax(10);
    EXPECT_EQ(n.m_CurrentStamina, 50);
    EXPECT_EQ(n.m_CurrentStaminaMax, 10);
}

// There are 64 directions: 0 is +y, 16 is -x, 32 is -y and 48 is +x. No movement gives -1, and (1,
// 1) gives 0 although the same diagonal at length 100 gives 56. The huge inputs need 64-bit
// squares: two squares of 2147483647 add up to just under 2^63.
TEST(NpcDirection, FollowsTheTables) {
    struct {
        int dx, dy, dir;
    } cases[] = {
        {0, 100, 0},    {-100, 0, 16},
        {0, -100, 32},  {100, 0, 48},
        {0, 0, -1},     {1, 1, 0},
        {100, 100, 56}, {-100, 100, 8},
        {3, -4, 39},    {1 << 30, 1 << 30, 56},
        {0, -1, 32},    {-2147483647, -2147483647, 24},
    };
    for (auto &c : cases)
        EXPECT_EQ(g_GetDirIndex(c.dx, c.dy), c.dir) << c.dx << "," << c.dy;
    // Each table vector, made ten times longer, must lead back to its own index.
    for (int d = 0; d < 64; ++d)
        EXPECT_EQ(g_GetDirIndex(g_nCos[d] * 10, g_nSin[d] * 10), d) << d;
}

// Two regions side by side in slots 0 and 1, 16 x 32 cells of 32 map units.
class NpcPosition : public ::testing::Test {
protected:
    coretest::Pools pools;
    StandInRecorder rec;
    testsupport::FakeScenePlace place;

    NpcPosition() {
        KSubWorld &w = SubWorld[0];
        w.m_nRegionWidth = 16;
        w.m_nRegionHeight = 32;
        w.m_nCellWidth = 32;
        w.m_nCellHeight = 32;
        w.m_nWorldRegionWidth = w.m_nWorldRegionHeight = 4;
        w.m_nTotalRegion = 16;
        w.m_Region.reset(new KRegion[MAX_REGION]);
        for (int i = 0; i < MAX_REGION; ++i) {
            w.m_Region[i].Init(16, 32);
            // -1 means no neighbour on that side.
            for (int &c : w.m_Region[i].m_nConRegion)
                c = -1;
        }
        for (int i = 0; i < 2; ++i) {
            w.m_Region[i].m_nIndex = i;
            w.m_Region[i].m_RegionID = g_MakeRegionId(1 + i, 1);
            // Corners in map units: a region is 16 * 32 = 512 wide and 32 * 32 = 1024 high, so
            // slot 0 starts at (512, 1024) and slot 1 at (1024, 1024).
            w.m_Region[i].m_nRegionX = (1 + i) * 512;
            w.m_Region[i].m_nRegionY = 1024;
        }
        // The only link, set in both directions; a step over any other edge leaves the window.
        w.m_Region[0].m_nConRegion[REGION_NEIGHBOUR_RIGHT] = 1;
        w.m_Region[1].m_nConRegion[REGION_NEIGHBOUR_LEFT] = 0;
    }

    // Offsets are in 1/1024 of a map unit. Region and cell must be set before MarkCell, which
    // marks the cell they name.
    KNpc &Place(int n, int cx, int cy, int fx, int fy) {
        KNpc &npc = Npc[n];
        npc.m_RegionIndex = 0;
        npc.m_RegionId = SubWorld[0].m_Region[0].m_RegionID;
        npc.m_MapX = cx;
        npc.m_MapY = cy;
        npc.m_OffX = fx;
        npc.m_OffY = fy;
        SubWorld[0].m_Region[0].AddNpc(n);
        npc.MarkCell();
        return npc;
    }
    KRegion &R(int i) { return SubWorld[0].m_Region[i]; }
};

TEST_F(NpcPosition, FixPosAndMapPosition) {
    KNpc &n = Place(3, 2, 5, 511, 512);
    int x = 0, y = 0;
    n.GetMpsPos(&x, &y);
    EXPECT_EQ(x, 512 + 64);
    EXPECT_EQ(y, 1024 + 160);
    // Rounds to the nearest whole unit: 511 falls to 0 and 512 rises to 1024.
    n.FixPos();
    EXPECT_EQ(n.m_OffX, 0);
    EXPECT_EQ(n.m_OffY, 1024);
    n.m_OffX = 32767;
    n.FixPos();
    EXPECT_EQ(n.m_OffX, 32768);
    EXPECT_TRUE(n.CheckCanMove());
    n.m_StateGraphics[17] = 2;
    EXPECT_FALSE(n.CheckCanMove());
}

TEST_F(NpcPosition, MovePosAcrossCellsAndRegions) {
    // Offset 30 plus 4 is 34 units, 2 past the 32-unit cell. Column 15 is the last, so the NPC
    // lands in column 0 of the right-hand region with offset 2.
    KNpc &n = Place(3, 15, 4, 30 << 10, 0);
    EXPECT_TRUE(R(0).IsNpcCellSet(15, 4));
    EXPECT_TRUE(n.MovePos(4 << 10, 0));
    EXPECT_EQ(n.m_RegionIndex, 1);
    EXPECT_EQ(n.m_MapX, 0);
    EXPECT_EQ(n.m_OffX, 2 << 10);
    EXPECT_EQ(n.m_RegionId, R(1).m_RegionID);
    EXPECT_FALSE(R(0).IsNpcCellSet(15, 4));
    EXPECT_TRUE(R(1).IsNpcCellSet(0, 4));
    EXPECT_TRUE(n.m_RegionNode.IsLinked());
    // Exactly one entry: the move must take the NPC into the new region's list without adding it
    // twice.
    EXPECT_EQ(R(1).m_NpcList.GetNodeCount(), 1);

    // A long step carries whole cells (100 map units = three cells and 4 units).
    EXPECT_TRUE(n.MovePos(100 << 10, 0));
    // 2 + 100 = 102 units, which is 3 * 32 + 6.
    EXPECT_EQ(n.m_MapX, 3);
    EXPECT_EQ(n.m_OffX, 6 << 10);
    EXPECT_TRUE(R(1).IsNpcCellSet(3, 4));
    EXPECT_FALSE(R(1).IsNpcCellSet(0, 4));
    // Exactly one cell size stays in the cell.
    n.m_OffX = 0;
    EXPECT_TRUE(n.MovePos(32 << 10, 0));
    EXPECT_EQ(n.m_MapX, 3);
    EXPECT_EQ(n.m_OffX, 32768);

    // Leaving the window puts everything back.
    n.m_MapX = 3;
    n.m_OffX = 0;
    // Row 4 less five is row -1, above a region with no upper neighbour. The old mark has to
    // survive a refused step as well.
    EXPECT_FALSE(n.MovePos(0, -(5 * 32 << 10))) << "five cells up leaves the window";
    EXPECT_EQ(n.m_RegionIndex, 1);
    EXPECT_EQ(n.m_MapY, 4);
    EXPECT_EQ(n.m_OffY, 0);
    EXPECT_TRUE(R(1).IsNpcCellSet(3, 4));
    // More than one region in one step is refused too.
    EXPECT_FALSE(n.MovePos(-(2000 << 10), 0));
    // 2000 units is over three region widths of 512, so the step is refused although a left
    // neighbour exists.
    EXPECT_EQ(n.m_MapX, 3);
    EXPECT_TRUE(R(1).IsNpcCellSet(3, 4));
}

TEST_F(NpcPosition, ClientOnlyHoldsNoMark) {
    // Must be set before Place, which already tries to mark the cell.
    Npc[4].m_ClientOnly = 1;
    KNpc &n = Place(4, 1, 1, 0, 0);
    EXPECT_FALSE(R(0).IsNpcCellSet(1, 1));
    EXPECT_TRUE(n.MovePos(40 << 10, 0));
    EXPECT_TRUE(n.MoveNpc(512 + 100, 1024 + 100));
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(R(0).m_dwNpcMap[x], 0u);
}

TEST_F(NpcPosition, MoveNpcToAPoint) {
    KNpc &n = Place(5, 1, 1, 0, 0);
    // From the corner (1024, 1024) of region 1 the point is 70 = 2 * 32 + 6 across and 33 = 32 + 1
    // down.
    EXPECT_TRUE(n.MoveNpc(1024 + 70, 1024 + 33));
    EXPECT_EQ(n.m_RegionIndex, 1);
    EXPECT_EQ(n.m_MapX, 2);
    EXPECT_EQ(n.m_MapY, 1);
    EXPECT_EQ(n.m_OffX, 6 << 10);
    EXPECT_TRUE(R(1).IsNpcCellSet(2, 1));
    EXPECT_FALSE(R(0).IsNpcCellSet(1, 1));
    EXPECT_EQ(n.m_RegionId, R(1).m_RegionID);
    EXPECT_FALSE(n.MoveNpc(5000, 5000));
    EXPECT_EQ(n.m_RegionIndex, 1);
    EXPECT_TRUE(R(1).IsNpcCellSet(2, 1));
    // Releasing a clear cell does nothing.
    n.ReleaseCell();
    // The mark is already gone here, and a second release must not bring it back.
    n.ReleaseCell();
    EXPECT_FALSE(R(1).IsNpcCellSet(2, 1));
}

} // namespace
