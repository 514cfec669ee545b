// One frame of the main scene built from the complete layout (HUD drawn, no place open, no
// connection, the recording facade), against one frame of a plain scene holding a sprite for each
// drawn node of that scene over the same textures at the same places.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "support/scene_harness.h"

namespace {

// Every drawn node with a texture, in draw order of the tree (hidden subtrees skipped).
void Textured(eng::Node *p, std::vector<eng::Sprite *> &out) {
    if (!p->isVisible())
        return;
    if (eng::Sprite *s = dynamic_cast<eng::Sprite *>(p))
        if (s->texture())
            out.push_back(s);
    for (eng::Node *c : p->children())
        Textured(c, out);
}

void BM_MainSceneFrame_ours(benchmark::State &state) {
    testsupport::SceneHarness h;
    if (!h.ok() || !h.Build() || !testsupport::SceneHarness::game()) {
        state.SkipWithError("no main scene");
        return;
    }
    h.step(2);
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
    std::vector<eng::Sprite *> drawn;
    Textured(w, drawn);
    eng::Scene *plain = eng::Scene::create();
    for (eng::Sprite *s : drawn) {
        eng::Sprite *copy = eng::Sprite::createWithTexture(s->texture());
        if (!copy)
            continue;
        copy->setAnchorPoint(eng::Vec2(0, 0));
        copy->setPosition(s->convertToWorldSpace(eng::Vec2(0, 0)));
        plain->addChild(copy);
    }
    h.engine.director().replaceScene(plain);
    h.step(2);
    state.counters["nodes"] = static_cast<double>(drawn.size());
    for (auto _ : state)
        h.step();
}
BENCHMARK(BM_MainSceneFrame_ref)->Unit(benchmark::kMicrosecond);

} // namespace
