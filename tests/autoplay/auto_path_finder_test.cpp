// The automatic walker on the NPC world with a loaded obstacle map: goal snapping, the
// look-ahead, the straight-line test, stuck handling and the route points.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "autoplay/auto_path_finder.h"
#include "base/code_page.h"
#include "core/world/map_obstacle.h"
#include "support/npc_world.h"
#include "support/obstacle_maps.h"
#include "support/walking_pos_oracle.h"

namespace {

using Path = std::vector<_Coordinate>;
constexpr auto kArrived = g_MakeTcvn("Đã đến nơi cần đến.");

// The character stands at map point (2660, 7368): cell (83, 230), inside the loaded window of
// cells 64..111 x 192..287. The obstacle map covers cells 0..255 x 0..319.
class WalkerTest : public ::testing::Test {
protected:
    enum { CELL_X = 83, CELL_Y = 230 };
    // The loop counter is global, so it is saved here and put back by the destructor; otherwise
    // the loops run by one test would shift the timing of the next.
    WalkerTest() : m_nSavedLoop(g_SubWorldSet.m_nLoopRate) {
        m_pNpc = &w.AddPlayer(CELL_X * 32 + 4, CELL_Y * 32 + 8);
        std::strcpy(m_pNpc->m_Name, "Anna");
        // An open map to start from. Block changes only this copy; the walker sees a change after
        // Load.
        map = testsupport::OpenObstacleMap(256, 320);
    }
    ~WalkerTest() override {
        g_MapObstacleMgr.Clear();
        g_SubWorldSet.m_nLoopRate = m_nSavedLoop;
        Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner = 0;
    }
    // Writes the map to the cache file and loads it from there. It may be called again in one test
    // after the map has changed, and then the new map is the one in force.
    void Load() {
        ASSERT_TRUE(testsupport::WriteObstacleMapCache(w.dir.path(), SubWorld[0].m_SubWorldID, "walk", map));
        ASSERT_TRUE(g_MapObstacleMgr.LoadMapObstacleBitmap(SubWorld[0].m_SubWorldID, 0));
    }
    // Both corners are included: Block(92, 232, 99, 247) covers 8 x 16 cells.
    void Block(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                testsupport::SetObstacleCell(map, x, y, OBSTACLE_BLOCKED);
    }
    // Moves the character to a map point of the window.
    void Place(int x, int y) {
        int nSlot = -1;
        SubWorld[0].Mps2Map(x, y, &nSlot, &m_pNpc->m_MapX, &m_pNpc->m_MapY, &m_pNpc->m_OffX, &m_pNpc->m_OffY);
        m_pNpc->m_RegionIndex = nSlot;
    }
    void Loops(int n) {
        for (int i = 0; i < n; ++i) {
            // The counter moves before Active, because the walker measures its waiting times in
            // these loops.
            ++g_SubWorldSet.m_nLoopRate;
            walker.Active();
        }
    }
    size_t Runs() const { return w.Named("SendClientCmdRun").size(); }
    // A straight row of n nodes from (x0, y) eastwards, goal first.
    static Path Row(int x0, int y, int n) {
        // Row(0, 0, 3) gives (2,0), (1,0), (0,0), the order in which the finder returns its paths.
        Path p;
        for (int i = n - 1; i >= 0; --i)
            p.push_back({x0 + i, y});
        return p;
    }

