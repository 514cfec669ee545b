// One frame of the main scene built from the complete layout (HUD drawn, no place open, no
// connection, the recording facade), against one frame of a plain scene holding a plain node for
// each drawn node of that scene over the same textures at the same places.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/layer.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite.h"
#include "support/scene_harness.h"

namespace {

// For each drawn node of the tree (hidden subtrees skipped) a plain node in the reference scene:
// a sprite over the same texture (sprites, labels, button pictures, progress bars) or a colour
// layer of the same size, at the same world point. With no scene, only counts them.
int Mirror(eng::Node *p, eng::Scene *out) {
    if (!p->isVisible())
        return 0;
    int n = 0;
    eng::Texture *t = nullptr;
    if (eng::Sprite *s = dynamic_cast<eng::Sprite *>(p))
        t = s->texture();
    else if (eng::Scale9Sprite *s9 = dynamic_cast<eng::Scale9Sprite *>(p))
        t = s9->texture();
    else if (eng::ProgressTimer *pt = dynamic_cast<eng::ProgressTimer *>(p))
        t = pt->sprite() ? pt->sprite()->texture() : nullptr;
    const eng::Vec2 at = p->convertToWorldSpace(eng::Vec2(0, 0));
    if (!out) {
        n = t || dynamic_cast<eng::ColorLayer *>(p) ? 1 : 0;
    } else if (t) {
        if (eng::Sprite *copy = eng::Sprite::createWithTexture(t)) {
            copy->setAnchorPoint(eng::Vec2(0, 0));
            copy->setPosition(at);
            out->addChild(copy);
            ++n;
        }
    } else if (eng::ColorLayer *c = dynamic_cast<eng::ColorLayer *>(p)) {
        eng::ColorLayer *copy =
            eng::ColorLayer::create(eng::Color4B(c->color().r, c->color().g, c->color().b, c->opacity()),
                                    c->contentSize().width, c->contentSize().height);
        if (copy) {
            copy->setPosition(at);
            out->addChild(copy);
            ++n;
        }
    }
    for (eng::Node *c : p->children())
        n += Mirror(c, out);
    return n;
}

void BM_MainSceneFrame_ours(benchmark::State &state) {
    testsupport::SceneHarness h;
    GameWorld *w = nullptr;
    if (!h.ok() || !h.Build() || !(w = testsupport::SceneHarness::game())) {
        state.SkipWithError("no main scene");
        return;
    }
    h.step(2);
    // The same counters as the reference: the CSV reporter stops at a run that adds one.
    state.counters["nodes"] = Mirror(w, nullptr);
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
    const int nNodes = Mirror(w, plain);
    h.engine.director().replaceScene(plain);
    h.step(2);
    state.counters["nodes"] = nNodes;
    for (auto _ : state)
        h.step();
}
BENCHMARK(BM_MainSceneFrame_ref)->Unit(benchmark::kMicrosecond);

} // namespace
