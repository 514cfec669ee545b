// The whole client's frame on a crowded town (the crowded-town fixture: the real main scene over
// the sample world's town, a loopback server's stream, 200 NPCs with names, titles, bars, bubbles
// and damage numbers, the HUD, the mini map, the chat strip and the bag): update, draw and
// glFinish; against the same frame's drawn nodes, read from the node tree once, as plain sprites
// (a nine-slice as a plain nine-slice of the same size: the same quads) over the same textures
// under one layer batched as the client's own layers are, drawn by the engine alone. Main-thread CPU time, so that the rasteriser's and the sockets' threads are not
// counted; allocations per frame on the frame's thread (the loopback server's thread is the
// fixture's). The frame profiler, switched on as its property does on a device, splits the
// frame by its sections (mean ms per frame; the reference runs no main scene and reports 0s).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/clock.h"
#include "bench/counting_new.h"
#include "bench/frame_bench.h"
#include "render/effect_layer.h"
#include "render/perf.h"
#include "support/crowded_town.h"
#include "support/node_mirror.h"

namespace {

constexpr int kFrames = 200, kSmokeFrames = 5;

// The profiler's sections over the measured frames it saw (its switch is read every 32nd
// update): each frame's samples taken from a record whose window was opened just before it, so
// that no report (which empties the record) falls inside a frame.
class ProfileSections {
public:
    // The sections that have a recorder; the same counters in every run.
    static constexpr int kSections[] = {
        G1_PERF_UPDATE,       G1_PERF_NETWORK,      G1_PERF_CORE,       G1_PERF_DRAW,          G1_PERF_HUD,
        G1_PERF_SCENE,        G1_PERF_NPC,          G1_PERF_HUD_TAIL,   G1_PERF_SIMULATION,    G1_PERF_SCENE_TICK,
        G1_PERF_REGION_TOTAL, G1_PERF_MISSILE_TICK, G1_PERF_REGION_NPC, G1_PERF_REGION_OBJECT, G1_PERF_REGION_MISSILE};
    ProfileSections() { setenv("DEBUG_G1_FRAME_PROFILE", "1", 1); }
    ~ProfileSections() { unsetenv("DEBUG_G1_FRAME_PROFILE"); }
    void begin() {
        G1PerfRecord &r = G1PerfData();
        for (int i : kSections)
            r.totalMs[i] = 0, r.calls[i] = 0;
        r.windowStartMs = g_ClockMsExact();
    }
    void end() {
        const G1PerfRecord &r = G1PerfData();
        if (r.calls[G1_PERF_DRAW] == 0)
            return;
        ++m_nFrames;
        for (int i : kSections)
            m_Ms[i] += r.totalMs[i];
    }
    void report(benchmark::State &state) const {
        for (int i : kSections)
            state.counters[std::string("ms_") + G1PerfSectionName(i)] = m_nFrames ? m_Ms[i] / m_nFrames : 0;
    }

private:
    double m_Ms[G1_PERF_SECTION_COUNT] = {};
    int m_nFrames = 0;
};

// Frames of step (each after the stream's next piece, sent outside the measure), then the
// counters: draw calls of the last frame, quads, CPU ms, allocations per frame.
void Measure(benchmark::State &state, testsupport::CrowdedTown &t, int quads, const std::function<uint32_t()> &step) {
    uint32_t draws = 0;
    double total = 0;
    int64_t frames = 0;
    long allocs = 0;
    ProfileSections sections;
    for (auto _ : state) {
        t.send();
        sections.begin();
        const long a0 = t_ThreadAllocations;
        const double t0 = framebench::ThreadCpuSeconds();
        draws = step();
        glFinish();
        const double dt = framebench::ThreadCpuSeconds() - t0;
        allocs += t_ThreadAllocations - a0;
        sections.end();
        total += dt;
        ++frames;
        state.SetIterationTime(dt);
    }
    const double n = frames ? static_cast<double>(frames) : 1;
    state.counters["draw_calls"] = draws;
    state.counters["quads"] = quads;
    state.counters["cpu_ms"] = 1000.0 * total / n;
    state.counters["allocs"] = static_cast<double>(allocs) / n;
    sections.report(state);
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
