/*
 * Checks NPC movement against terrain drawn as text: a test draws 32 rows of 16 characters for the
 * centre region, and the movement code asks the picture for obstacles and traps. The tests go from
 * the bottom up, first what the characters answer, then one straight move or jump, then a whole
 * walk frame by frame around a wall, and last a command that waits for the next world frame. The
 * regions are shared through SubWorld[0], so an NPC has to be taken out before its slot is used
 * again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "support/npc_world.h"
#include "support/picture_place.h"

namespace {

// Region (5, 7) spans map x 2560..3071 and y 7168..8191. The NPC stands in cell row 6, and
// x0 + 88 begins cell column 4.
constexpr int kRegionLeft = 2560, kRegionTop = 7168;
constexpr int x0 = kRegionLeft + 40, y0 = kRegionTop + 200;

std::pair<int, int> Pos(const KNpc &n) {
    int x = 0, y = 0;
    n.GetMpsPos(&x, &y);
    return {x, y};
}

// A picture of the centre region: free, with ch in the listed (column, row) cells.
std::vector<std::string> Picture(std::initializer_list<std::pair<int, int>> cells, char ch) {
    // One string per row, so a cell given as (4, 6) is written at rows[6][4]; with the indexes
    // swapped, a row above 15 would run past the 16 columns.
    std::vector<std::string> rows(32, std::string(16, '.'));
    for (auto [c, r] : cells)
        rows[r][c] = ch;
    return rows;
}

class NpcPathPicture : public ::testing::Test {
protected:
    testsupport::NpcWorld w;
    // Built from w.place, so w has to stay declared before it: members are initialised in
    // declaration order.
    testsupport::PicturePlace place{w.place, testsupport::NpcWorld::CENTRE_X, testsupport::NpcWorld::CENTRE_Y};

    void Draw(const std::vector<std::string> &rows) {
        place.Draw(testsupport::NpcWorld::CENTRE_X, testsupport::NpcWorld::CENTRE_Y, rows);
    }
    int MarksInRegion(int nSlot) const {
        int n = 0;
        for (int c = 0; c < 16; ++c)
            for (int r = 0; r < 32; ++r)
                n += SubWorld[0].m_Region[nSlot].IsNpcCellSet(c, r) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(NpcPathPicture, PictureCells) {
    Draw({"#L.X/\\T"});
    struct {
        int col, value;
    } cells[] = {{0, 1}, {1, 3}, {2, 0}, {3, 7}, {6, 0}};
    for (auto &c : cells)
        EXPECT_EQ(place.GetObstacleInfo(kRegionLeft + 32 * c.col + 10, kRegionTop + 3), c.value) << c.col;
    EXPECT_EQ(place.GetTrapInfo(kRegionLeft + 32 * 6 + 10, kRegionTop + 3), 1);
    EXPECT_EQ(place.GetTrapInfo(kRegionLeft + 32 * 5 + 10, kRegionTop + 3), 0);
    // The triangles block one half of their cells each.
    EXPECT_NE(place.GetObstacleInfo(kRegionLeft + 32 * 4 + 1, kRegionTop + 1) == 0,
              place.GetObstacleInfo(kRegionLeft + 32 * 4 + 30, kRegionTop + 30) == 0);
    EXPECT_EQ(place.GetObstacleInfo(kRegionLeft - 600, kRegionTop), 0) << "an empty region of the area";
    EXPECT_EQ(place.GetObstacleInfo(kRegionLeft + 3 * 512, kRegionTop), 1) << "outside the process area";
    EXPECT_EQ(place.GetTrapInfo(kRegionLeft + 3 * 512, kRegionTop), 0);
    // Five loop queries, two on the triangle and two outside the centre region make nine.
    EXPECT_EQ(place.nObstacleQueries, 9);
    EXPECT_EQ(place.nTrapQueries, 3);
}

TEST_F(NpcPathPicture, TestMovePos) {
    KNpc &n = w.AddNpc(5, 0, 0, x0, y0);
    struct {
        char fill; // over x0 + 88..119, a trap 'T' over x0 + 56..87
        bool overLow;
        int speed, tx, ty;
        bool ok;
        int wantX, wantY, wantDist;
    } cases[] = {
        {'#', false, 10, x0 + 200, y0, true, x0 + 80, y0, 80},  {'L', false, 10, x0 + 200, y0, true, x0 + 80, y0, 80},
        {'L', true, 10, x0 + 200, y0, true, x0 + 200, y0, 200}, {'X', false, 10, x0 + 200, y0, false, 0, 0, 0},
        {'T', false, 10, x0 + 200, y0, true, x0 + 60, y0, 60},  {'.', false, 33, x0 + 200, y0, false, 0, 0, 0},
        {'.', false, 0, x0 + 200, y0, false, 0, 0, 0},          {'.', false, 10, -5, 10, false, 0, 0, 0},
        {'.', false, 10, x0 + 5, y0, true, x0, y0, 0},
    };
    // The step length decides where a move stops. With speed 10 and a wall from x0 + 88, step 80
    // is free and step 90 is not, so x ends at x0 + 80; the trap from x0 + 56 ends the move on the
    // first step inside it, x0 + 60. A target only 5 away is less than one step and leaves the NPC
    // at x0 with distance 0.
    for (auto &c : cases) {
        Draw(Picture({{c.fill == 'T' ? 3 : 4, 6}}, c.fill));
        int x = c.tx, y = c.ty, d = 200;
        EXPECT_EQ(n.TestMovePos(x, y, d, c.speed, c.overLow), c.ok) << c.fill << " " << c.speed;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.wantX, c.wantY)) << c.fill;
            EXPECT_EQ(d, c.wantDist) << c.fill;
        }
    }
    // A jump clears the low wall and stops short of the high one.
    n.m_CurrentJumpSpeed = 12;
    for (auto [fill, beyond] : {std::pair{'L', true}, {'#', false}}) {
        Draw(Picture({{4, 6}}, fill));
        ASSERT_TRUE(n.TestJump(x0 + 240, y0)) << fill;
        EXPECT_EQ(n.m_DestX >= x0 + 120, beyond) << fill << " " << n.m_DestX;
    }
}

// The destination lies two cells below (or above) the start, so the way round the wall's end
// leads on to it.
TEST_F(NpcPathPicture, WalksAroundAWall) {
    Draw(Picture({{4, 5}, {4, 6}, {4, 7}}, '#'));
    for (int dy : {64, -64}) {
        KNpc &n = w.AddNpc(5, 0, 0, x0, y0);
        n.m_PathFinder.Init(5);
        n.m_CurrentWalkSpeed = 6;
        n.Goto(x0 + 300, y0 + dy);
        place.ResetCounts();
        int frames = 0;
        while (n.m_Doing == do_walk && frames < 120) {
            n.OnWalk();
            ++frames;
            auto [x, y] = Pos(n);
            ASSERT_EQ(place.GetObstacleInfo(x, y), 0) << "on a free cell, frame " << frames << " " << dy;
            ASSERT_TRUE(w.CellMarked(n)) << frames;
            ASSERT_EQ(MarksInRegion(n.m_RegionIndex), 1) << frames;
        }
        EXPECT_EQ(Pos(n), std::make_pair(x0 + 300, y0 + dy));
        EXPECT_EQ(n.m_Doing, do_stand);
        EXPECT_GT(place.nObstacleMinQueries, 0) << "the steering asked the picture";
        // Both passes use NPC 5, so its cell mark and region link go before the second AddNpc; a
        // leftover mark would break the count of one per region.
        n.ReleaseCell();
        SubWorld[0].m_Region[n.m_RegionIndex].RemoveNpc(5, false);
    }
}

TEST_F(NpcPathPicture, RemoteNpcWalksOnTheNextFrame) {
    w.SetFrame(100);
    KNpc &n = w.AddNpc(5, 0, 0, x0, y0);
    n.m_PathFinder.Init(5);
    n.m_CurrentWalkSpeed = 6;
    ASSERT_TRUE(n.SendCommand(do_walk, x0 + 200, y0));
    // SendCommand only stores the order. The stepped frame takes it, empties m_Command and already
    // makes the first move of 6 units.
    EXPECT_EQ(n.m_Doing, do_stand);
    w.Step(1);
    EXPECT_EQ(n.m_Doing, do_walk);
    EXPECT_EQ(Pos(n), std::make_pair(x0 + 6, y0));
    EXPECT_EQ(n.m_Command, do_none);
}
