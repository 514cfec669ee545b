// The effect and overhead layers: the collector's draw calls and pixels, the self test, the
// switches and statistics, and the white texture across a context loss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>

#include "platform/engine/gl_state.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/shader.h"
#include "platform/engine/texture.h"
#include "render/effect_layer.h"
#include "render/overhead.h"
#include "render_fixture.h"

namespace {

using rendertest::ChannelsOver;
using rendertest::Frame;
using testsupport::LogCapture;

// An environment variable for the test's life.
class EnvSetting {
public:
    // The last argument makes setenv replace a value that is already there.
    EnvSetting(const char *name, const char *value) : m_Name(name) { setenv(name, value, 1); }
    ~EnvSetting() { unsetenv(m_Name.c_str()); }

private:
    // A copy, so that the destructor does not depend on the caller's string.
    std::string m_Name;
};

// A sprite type the collector does not know.
class OtherSprite : public eng::Sprite {};

// The label has no parent yet; the caller adds it to a node.
eng::Label *NameLabel(const char *text, float x, float y) {
    eng::Label *l = eng::Label::create(text, G1_OVERHEAD_FONT, 14);
    l->setPosition(x, y);
    return l;
}

// The size comes before the position in the arguments. The position is relative to the node the
// bar is added to.
eng::ColorLayer *Bar(uint8_t r, uint8_t g, uint8_t b, uint8_t a, float w, float h, float x, float y) {
    eng::ColorLayer *c = eng::ColorLayer::create(eng::Color4B(r, g, b, a), w, h);
    c->setPosition(x, y);
    return c;
}

// A speech bubble: a nine-slice background over a label (drawn first, below it) holding a
// two-row rich text.
eng::Node *Bubble(eng::Node *layer, float x, float y) {
    eng::Scale9Sprite *bubble = eng::Scale9Sprite::createWithTexture(testsupport::SolidTexture(240, 240, 200, 200));
    bubble->setContentSize(eng::Size(90, 40));
    bubble->setPosition(x, y);
    // The negative z order puts this label below the background.
    bubble->addChild(NameLabel("Bang chu", 20, 10), -1);
    eng::RichText *text = eng::RichText::create();
    // Turned off so that the text keeps the 80 x 36 size set next and wraps within it, which gives
    // the two rows.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(eng::Size(80, 36));
    text->pushBackElement(
        eng::RichElementText::create(0, eng::Color3B(40, 40, 200), 255, "Ai đi cùng không nào?", G1_OVERHEAD_FONT, 14));
    text->setPosition(4, 2);
    bubble->addChild(text, 1);
    layer->addChild(bubble, 1);
    return bubble;
}

// A plain group: a label and two bars.
eng::Node *Group(eng::Node *layer, int i) {
    eng::Node *g = eng::Node::create();
    // Three groups to a row: i = 1 lands at (110, 60) and i = 3 starts the next row at (40, 120).
    g->setPosition(static_cast<float>(40 + 70 * (i % 3)), static_cast<float>(60 + 60 * (i / 3)));
    g->addChild(NameLabel(i % 2 ? "Bang chu" : "Kiếm Khách", 0, 0), 1);
    g->addChild(Bar(20, 220, 90, 255, 54, 4, -25, -14), 1);
    // Starts at the same point as the longer bar and covers its left part through the higher z
    // order. Together with the label this makes three quads per group, the number the statistics
    // below are based on.
    g->addChild(Bar(255, 40, 70, 255, 24, 3, -25, -14), 2);
    layer->addChild(g, 1);
    return g;
}

class OverheadLayers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.ok()); }
    void TearDown() override {
        // Both layers are emptied and one more step runs while the world still exists; w is
        // destroyed only after TearDown.
        w.m_pNpcOverheadLayer->removeAllChildren();
        w.m_pDamageLayer->removeAllChildren();
        w.harness().step();
    }
    // Draw calls of the second frame.
    uint32_t Draws() {
        // The first frame can also run the self test, whose draw calls would spoil the count.
        w.frame();
        return w.frame();
    }
    testsupport::WorldScene w;
};

TEST_F(OverheadLayers, SelfTestPassesOnceForBothLayersAndAgainAfterBackground) {
    LogCapture log;
    Group(w.m_pNpcOverheadLayer, 0);
    Group(w.m_pDamageLayer, 1);
    w.frame();
    w.frame();
    // Two layers over two frames give four occasions for the test, yet it must run once.
    EXPECT_EQ(log.count("GPU_self_test=PASS"), 1u);
    EXPECT_EQ(log.count("GPU_self_test="), 1u);
    const std::vector<std::string> lines = log.lines();
    for (const std::string &l : lines) {
        if (l.find("GPU_self_test") != std::string::npos) {
            // 262144 channels are 256 x 256 pixels of four channels, four times as many as in the
            // sprite batch's own self test.
            EXPECT_NE(l.find("/262144"), std::string::npos) << l;
        }
    }
    eng::NotificationCenter::instance().post(eng::kEventComeToBackground);
    w.frame();
    EXPECT_EQ(log.count("GPU_self_test=PASS"), 2u);
}

