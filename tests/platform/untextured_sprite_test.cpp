// Sprites without a texture draw their rectangle as a solid quad of their colour and opacity.
#include <gtest/gtest.h>

#include "platform/engine/director.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "support/engine_harness.h"

namespace {

using testsupport::Pixel;

// Alpha is left out of the comparison; tol is the allowed difference per colour channel.
bool Near(const Pixel &a, const Pixel &b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class UntexturedSprite : public ::testing::Test {
protected:
    testsupport::EngineHarness h{128, 128};
    eng::Scene *scene = nullptr;
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        // An opaque black background lets blended colours be worked out by hand.
        eng::Director::instance().setClearColor(eng::Color4B(0, 0, 0, 255));
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
    }
    // With the anchor at (0, 0) the position is the bottom left corner, so the box covers columns
    // x to x + w - 1 and rows y to y + hgt - 1.
    eng::Sprite *Box(float x, float y, float w, float hgt, eng::Color3B c, uint8_t opacity = 255) {
        eng::Sprite *s = eng::Sprite::create();
        s->setAnchorPoint(eng::Vec2(0, 0));
        s->setPosition(x, y);
        s->setTextureRect(eng::Rect(0, 0, w, hgt));
        s->setColor(c);
        s->setOpacity(opacity);
        scene->addChild(s);
        return s;
    }
};

TEST_F(UntexturedSprite, DrawsItsRectangleInItsColourInOneCall) {
    Box(10, 20, 5, 4, eng::Color3B(255, 0, 0));
    h.step();
    EXPECT_EQ(eng::drawCallCount(), 1u);
    // The four corner pixels of the box: columns 10 to 14 and rows 20 to 23 are covered.
    for (int x : {10, 14})
        for (int y : {20, 23})
            EXPECT_TRUE(Near(h.pixel(x, y), Pixel{255, 0, 0, 255}, 1)) << x << "," << y;
    // One pixel beyond the left, right, bottom and top sides, which catches a box that is shifted
    // or a pixel too large.
    for (auto [x, y] : {std::pair{9, 21}, {15, 21}, {12, 19}, {12, 24}})
        EXPECT_TRUE(Near(h.pixel(x, y), Pixel{0, 0, 0, 255}, 1)) << x << "," << y;
}

TEST_F(UntexturedSprite, OpacityBlendsAndZeroSizeDrawsNothing) {
    // Opacity 128 of 255 over black leaves blue at 255 * 128 / 255 = 128.
    Box(40, 40, 8, 8, eng::Color3B(0, 0, 255), 128);
    Box(60, 60, 0, 8, eng::Color3B(0, 255, 0));
    Box(70, 60, 8, 0, eng::Color3B(0, 255, 0));
    // This sprite is not added to the scene; it just takes an empty rectangle through the setter.
    eng::Sprite::create()->setTextureRect(eng::Rect(0, 0, 0, 0));
    // An empty label with a box stays invisible.
    eng::Label *l = eng::Label::create("", "fonts/none.ttf", 12, eng::Size(30, 20));
    ASSERT_NE(l, nullptr);
    l->setAnchorPoint(eng::Vec2(0, 0));
    l->setPosition(90, 90);
    scene->addChild(l);
    h.step();
    // The one call belongs to the blue box, so the two flat boxes and the label cost no draw call
    // either.
    EXPECT_EQ(eng::drawCallCount(), 1u);
    const Pixel p = h.pixel(44, 44);
    EXPECT_NEAR(p.b, 128, 2);
    EXPECT_EQ(p.r, 0);
    // Lies inside the label's 30 x 20 box, which starts at (90, 90).
    EXPECT_TRUE(Near(h.pixel(95, 95), Pixel{0, 0, 0, 255}, 0));
}

} // namespace
