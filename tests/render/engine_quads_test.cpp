// The engine's own quads (HUD-like sprites, nine-slices, colour layers, labels) drawn through the
// shared batch while the world is drawn: fewer calls, the picture of the engine's own drawing,
// and the order kept around what only the engine draws (a clipping stencil, a progress bar, a
// render target).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/clipping_node.h"
#include "platform/engine/draw_node.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/scale9_sprite.h"
#include "render/effect_layer.h"
#include "render/overhead.h"
#include "render_fixture.h"

namespace {

using namespace rendertest;
using testsupport::SelfTestPatternTexture;
using testsupport::SolidTexture;

constexpr const char *kSpriteSwitch = "DEBUG_G1_SPRITE_BATCH";

// The engine's own drawing of every node for the setting's life.
class EngineDrawing {
public:
    EngineDrawing() { setenv(kSpriteSwitch, "0", 1); }
    ~EngineDrawing() { unsetenv(kSpriteSwitch); }
    EngineDrawing(const EngineDrawing &) = delete;
    EngineDrawing &operator=(const EngineDrawing &) = delete;
};

eng::Sprite *At(eng::Node *parent, eng::Texture *t, float x, float y, int z) {
    eng::Sprite *s = eng::Sprite::createWithTexture(t);
    s->setPosition(x, y);
    parent->addChild(s, z);
    return s;
}

eng::ColorLayer *Rect(eng::Node *parent, eng::Color4B c, float w, float h, float x, float y, int z) {
    eng::ColorLayer *l = eng::ColorLayer::create(c, w, h);
    l->setPosition(x, y);
    parent->addChild(l, z);
    return l;
}

// A HUD of overlapping pieces whose order shows in the picture: buttons of patterned pictures
// (scaled so that no pixel centre falls on a texel edge, where either texel is right) and
// captions, a translucent panel with a nine-slice frame, an additive glow, a rotated and
// scaled icon, a clipped strip, a drawn rectangle, a progress bar and a picture painted into a
// render target mid-frame.
class Hud {
public:
    explicit Hud(eng::Node *scene) : root(eng::Node::create()) {
        scene->addChild(root, 50);
        for (int i = 0; i < 10; ++i) {
            eng::Sprite *b = At(root, SelfTestPatternTexture(i), static_cast<float>(20 + 22 * i), 20, i);
            b->setScale(1.37f);
            eng::Label *l = eng::Label::create(i % 2 ? "Túi" : "Kỹ năng", G1_OVERHEAD_FONT, 12);
            l->setPosition(static_cast<float>(24 + 22 * i), 30);
            root->addChild(l, i);
        }
        Rect(root, eng::Color4B(20, 40, 160, 150), 120, 90, 60, 60, 20);
        eng::Scale9Sprite *frame = eng::Scale9Sprite::createWithTexture(SelfTestPatternTexture(12));
        frame->setContentSize(eng::Size(110, 70));
        frame->setPosition(120, 105);
        root->addChild(frame, 21);
        eng::Sprite *glow = At(root, SolidTexture(200, 120, 40, 180, 32, 32), 110, 100, 22);
        glow->setBlendFunc(eng::BlendFunc{eng::defaults::kGlSrcAlpha, eng::defaults::kGlOne});
        eng::Sprite *icon = At(root, SelfTestPatternTexture(14), 150, 120, 23);
        icon->setRotation(17);
        icon->setScale(2.1f);
        icon->setOpacity(170);
        Rect(root, eng::Color4B(240, 240, 240, 255), 40, 6, 90, 90, 24);

        eng::Sprite *mask = eng::Sprite::createWithTexture(SolidTexture(255, 255, 255, 255, 60, 20));
        mask->setPosition(40, 10);
        eng::ClippingNode *clip = eng::ClippingNode::create(mask);
        clip->setPosition(30, 170);
        At(clip, SelfTestPatternTexture(3), 10, 10, 0)->setScale(4);
        At(clip, SolidTexture(30, 200, 60, 160, 40, 40), 50, 10, 1);
        root->addChild(clip, 25);
        At(root, SolidTexture(220, 30, 30, 200, 30, 30), 60, 178, 26);
        eng::DrawNode *frameLine = eng::DrawNode::create();
        frameLine->drawRect(eng::Vec2(50, 170), eng::Vec2(200, 215), eng::Color4F(0.9f, 0.2f, 0.6f, 0.5f), 0,
                            eng::Color4F());
        root->addChild(frameLine, 26);

        eng::ProgressTimer *bar =
            eng::ProgressTimer::create(eng::Sprite::createWithTexture(SolidTexture(250, 220, 30, 255, 80, 8)));
        bar->setType(eng::ProgressTimer::Type::Bar);
        bar->setMidpoint(eng::Vec2(0, 0.5f));
        bar->setBarChangeRate(eng::Vec2(1, 0));
        bar->setPercentage(60);
        bar->setPosition(180, 200);
        root->addChild(bar, 27);
        At(root, SelfTestPatternTexture(7), 200, 200, 28)->setOpacity(140);

        target = eng::RenderTexture::create(32, 32);
        target->retain();
        painted = At(root, target->texture(), 220, 150, 29);
        painted->setFlippedY(true);
        At(root, SelfTestPatternTexture(9), 230, 160, 30)->setOpacity(200);
        root->retain();
    }
    ~Hud() {
        root->removeFromParent();
        root->release();
        target->release();
    }
    Hud(const Hud &) = delete;
    Hud &operator=(const Hud &) = delete;

