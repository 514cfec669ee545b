// A crowded world frame (the crowded-frame fixture: ground, buildings, 200 NPC bodies with names,
// bars and 100 damage numbers, missiles and skill effects) at 1280 x 720: the replayed paint
// calls, the engine's visit and glFinish, against the same frame with every batch path off (one
// draw call per sprite). Main-thread CPU time, so that the rasteriser's threads are not counted;
// allocations per frame through the counting allocator.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/counting_new.h"
#include "bench/frame_bench.h"
#include "platform/engine/draw_stats.h"
#include "render/npc_sprite_batch.h"
#include "support/crowded_frame.h"

namespace {

constexpr double kBudgetMs = 16.7;
constexpr int kFrames = 200, kSmokeFrames = 5;

using framebench::ThreadCpuSeconds;

int Frames() {
    return framebench::Frames(kFrames, kSmokeFrames);
}

int FourUnits() {
    return 4;
}

void Run(benchmark::State &state, bool bBatch) {
    setenv("DEBUG_G1_EFFECT_BATCH", bBatch ? "1" : "0", 1);
    setenv("DEBUG_G1_NAME_BATCH", bBatch ? "1" : "0", 1);
    // Too few texture units for the NPC stream's program: bodies drawn sprite by sprite.
    G1NpcSpriteBatch::SetUnitQuery(bBatch ? nullptr : FourUnits);
    {
        testsupport::CrowdedFrame c;
        if (!c.ok()) {
            state.SkipWithError("no crowded frame");
        } else {
            c.frame();
            c.frame();
            uint32_t draws = 0;
            double total = 0;
            int64_t frames = 0;
            long allocs = 0;
            for (auto _ : state) {
                const long a0 = g_Allocations.load();
                const double t0 = ThreadCpuSeconds();
                draws = c.frame();
                const double dt = ThreadCpuSeconds() - t0;
                allocs += g_Allocations.load() - a0;
                total += dt;
                ++frames;
                state.SetIterationTime(dt);
            }
            const double ms = frames ? 1000.0 * total / static_cast<double>(frames) : 0;
            state.counters["draw_calls"] = draws;
            state.counters["quads"] = testsupport::CrowdedFrame::kQuads;
            state.counters["cpu_ms"] = ms;
            state.counters["allocs"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
            state.counters["budget_ratio"] = ms / kBudgetMs;
        }
    }
    G1NpcSpriteBatch::SetUnitQuery(nullptr);
    unsetenv("DEBUG_G1_EFFECT_BATCH");
    unsetenv("DEBUG_G1_NAME_BATCH");
}

void BM_CrowdedFrame_ours(benchmark::State &state) {
    Run(state, true);
}
BENCHMARK(BM_CrowdedFrame_ours)->UseManualTime()->Iterations(Frames())->Unit(benchmark::kMillisecond);

void BM_CrowdedFrame_ref(benchmark::State &state) {
    Run(state, false);
}
BENCHMARK(BM_CrowdedFrame_ref)->UseManualTime()->Iterations(Frames())->Unit(benchmark::kMillisecond);

} // namespace
