// A* searches on 512 x 512 obstacle maps. Each case is a pair: *_ours runs
// AStarPathFinder::FindPath, *_ref the textbook search (std::priority_queue with lazy
// deletion, hash maps and a hash set) with the same cost function; scripts/test --bench
// prints the ratio. Before timing, each case checks that both agree on found or not found
// and, where the goal's 8 neighbours are free, on the path cost; ours must also repeat a
// search without allocating.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "autoplay/astar_path_finder.h"
#include "counting_new.h"
#include "support/obstacle_maps.h"

namespace {

// bFreeGoal says whether the path cost must equal the reference; without it only found or not
// found is compared.
struct Case {
    ObstacleMapEntry map;
    _Coordinate start, goal;
    bool bFreeGoal;
};

// One finder serves all cases. It is built on first use, with InitPool() run before any search,
// and lives until the process ends.
AStarPathFinder &Finder() {
    static AStarPathFinder *s_pFinder = [] {
        auto *p = new AStarPathFinder;
        p->InitPool();
        return p;
    }();
    return *s_pFinder;
}

// Reads the path of the latest FindPath, so call it before another search. Steps are summed from
// the last element to the first: with three points, p[2] to p[1], then p[1] to p[0]. Fewer than
// two points cost 0.
int64_t PathCost(const Case &c) {
    const std::vector<_Coordinate> &p = Finder().GetPath();
    int64_t sum = 0;
    for (size_t i = p.size(); i-- > 1;)
        sum += GetCostInUnarySearch(&c.map, p[i], p[i - 1]);
    return sum;
}

Case Random(uint32_t seed) {
    Case c{testsupport::RandomObstacleMap(512, 512, 25, seed), {5, 5}, {506, 506}, true};
    testsupport::ClearAround(c.map, 5, 5);
    testsupport::ClearAround(c.map, 506, 506);
    return c;
}

// Builds each case once and caches it, so both halves of a pair search the same map. References
// stay valid as more cases are added, because std::map does not move its elements.
const Case &Get(const std::string &name) {
    static std::map<std::string, Case> s_Cases;
    auto it = s_Cases.find(name);
    if (it != s_Cases.end())
        return it->second;
    Case c;
    if (name == "Open") {
        c = {testsupport::OpenObstacleMap(), {5, 5}, {506, 506}, true};
    } else if (name == "Random1") {
        c = Random(1);
    } else if (name == "Random2") {
        c = Random(2);
    } else if (name == "Random3") {
        c = Random(3);
    } else if (name == "Maze") {
        c = {testsupport::MazeObstacleMap(512, 512, 3), {1, 1}, {509, 509}, false};
    } else if (name == "NoPath") {
        c = {testsupport::OpenObstacleMap(), {5, 5}, {500, 500}, false};
        testsupport::RingAround(c.map, 500, 500);
    } else { // BlockedStart
        // Random(4) clears around the start, so the start cell is blocked only afterwards. A name
        // not listed above also ends up here.
        c = Random(4);
        testsupport::SetObstacleCell(c.map, 5, 5, OBSTACLE_BLOCKED);
        c.bFreeGoal = true;
    }
    return s_Cases.emplace(name, std::move(c)).first->second;
}

// Empty when both searches agree and ours repeats without allocating.
std::string Check(const Case &c) {
    // A negative reference cost means that no path was found.
    const int64_t ref = testsupport::TextbookAStar(&c.map, GetCostInUnarySearch, c.start, c.goal);
    const bool found = Finder().FindPath(&c.map, GetCostInUnarySearch, c.start, c.goal);
    if (found != (ref >= 0))
        return "found and not found disagree";
    if (found && c.bFreeGoal && PathCost(c) != ref)
        return "path costs disagree";
    // Counted after the first search, so that whatever it had to allocate for this map is left
    // out.
    const long before = g_Allocations.load();
    Finder().FindPath(&c.map, GetCostInUnarySearch, c.start, c.goal);
    if (g_Allocations.load() != before)
        return "a repeated search allocated";
    return "";
}

// Building the map and checking it happen before the timed loop. A failed check skips the
// benchmark with its message instead of timing a wrong result.
void Ours(benchmark::State &state, const char *name) {
    const Case &c = Get(name);
    const std::string err = Check(c);
    if (!err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Finder().FindPath(&c.map, GetCostInUnarySearch, c.start, c.goal));
}

void Ref(benchmark::State &state, const char *name) {
    const Case &c = Get(name);
    const std::string err = Check(c);
    if (!err.empty()) {
        state.SkipWithError(err.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(testsupport::TextbookAStar(&c.map, GetCostInUnarySearch, c.start, c.goal));
}

// ASTAR_PAIR(Maze) defines and registers BM_AStarMaze_ours and BM_AStarMaze_ref and passes "Maze"
// to Get(), so a new name also needs its own branch there. The last line has no semicolon because
// the use supplies it.
#define ASTAR_PAIR(name)                                                                                               \
    void BM_AStar##name##_ours(benchmark::State &state) {                                                              \
        Ours(state, #name);                                                                                            \
    }                                                                                                                  \
    void BM_AStar##name##_ref(benchmark::State &state) {                                                               \
        Ref(state, #name);                                                                                             \
    }                                                                                                                  \
    BENCHMARK(BM_AStar##name##_ours)->Unit(benchmark::kMillisecond);                                                   \
    BENCHMARK(BM_AStar##name##_ref)->Unit(benchmark::kMillisecond)

ASTAR_PAIR(Open);
ASTAR_PAIR(Random1);
ASTAR_PAIR(Random2);
ASTAR_PAIR(Random3);
ASTAR_PAIR(Maze);
ASTAR_PAIR(NoPath);
ASTAR_PAIR(BlockedStart);

} // namespace
