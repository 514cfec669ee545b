// The whole client's frame on a crowded town (the crowded-town fixture: the real main scene over
// the sample world's town, a loopback server's stream, 200 NPCs with names, titles, bars, bubbles
// and damage numbers, the HUD, the mini map, the chat strip and the bag): update, draw and
// glFinish; against the same frame's drawn nodes, read from the node tree once, as plain sprites
// over the same textures under one layer batched as the client's own layers are, drawn by the
// engine alone. Main-thread CPU time, so that the rasteriser's and the sockets' threads are not
// counted; allocations per frame on the frame's thread (the loopback server's thread is the
// fixture's). The frame profiler's sections are not reported: it times with the scene's clock,
// which the fixture steps by hand.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <functional>

#include "bench/counting_new.h"
#include "bench/frame_bench.h"
#include "render/effect_layer.h"
#include "support/crowded_town.h"
#include "support/node_mirror.h"

namespace {

constexpr int kFrames = 200, kSmokeFrames = 5;

// Frames of step (each after the stream's next piece, sent outside the measure), then the
// counters: draw calls of the last frame, quads, CPU ms, allocations per frame.
void Measure(benchmark::State &state, testsupport::CrowdedTown &t, int quads, const std::function<uint32_t()> &step) {
    uint32_t draws = 0;
    double total = 0;
    int64_t frames = 0;
    long allocs = 0;
    for (auto _ : state) {
        t.send();
        const long a0 = t_ThreadAllocations;
        const double t0 = framebench::ThreadCpuSeconds();
        draws = step();
        glFinish();
        const double dt = framebench::ThreadCpuSeconds() - t0;
        allocs += t_ThreadAllocations - a0;
        total += dt;
        ++frames;
        state.SetIterationTime(dt);
    }
    const double n = frames ? static_cast<double>(frames) : 1;
    state.counters["draw_calls"] = draws;
    state.counters["quads"] = quads;
    state.counters["cpu_ms"] = 1000.0 * total / n;
    state.counters["allocs"] = static_cast<double>(allocs) / n;
}

void BM_CrowdedTownFrame_ours(benchmark::State &state) {
    testsupport::CrowdedTown t;
    if (!t.ok()) {
        state.SkipWithError(t.why().c_str());
        return;
    }
    t.warm();
    Measure(state, t, testsupport::MirrorDrawnNodes(t.game(), nullptr), [&t] { return t.step(); });
}
BENCHMARK(BM_CrowdedTownFrame_ours)
    ->UseManualTime()
    ->Iterations(framebench::Frames(kFrames, kSmokeFrames))
    ->Unit(benchmark::kMillisecond);

void BM_CrowdedTownFrame_ref(benchmark::State &state) {
    testsupport::CrowdedTown t;
    if (!t.ok()) {
        state.SkipWithError(t.why().c_str());
        return;
    }
    t.warm();
    // The quads under one batched layer: the batching the client's own layers use.
    eng::Scene *plain = eng::Scene::create();
    G1EffectLayer *batched = G1EffectLayer::create("missile");
    plain->addChild(batched);
    const int quads = testsupport::MirrorDrawnNodes(t.game(), batched);
    t.h.engine.director().pushScene(plain);
    t.h.step(2);
    Measure(state, t, quads, [&t] {
        t.h.step();
        return eng::drawCallCount();
    });
    t.h.engine.director().popScene();
    t.h.step();
}
BENCHMARK(BM_CrowdedTownFrame_ref)
    ->UseManualTime()
    ->Iterations(framebench::Frames(kFrames, kSmokeFrames))
    ->Unit(benchmark::kMillisecond);

} // namespace
