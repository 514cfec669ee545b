// The body entries of 200 NPCs of 7 requests each (the NPC crowd builder) with crowding on, over
// 4 drawn frames, plus the engine's visit and glFinish, against the same number of texture and
// position updates on plain sprites drawn one sprite per draw call by the engine. Main-thread CPU
// time. Also the crowd selection over 1,000 pairs against a partial sort of the same pairs.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/matrix.h"
#include "platform/engine/sprite.h"
#include "render/crowd_labels.h"
#include "render/sprite_frame_cache.h"
#include "render/sprite_helpers.h"
#include "render/world_keys.h"
#include "support/npc_crowd.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"
#include "support/world_scene.h"

namespace {

constexpr int kNpcs = 200;
constexpr int kFrames = 4;
constexpr int kX0 = 2660, kY0 = 7368;

double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// (kind, part) of the seven requests: body, armour, lower armour, weapon and its layer, horse
// and its layer.
const int kRequests[7][2] = {{1, 0}, {2, 5}, {2, 6}, {3, 8}, {6, 8}, {4, 12}, {7, 12}};

struct Bodies {
    testsupport::NpcWorld npcs;
    testsupport::WorldScene world;
    testsupport::SpritePak pak;
    testsupport::NpcCrowd crowd{npcs};
    KRUImage requests[8];

    Bodies() {
        for (int i = 0; i < 7; ++i)
            pak.AddWhole("spr\\b" + std::to_string(i) + ".spr",
                         testsupport::SolidFrameSprite(16, 24, 0, 0,
                                                       {{{static_cast<uint8_t>(40 + 30 * i), 120, 90}, 16, 24, 0, 0}}));
        pak.Open();
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        crowd.Player(kX0, kY0);
        crowd.Fill(kNpcs - 1, 1, 20, 12, 24, testsupport::CrowdNpc{0, 0, "npc", 0, 0, 0, -1, 0, 0, 0});
        for (int i : crowd.Indexes())
            Npc[i].m_HorseType = 0;
        // The first frame makes the nodes and runs the batch's self test; the second is crowded.
        for (int f = 0; f < 2; ++f)
            world.frame({}, [&] { paint(); });
    }
    ~Bodies() {
        world.harness().step();
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }
    void paint() {
        for (int n : crowd.Indexes()) {
            int x = 0, y = 0;
            Npc[n].GetMpsPos(&x, &y);
            world.MoveObject(WORLD_NODE_NPC, n, 0, false, x, y, 0);
            for (int r = 0; r < 7; ++r) {
                KRUImage &q = requests[r + 1];
                std::snprintf(q.szImage, sizeof(q.szImage), "spr\\b%d.spr", r);
                q.oPosition = {x + 2 * r, y, 0};
                world.DrawPrimitives_NpcRes(n, 0, r + 1, requests, kRequests[r][0], kRequests[r][1], r, 0);
            }
        }
    }
    // One drawn frame as the main scene draws it, without the engine's frame step.
    void drawnFrame() {
        G1SpriteFrameCacheBeginFrame();
        G1RetainedSpriteCacheTick();
        G1CrowdSelectStep(world.m_pNpcLayer, g_PlayerNpcIndex(), world.harness().director().visibleSize());
        G1CrowdLabels::Shared().BeginDrawnFrame();
        paint();
        G1SpriteFrameCacheEndFrame();
        eng::MatrixStack::instance().loadIdentity();
        world.m_pMapNodeRoot->visit();
        glFinish();
    }
};

void BM_NpcBodies_ours(benchmark::State &state) {
    Bodies b;
    if (!G1CrowdLabels::Shared().crowded()) {
        state.SkipWithError("not crowded");
        return;
    }
    uint32_t draws = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        for (int f = 0; f < kFrames; ++f) {
            eng::resetDrawCalls();
            b.drawnFrame();
            draws = eng::drawCallCount();
        }
        state.SetIterationTime(ThreadCpuSeconds() - t0);
    }
    state.counters["draws"] = draws;
}
BENCHMARK(BM_NpcBodies_ours)->UseManualTime();

void BM_NpcBodies_ref(benchmark::State &state) {
    Bodies b;
    // The same textures and the same count of sprites, as plain sprites of one layer.
    std::vector<eng::Texture *> textures;
    G1SpriteFrameCacheBeginFrame();
    for (int r = 0; r < 7; ++r) {
        SPRFRAMSINFO info{};
        eng::Texture *t = LoadSprFrameTexture(("spr\\b" + std::to_string(r) + ".spr").c_str(), 0, false, 0, &info);
        if (!t) {
            state.SkipWithError("no texture");
            return;
        }
        t->retain();
        textures.push_back(t);
    }
    G1SpriteFrameCacheEndFrame();
    b.world.m_pNpcLayer->removeAllChildren(true);
    eng::Node *layer = eng::Node::create();
    b.world.scene()->addChild(layer, 3);
    std::vector<eng::Sprite *> sprites;
    for (int n = 0; n < kNpcs * 7; ++n) {
        eng::Sprite *s = eng::Sprite::createWithTexture(textures[static_cast<size_t>(n % 7)]);
        layer->addChild(s, n % 7);
        sprites.push_back(s);
    }
    uint32_t draws = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        for (int f = 0; f < kFrames; ++f) {
            eng::resetDrawCalls();
            for (size_t i = 0; i < sprites.size(); ++i) {
                eng::Texture *t = textures[i % 7];
                SetSpriteTextureIfChanged(sprites[i], t,
                                          eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
                sprites[i]->setPosition(static_cast<float>((i / 7) % 20 * 12 + 2 * (i % 7)),
                                        static_cast<float>((i / 140) * 24));
            }
            eng::MatrixStack::instance().loadIdentity();
            layer->visit();
            glFinish();
            draws = eng::drawCallCount();
        }
        state.SetIterationTime(ThreadCpuSeconds() - t0);
    }
    state.counters["draws"] = draws;
    for (eng::Texture *t : textures)
        t->release();
}
BENCHMARK(BM_NpcBodies_ref)->UseManualTime();

std::vector<G1CrowdPair> ThousandPairs() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0, 200000);
    std::vector<G1CrowdPair> out;
    for (int i = 1; i <= 1000; ++i)
        out.emplace_back(d(rng), i);
    return out;
}

void BM_CrowdSelect_ours(benchmark::State &state) {
    const std::vector<G1CrowdPair> pairs = ThousandPairs();
    std::vector<G1CrowdPair> work;
    G1CrowdLabels c;
    for (auto _ : state) {
        work = pairs;
        c.Select(work);
        benchmark::DoNotOptimize(c.marked(5));
    }
}
BENCHMARK(BM_CrowdSelect_ours);

void BM_CrowdSelect_ref(benchmark::State &state) {
    const std::vector<G1CrowdPair> pairs = ThousandPairs();
    std::vector<G1CrowdPair> work;
    for (auto _ : state) {
        work = pairs;
        std::partial_sort(work.begin(), work.begin() + 64, work.end());
        benchmark::DoNotOptimize(work.front());
    }
}
BENCHMARK(BM_CrowdSelect_ref);

} // namespace