    // Mid-frame, as the mini map paints its picture: a render target between batched quads.
    void paintTarget(int frame) {
        target->beginWithClear(0.1f * static_cast<float>(frame % 5), 0.5f, 0.2f, 1);
        eng::Sprite *s = eng::Sprite::createWithTexture(SelfTestPatternTexture(frame % 19));
        s->setPosition(16, 16);
        s->visit();
        target->end();
    }

    eng::Node *root;
    eng::RenderTexture *target = nullptr;
    eng::Sprite *painted = nullptr;
};

class EngineQuads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok());
        // A name over the crowd: the overhead layer's self test, which the sprites wait for.
        eng::Label *name = eng::Label::create("Kiếm Khách", G1_OVERHEAD_FONT, 14);
        name->setPosition(200, 240);
        w.m_pNpcOverheadLayer->addChild(name, 1);
    }
    void TearDown() override {
        w.m_pNpcOverheadLayer->removeAllChildren();
        w.harness().step();
    }
    // The second of two frames: its draw calls and picture.
    uint32_t Frames(Hud &hud, std::vector<Pixel> &pixels) {
        w.frame({}, [&] { hud.paintTarget(1); });
        const uint32_t draws = w.frame({}, [&] { hud.paintTarget(2); });
        pixels = Frame(w);
        return draws;
    }
    testsupport::WorldScene w;
};

TEST_F(EngineQuads, HudThroughTheBatchPaintsTheEnginesPictureInFewerCalls) {
    Hud hud(w.scene());
    std::vector<Pixel> batched, plain;
    const uint32_t batchedDraws = Frames(hud, batched);
    ASSERT_TRUE(G1NpcSpriteBatch::Shared()->EngineSprites());
    uint32_t plainDraws = 0;
    {
        EngineDrawing engine;
        plainDraws = Frames(hud, plain);
        EXPECT_FALSE(G1NpcSpriteBatch::Shared()->EngineSprites());
    }
    ASSERT_EQ(batched.size(), plain.size());
    EXPECT_EQ(ChannelsOver(batched, plain, 0), 0u);
    // Not an empty picture.
    size_t painted = 0;
    for (const Pixel &p : plain)
        painted += p.r > 40 || p.g > 40 || p.b > 40;
    EXPECT_GT(painted, 8000u);

    // The engine: a call per node (the name, 10 buttons and 10 captions, the panel, its frame,
    // the glow, the icon, the white bar, the stencil and the 2 clipped, the red square, the drawn
    // rectangle, the progress bar, the sprite over it, the target's picture and the sprite over
    // that).
    EXPECT_EQ(plainDraws, 1u + 20u + 5u + 3u + 1u + 1u + 1u + 1u + 2u);
    // Batched: the name (the overhead layer's); buttons, captions, the panel (the white texel)
    // and its frame as many a call as the batch binds textures; the glow's other blend; the
    // icon and the bar; the stencil (the engine's); the clipped pair; the red square before the
    // drawn rectangle (the engine's); the progress bar and the last three.
    const unsigned units = G1NpcSpriteBatch::Shared()->TextureUnits();
    EXPECT_EQ(batchedDraws, 1u + (22u + units - 1) / units + 1u + 1u + 1u + 1u + 1u + 1u + 1u);
    EXPECT_LT(batchedDraws, plainDraws / 2);
}

TEST_F(EngineQuads, SwitchedOffAndOnAgainByItsProperty) {
    Hud hud(w.scene());
    std::vector<Pixel> pixels;
    const uint32_t batched = Frames(hud, pixels);
    {
        EngineDrawing engine;
        EXPECT_GT(Frames(hud, pixels), batched);
    }
    EXPECT_EQ(Frames(hud, pixels), batched);
    // After the background the batch waits for its self test again, then takes them again.
    G1NpcSpriteBatch::Shared()->Background(nullptr);
    EXPECT_FALSE(G1NpcSpriteBatch::Shared()->EngineSprites());
    EXPECT_EQ(Frames(hud, pixels), batched);
}

} // namespace