TEST(OverheadSelfTest, PassesAtViewScaleTwo) {
    // Ends whatever an earlier test left of the renderer, so that the shared batch starts anew in
    // this harness.
    G1EndRenderer();
    {
        // A 512 x 512 surface showing a 256 x 256 view, so each view unit covers two pixels on
        // each axis.
        testsupport::EngineHarness h(512, 512, 256, 256);
        ASSERT_TRUE(h.ok());
        G1NpcSpriteBatch *b = G1NpcSpriteBatch::Shared();
        LogCapture log;
        ASSERT_TRUE(b->EnsureOverheadDrawing());
        EXPECT_EQ(log.count("GPU_self_test=PASS"), 1u);
        // Called inside the block, while the harness still exists.
        G1EndRenderer();
    }
}

struct CollectorCase {
    const char *name;
    std::function<void(eng::Node *)> build;
    // Draw calls expected with batching on; the engine's own drawing may need more.
    uint32_t draws;
};

TEST_F(OverheadLayers, CollectorDrawCalls) {
    const CollectorCase cases[] = {
        {"three plain groups",
         [](eng::Node *l) {
             // Nine quads in all, labels and bars mixed, in a single call.
             for (int i = 0; i < 3; ++i)
                 Group(l, i);
         },
         1},
        {"an invisible group among them",
         [](eng::Node *l) {
             for (int i = 0; i < 3; ++i)
                 Group(l, i);
             // The hidden group must neither add quads nor split the call.
             Group(l, 3)->setVisible(false);
         },
         1},
        {"a sprite subclass between two labels",
         [](eng::Node *l) {
             l->addChild(NameLabel("Bang chu", 60, 60), 1);
             // The collector leaves this type to the engine. To keep the drawing order, the label
             // before it has to be drawn first and the label after it needs a new call, hence 3.
             OtherSprite *s = new OtherSprite();
             eng::Texture *t = testsupport::SolidTexture(200, 30, 30, 255);
             s->initWithTexture(t, eng::Rect(0, 0, 8, 8), false);
             // Gives up the reference from new, leaving the layer to own the sprite.
             s->autorelease();
             s->setPosition(100, 100);
             l->addChild(s, 2);
             l->addChild(NameLabel("Kiếm Khách", 150, 150), 3);
         },
         3},
        {"a speech bubble beside a group",
         [](eng::Node *l) {
             // Background slices, label, rich text and the neighbouring group all fit into one
             // call.
             Bubble(l, 30, 150);
             Group(l, 1);
         },
         1},
        {"a label, then an opaque bar, then a label",
         [](eng::Node *l) {
             l->addChild(NameLabel("Bang chu", 60, 60), 1);
             l->addChild(Bar(20, 220, 90, 255, 54, 4, 30, 40), 2);
             l->addChild(NameLabel("Kiếm Khách", 150, 150), 3);
         },
         1},
        {"a sprite with (one, 1 - src alpha), then an opaque bar",
         [](eng::Node *l) {
             eng::Sprite *s = eng::Sprite::createWithTexture(testsupport::SolidTexture(30, 30, 200, 255));
             // The texture's alpha is 255, where the factors one and src alpha weigh the source
             // alike. This blend must not separate the sprite from the bar.
             s->setBlendFunc(eng::BlendFunc{eng::defaults::kGlOne, eng::defaults::kGlOneMinusSrcAlpha});
             s->setPosition(80, 80);
             l->addChild(s, 1);
             l->addChild(Bar(20, 220, 90, 255, 54, 4, 30, 40), 2);
         },
         1},
    };
    for (const CollectorCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty layer, so its count covers only its own nodes.
        w.m_pNpcOverheadLayer->removeAllChildren();
        c.build(w.m_pNpcOverheadLayer);
        EXPECT_EQ(Draws(), c.draws);
        std::vector<testsupport::Pixel> batched = Frame(w);
        uint32_t normalDraws = 0;
        {
            // Both switches are off until the end of this block, so the same nodes are drawn by
            // the engine for comparison.
            EnvSetting off("DEBUG_G1_NAME_BATCH", "0");
            EnvSetting sprites("DEBUG_G1_SPRITE_BATCH", "0");
            normalDraws = Draws();
            const std::vector<testsupport::Pixel> normal = Frame(w);
            // Counts channels that differ by more than 2 and allows 0.6 percent of the number of
            // pixels: a picture of 65536 pixels may have 393 such channels.
            EXPECT_LE(ChannelsOver(batched, normal, 2), normal.size() * 3 / 500);
        }
        EXPECT_GE(normalDraws, c.draws);
    }
}

