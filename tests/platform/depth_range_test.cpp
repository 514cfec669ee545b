// Vertex depths of a few thousand draw unclipped, on screen and in a render texture.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/defaults.h"
#include "platform/engine/layer.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "support/engine_harness.h"

namespace {

eng::Texture *Solid(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<unsigned char> px(8 * 8 * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    eng::Texture *t = eng::Texture::createWithRGBA(px.data(), px.size(), 8, 8);
    // Nearest filtering keeps the square's edge pixels at full colour, which the zero-tolerance
    // check below needs.
    t->setFilter(eng::Texture::Filter::Nearest);
    return t;
}

TEST(DepthRangeTest, DeepSpritesDrawOnScreenAndInRenderTextures) {
    EXPECT_GE(eng::defaults::kDepthRange, 65536.0f);
    testsupport::EngineHarness h(64, 64, 64, 64);
    ASSERT_TRUE(h.ok());
    eng::Scene *scene = eng::Scene::create();
    h.director().runWithScene(scene);
    const float depths[] = {-3000, 1500, 4500};
    // The red squares stand side by side at x = 4, 24 and 44, so none can hide another that was
    // clipped.
    for (int i = 0; i < 3; ++i) {
        eng::Sprite *s = eng::Sprite::createWithTexture(Solid(255, 0, 0));
        s->setAnchorPoint(eng::Vec2(0, 0));
        s->setPosition(static_cast<float>(4 + 20 * i), 4);
        s->setVertexZ(depths[i]);
        // Raising just the top right corner slants the quad: the third square runs from depth 4500
        // to 7500 at that corner, and all of it must still be drawn.
        s->quad().tr.z = 3000; // corner depths add to the node's
        scene->addChild(s);
    }
    h.step();
    std::string why;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(h.expectRect(4 + 20 * i, 4, 8, 8, testsupport::Pixel{255, 0, 0, 255}, 0, "deep", &why, false))
            << why;

    eng::RenderTexture *rt = eng::RenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    eng::Sprite *s = eng::Sprite::createWithTexture(Solid(0, 255, 0));
    s->setAnchorPoint(eng::Vec2(0, 0));
    s->setPosition(4, 4);
    s->setVertexZ(4000);
    // No scene owns this sprite, since it is drawn by calling visit() directly. The retain keeps
    // it alive until the matching release below.
    s->retain();
    rt->beginWithClear(0, 0, 0, 1);
    s->visit();
    std::vector<unsigned char> px;
    ASSERT_TRUE(rt->readPixels(px));
    rt->end();
    s->release();
    // Byte offset of pixel (6, 6) in rows of 16 pixels with 4 bytes each, which is 408. The sprite
    // covers 4 to 11 both ways, so this pixel must be green.
    const size_t at = (6 * 16 + 6) * 4;
    EXPECT_EQ(px[at], 0);
    EXPECT_EQ(px[at + 1], 255);
}

} // namespace
