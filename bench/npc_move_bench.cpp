// The direction rule of NPC movement over a million random vectors, against std::atan2
// rounded to the 64 directions. Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/world/direction.h"

namespace {

const std::vector<std::pair<int, int>> &Vectors() {
    static const std::vector<std::pair<int, int>> v = [] {
        std::mt19937 gen(7);
        std::uniform_int_distribution<int> d(-4000, 4000);
        std::vector<std::pair<int, int>> out(1000000);
        for (auto &p : out)
            p = {d(gen), d(gen)};
        return out;
    }();
    return v;
}

void BM_DirectionRule_ours(benchmark::State &state) {
    const auto &v = Vectors();
    for (auto _ : state) {
        int sum = 0;
        for (auto [x, y] : v)
            sum += g_GetDirIndex(x, y);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DirectionRule_ours)->Unit(benchmark::kMillisecond);

void BM_DirectionRule_ref(benchmark::State &state) {
    const auto &v = Vectors();
    const double k = 64.0 / (2.0 * M_PI);
    for (auto _ : state) {
        int sum = 0;
        for (auto [x, y] : v)
            sum += (x == 0 && y == 0) ? -1 : (static_cast<int>(std::lround(std::atan2(-x, y) * k)) & 63);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DirectionRule_ref)->Unit(benchmark::kMillisecond);

} // namespace
