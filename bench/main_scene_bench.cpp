// One frame of the main scene built from the complete layout (HUD drawn, no place open, no
// connection, the recording facade), against one frame of a plain scene holding a plain node for
// each drawn node of that scene over the same textures at the same places (a nine-slice as its
// nine quads).
#include <benchmark/benchmark.h>

#include <vector>

#include "support/node_mirror.h"
#include "support/scene_harness.h"

namespace {

using testsupport::MirrorDrawnNodes;

void BM_MainSceneFrame_ours(benchmark::State &state) {
    testsupport::SceneHarness h;
    GameWorld *w = nullptr;
    if (!h.ok() || !h.Build() || !(w = testsupport::SceneHarness::game())) {
        state.SkipWithError("no main scene");
        return;
    }
    h.step(2);
    // The same counters as the reference: the CSV reporter stops at a run that adds one.
    state.counters["quads"] = MirrorDrawnNodes(w, nullptr);
    int n = 0;
    for (auto _ : state) {
        h.step();
        if ((++n & 1023) == 0)
            h.shell.calls.clear();
    }
}
BENCHMARK(BM_MainSceneFrame_ours)->Unit(benchmark::kMicrosecond);

void BM_MainSceneFrame_ref(benchmark::State &state) {
    testsupport::SceneHarness h;
    GameWorld *w = nullptr;
    if (!h.ok() || !h.Build() || !(w = testsupport::SceneHarness::game())) {
        state.SkipWithError("no main scene");
        return;
    }
    h.step(2);
    eng::Scene *plain = eng::Scene::create();
    const int nQuads = MirrorDrawnNodes(w, plain);
    h.engine.director().replaceScene(plain);
    h.step(2);
    state.counters["quads"] = nQuads;
    for (auto _ : state)
        h.step();
}
BENCHMARK(BM_MainSceneFrame_ref)->Unit(benchmark::kMicrosecond);

} // namespace
