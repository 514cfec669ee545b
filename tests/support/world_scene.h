#pragma once

// The world layers of the main scene on the engine's EGL context, headless: a world drawer over
// an engine harness that steps frames, reads pixels and counts draw calls. Header-only, as it
// needs the render layer, which the support libraries do not link.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "core/npc/npc.h"
#include "core/world/game_world.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/layer.h"
#include "platform/engine/node.h"
#include "platform/engine/texture.h"
#include "render/crowd_labels.h"
#include "render/effect_layer.h"
#include "render/map_node_root.h"
#include "render/npc_sprite_batch.h"
#include "render/overhead.h"
#include "render/perf.h"
#include "render/sprite_frame_cache.h"
#include "render/visual_batch.h"
#include "render/world_drawer.h"
#include "support/engine_harness.h"
#include "render/renderer_end.h"

namespace testsupport {

// A solid w x h RGBA texture with nearest filtering (autoreleased).
inline eng::Texture *SolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a, int w = 8, int h = 8) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    eng::Texture *t = eng::Texture::createWithRGBA(px.data(), px.size(), w, h);
    if (t)
        t->setFilter(eng::Texture::Filter::Nearest);
    return t;
}

// The 16 x 16 pattern of the batch self test's sprite i, nearest filtering (autoreleased).
inline eng::Texture *SelfTestPatternTexture(int i) {
    uint8_t px[16 * 16 * 4];
    G1NpcSpriteBatch::SelfTestTexels(i, px);
    eng::Texture *t = eng::Texture::createWithRGBA(px, sizeof(px), 16, 16);
    if (t)
        t->setFilter(eng::Texture::Filter::Nearest);
    return t;
}

// A manual g_ClockMs for the renderer's report windows, while alive.
class ManualClock {
public:
    ManualClock() : m_pPrev(g_SetClockSource(&Now)) { Micros() = 1000000000; }
    ~ManualClock() { g_SetClockSource(m_pPrev); }
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;
    void advanceMs(int64_t ms) { Micros() += ms * 1000; }

private:
    static int64_t &Micros() {
        static int64_t s = 0;
        return s;
    }
    static KClockTime Now() { return KClockTime{Micros() / 1000000, Micros() % 1000000}; }
    KClockSource m_pPrev;
};

class WorldScene : public KWorldDrawer {
public:
    // Layers a test may leave out.
    enum Layer : unsigned {
        kObjAbove = 1u << 0,
        kMiniMap = 1u << 1,
        kBigMap = 1u << 2,
        kMap = 1u << 3,
        kMissileSpecial = 1u << 4,
        kJoy = 1u << 5,
        kMissile = 1u << 6,
        kNpc = 1u << 7,
        kNpcOverhead = 1u << 8,
        kDamage = 1u << 9,
        kNpcState = 1u << 10,
        kObject = 1u << 11,
        kRoot = 1u << 12,
    };

    explicit WorldScene(unsigned omit = 0, int size = 256) : WorldScene(omit, size, size) {}
    // Frame = design = width x height.
    WorldScene(unsigned omit, int width, int height) : m_Harness(width, height, width, height) {
        G1EndRenderer();
        m_pPrevWorld = g_pGameWorld;
        g_pGameWorld = this;
        if (!m_Harness.ok())
            return;
        m_pScene = eng::Scene::create();
        m_Harness.director().runWithScene(m_pScene);
        struct Row {
            unsigned bit;
            eng::Node **slot;
            const char *name;
            int z, tag;
        } rows[] = {
            {kObjAbove, &m_pObjAboveLayer, "Parent_ObjAbove", 5, -1},
            {kMiniMap, &m_pMiniMapLayer, "Parent_MiniMap", 7, GW_TAG_MINIMAP},
            {kBigMap, &m_pBigMapLayer, "Parent_BigMap", 1, GW_TAG_BIGMAP_LAYER},
            {kMap, &m_pMapLayer, "Parent_Map", 0, GW_TAG_MAP_LAYER},
            {kMissileSpecial, &m_pMissileSpecialLayer, "Parent_Missle_Special", 6, GW_TAG_MISSILE_SPECIAL_LAYER},
            {kJoy, &m_pJoyLayer, "Parent_Joy", 3, -1},
            {kMissile, &m_pMissileLayer, "Parent_Missle", 3, GW_TAG_MISSILE_LAYER},
            {kNpc, &m_pNpcLayer, "Parent_Npc", 3, GW_TAG_NPC_LAYER},
            {kNpcOverhead, &m_pNpcOverheadLayer, "Parent_NpcOther", 6, GW_TAG_NPC_OVERHEAD_LAYER},
            {kDamage, &m_pDamageLayer, "Parent_NpcBlood", 6, GW_TAG_DAMAGE_LAYER},
            {kNpcState, &m_pNpcStateLayer, "Parent_NpcState", 3, GW_TAG_NPC_STATE_LAYER},
            {kObject, &m_pObjectLayer, "Parent_Object", 2, GW_TAG_OBJECT_LAYER},
        };
        for (const Row &r : rows) {
            if (omit & r.bit)
                continue;
            // The effect and overhead layers are the batched classes, as in the main scene.
            eng::Node *n = nullptr;
            if (r.tag == GW_TAG_MISSILE_SPECIAL_LAYER)
                n = G1EffectLayer::create("missile_special");
            else if (r.tag == GW_TAG_MISSILE_LAYER)
                n = G1EffectLayer::create("missile");
            else if (r.tag == GW_TAG_DAMAGE_LAYER)
                n = G1EffectLayer::create("damage");
            else if (r.tag == GW_TAG_NPC_STATE_LAYER)
                n = G1EffectLayer::create("state");
            else if (r.tag == GW_TAG_NPC_OVERHEAD_LAYER)
                n = G1NpcOverheadLayer::create();
            else
                n = eng::Node::create();
            n->setName(r.name);
            n->setAnchorPoint(eng::Vec2(0, 0));
            n->setPosition(0, 0);
            m_pScene->addChild(n, r.z, r.tag);
            *r.slot = n;
        }
        if (!(omit & kRoot)) {
            m_pMapNodeRoot = MapNodeRoot::sharedInstance();
            m_pMapNodeRoot->setAnchorPoint(eng::Vec2(0, 0));
            m_pMapNodeRoot->setPosition(0, 0);
            m_pScene->addChild(m_pMapNodeRoot, MapNodeRoot::kZOrder, MapNodeRoot::kTag);
        }
    }