    testsupport::NpcWorld w;
    KNpc *m_pNpc = nullptr;
    ObstacleMapEntry map;
    AutoPathFinder walker;
    int m_nSavedLoop;
};

TEST_F(WalkerTest, BlockedTargetTakesTheFirstFreeCellByColumns) {
    // Columns 92..99 of the window are blocked, column 100 down to row 240: by columns the
    // first free cell is (100, 241); by rows it would be (101, 232).
    Block(92, 232, 99, 247);
    // The window around the target (100,240) runs from 8 cells before it to 7 after, 92 to 107 by
    // 232 to 247. Both scan orders skip the blocked columns, but only the column scan goes down
    // column 100 past row 240.
    Block(100, 232, 100, 240);
    Load();
    EXPECT_TRUE(walker.GoTo(100, 240, 1, false, 1, true));
    EXPECT_TRUE(walker.m_Goal == (_Coordinate{100, 241}));
    // Snapping moves the goal end only; the path still begins in the character's own cell.
    EXPECT_TRUE(walker.m_Search.GetPath().back() == (_Coordinate{CELL_X, CELL_Y}));
    // With no snap the line towards the character decides.
    EXPECT_TRUE(walker.GoTo(100, 240, 1, true, 1, true));
    EXPECT_EQ(
        g_ObstacleCell(g_MapObstacleMgr.GetMapObstacle(SubWorld[0].m_SubWorldID), walker.m_Goal.x, walker.m_Goal.y), 0);
}

TEST_F(WalkerTest, NothingFreeInTheWindowFollowsTheLine) {
    // The bounds are 83 - 8 to 83 + 7 and 260 - 8 to 260 + 7, so no cell is left to snap to.
    Block(75, 252, 90, 267); // the whole window around (83, 260), 30 cells below the character
    Load();
    EXPECT_TRUE(walker.GoTo(CELL_X, 260, 1, false, 1, true));
    // Between rows 230 and 260 the middle, 245, is free and becomes the near end; the next middle,
    // 252, is blocked and becomes the far end. With less than 8 cells between them the halving
    // stops at 245.
    EXPECT_TRUE(walker.m_Goal == (_Coordinate{CELL_X, 245})) << "halved: 245 free, 252 blocked, 7 apart";

    // Within 8 cells the goal is the character's own cell; the next step arrives.
    map = testsupport::OpenObstacleMap(256, 320);
    // The target (88,234) is 5 columns and 4 rows from the character, and its whole window is
    // blocked, the character's own cell included.
    Block(80, 226, 95, 241);
    Load();
    for (int bArrival : {1, 0}) {
        SCOPED_TRACE(bArrival);
        w.notes.messages.clear();
        // A value other than 0, so that clearing the owner on arrival can be seen.
        Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner = 3;
        ASSERT_TRUE(walker.GoTo(88, 234, 1, false, bArrival, true));
        EXPECT_TRUE(walker.m_Goal == (_Coordinate{CELL_X, CELL_Y}));
        // Takes the result of the search over into m_Path, which is what Active walks along.
        walker.GetPath();
        ASSERT_EQ(walker.m_Path.size(), 1u);
        Loops(1);
        EXPECT_TRUE(walker.m_Path.empty());
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner, 0);
        // The argument decides only about the message; in both passes the path is emptied and the
        // owner cleared.
        if (bArrival) {
            EXPECT_EQ(w.notes.messages, std::vector<std::string>{kArrived.str() + "|0/0/0"});
        } else {
            EXPECT_TRUE(w.notes.messages.empty());
        }
    }
}

TEST_F(WalkerTest, RefusedRequestsLeaveAFinishedEmptySearch) {
    Load();
    struct Bad {
        int x, y, size;
    };
    // Sizes 0, 4 and -1 lie outside the accepted 1 to 3. (256,0) and (0,320) are one past the last
    // column and the last row, and the other points are negative or far outside the map.
    const Bad bad[] = {{90, 240, 0},          {90, 240, 4}, {90, 240, -1}, {INT_MIN, 240, 1},
                       {INT_MAX, INT_MAX, 1}, {-1, -1, 1},  {256, 0, 1},   {0, 320, 2}};
    for (const Bad &b : bad) {
        SCOPED_TRACE(std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.size));
        // Without a path from before, the checks below could not show that a refusal also drops
        // the old result.
        ASSERT_TRUE(walker.GoTo(90, 240, 1, false, 1, true)) << "a found path first";
        EXPECT_FALSE(walker.GoTo(b.x, b.y, b.size, false, 1, true));
        EXPECT_TRUE(walker.IsFoundFinished());
        EXPECT_FALSE(walker.IsPathFound());
    }
    g_MapObstacleMgr.Clear();
    EXPECT_FALSE(walker.GoTo(90, 240, 1, false, 1, true)) << "no map";
    EXPECT_TRUE(walker.IsFoundFinished());
    EXPECT_FALSE(walker.IsPathFound());
}

