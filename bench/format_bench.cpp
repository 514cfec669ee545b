// The formatter against the C library's snprintf on the texts the client builds most.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/sprintf.h"

static void BM_TextureKey_ours(benchmark::State &state) {
    char buf[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(t_snprintf(buf, sizeof(buf), "%u-%d-%d", 3987654321u, 17, 999));
        benchmark::ClobberMemory();
    }
}
static void BM_TextureKey_ref(benchmark::State &state) {
    char buf[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(buf, sizeof(buf), "%u-%d-%d", 3987654321u, 17, 999));
        benchmark::ClobberMemory();
    }
}
static void BM_Path_ours(benchmark::State &state) {
    char buf[128];
    for (auto _ : state) {
        benchmark::DoNotOptimize(t_snprintf(buf, sizeof(buf), "%s\\%s", "\\settings\\item", "weapon.txt"));
        benchmark::ClobberMemory();
    }
}
static void BM_Path_ref(benchmark::State &state) {
    char buf[128];
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintf(buf, sizeof(buf), "%s\\%s", "\\settings\\item", "weapon.txt"));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextureKey_ours);
BENCHMARK(BM_TextureKey_ref);
BENCHMARK(BM_Path_ours);
BENCHMARK(BM_Path_ref);