TEST_F(OverheadLayers, InvisibleGroupKeepsItsChildrensOrder) {
    Group(w.m_pNpcOverheadLayer, 0);
    eng::Node *hidden = Group(w.m_pNpcOverheadLayer, 1);
    hidden->setVisible(false);
    std::vector<unsigned> before;
    // Read before and after drawing as a sequence, so a changed number and a changed order of the
    // children both fail the comparison.
    for (eng::Node *c : hidden->children())
        before.push_back(c->orderOfArrival());
    Draws();
    std::vector<unsigned> after;
    for (eng::Node *c : hidden->children())
        after.push_back(c->orderOfArrival());
    EXPECT_EQ(before, after);
}

TEST_F(OverheadLayers, ColourLayerOnAnotherProgramIsDrawnNormally) {
    Group(w.m_pNpcOverheadLayer, 0);
    eng::ColorLayer *odd = Bar(200, 200, 30, 255, 20, 20, 120, 120);
    // A program other than the one a colour layer is created with; this alone keeps the bar out of
    // the batch.
    odd->setShaderProgram(eng::ShaderCache::instance().program(eng::ShaderCache::kPositionTextureColor));
    w.m_pNpcOverheadLayer->addChild(odd, 5);
    w.frame(); // the first batched frame reports and zeroes the counters
    // Taken after the counters were zeroed. A report between the two readings would make the
    // unsigned difference wrap.
    const unsigned quads0 = G1NpcSpriteBatch::Shared()->OverheadQuads();
    w.frame();
    // The group's three quads are batched; the odd layer is not among them.
    EXPECT_EQ(G1NpcSpriteBatch::Shared()->OverheadQuads() - quads0, 3u);
}

TEST_F(OverheadLayers, SwitchesAndStatistics) {
    LogCapture log;
    Group(w.m_pNpcOverheadLayer, 0);
    Group(w.m_pDamageLayer, 1);
    w.frame();
    // The overhead report comes on the first batched frame; effect quads are not counted.
    EXPECT_EQ(log.count("G1OverheadBatch: frames=1 quads=3 draws=1 full_names=1"), 1u);
    w.frame();
    w.clock().advanceMs(5000);
    w.frame();
    // The first frame was already reported, so this report covers the two after it: 2 * 3 = 6
    // quads.
    EXPECT_EQ(log.count("G1OverheadBatch: frames=2 quads=6 draws=2 full_names=1"), 1u);
    // The damage layer has not reported before, so all three frames are counted.
    EXPECT_EQ(log.count("G1EffectDraw: layer=damage batch=1 frames=3"), 1u);
    log.clear();
    {
        EnvSetting nameOff("DEBUG_G1_NAME_BATCH", "0");
        EnvSetting effectOff("DEBUG_G1_EFFECT_BATCH", "0");
        EnvSetting spritesOff("DEBUG_G1_SPRITE_BATCH", "0");
        // The effect switch is re-read every 32 visits: 29 more reach the 32nd.
        for (int i = 0; i < 29; ++i)
            w.frame();
        w.clock().advanceMs(5000);
        const uint32_t draws = w.frame();
        // Five seconds have passed, but with the name switch off there are no batched frames to
        // report.
        EXPECT_EQ(log.count("G1OverheadBatch: frames"), 0u);
        EXPECT_EQ(log.count("G1EffectDraw: layer=damage batch=0"), 1u);
        EXPECT_GE(draws, 6u); // three quads per layer, each drawn by the engine
    }
}

TEST_F(OverheadLayers, BarKeepsItsColourAfterContextLoss) {
    w.m_pNpcOverheadLayer->addChild(Bar(20, 220, 90, 255, 40, 40, 100, 100), 1);
    w.frame();
    // The batch's white texture has to exist before the loss, so that its restoring is part of
    // what is tested.
    ASSERT_TRUE(G1NpcSpriteBatch::Shared()->WhiteTexture());
    // The engine's re-creation steps: GL names dropped and forgotten, everything restored.
    for (eng::Texture *t : eng::Texture::liveTextures()) {
        GLuint n = t->name();
        glDeleteTextures(1, &n);
    }
    // GL may hand out the deleted names again, and a cache that still held them would skip the new
    // binds.
    eng::glstate::invalidateAll();
    eng::Texture::restoreAll();
    eng::ShaderCache::instance().reloadDefaults();
    // Repeated because restoring the textures and shaders binds objects of its own.
    eng::glstate::invalidateAll();
    // Called directly, without posting the notification, so that the batch gives up the program of
    // the lost context.
    G1NpcSpriteBatch::Shared()->Background(nullptr);
    w.frame();
    // The middle of the 40 x 40 bar placed at (100, 100).
    const testsupport::Pixel p = w.harness().readPixels(120, 120, 1, 1)[0];
    EXPECT_TRUE(rendertest::SameColour(p, testsupport::Pixel{20, 220, 90, 255})) << int(p.r) << "," << int(p.g);
}

} // namespace