TEST_F(WalkerTest, LookAheadAndNeighbours) {
    walker.m_Path = Row(0, 0, 50);
    _Coordinate n{0, 0};
    ASSERT_TRUE(walker.GetNextCellInPath({0, 0}, n));
    EXPECT_TRUE(n == (_Coordinate{34, 0})) << "34 nodes ahead";
    // 40 + 34 would be node 74, but the row ends at 49, so the look-ahead stops there.
    ASSERT_TRUE(walker.GetNextCellInPath({40, 0}, n));
    EXPECT_TRUE(n == (_Coordinate{49, 0})) << "the goal end";
    ASSERT_TRUE(walker.GetNextCellInPath({48, 0}, n));
    EXPECT_TRUE(n == (_Coordinate{49, 0}));
    EXPECT_FALSE(walker.GetNextCellInPath({49, 0}, n)) << "on the goal";
    EXPECT_FALSE(walker.GetNextCellInPath({3, 3}, n)) << "off the path";

    // Five nodes east, then south: the corner.
    Path turn;
    // Built goal first: (4,10) up to (4,1), then (4,0) back to (0,0). The corner belongs to the
    // eastward run, which is why it is the answer.
    for (int y = 10; y >= 1; --y)
        turn.push_back({4, y});
    for (int x = 4; x >= 0; --x)
        turn.push_back({x, 0});
    walker.m_Path = turn;
    ASSERT_TRUE(walker.GetNextCellInPath({0, 0}, n));
    EXPECT_TRUE(n == (_Coordinate{4, 0}));
    // A diagonal whose direction changes is still one run.
    walker.m_Path = {{2, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 0}};
    ASSERT_TRUE(walker.GetNextCellInPath({0, 0}, n));
    EXPECT_TRUE(n == (_Coordinate{2, 4}));

    int nCount = 0;
    EXPECT_TRUE(AutoPathFinder::GetNextFirstCellInPath(walker.m_Path, {1, 1}, nCount, n));
    EXPECT_TRUE(n == (_Coordinate{2, 2}));
    // The count starts at the start end and includes the node found: (0,0) is 1 and (1,1) is 2.
    // When nothing matches it has passed the 5 nodes of the path.
    EXPECT_EQ(nCount, 2);
    EXPECT_FALSE(AutoPathFinder::GetNextFirstCellInPath(walker.m_Path, {9, 9}, nCount, n));
    EXPECT_EQ(nCount, 5);
    // Measured as |dx| + |dy|, the nodes (1,1), (2,2) and (3,3) are each 2 away from (3,1), so the
    // order of the scan decides.
    EXPECT_TRUE(AutoPathFinder::GetNearestPos(walker.m_Path, {3, 1}) == (_Coordinate{1, 1}))
        << "first from the start end";
    EXPECT_TRUE(AutoPathFinder::GetNearestPos(walker.m_Path, {3, 3}) == (_Coordinate{3, 3}));
}

