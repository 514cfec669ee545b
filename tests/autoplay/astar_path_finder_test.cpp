// The A* path finder on hand-made obstacle maps: routes, costs, expansion counts, the pool
// bound and the cost functions.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "autoplay/astar_path_finder.h"
#include "support/obstacle_maps.h"

namespace {

using testsupport::ObstacleMapFromRows;
using Path = std::vector<_Coordinate>;

// Nodes are written in stored order, goal first, so a walk from (0,0) to (2,0) reads
// "(2,0)(1,0)(0,0)"; expected strings must use the same order.
std::string Text(const Path &p) {
    std::string s;
    for (const _Coordinate &c : p)
        s += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    return s;
}

// The cost of a path (goal first) under the cost function; -1 when a step is refused.
int64_t PathCost(const ObstacleMapEntry &map, AStarCostFunc pCost, const Path &p) {
    int64_t sum = 0;
    // Walks from the start, which is the last element, towards the goal: with 3 nodes i is 2, then
    // 1, pricing p[2] to p[1] and p[1] to p[0]. Direction matters because the cost depends on the
    // cell entered. An empty or one-node path takes no step and costs 0.
    for (size_t i = p.size(); i-- > 1;) {
        const int c = pCost(&map, p[i], p[i - 1]);
        if (c < 0)
            return -1;
        sum += c;
    }
    return sum;
}

// One finder for the whole file: its pool is made once, as the robot's is.
AStarPathFinder &Finder() {
    // Held by pointer and not deleted, so no destructor runs at program exit. The tests share its
    // state: the last path, the counters and the pool carry over from one search to the next.
    static AStarPathFinder *s_pFinder = new AStarPathFinder;
    return *s_pFinder;
}

std::vector<std::string> Rows(int n, const std::string &row) {
    return std::vector<std::string>(size_t(n), row);
}

// One search with its expected outcome. A sentinel switches off just its own check; 0 is a real
// expectation for the cost and the expansions, as in "same cell", so those are compared with >= 0.
struct Case {
    const char *name;
    ObstacleMapEntry map;
    AStarCostFunc cost;
    _Coordinate start, goal;
    bool found;
    std::string path; // empty: not checked
    int64_t cost_sum; // -1: not checked
    int expansions;   // -1: not checked
    int nodes;        // -1: not checked
    size_t length;    // 0: not checked
};

TEST(AStarPathFinder, TableOfRoutes) {
    // The wall is column 3, rows 1 to 3. A unary step costs 10 straight or 14 diagonal, times one
    // plus the blocked neighbours of the cell entered, where cells outside the map count as
    // blocked. Route A: 14 into (1,1), 14 x 5 into (2,0), 10 x 5 each into (3,0) and (4,0), 14
    // each into (5,1) and (6,2), 10 x 4 into (7,2), together 252.
    const std::vector<std::string> a = {"........", "...#....", "...#....", "...#....", "........"};
    ObstacleMapEntry blockedGoalNode = ObstacleMapFromRows(Rows(6, "........"));
    // A binary node is 2 x 2 cells, so cell (6,3) blocks node (3,1), the goal. The path then stops
    // beside it: 14 into (1,1) and 10 x 2 into (2,1), which has one blocked neighbour, make 34.
    testsupport::SetObstacleCell(blockedGoalNode, 6, 3, OBSTACLE_BLOCKED);
    // A step along row 3 has three blocked cells below it and costs at least 40, so the cheapest
    // route climbs to row 2: 14, then seven steps of 10, then 14 x 6 into the corner (9,3),
    // together 168.
    std::vector<std::string> wall = Rows(4, "..........");
    wall.push_back("##########");
    // In "wall" the 4 x 5 = 20 cells left of the barrier are made and expanded before the search
    // gives up. "long strip" costs 3273 x 10 plus 40 into the edge cell, 32770, more than a signed
    // 16-bit number holds. "open 512" is 501 diagonals of 14 with one expansion per step.
    const std::vector<Case> cases = {
        {"A",
         ObstacleMapFromRows(a),
         GetCostInUnarySearch,
         {0, 2},
         {7, 2},
         true,
         "(7,2)(6,2)(5,1)(4,0)(3,0)(2,0)(1,1)(0,2)",
         252,
         22,
         34,
         0},
        {"same cell", ObstacleMapFromRows(a), GetCostInUnarySearch, {2, 2}, {2, 2}, true, "(2,2)", 0, 0, 1, 0},
        {"wall",
         ObstacleMapFromRows(Rows(5, "....#...")),
         GetCostInUnarySearch,
         {0, 2},
         {7, 2},
         false,
         "",
         -1,
         20,
         20,
         0},
        {"blocked goal node",
         blockedGoalNode,
         GetCostInBinarySearch,
         {0, 0},
         {3, 1},
         true,
         "(2,1)(1,1)(0,0)",
         34,
         -1,
         -1,
         0},
        {"blocked start",
         ObstacleMapFromRows({"#.......", "........", "........"}),
         GetCostInUnarySearch,
         {0, 0},
         {5, 2},
         true,
         "(5,2)(4,1)(3,1)(2,1)(1,1)(0,0)",
         114,
         -1,
         -1,
         0},
        {"blocked goal cell",
         ObstacleMapFromRows({"........", "......#.", "........"}),
         GetCostInUnarySearch,
         {0, 1},
         {6, 1},
         true,
         "(5,1)(4,1)(3,1)(2,1)(1,1)(0,1)",
         60,
         -1,
         -1,
         0},
        {"ternary",
         ObstacleMapFromRows(Rows(9, ".........")),
         GetCostInTernarySearch,
         {0, 0},
         {2, 2},
         true,
         "(2,2)(1,1)(0,0)",
         28,
         -1,
         -1,
         0},
        {"along a wall",
         ObstacleMapFromRows(wall),
         GetCostInUnarySearch,
         {0, 3},
         {9, 3},
         true,
         "(9,3)(8,2)(7,2)(6,2)(5,2)(4,2)(3,2)(2,2)(1,2)(0,3)",
         168,
         -1,
         -1,
         0},
        {"long strip",
         testsupport::OpenObstacleMap(3275, 9),
         GetCostInUnarySearch,
         {0, 4},
         {3274, 4},
         true,
         "",
         32770,
         -1,
         -1,
         3275},
        {"open 512",
         testsupport::OpenObstacleMap(),
         GetCostInUnarySearch,
         {5, 5},
         {506, 506},
         true,
         "",
         7014,
         501,
         -1,
         502},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AStarPathFinder &f = Finder();
        EXPECT_EQ(f.FindPath(&c.map, c.cost, c.start, c.goal), c.found);
        // Finished says that the search has ended, not that it found a route, so it holds for the
        // failing "wall" case too.
        EXPECT_TRUE(f.IsFinished());
        EXPECT_FALSE(f.IsPoolExhausted());
        const Path &p = f.GetPath();
        if (!c.found) {
            EXPECT_TRUE(p.empty());
        }
        if (!c.path.empty()) {
            EXPECT_EQ(Text(p), c.path);
        }
        if (c.cost_sum >= 0) {
            EXPECT_EQ(PathCost(c.map, c.cost, p), c.cost_sum);
        }
        if (c.expansions >= 0) {
            EXPECT_EQ(f.GetExpansions(), c.expansions);
        }
        if (c.nodes >= 0) {
            EXPECT_EQ(f.GetNodesMade(), c.nodes);
        }
        if (c.length) {
            EXPECT_EQ(p.size(), c.length);
        }
        // Only the start end is compared, because a blocked goal makes the path stop on a
        // neighbour of the goal.
        if (c.found && !p.empty()) {
            EXPECT_TRUE(p.back() == c.start) << "the path ends at the start";
        }
    }
}

// Goals whose 8 neighbours are free cost exactly what the textbook search finds.
TEST(AStarPathFinder, CostsEqualTheTextbookSearch) {
    for (uint32_t seed : {1u, 2u}) {
        ObstacleMapEntry map = testsupport::RandomObstacleMap(512, 512, 25, seed);
        std::mt19937 rng(seed * 7919u);
        for (int i = 0; i < 5; ++i) {
            // Coordinates run from 6 to 505, so the 3 x 3 block around each point lies inside the
            // 512 x 512 map. Braced initialisers evaluate left to right, which fixes the pairs for
            // a given seed.
            const _Coordinate s{int(rng() % 500) + 6, int(rng() % 500) + 6};
            const _Coordinate g{int(rng() % 500) + 6, int(rng() % 500) + 6};
            // Both places are cleared before either search runs, so the reference and the finder
            // see the same map. The clearings stay for the later pairs of that seed.
            testsupport::ClearAround(map, s.x, s.y);
            testsupport::ClearAround(map, g.x, g.y);
            SCOPED_TRACE("seed " + std::to_string(seed) + " pair " + std::to_string(i));
            const int64_t ref = testsupport::TextbookAStar(&map, GetCostInUnarySearch, s, g);
            const bool found = Finder().FindPath(&map, GetCostInUnarySearch, s, g);
            EXPECT_EQ(found, ref >= 0);
            if (found) {
                // Costs are compared rather than routes, since several routes can share the lowest
                // cost.
                EXPECT_EQ(PathCost(map, GetCostInUnarySearch, Finder().GetPath()), ref);
            }
        }
    }
    ObstacleMapEntry maze = testsupport::MazeObstacleMap(512, 512, 3);
    const int64_t ref = testsupport::TextbookAStar(&maze, GetCostInUnarySearch, {1, 1}, {509, 509});
    // A positive reference is required first; without a route there would be no cost to compare.
    ASSERT_GT(ref, 0);
    ASSERT_TRUE(Finder().FindPath(&maze, GetCostInUnarySearch, {1, 1}, {509, 509}));
    EXPECT_EQ(PathCost(maze, GetCostInUnarySearch, Finder().GetPath()), ref);
}

TEST(AStarPathFinder, UnreachableAndPoolLimit) {
    ObstacleMapEntry open = testsupport::OpenObstacleMap();
    testsupport::RingAround(open, 500, 500);
    AStarPathFinder &f = Finder();
    EXPECT_FALSE(f.FindPath(&open, GetCostInUnarySearch, {5, 5}, {500, 500}));
    EXPECT_TRUE(f.IsFinished());
    EXPECT_TRUE(f.GetPath().empty());
    // Every reachable cell is expanded before the goal is known to be cut off: 512 x 512 = 262144
    // cells less the 25 that are the ring and what it encloses.
    EXPECT_EQ(f.GetExpansions(), 262119);
    EXPECT_FALSE(f.IsPoolExhausted()) << "unreachable, not too far";

    ObstacleMapEntry big = testsupport::OpenObstacleMap(1024, 1024);
    testsupport::RingAround(big, 1000, 1000);
    EXPECT_FALSE(f.FindPath(&big, GetCostInUnarySearch, {5, 5}, {1000, 1000}));
    EXPECT_TRUE(f.IsFinished());
    EXPECT_TRUE(f.GetPath().empty());
    // The larger map has 1024 x 1024 = 1048576 cells. The search stops exactly when the pool is
    // used up; the result looks like an unreachable goal, and only IsPoolExhausted tells the two
    // apart.
    EXPECT_EQ(f.GetNodesMade(), int(AStarPathFinder::NODE_POOL_SIZE));
    EXPECT_TRUE(f.IsPoolExhausted());

    // The pool is whole again for the next search.
    ObstacleMapEntry small = ObstacleMapFromRows(Rows(3, "...."));
    EXPECT_TRUE(f.FindPath(&small, GetCostInUnarySearch, {0, 0}, {3, 2}));
    EXPECT_FALSE(f.IsPoolExhausted());
}

TEST(AStarPathFinder, NullMapOrCostKeepsThePreviousResult) {
    AStarPathFinder &f = Finder();
    ObstacleMapEntry map = ObstacleMapFromRows(Rows(3, "...."));
    ASSERT_TRUE(f.FindPath(&map, GetCostInUnarySearch, {0, 0}, {3, 2}));
    // Copied out as text, so the comparison at the end does not depend on what the finder holds by
    // then.
    const std::string before = Text(f.GetPath());
    EXPECT_FALSE(f.FindPath(nullptr, GetCostInUnarySearch, {0, 0}, {1, 1}));
    EXPECT_FALSE(f.FindPath(&map, nullptr, {0, 0}, {1, 1}));
    // After a refused call the finder still reports finished and still holds the older path, so a
    // caller must go by the return value of FindPath.
    EXPECT_TRUE(f.IsFinished());
    EXPECT_EQ(Text(f.GetPath()), before);
}

TEST(AStarPathFinder, ExtremeCoordinatesAndBrokenMaps) {
    AStarPathFinder &f = Finder();
    ObstacleMapEntry map = ObstacleMapFromRows(Rows(3, "...."));
    const _Coordinate far[] = {{INT_MIN, 0}, {INT_MAX, INT_MAX}, {-5, -5}, {0, INT_MIN}};
    for (const _Coordinate &c : far) {
        EXPECT_FALSE(f.FindPath(&map, GetCostInUnarySearch, {0, 0}, c));
        // In binary search a node coordinate stands for two cells, and doubling INT_MAX or INT_MIN
        // does not fit an int; such a start must simply be refused.
        EXPECT_FALSE(f.FindPath(&map, GetCostInBinarySearch, c, {1, 1}));
        EXPECT_TRUE(f.IsFinished());
    }
    // A start at (-1, -1), the mark of the start's own parent, is not repeated.
    EXPECT_TRUE(f.FindPath(&map, GetCostInUnarySearch, {-1, -1}, {-1, 0}));
    // The goal (-1,0) lies outside the map and so counts as blocked, and the start is already next
    // to it: the path is the start alone.
    EXPECT_EQ(Text(f.GetPath()), "(-1,-1)");
    // Width or height 0, a short cell vector, origins near the int limits.
    ObstacleMapEntry empty;
    ObstacleMapEntry shortCells = ObstacleMapFromRows(Rows(4, "...."));
    // Six of the 16 values remain. Row by row they cover row 0 and the first two cells of row 1,
    // so (3,1), at index 7, has no value while (3,0) does.
    shortCells.cells.resize(6);
    // Four cells from INT_MAX - 3 end exactly at INT_MAX, so the last cell is valid while its
    // right and lower neighbours have no int coordinate. The 64-bit arguments below can name those
    // without overflow.
    ObstacleMapEntry nearMax = ObstacleMapFromRows(Rows(4, "...."), INT_MAX - 3, INT_MAX - 3);
    ObstacleMapEntry nearMin = ObstacleMapFromRows(Rows(4, "...."), INT_MIN, INT_MIN);
    EXPECT_FALSE(f.FindPath(&empty, GetCostInUnarySearch, {0, 0}, {3, 3}));
    EXPECT_EQ(g_ObstacleCell(&empty, 0, 0), OBSTACLE_BLOCKED);
    EXPECT_EQ(g_ObstacleCell(&shortCells, 3, 1), OBSTACLE_BLOCKED) << "beyond the vector";
    EXPECT_EQ(g_ObstacleCell(&shortCells, 1, 0), 0);
    EXPECT_TRUE(f.FindPath(&shortCells, GetCostInUnarySearch, {0, 0}, {3, 0}));
    EXPECT_EQ(g_ObstacleCell(&nearMax, INT_MAX, INT_MAX), 0);
    EXPECT_EQ(g_ObstacleCell(&nearMax, int64_t(INT_MAX) + 1, INT_MAX), OBSTACLE_BLOCKED);
    EXPECT_EQ(g_ObstacleCell(&nearMin, INT_MIN, INT_MIN), 0);
    EXPECT_EQ(g_ObstacleCell(&nearMin, int64_t(INT_MIN) - 1, INT_MIN), OBSTACLE_BLOCKED);
    // The corner cell has five neighbours outside the map, hence one plus five.
    EXPECT_EQ(GetCostInUnarySearch(&nearMax, {INT_MAX - 1, INT_MAX - 1}, {INT_MAX, INT_MAX}), 14 * 6);
    EXPECT_EQ(GetCostInTernarySearch(&nearMin, {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN + 1}), ASTAR_NO_STEP);
}

TEST(AStarPathFinder, CostFunctionsAndMapPoints) {
    // Straight unary steps into a cell with n blocked neighbours cost 10 (1 + n).
    for (int n = 0; n <= 8; ++n) {
        std::vector<std::string> rows = Rows(5, ".....");
        const int around[8][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
        for (int i = 0; i < n; ++i)
            rows[around[i][1]][around[i][0]] = '#';
        const ObstacleMapEntry map = ObstacleMapFromRows(rows);
        SCOPED_TRACE(n);
        // The two points are two cells apart in one column, and from n = 2 on the cell between
        // them is blocked. The step is still priced, because a straight step looks only at the
        // cell entered and its neighbours.
        EXPECT_EQ(GetCostInUnarySearch(&map, {2, 0}, {2, 2}), 10 * (1 + n)) << "straight is never tested further";
    }
    const ObstacleMapEntry corner = ObstacleMapFromRows({"....", ".#..", "...."});
    EXPECT_EQ(GetCostInUnarySearch(&corner, {0, 0}, {1, 0}), 10 * 5) << "outside counts blocked";
    EXPECT_EQ(GetCostInUnarySearch(&corner, {2, 2}, {1, 1}), ASTAR_NO_STEP) << "blocked to";
    EXPECT_EQ(GetCostInUnarySearch(&corner, {0, 0}, {1, 1}), ASTAR_NO_STEP);
    // The diagonal passes (2,0), which is free, and (1,1), which is blocked; one blocked side cell
    // is enough to refuse it.
    EXPECT_EQ(GetCostInUnarySearch(&corner, {1, 0}, {2, 1}), ASTAR_NO_STEP) << "one blocked corner";
    EXPECT_EQ(GetCostInUnarySearch(&corner, {2, 0}, {3, 1}), 14 * 4);
    EXPECT_EQ(GetCostInUnarySearch(&corner, {0, 0}, {2, 2}), ASTAR_NO_STEP) << "not one node each way";
    EXPECT_EQ(GetCostInUnarySearch(&corner, {3, 2}, {4, 2}), ASTAR_NO_STEP) << "outside the map";
    const ObstacleMapEntry open9 = ObstacleMapFromRows(Rows(9, "........."));
    EXPECT_EQ(GetCostInTernarySearch(&open9, {0, 0}, {1, 0}), 10) << "ternary ignores crowding";
    EXPECT_EQ(GetCostInTernarySearch(&open9, {0, 0}, {1, 1}), 14);
    EXPECT_EQ(GetCostInTernarySearch(&open9, {2, 2}, {3, 2}), ASTAR_NO_STEP);
    EXPECT_EQ(GetCostInBinarySearch(&open9, {0, 0}, {1, 0}), 10 * (1 + 3));
    // Nine cells hold four whole binary nodes, 0 to 3; node 4 would need cells 8 and 9. Node (3,1)
    // therefore has three blocked neighbours.
    EXPECT_EQ(GetCostInBinarySearch(&open9, {2, 1}, {3, 1}), 10 * (1 + 3)) << "node 4 is partly outside: blocked";
    // Node (0,0) covers cells 0 to 1 both ways and so contains the blocked (1,1); node (1,0)
    // starts at cell 2.
    EXPECT_EQ(GetObstacleInBinarySearch(&corner, 0, 0), OBSTACLE_BLOCKED);
    EXPECT_EQ(GetObstacleInBinarySearch(&corner, 1, 0), 0);
    EXPECT_EQ(GetObstacleInTernarySearch(&open9, 2, 2), 0);
    EXPECT_EQ(GetObstacleInTernarySearch(&open9, 3, 2), OBSTACLE_BLOCKED);
    _Coordinate p{0, 0};
    GetNewMapPosInUnarySearch({9, 9}, {3, 4}, p);
    // The result is the centre of the node in map points, with 32 points to a cell: 3 x 32 + 16 =
    // 112. Binary nodes are 64 wide, 3 x 64 + 32 = 224, and ternary ones 96, 3 x 96 + 48 = 336.
    // The first argument does not change the result.
    EXPECT_TRUE(p == (_Coordinate{112, 144}));
    GetNewMapPosInBinarySearch({9, 9}, {3, 4}, p);
    EXPECT_TRUE(p == (_Coordinate{224, 288}));
    GetNewMapPosInTernarySearch({9, 9}, {3, 4}, p);
    EXPECT_TRUE(p == (_Coordinate{336, 432}));
}

} // namespace
