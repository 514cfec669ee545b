#pragma once

// Shared helpers of the renderer tests: a world scene at frame = design = 256 x 256, NPC
// containers of plain sprites, building sprites and frame comparisons.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/draw_stats.h"
#include "platform/engine/sprite.h"
#include "platform/host/properties.h"
#include "render/map_node.h"
#include "render/map_node_root.h"
#include "render/npc_sprite_batch.h"
#include "support/log_capture.h"
#include "support/world_scene.h"

namespace rendertest {

using testsupport::Pixel;

// DEBUG_G1_NPC_BATCH for the test's life (null: unset).
class BatchSetting {
public:
    explicit BatchSetting(const char *value) { Set(value); }
    ~BatchSetting() { unsetenv("DEBUG_G1_NPC_BATCH"); }
    static void Set(const char *value) {
        if (value)
            setenv("DEBUG_G1_NPC_BATCH", value, 1);
        else
            unsetenv("DEBUG_G1_NPC_BATCH");
    }
};

inline std::vector<eng::Texture *> ColourTextures(int n) {
    static const uint8_t rgb[][3] = {{230, 40, 40},  {40, 220, 60},  {50, 70, 240}, {240, 220, 30},  {200, 50, 210},
                                     {40, 210, 220}, {250, 140, 20}, {130, 90, 60}, {255, 255, 255}, {90, 90, 200}};
    std::vector<eng::Texture *> out;
    for (int i = 0; i < n; ++i) {
        const uint8_t *c = rgb[i % 10];
        out.push_back(testsupport::SolidTexture(c[0], c[1], c[2], 255, 8, 8));
    }
    return out;
}

// An NPC container (top-nibble-3 tag) of one plain sprite per texture, in a row, under the layer.
inline MapContainerNode *NpcContainer(eng::Node *layer, int npc, const std::vector<eng::Texture *> &tex, float x,
                                      float y, bool npcTag = true) {
    MapContainerNode *c = MapContainerNode::create();
    if (npcTag)
        c->setTag64(kMapNodeKindNpc | (static_cast<int64_t>(npc) << 16));
    c->setPosition(x, y);
    for (size_t i = 0; i < tex.size(); ++i) {
        eng::Sprite *s = eng::Sprite::createWithTexture(tex[i]);
        s->setAnchorPoint(eng::Vec2(0, 0));
        s->setPosition(static_cast<float>(6 * i), static_cast<float>(3 * (i % 3)));
        c->addChild(s, static_cast<int>(i % 3));
    }
    layer->addChild(c);
    return c;
}

inline MapSprite *Building(eng::Node *layer, eng::Texture *tex, float x, float y, int z = 0) {
    MapSprite *s = MapSprite::createWithTexture(tex);
    s->setAnchorPoint(eng::Vec2(0, 0));
    s->setPosition(x, y);
    layer->addChild(s, z);
    return s;
}

inline std::vector<Pixel> Frame(testsupport::WorldScene &w) {
    return w.harness().readPixels(0, 0, w.harness().width(), w.harness().height());
}

// Channels (colour only: the frame's alpha follows the blend) differing by more than tol.
inline size_t ChannelsOver(const std::vector<Pixel> &a, const std::vector<Pixel> &b, int tol) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        n += std::abs(a[i].r - b[i].r) > tol;
        n += std::abs(a[i].g - b[i].g) > tol;
        n += std::abs(a[i].b - b[i].b) > tol;
    }
    return n;
}

inline bool SameColour(Pixel p, Pixel want, int tol = 2) {
    return std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol && std::abs(p.b - want.b) <= tol;
}

} // namespace rendertest