TEST_F(WalkerTest, StraightLineTest) {
    Block(75, 200, 75, 200);
    // Column 69 matters for a line at x = 70 * 32, which runs on the border between cells 69 and
    // 70. Down to row 208 the left cells are free; on the way to row 215 the line passes the
    // blocked rows 210 to 212.
    Block(69, 210, 69, 212);
    Load();
    const _Coordinate p{70 * 32 + 16, 200 * 32 + 16};
    EXPECT_TRUE(walker.CanAdvanceDirectly({70 * 32 + 16, 201 * 32 + 16}, {80, 205})) << "free segment";
    EXPECT_FALSE(walker.CanAdvanceDirectly(p, {80, 200})) << "through a blocked cell";
    EXPECT_TRUE(walker.CanRunStraight({70 * 32, 205 * 32 + 16}, {70 * 32, 208 * 32})) << "left cell free";
    EXPECT_FALSE(walker.CanRunStraight({70 * 32, 205 * 32 + 16}, {70 * 32, 215 * 32})) << "on a border, left blocked";
    EXPECT_TRUE(walker.CanRunStraight({71 * 32 + 1, 205 * 32 + 16}, {71 * 32 + 1, 215 * 32}));
    EXPECT_TRUE(walker.CanAdvanceDirectly({10 * 32 + 16, 20 * 32 + 16}, {136, 20})) << "127 steps";
    EXPECT_FALSE(walker.CanAdvanceDirectly({10 * 32 + 16, 20 * 32 + 16}, {138, 20})) << "longer than 128 cells";
    EXPECT_FALSE(walker.CanAdvanceDirectly({-1, 5}, {3, 3}));
    EXPECT_FALSE(walker.CanAdvanceDirectly({5, 5}, {-3, 3}));
    // A corner crossing needs both side cells free.
    Block(101, 250, 101, 250);
    Load();
    // The line leaves cell (100,250) through its corner into (101,251). Of the two side cells,
    // (100,251) is free and (101,250) is blocked, so it is refused; the same diagonal four rows
    // lower is free.
    EXPECT_FALSE(walker.CanRunStraight({100 * 32 + 16, 250 * 32 + 16}, {102 * 32 + 16, 252 * 32 + 16}));
    EXPECT_TRUE(walker.CanRunStraight({100 * 32 + 16, 254 * 32 + 16}, {102 * 32 + 16, 256 * 32 + 16}));
    g_MapObstacleMgr.Clear();
    EXPECT_FALSE(walker.CanAdvanceDirectly({10 * 32 + 16, 20 * 32 + 16}, {12, 20})) << "no map";
}

TEST_F(WalkerTest, RunIsSentOnceAndAgainWhenStuck) {
    Load();
    // The path is set by hand: the goal cell and the character's own cell. Nothing in the test
    // moves the character, so after the first order it counts as stuck.
    walker.m_Path = {{CELL_X + 1, CELL_Y}, {CELL_X, CELL_Y}};
    walker.m_Goal = {CELL_X + 1, CELL_Y};
    Loops(1);
    ASSERT_EQ(Runs(), 1u);
    EXPECT_EQ(w.Named("SendClientCmdRun")[0],
              "SendClientCmdRun " + std::to_string((CELL_X + 1) * 32 + 16) + " " + std::to_string(CELL_Y * 32 + 16));
    EXPECT_EQ(m_pNpc->m_Command, int(do_run));
    // A stuck check comes due every 6 loops: the order goes out in loop 1, then in 7 and 13, with
    // nothing in the five loops between.
    Loops(5);
    EXPECT_EQ(Runs(), 1u) << "already running there";
    Loops(1);
    EXPECT_EQ(Runs(), 2u) << "stuck: sent again";
    Loops(5);
    EXPECT_EQ(Runs(), 2u);
    Loops(1);
    EXPECT_EQ(Runs(), 3u);
    // A character that cannot move gets nothing.
    m_pNpc->m_RandMoveFrames = 3;
    // Twelve loops span two such periods, so an order would show if the walker ignored the state
    // of the character.
    Loops(12);
    EXPECT_EQ(Runs(), 3u);
    m_pNpc->m_RandMoveFrames = 0;
    m_pNpc->m_Doing = do_attack;
    Loops(12);
    EXPECT_EQ(Runs(), 3u);
}

TEST_F(WalkerTest, StallsOnTheTargetEndTheWalkSilently) {
    Load();
    walker.m_Path = Row(90, 240, 5);
    walker.m_Goal = {94, 240};
    walker.m_Target = {CELL_X, CELL_Y}; // standing on a target the path no longer holds
    // The last position equals the present one and its time is now, so the first period already
    // counts as standing still.
    walker.m_LastPos = {CELL_X * 32 + 4, CELL_Y * 32 + 8};
    walker.m_uLastMoveLoop = g_SubWorldSet.m_nLoopRate;
    // 60 loops are ten periods of 6, the highest count that keeps the path; six more bring the
    // eleventh.
    Loops(60);
    EXPECT_EQ(walker.m_nStallCount, 10);
    EXPECT_FALSE(walker.m_Path.empty());
    Loops(6);
    EXPECT_TRUE(walker.m_Path.empty()) << "the 11th stall stops";
    EXPECT_TRUE(w.notes.messages.empty());
}

