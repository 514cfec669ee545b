/*
 * Checks where sprites land on screen, how they are tinted and how source rectangles are cut to a
 * texture. The fixture packs small solid-colour sprites with chosen sizes, centres and frame
 * offsets and sets a fixed view origin, so expected positions can be worked out by hand.
 * ccgetTxtData turns a scene position into a screen position and returns the texture, which a
 * caller then places in the engine's upward-counting coordinates. Some tests compare returned
 * numbers only, others draw a frame and read the pixels back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "render/layout_values.h"
#include "render/sprite_frame_cache.h"
#include "render/sprite_helpers.h"
#include "render_fixture.h"
#include "support/core_pools.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"

namespace {

using testsupport::SolidFrame;
using testsupport::SolidFrameSprite;

// The world scene with sprites and the layout file in a pak, and the view at (1000, 500).
class SpritePlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_World.ok());
        // One red frame of 16 x 8 whose offset inside the sprite is (5, 7).
        const std::vector<SolidFrame> offset57 = {{{255, 0, 0}, 16, 8, 5, 7}};
        // The only sprite here with a centre of its own, (40, 90). The next two have none and sit
        // on either side of the width limit of 160.
        m_Pak.AddWhole("spr\\c200.spr", SolidFrameSprite(200, 100, 40, 90, offset57));
        m_Pak.AddWhole("spr\\n161.spr", SolidFrameSprite(161, 100, 0, 0, offset57));
        m_Pak.AddWhole("spr\\n160.spr", SolidFrameSprite(160, 100, 0, 0, offset57));
        m_Pak.AddWhole("spr\\red.spr", SolidFrameSprite(16, 8, 0, 0, {{{255, 0, 0}, 16, 8, 0, 0}}));
        ASSERT_TRUE(m_Pak.Open());
        ASSERT_TRUE(testsupport::WriteFile(m_Pak.dir().file(testsupport::kGameWorldLayoutPath),
                                           testsupport::GameWorldLayoutText()));
        // The image store and frame info outlive a test, so they are reset here and again in
        // TearDown to keep one pak's frames out of the next test.
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        SubWorld[0].m_nViewOriginX = 1000;
        SubWorld[0].m_nViewOriginY = 500;
    }
    void TearDown() override {
        m_World.harness().step(); // drops what the test made before the pak goes
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }

    coretest::Pools m_Pools;
    testsupport::WorldScene m_World;
    testsupport::SpritePak m_Pak;
    testsupport::IniLayoutReader m_Layout;
};

TEST_F(SpritePlacement, FlagsCentreAndFrameOffset) {
    // Scene point (1100, 1400) is screen (1100 - 1000, 1400 / 2 - 500) = (100, 200). Flag 2 leaves
    // out the frame offset (5, 7), and flag 1 subtracts the centre: 100 - 40 + 5 = 65 and 200 - 90
    // + 7 = 117. A sprite without a centre that is wider than 160 gets (160, 192) instead, hence
    // -55 and 15; at a width of exactly 160 nothing is subtracted.
    struct Row {
        const char *path;
        int flags;
        int x, y;
        int width;
    } rows[] = {
        {"spr\\c200.spr", 0, 105, 207, 200}, {"spr\\c200.spr", 2, 100, 200, 200}, {"spr\\c200.spr", 1, 65, 117, 200},
        {"spr\\c200.spr", 3, 60, 110, 200},  {"spr\\n161.spr", 1, -55, 15, 161},  {"spr\\n160.spr", 1, 105, 207, 160},
    };
    for (const Row &r : rows) {
        // z starts at -1 so that the 0 expected below must have been written by the call.
        int x = 0, y = 0, z = -1, w = 0, h = 0;
        ASSERT_NE(m_World.ccgetTxtData(r.path, 0, 1100, 1400, 0, x, y, &z, r.flags, 0, w, h), nullptr) << r.path;
        EXPECT_EQ(x, r.x) << r.path << " flags " << r.flags;
        EXPECT_EQ(y, r.y) << r.path << " flags " << r.flags;
        EXPECT_EQ(z, 0);
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(h, 100);
        float fx = 0, fy = 0;
        // The float overload must agree with the integer one at height 0, and it accepts a null z.
        ASSERT_NE(m_World.ccgetTxtData(r.path, 0, 1100, 1400, 0, fx, fy, nullptr, r.flags, 0, w, h), nullptr);
        EXPECT_FLOAT_EQ(fx, static_cast<float>(r.x));
        EXPECT_FLOAT_EQ(fy, static_cast<float>(r.y));
    }

    // Height 100 lifts the point by 86 (integer) or 86.6025 (float); then the offset (5, 7).
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_NE(m_World.ccgetTxtData("spr\\c200.spr", 0, 1100, 1400, 100, x, y, nullptr, 0, 0, w, h), nullptr);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 114 + 7);
    float fx = 0, fy = 0, fz = 0;
    ASSERT_NE(m_World.ccgetTxtData("spr\\c200.spr", 0, 1100, 1400, 100, fx, fy, &fz, 0, 0, w, h), nullptr);
    EXPECT_NEAR(fy, 200 - 86.6025f + 7, 1e-3);
    EXPECT_FLOAT_EQ(fz, 100.0f);

    // Screen coordinates are taken as they are.
    ASSERT_NE(m_World.ccgetTxtData("spr\\c200.spr", 0, 30, 40, 0, x, y, nullptr, 2, 1, w, h), nullptr);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);

    // Failures leave every output untouched.
    x = y = w = h = 77;
    int z = 77;
    EXPECT_EQ(m_World.ccgetTxtData(nullptr, 0, 1100, 1400, 0, x, y, &z, 0, 0, w, h), nullptr);
    EXPECT_EQ(m_World.ccgetTxtData("spr\\none.spr", 0, 1100, 1400, 0, x, y, &z, 0, 0, w, h), nullptr);
    EXPECT_EQ(m_World.ccgetTxtData("spr\\c200.spr", 5, 1100, 1400, 0, x, y, &z, 0, 0, w, h), nullptr);
    EXPECT_EQ(x + y + z + w + h, 5 * 77);
}

// A 16 x 8 red frame placed at screen (40, 30) and drawn at its engine position.
TEST_F(SpritePlacement, FramePlacedOnScreen) {
    eng::Director::instance().setClearColor(eng::Color4B(0, 0, 0, 255));
    eng::Sprite *s = nullptr;
    const uint32_t draws = m_World.frame({}, [&] {
        int x = 0, y = 0, w = 0, h = 0;
        eng::Texture *t = m_World.ccgetTxtData("spr\\red.spr", 0, 40, 30, 0, x, y, nullptr, 0, 1, w, h);
        // Inside a lambda a failed ASSERT leaves only the lambda; the test body goes on after the
        // frame call.
        ASSERT_NE(t, nullptr);
        s = eng::Sprite::create();
        SetSpriteTextureIfChanged(s, t, eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
        s->setAnchorPoint(RenderOriginAnchor());
        const float vh = eng::Director::instance().visibleSize().height;
        // The engine measures y upwards to the sprite's lower edge, so the distance from the top
        // and the height are both taken off: 256 - 30 - 8 = 218.
        s->setPosition(static_cast<float>(x), vh - y - t->contentSize().height);
        m_World.m_pNpcLayer->addChild(s);
    });
    EXPECT_GE(draws, 1u);
    m_World.harness().step();
    const int n = m_World.harness().width();
    const std::vector<testsupport::Pixel> px = rendertest::Frame(m_World);
    // Mismatches are counted and checked once, so a misplaced sprite gives one failure instead of
    // thousands.
    int wrong = 0;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            // Pixels are read back bottom row first, so screen row 30 is stored as row n - 31.
            const testsupport::Pixel p = px[static_cast<size_t>(n - 1 - row) * n + col];
            const bool in = col >= 40 && col <= 55 && row >= 30 && row <= 37;
            const testsupport::Pixel want = in ? testsupport::Pixel{255, 0, 0, 255} : testsupport::Pixel{0, 0, 0, 255};
            wrong += !rendertest::SameColour(p, want, 0);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SpritePlacement, MixAdjustColorTintsAndOpacity) {
    // A colour variant counts only with kind 7 and a value other than 0: 0x00FF8040 then gives
    // (255, 128, 64). The last two rows break one condition each and stay white. A state tint
    // works for kind 0 too, and the second row combines it with a variant.
    struct Row {
        int tint, kind;
        uint32_t value;
        uint8_t opacity;
        eng::Color3B colour;
    } rows[] = {
        {3, 0, 0, 255, {50, 128, 200}},  {4, 7, 0x00FF8040u, 255, {204, 85, 0}},
        {1, 0, 0, 77, {250, 255, 0}},    {0, 7, 0x00FF8040u, 200, {255, 128, 64}},
        {0, 7, 0, 255, {255, 255, 255}}, {0, 0, 0x00FF8040u, 255, {255, 255, 255}},
    };
    const int npc = 5;
    for (const Row &r : rows) {
        eng::Sprite *s = eng::Sprite::createWithTexture(testsupport::SolidTexture(255, 255, 255, 255));
        Npc[npc].m_StateTint = r.tint;
        KRUImage img;
        img.nType = static_cast<uint8_t>(r.kind);
        img.nColorVariant = static_cast<int32_t>(r.value);
        // Opacity is the top byte of Color. The low 24 bits are filler that must not show up in
        // the resulting colour.
        img.Color = (static_cast<uint32_t>(r.opacity) << 24) | 0x123456u;
        m_World.MixAdjustColor(npc, s, &img);
        EXPECT_EQ(s->displayedColor(), r.colour) << r.tint << " " << r.kind;
        EXPECT_EQ(s->displayedOpacity(), r.opacity) << r.tint << " " << r.kind;
    }
    // Nothing to do without a sprite or an image.
    eng::Sprite *s = eng::Sprite::createWithTexture(testsupport::SolidTexture(255, 255, 255, 255));
    m_World.MixAdjustColor(npc, s, nullptr);
    KRUImage img;
    m_World.MixAdjustColor(npc, nullptr, &img);
    EXPECT_EQ(s->displayedColor(), eng::Color3B(255, 255, 255));

    // On screen the first row's tint is what is drawn.
    Npc[npc].m_StateTint = 3;
    img.Color = 0xFF000000u;
    m_World.MixAdjustColor(npc, s, &img);
    // The texture is white, so the colour read back at (12, 12), just inside the sprite's corner
    // at (10, 10), is the tint itself.
    s->setAnchorPoint(eng::Vec2(0, 0));
    s->setPosition(10, 10);
    m_World.m_pNpcLayer->addChild(s);
    m_World.frame();
    EXPECT_TRUE(rendertest::SameColour(m_World.harness().pixel(12, 12), testsupport::Pixel{50, 128, 200, 255}));
}

TEST(SpriteHelpers, ClampImageRectToTexture) {
    testsupport::WorldScene w;
    ASSERT_TRUE(w.ok());
    eng::Texture *t = testsupport::SolidTexture(1, 2, 3, 255, 64, 64);
    // Columns are left, top, right and bottom on a 64 x 64 texture. A rectangle that starts at or
    // past an edge, or has no width, must come back as all zeros, with its origin cleared as well.
    struct Row {
        int l, t, r, b;
        eng::Rect want;
    } rows[] = {
        {10, 5, 40, 30, eng::Rect(10, 5, 30, 25)}, {70, 5, 80, 30, eng::Rect(0, 0, 0, 0)},
        {-5, -5, 99, 99, eng::Rect(0, 0, 64, 64)}, {10, 64, 40, 70, eng::Rect(0, 0, 0, 0)},
        {10, 5, 10, 30, eng::Rect(0, 0, 0, 0)},
    };
    for (const Row &r : rows) {
        KRUImage4 img;
        img.nSrcX = r.l;
        img.nSrcY = r.t;
        // In this structure nSrcW and nSrcH hold the right and bottom edges, not sizes: 10 to 40
        // by 5 to 30 gives 30 x 25.
        img.nSrcW = r.r;
        img.nSrcH = r.b;
        const eng::Rect got = ClampImageRectToTexture(t, &img);
        EXPECT_EQ(got.origin, r.want.origin) << r.l << "," << r.t;
        EXPECT_EQ(got.size, r.want.size) << r.l << "," << r.t;
    }
}

} // namespace
