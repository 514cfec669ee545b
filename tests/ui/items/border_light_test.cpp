#include <gtest/gtest.h>

#include <string>

#include "platform/engine/layer.h"
#include "platform/engine/ref.h"
#include "support/engine_harness.h"
#include "ui/items/border_light.h"

namespace {

int CornerAlpha(int k) {
    // The leading end k past a corner of a 36 x 36 light: the second bar's corner colour.
    return (18 - k) * 255 / 18;
}

// The strips of a 36 x 36 class-1 light at a drawn position.
KBorderStrips Strips(float fPosition) {
    KBorderStrips s{};
    BuildBorderStrips(36, 36, fPosition, 189, 40, 255, &s);
    return s;
}

TEST(BorderLightGeometry, PathSidesAndSegments) {
    const float bounds[5] = {0, 36, 72, 108, 144};
    EXPECT_EQ(lookForPos(bounds, 36), 0) << "a boundary belongs to the lower side";
    EXPECT_EQ(lookForPos(bounds, 37), 1);
    EXPECT_EQ(lookForPos(bounds, 72), 1);
    EXPECT_EQ(lookForPos(bounds, 144), 3);

    // Drawn 0: four flat edge bars at alpha 90, then the segments from 0 (left side) and 72.
    const KBorderStrips s = Strips(0);
    ASSERT_GE(s.nCount, 6);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(s.strip[i].bGradient);
        ASSERT_EQ(s.strip[i].nCount, 4);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(s.strip[i].v[v].a, 90);
    }
    // Bottom bar (2, 0, W - 4, 2).
    EXPECT_EQ(s.strip[0].v[0].x, 2);
    EXPECT_EQ(s.strip[0].v[3].x, 34);
    EXPECT_EQ(s.strip[0].v[3].y, 2);
    const KBorderStrip &first = s.strip[4];
    ASSERT_TRUE(first.bGradient);
    ASSERT_EQ(first.nCount, 8);
    // Along y at x = 0 from 0 to L = 18: tail (alpha 0) at the bottom, head at the top, the outer
    // columns dimmed to a third.
    EXPECT_EQ(first.v[0].x, 0);
    EXPECT_EQ(first.v[0].y, 0);
    EXPECT_EQ(first.v[1].y, 18);
    EXPECT_EQ(first.v[0].a, 0);
    EXPECT_EQ(first.v[1].a, 255);
    EXPECT_EQ(first.v[1].r, 189 / 3);
    EXPECT_EQ(first.v[3].r, 189);
    // The second starts on the boundary 72 (top side) and ends on the right side: all of its 18
    // units lie past the corner, so the corner bar has alpha 0.
    ASSERT_EQ(s.nCount, 7);
    EXPECT_EQ(s.strip[5].v[0].x, 34);
    EXPECT_EQ(s.strip[5].v[1].a, 0);
}

TEST(BorderLightGeometry, CornerAlphaAndSameSideEnd) {
    struct Case {
        float fDrawn; // segments start at twice the drawn position
        int nStrips;
        int nCornerAlpha; // -1: no corner
    };
    // Start = 2 x drawn. Leading end = start + 18.
    const Case cases[] = {
        {10.5f, 8, CornerAlpha(3)},  // start 21, end 39: 3 past the corner at 36
        {9.5f, 8, CornerAlpha(1)},   // start 19, end 37
        {17.5f, 8, CornerAlpha(17)}, // start 35, end 53
        // Start 54, end exactly on 72: one same-side bar; the other segment (126 to 144, which
        // wraps to 0) turns the last corner.
        {27, 7, -1},
    };
    EXPECT_EQ(CornerAlpha(3), 212);
    EXPECT_EQ(CornerAlpha(1), 240);
    EXPECT_EQ(CornerAlpha(17), 14);
    for (const Case &c : cases) {
        const KBorderStrips s = Strips(c.fDrawn);
        EXPECT_EQ(s.nCount, c.nStrips) << c.fDrawn;
        if (c.nCornerAlpha < 0)
            continue;
        // The first segment: the bar on the new side from the corner, corner colour at the corner.
        const KBorderStrip &onNew = s.strip[4];
        ASSERT_TRUE(onNew.bGradient);
        EXPECT_EQ(onNew.v[2].a, c.nCornerAlpha) << c.fDrawn;
        EXPECT_EQ(onNew.v[3].a, 255) << c.fDrawn;
    }
}

class BorderLightNode : public ::testing::Test {
protected:
    testsupport::EngineHarness engine{64, 64, 64, 64};
};

TEST_F(BorderLightNode, UpdateAdvancesFromTheDrawnPositionAndClassesOutsideTheTable) {
    ASSERT_TRUE(engine.ok());
    BorderLight *p = BorderLight::create(1, 5, eng::Size(36, 36));
    ASSERT_NE(p, nullptr);
    p->retain();
    p->setContentSize(eng::Size(36, 36));
    p->update(1.0f / 60);
    EXPECT_NEAR(p->runningPosition(), 0.24f, 1e-5);
    p->update(1.0f / 60);
    EXPECT_NEAR(p->runningPosition(), 0.24f, 1e-5) << "the drawn position has not moved";
    p->update(20);
    EXPECT_NEAR(p->runningPosition(), 144, 1e-3) << "one lap taken off once";
    // A frame step longer than one lap clamps the fraction: the segments start at 144 + 144 mod 144.
    const KBorderStrips s = Strips(144);
    EXPECT_EQ(s.strip[4].v[0].y, 0);
    p->release();

    for (int index : {0, 7, -1}) {
        BorderLight *q = BorderLight::create(index, 0, eng::Size(36, 36));
        ASSERT_NE(q, nullptr);
        EXPECT_FALSE(q->hasLight()) << index;
        EXPECT_FALSE(q->isUpdateScheduled()) << index;
    }
}

TEST_F(BorderLightNode, DrawsTheClassColourWithTheNodeBlend) {
    ASSERT_TRUE(engine.ok());
    eng::Scene *scene = eng::Scene::create();
    eng::ColorLayer *black = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 255), 64, 64);
    ASSERT_TRUE(scene && black);
    scene->addChild(black);
    BorderLight *light = BorderLight::create(1, 0, eng::Size(36, 36));
    ASSERT_NE(light, nullptr);
    light->setContentSize(eng::Size(36, 36));
    light->setPosition(0, 0);
    scene->addChild(light, 1);
    engine.director().runWithScene(scene);
    engine.step(1, 0);

    const testsupport::Pixel bottom = engine.pixel(18, 1);
    EXPECT_NEAR(bottom.r, 67, 2);
    EXPECT_NEAR(bottom.g, 14, 2);
    EXPECT_NEAR(bottom.b, 90, 2);
    const testsupport::Pixel centre = engine.pixel(18, 18);
    EXPECT_EQ(centre.r + centre.g + centre.b, 0);
    // The left segment runs from its tail at the bottom to its head at y = 18.
    const testsupport::Pixel head = engine.pixel(1, 16), tail = engine.pixel(1, 3);
    EXPECT_GT(head.r + head.b, tail.r + tail.b);
}

} // namespace
