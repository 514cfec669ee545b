#include <gtest/gtest.h>

#include <string>

#include "core/npc/npc_set.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"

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
    m_Set.InsertNpcRequest(77);
    EXPECT_TRUE(m_Set.IsNpcRequestExist(77));
    m_Set.RemoveNpcRequest(77);
    EXPECT_FALSE(m_Set.IsNpcRequestExist(77));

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

} // namespace
