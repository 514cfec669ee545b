// One frame of 200 looping sprite players whose frames change every 50 ms, against 200 plain
// sprites given the same frame textures and regions by a plain loop, on the same engine. Pairs
// named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/world/core_time.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "support/engine_harness.h"
#include "support/sprite_pak.h"
#include "ui/base/sprite_viewer.h"

namespace {

constexpr int kPlayers = 200;
constexpr int kFrames = 8;
const char *const kPath = "spr\\effect.spr";

int64_t g_nowMs = 10000000;
// Seconds and microseconds of the fake clock: 10,000,050 ms becomes 10,000 and 50,000.
KTimeOfDay FakeTime() {
    return {g_nowMs / 1000, (g_nowMs % 1000) * 1000};
}

// Eight frames of 32 x 32 pixels in a 48 x 48 sprite. The colour alternates between two palette
// entries and the offset moves with the frame, (3, 5) for frame 3, so each change affects both
// picture and position.
testsupport::SprWriter Effect() {
    testsupport::SprWriter w;
    w.width = 48, w.height = 48, w.interval = 50;
    w.palette = {{250, 120, 30}, {30, 120, 250}};
    for (int f = 0; f < kFrames; ++f) {
        std::vector<testsupport::SprPixel> px(32 * 32, {static_cast<uint8_t>(f & 1), 255});
        w.AddFrame(32, 32, static_cast<uint16_t>(f), static_cast<uint16_t>(8 - f), px);
    }
    return w;
}

// Engine, sprite pak and running scene for one benchmark. When setup fails, ok stays false and the
// caller must not use the scene.
struct World {
    testsupport::EngineHarness h{256, 256, 1280, 720};
    testsupport::SpritePak pak;
    eng::Scene *scene = nullptr;
    bool ok = false;
    World() {
        if (!h.ok())
            return;
        pak.AddWhole(kPath, Effect());
        if (!pak.Open())
            return;
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        // The fake clock is installed and read once before the scene exists, so nothing in it
        // starts from the real time.
        g_SetTimeOfDaySource(&FakeTime);
        IR_UpdateTime();
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        // One step with the empty scene runs before any sprite is added and before timing.
        h.step();
        ok = true;
    }
    // The body runs before the members are destroyed, so the stores are reset while the pak and
    // the engine still exist.
    ~World() {
        g_SetTimeOfDaySource(nullptr);
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }
    void Frame() {
        // Equal to the sprite's interval of 50 ms, so each call makes the next animation frame
        // due.
        g_nowMs += 50;
        IR_UpdateTime();
        h.step();
    }
};

void BM_SpritePlayers_ours(benchmark::State &state) {
    World w;
    if (!w.ok) {
        state.SkipWithError("no engine");
        return;
    }
    for (int i = 0; i < kPlayers; ++i) {
        KuiShowSprite *p = KuiShowSprite::create(nullptr, nullptr);
        // A grid of 20 columns and 10 rows, 60 apart: player 45 stands at (300, 120), and the last
        // one at (1140, 540) still fits the 1280 x 720 view.
        p->initWithFilePath(kPath, (i % 20) * 60, (i / 20) * 60, 0, 0, true, 0, 0);
        w.scene->addChild(p);
    }
    for (auto _ : state)
        w.Frame();
}

// The plain loop: each sprite's next frame from the same texture source, placed at its offset.
class PlainEffects : public eng::Layer {
public:
    // The new layer is autoreleased, so the caller must add it to a parent to keep it.
    // scheduleUpdate makes the engine call update on each step.
    static PlainEffects *create() {
        PlainEffects *p = new PlainEffects();
        p->init();
        p->autorelease();
        p->scheduleUpdate();
        return p;
    }
    void update(float) override {
        // One counter serves all sprites and advances before use, so the first update shows frame
        // 1; after 7 it returns to 0.
        m_nFrame = (m_nFrame + 1) % kFrames;
        for (eng::Sprite *s : sprites) {
            int x = 0, y = 0;
            // Asked again for each sprite, although all show the same frame, so the loop pays for
            // 200 texture requests as separate players would.
            eng::Texture *t = ccgetTxtData_s(kPath, m_nFrame, 0, 0, 0, &x, &y, 1, 1, nullptr, nullptr);
            // Without a texture the sprite keeps its previous picture and position.
            if (!t)
                continue;
            s->setTexture(t);
            s->setTextureRect(eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
            // Turns an offset from the top into one from the bottom: in a 48-high sprite with a
            // 32-high frame, y = 5 gives 48 - 5 - 32 = 11.
            s->setPosition(eng::Vec2(static_cast<float>(x), static_cast<float>(48 - y - 32)));
        }
    }
    // Plain pointers without a reference of their own; the holder nodes under this layer keep the
    // sprites alive.
    std::vector<eng::Sprite *> sprites;

private:
    int m_nFrame = 0;
};

void BM_SpritePlayers_ref(benchmark::State &state) {
    World w;
    if (!w.ok) {
        state.SkipWithError("no engine");
        return;
    }
    PlainEffects *layer = PlainEffects::create();
    w.scene->addChild(layer);
    int x = 0, y = 0;
    eng::Texture *t = ccgetTxtData_s(kPath, 0, 0, 0, 0, &x, &y, 1, 1, nullptr, nullptr);
    for (int i = 0; i < kPlayers; ++i) {
        // The holder carries the grid position, because update overwrites the sprite's own
        // position with the frame offset.
        eng::Node *holder = eng::Node::create();
        holder->setPosition(eng::Vec2(static_cast<float>((i % 20) * 60), static_cast<float>((i / 20) * 60)));
        eng::Sprite *s = eng::Sprite::createWithTexture(t);
        // With the anchor in the lower left corner, the position set in update is that corner and
        // not the centre.
        s->setAnchorPoint(eng::Vec2(0, 0));
        holder->addChild(s);
        layer->addChild(holder);
        layer->sprites.push_back(s);
    }
    for (auto _ : state)
        w.Frame();
}

} // namespace

BENCHMARK(BM_SpritePlayers_ours);
BENCHMARK(BM_SpritePlayers_ref);