TEST_F(WalkerTest, TwentyMissesPlanAgain) {
    Load();
    walker.m_Path = Row(90, 240, 30); // the character stands off this path
    walker.m_Goal = {119, 240};
    // The target lies away from the character, so periods without movement count as misses here
    // and not as stalls on the target.
    walker.m_Target = {95, 240};
    walker.m_WalkPoint = {95 * 32 + 16, 240 * 32 + 16};
    walker.m_LastPos = {CELL_X * 32 + 4, CELL_Y * 32 + 8};
    walker.m_uLastMoveLoop = g_SubWorldSet.m_nLoopRate;
    // One miss per 6 loops: 19 after 114 loops. The next period brings the twentieth, which
    // empties the path and searches again from the present cell to the old goal.
    Loops(19 * 6);
    EXPECT_EQ(walker.m_nMissCount, 19);
    EXPECT_EQ(walker.m_nFindMode, int(AutoPathFinder::FIND_PATH_WALKING));
    Loops(6);
    EXPECT_EQ(walker.m_nFindMode, int(AutoPathFinder::FIND_PATH_REPLANNED));
    EXPECT_TRUE(walker.m_Path.empty());
    ASSERT_TRUE(walker.IsPathFound());
    EXPECT_TRUE(walker.m_Search.GetPath().front() == (_Coordinate{119, 240}));
    EXPECT_TRUE(walker.m_Search.GetPath().back() == (_Coordinate{CELL_X, CELL_Y}));
    // The walker picks up the finished search in the following loop, not in the one that started
    // it.
    Loops(1);
    EXPECT_EQ(walker.m_nFindMode, int(AutoPathFinder::FIND_PATH_WALKING));
    EXPECT_EQ(walker.m_Path.size(), walker.m_Search.GetPath().size()) << "the new path taken over";
}

TEST_F(WalkerTest, RoutePointsMatchThePlainSearch) {
    std::mt19937 rng(75);
    const int dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int t = 0; t < 200; ++t) {
        // A self-avoiding walk, goal first.
        Path p;
        std::set<std::pair<int, int>> seen;
        // Paths are made up and stored directly in the walker, so no obstacle map is loaded. The
        // seed is fixed, and a failing path number can be run again.
        _Coordinate c{int(rng() % 50), int(rng() % 50)};
        const int nLen = 1 + int(rng() % 80);
        for (int i = 0; i < nLen; ++i) {
            p.push_back(c);
            seen.insert({c.x, c.y});
            int d = int(rng() % 8), tries = 0;
            // The directions are in turning order, so a taken cell makes the walk turn by 45
            // degrees and try again. With eight taken neighbours the path simply ends early. No
            // cell occurs twice, which gives a look-up by cell one answer at most.
            while (tries < 8 && seen.count({c.x + dirs[d][0], c.y + dirs[d][1]})) {
                d = (d + 1) % 8;
                ++tries;
            }
            if (tries == 8)
                break;
            c = {c.x + dirs[d][0], c.y + dirs[d][1]};
        }
        walker.m_Path = p;
        walker.m_nNodeSize = 1 + int(rng() % 3);
        // About half the look-ups use a node of the path; the others use a random cell, which is
        // often off it.
        const _Coordinate k = rng() % 2 ? p[rng() % p.size()] : _Coordinate{int(rng() % 60), int(rng() % 60)};
        std::vector<std::pair<int, int>> ours, ref;
        walker.GetWalkingPos(ours, k);
        testsupport::OracleWalkingPos(p, k, walker.m_nNodeSize, ref);
        ASSERT_EQ(ours, ref) << "path " << t;
    }
    walker.m_Path.clear();
    // Filled beforehand, so an empty result shows that the call clears the vector even when there
    // is no path.
    std::vector<std::pair<int, int>> out{{1, 1}};
    walker.GetWalkingPos(out);
    EXPECT_TRUE(out.empty());
    Loops(3); // an empty path does nothing
    EXPECT_EQ(Runs(), 0u);
}

} // namespace
