/*
 * Checks how the director maps a frame of physical pixels onto a design resolution, and what
 * follows from that for points, layers and the frame interval. The tests set a frame size first
 * and a design size second, then read back the visible size and scales derived from the two. They
 * share one director singleton, so each test calls resetEngine() at both ends to keep its sizes
 * from reaching the next one.
 */
#include <gtest/gtest.h>

#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "support/engine_harness.h"

namespace {

using eng::ResolutionPolicy;

// Scale is frame divided by visible size. FixedWidth derives the height: 2048 / 1280 = 1.6, so
// 1536 / 1.6 = 960. ExactFit keeps 1280x720 and lets the axes differ: 1920 / 1280 = 1.5 but 1200 /
// 720 = 1.6667. A 0x0 design leaves the frame size in force with scale 1.
TEST(Resolution, DesignResolutionTable) {
    struct Case {
        float fw, fh, dw, dh;
        ResolutionPolicy policy;
        float vw, vh, sx, sy;
    } cases[] = {
        {1920, 1080, 1280, 720, ResolutionPolicy::ExactFit, 1280, 720, 1.5f, 1.5f},
        {2048, 1536, 1280, 720, ResolutionPolicy::FixedWidth, 1280, 960, 1.6f, 1.6f},
        {1920, 1200, 1280, 720, ResolutionPolicy::ExactFit, 1280, 720, 1.5f, 1.6667f},
        {1280, 720, 0, 0, ResolutionPolicy::ExactFit, 1280, 720, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " design " << c.dw << "x" << c.dh);
        // Each row needs a fresh engine, or the 0x0 row would inherit the design size of the row
        // before it.
        eng::resetEngine();
        eng::Director &d = eng::Director::instance();
        d.setFrameSize(c.fw, c.fh);
        d.setDesignResolution(c.dw, c.dh, c.policy);
        EXPECT_FLOAT_EQ(d.visibleSize().width, c.vw);
        EXPECT_FLOAT_EQ(d.visibleSize().height, c.vh);
        EXPECT_EQ(d.visibleOrigin(), eng::Vec2(0, 0));
        EXPECT_EQ(d.winSize(), d.visibleSize());
        EXPECT_NEAR(d.scaleX(), c.sx, 1e-4);
        EXPECT_NEAR(d.scaleY(), c.sy, 1e-4);
    }
    eng::resetEngine();
}

TEST(Resolution, FramePointToEngineAndLayerSize) {
    eng::resetEngine();
    eng::Director &d = eng::Director::instance();
    EXPECT_FALSE(d.hasGLView());
    d.setFrameSize(1920, 1080);
    EXPECT_TRUE(d.hasGLView());
    d.setDesignResolution(1280, 720, ResolutionPolicy::ExactFit);
    // Frame points have y down and engine points y up: x = 960 / 1.5 = 640, y = 720 - 540 / 1.5 =
    // 360.
    eng::Vec2 p = d.frameToEngine(eng::Vec2(960, 540));
    EXPECT_FLOAT_EQ(p.x, 640);
    EXPECT_FLOAT_EQ(p.y, 360);
    p = d.frameToEngine(eng::Vec2(0, 0)); // top left of the surface
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 720);
    // A design size with a zero side changes nothing.
    d.setDesignResolution(0, 500, ResolutionPolicy::FixedWidth);
    EXPECT_FLOAT_EQ(d.visibleSize().height, 720);

    eng::Layer *layer = eng::Layer::create();
    // A new layer takes the design size, not the 1920x1080 frame.
    EXPECT_EQ(layer->contentSize(), eng::Size(1280, 720));
    EXPECT_EQ(layer->anchorPoint(), eng::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    eng::resetEngine();
}

TEST(Resolution, AnimationIntervalStartsAtOneSixtieth) {
    eng::resetEngine();
    eng::Director &d = eng::Director::instance();
    EXPECT_DOUBLE_EQ(d.animationInterval(), 1.0 / 60.0);
    d.setAnimationInterval(1.0 / 30);
    EXPECT_DOUBLE_EQ(d.animationInterval(), 1.0 / 30.0);
    eng::resetEngine();
}

} // namespace