    ~WorldScene() {
        G1EndRenderer();
        g_pGameWorld = m_pPrevWorld;
    }

    bool ok() const { return m_Harness.ok() && m_pScene; }
    EngineHarness &harness() { return m_Harness; }
    eng::Scene *scene() const { return m_pScene; }
    ManualClock &clock() { return m_Clock; }

    // The scale and place setMapScale gives the world layers and the root.
    void setMapScale(float s) {
        const eng::Size &vs = m_Harness.director().visibleSize();
        for (eng::Node *n : worldLayers()) {
            n->setScale(s);
            n->setPosition((1 - s) * vs.width / 2, (1 - s) * vs.height / 2);
        }
    }

    std::vector<eng::Node *> worldLayers() const {
        std::vector<eng::Node *> out;
        for (eng::Node *n : {m_pObjAboveLayer, m_pBigMapLayer, m_pMapLayer, m_pMissileSpecialLayer, m_pJoyLayer,
                             m_pMissileLayer, m_pNpcLayer, m_pNpcOverheadLayer, m_pDamageLayer, m_pNpcStateLayer,
                             m_pObjectLayer, static_cast<eng::Node *>(m_pMapNodeRoot)})
            if (n)
                out.push_back(n);
        return out;
    }

    // One frame as the main scene runs it: the update (profiler switch, then the tick inside the
    // open visual batch, its flush and close, and the batch report) and the draw (sprite-frame
    // cache window with the retained ageing, the crowd selection, the crowd's drawn-frame start,
    // the paint, the node counts), then one engine frame. Its draw calls.
    uint32_t frame(const std::function<void()> &tick = {}, const std::function<void()> &paint = {}) {
        G1CoarseProfileStep();
        G1VisualBatchOpen(this);
        if (tick)
            tick();
        FlushVisualBatch();
        G1VisualBatchClose();
        G1VisualBatchReportStep();
        G1SpriteFrameCacheBeginFrame();
        G1RetainedSpriteCacheTick();
        m_nPlayersInView = G1CrowdSelectStep(m_pNpcLayer, g_PlayerNpcIndex(), m_Harness.director().visibleSize());
        G1CrowdLabels::Shared().BeginDrawnFrame();
        G1OverheadFrameBegin();
        if (paint)
            paint();
        G1OverheadFrameEnd();
        G1PerfData().npcNodes = m_pNpcLayer ? static_cast<int32_t>(m_pNpcLayer->children().size()) : 0;
        G1PerfData().missileNodes = m_pMissileLayer ? static_cast<int32_t>(m_pMissileLayer->children().size()) : 0;
        G1SpriteFrameCacheEndFrame();
        m_Harness.step();
        return eng::drawCallCount();
    }

    // Player characters among the last frame's crowd pairs.
    int m_nPlayersInView = 0;

private:
    EngineHarness m_Harness;
    ManualClock m_Clock;
    eng::Scene *m_pScene = nullptr;
    iGameWorld *m_pPrevWorld = nullptr;
};

} // namespace testsupport
