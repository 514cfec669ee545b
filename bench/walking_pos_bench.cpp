// The automatic walker's route points on a 5,000-node path, the character one node further
// each call: *_ours is AutoPathFinder::GetWalkingPos, *_ref the plain search that looks for
// every next node again from the start end of the path.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "autoplay/auto_path_finder.h"
#include "support/walking_pos_oracle.h"

namespace {

enum { NODES = 5000 };

// A winding path: rows of 100 nodes joined by diagonal steps, goal first.
std::vector<_Coordinate> Winding() {
    std::vector<_Coordinate> p;
    for (int i = 0; i < NODES; ++i) {
        const int row = i / 100, col = i % 100;
        p.push_back({row % 2 ? 99 - col : col, row});
    }
    return std::vector<_Coordinate>(p.rbegin(), p.rend());
}

AutoPathFinder &Walker() {
    static AutoPathFinder *s_pWalker = [] {
        auto *w = new AutoPathFinder;
        w->m_Path = Winding();
        return w;
    }();
    return *s_pWalker;
}

void BM_WalkingPos_ours(benchmark::State &state) {
    AutoPathFinder &w = Walker();
    std::vector<std::pair<int, int>> ours, ref;
    w.GetWalkingPos(ours, w.m_Path[NODES / 2]);
    testsupport::OracleWalkingPos(w.m_Path, w.m_Path[NODES / 2], 1, ref);
    if (ours != ref) {
        state.SkipWithError("the route points differ from the plain search's");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        w.GetWalkingPos(ours, w.m_Path[NODES - 1 - i]);
        benchmark::DoNotOptimize(ours.data());
        i = (i + 1) % NODES;
    }
}
BENCHMARK(BM_WalkingPos_ours)->Unit(benchmark::kMicrosecond);

void BM_WalkingPos_ref(benchmark::State &state) {
    AutoPathFinder &w = Walker();
    std::vector<std::pair<int, int>> ref;
    size_t i = 0;
    for (auto _ : state) {
        testsupport::OracleWalkingPos(w.m_Path, w.m_Path[NODES - 1 - i], 1, ref);
        benchmark::DoNotOptimize(ref.data());
        i = (i + 1) % NODES;
    }
}
BENCHMARK(BM_WalkingPos_ref)->Unit(benchmark::kMicrosecond);

} // namespace
