/*
 * Checks the sprite tools of the UI: looking up one frame as a texture, the animated player with
 * its clip band, timing and end callback, the full-screen picture that closes on touch, and the
 * factory that makes players for the renderer. Sprites are generated with a different colour on
 * each pixel row, so a screen check can tell which row it sees. Time is faked: g_nowMs feeds the
 * core clock, and Step moves it on, refreshes the clock and runs one frame, in that order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/world/core_time.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "support/dialog_layouts.h"
#include "support/game_test.h"
#include "support/sprite_pak.h"
#include "support/touches.h"
#include "ui/base/game_globals.h"
#include "ui/base/sprite_animation_factory.h"
#include "ui/base/sprite_viewer.h"

namespace {

using testsupport::Pixel;
using testsupport::SprPixel;
using testsupport::SprWriter;

// Global because the time source is a plain function and can carry no state of its own.
int64_t g_nowMs = 0;
KTimeOfDay FakeTime() {
    // Seconds and microseconds: 5000025 ms becomes 5000 s and 25000 us.
    return {g_nowMs / 1000, (g_nowMs % 1000) * 1000};
}

// Each row of a frame has its own colour: palette entry k is (k * 5, 250 - k * 5, 40).
Pixel RowColour(int k) {
    // Valid for k below 50, the palette's length: entry 49 is (245, 5, 40), and from 51 on the
    // values would leave the byte range.
    return {static_cast<uint8_t>(k * 5), static_cast<uint8_t>(250 - k * 5), 40, 255};
}

// Builds a 40 by 60 canvas whose frames are only 20 wide and frameH high. Frame f sits at offset
// (f, offY), so a position read back also tells which frame was used.
SprWriter Sprite(int frames, uint16_t interval, uint16_t frameH = 40, uint16_t offY = 10) {
    SprWriter w;
    w.width = 40, w.height = 60, w.interval = interval;
    for (int k = 0; k < 50; ++k)
        w.palette.push_back({static_cast<uint8_t>(k * 5), static_cast<uint8_t>(250 - k * 5), 40});
    for (int f = 0; f < frames; ++f) {
        std::vector<SprPixel> px;
        // Row r takes palette entry r; the modulo matters only for frames higher than 50 rows.
        for (int r = 0; r < frameH; ++r)
            for (int c = 0; c < 20; ++c)
                px.push_back({static_cast<uint8_t>(r % 50), 255});
        w.AddFrame(20, frameH, static_cast<uint16_t>(f), offY, px);
    }
    return w;
}

class Target : public eng::Ref {
public:
    // Keeps the argument as well as the call, so a test can check both how often the callback ran
    // and what it was given.
    void Done(eng::Node *p) { nodes.push_back(p); }
    std::vector<eng::Node *> nodes;
};

// Sits under the viewers; its count rises only for touches they let through.
class TouchProbe : public eng::Layer {
public:
    static TouchProbe *create() {
        TouchProbe *p = new TouchProbe();
        p->init();
        p->autorelease();
        p->setTouchMode(eng::TouchMode::OneByOne);
        p->setTouchEnabled(true);
        return p;
    }
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override {
        ++began;
        return true;
    }
    int began = 0;
};

class SpriteViewerTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        testsupport::UseDataRoot(pak.dir().path());
        ASSERT_TRUE(testsupport::WriteLayoutFiles(pak.dir().path(), testsupport::DialogLayouts()));
        pak.AddWhole("spr\\one.spr", Sprite(1, 100));
        pak.AddWhole("spr\\eight.spr", Sprite(8, 100));
        pak.AddWhole("spr\\fast.spr", Sprite(4, 30));
        pak.AddWhole("spr\\zero.spr", Sprite(3, 0));
        pak.AddWhole("spr\\a%sb%n.spr", Sprite(2, 100));
        ASSERT_TRUE(pak.Open());
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        // The start time is set before the source is installed and the clock refreshed, so players
        // begin at a known moment whatever an earlier test left behind.
        g_nowMs = 5000000;
        prevTime = g_SetTimeOfDaySource(&FakeTime);
        IR_UpdateTime();
        visibleSize = eng::Size(1280, 720);
        scene = eng::Scene::create();
        probe = TouchProbe::create();
        scene->addChild(probe);
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        g_SetTimeOfDaySource(prevTime);
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        visibleSize = eng::Size();
        pak.Close();
        GameTest::TearDown();
        testsupport::UseDataRoot(dir.path());
        testsupport::ClearDataRoot();
    }
    // The default 200 by 300 is five times the 40 by 60 canvas, so one sprite pixel covers five
    // units. The node is returned even when the path cannot be loaded, and the scene owns it.
    KuiShowSprite *Player(const char *path, bool loop, int top = 0, int end = 0, int w = 200, int hgt = 300) {
        KuiShowSprite *p = KuiShowSprite::create(&target, KuiCallback(&Target::Done));
        p->initWithFilePath(path, 0, 0, w, hgt, loop, top, end);
        scene->addChild(p, 1);
        return p;
    }
    // Advances the core clock (read by the update, before the draw refreshes it), then one frame.
    void Step(int ms) {
        g_nowMs += ms;
        IR_UpdateTime();
        h.step();
    }

    testsupport::SpritePak pak;
    KTimeOfDaySource prevTime = nullptr;
    Target target;
    eng::Scene *scene = nullptr;
    TouchProbe *probe = nullptr;
};

TEST_F(SpriteViewerTest, FrameTextureAndPosition) {
    int x = -1, y = -1, w = 0, hgt = 0;
    EXPECT_EQ(ccgetTxtData_s(nullptr, 0, 0, 0, 0, &x, &y, 0, 1, &w, &hgt), nullptr);
    EXPECT_EQ(ccgetTxtData_s("spr\\missing.spr", 0, 0, 0, 0, &x, &y, 0, 1, &w, &hgt), nullptr);
    // Upper case is lowered; the frame offset is added unless bit 1 is set.
    eng::Texture *t = ccgetTxtData_s("SPR\\EIGHT.SPR", 3, 100, 200, 0, &x, &y, 1, 1, &w, &hgt);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelsWide(), 20);
    EXPECT_EQ(t->pixelsHigh(), 40);
    // Frame 3 has offset (3, 10), so (100, 200) moves to (103, 210). The size handed back is the
    // canvas, 40 by 60, while the texture is only the frame, 20 by 40.
    EXPECT_EQ(x, 103);
    EXPECT_EQ(y, 210);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(hgt, 60);
    // The size pointers may be null when the caller does not need them.
    ASSERT_NE(ccgetTxtData_s("spr\\eight.spr", 3, 100, 200, 0, &x, &y, 2, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    // A "%" in the path is looked up as it is.
    EXPECT_NE(ccgetTxtData_s("spr\\a%sb%n.spr", 0, 0, 0, 0, &x, &y, 1, 1, nullptr, nullptr), nullptr);
    // A path longer than the copy is cut, never overrun.
    std::string longPath(600, 'a');
    EXPECT_EQ(ccgetTxtData_s(longPath.c_str(), 0, 0, 0, 0, &x, &y, 1, 1, nullptr, nullptr), nullptr);
}

TEST_F(SpriteViewerTest, ClipBandShowsOnlyItsRows) {
    // Scaled by 5: one canvas row is one frame pixel, row r from the top at GL row 59 - r.
    KuiShowSprite *p = Player("spr\\one.spr", true, 20, 30);
    ASSERT_NE(p->frameSprite(), nullptr);
    EXPECT_TRUE(p->frameSprite()->isVisible());
    h.step();
    const Pixel clear{0, 0, 0, 255};
    // The frame starts at canvas row 10, so canvas row 20 shows frame row 10 and row 29 shows 19.
    // The band's end is exclusive: 29 is the last row drawn.
    for (int canvasRow : {20, 25, 29}) {
        SCOPED_TRACE(canvasRow);
        EXPECT_TRUE(h.expectRect(0, 59 - canvasRow, 4, 1, RowColour(canvasRow - 10), 3, "band"));
    }
    // Rows 19 and 30 belong to the frame, which covers 10 to 49, so finding them clear proves the
    // clipping and not just an empty area.
    EXPECT_TRUE(h.expectRect(0, 59 - 19, 4, 1, clear, 3, "above_band", nullptr, false));
    EXPECT_TRUE(h.expectRect(0, 59 - 30, 4, 1, clear, 3, "below_band", nullptr, false));
    p->removeShowSprite();

    // A band starting at 60, the canvas height, has no row left to show; the sprite still exists
    // but is hidden.
    KuiShowSprite *hidden = Player("spr\\one.spr", true, 60, 0);
    EXPECT_FALSE(hidden->frameSprite()->isVisible());
}

TEST_F(SpriteViewerTest, IntervalIsRaisedTo50ms) {
    KuiShowSprite *p = Player("spr\\fast.spr", true);
    EXPECT_EQ(p->interval(), 50u);
    EXPECT_EQ(Player("spr\\zero.spr", true)->interval(), 50u);
    std::vector<int> frames;
    for (int i = 0; i < 10; ++i) {
        Step(25);
        frames.push_back(p->currentFrame());
    }
    // With 25 ms steps and a 50 ms interval the frame changes on each second step: frame 1 at 50
    // ms, frame 3 at 150 ms, and back to 0 at 200 ms.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0, 0, 1}));
}

TEST_F(SpriteViewerTest, OneShotShowsAllButTheLastFrameThenCallsBack) {
    KuiShowSprite *p = Player("spr\\eight.spr", false);
    p->retain();
    std::vector<int> shown;
    // The frame is noted before the step. The seventh step, which would bring up frame 7, removes
    // the player instead; the limit of 12 keeps a player that does not end from looping forever.
    for (int i = 0; i < 12 && p->parent(); ++i) {
        shown.push_back(p->currentFrame());
        Step(100);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(p->parent(), nullptr);
    // The callback ran exactly once, with a null node.
    EXPECT_EQ(target.nodes, (std::vector<eng::Node *>{nullptr}));
    p->release();

    target.nodes.clear();
    KuiShowSprite *single = Player("spr\\one.spr", false);
    single->retain();
    // The only frame is also the last one, so the player goes on its first update, with no time
    // having passed.
    h.step();
    EXPECT_EQ(single->parent(), nullptr);
    EXPECT_EQ(target.nodes.size(), 1u);
    single->release();
}

TEST_F(SpriteViewerTest, NothingLoadedShowsNothing) {
    KuiShowSprite *p = Player("spr\\missing.spr", false);
    EXPECT_EQ(p->frameSprite(), nullptr);
    EXPECT_EQ(p->frameCount(), 0);
    Step(500);
    // A one-shot player without frames has no end to reach: it stays in the scene and does not
    // call back.
    EXPECT_EQ(p->parent(), scene);
    EXPECT_TRUE(target.nodes.empty());
    std::string longPath(300, 'b');
    KuiShowSprite *q = Player(longPath.c_str(), true);
    EXPECT_EQ(std::string(q->path()), std::string(KuiShowSprite::PATH_SIZE - 1, 'b'));
}

TEST_F(SpriteViewerTest, PictureViewerClosesOnFirstTouch) {
    KuiShowPic *p = KuiShowPic::create("SPR\\ONE.SPR", &target, KuiCallback(&Target::Done));
    ASSERT_NE(p, nullptr);
    p->retain(); // the touch removes it
    ASSERT_NE(p->picture(), nullptr);
    // Width and height are stretched separately to fill the view: 1280 / 20 = 64 and 720 / 40 =
    // 18.
    EXPECT_FLOAT_EQ(p->picture()->scaleX(), 1280.0f / 20);
    EXPECT_FLOAT_EQ(p->picture()->scaleY(), 720.0f / 40);
    EXPECT_EQ(p->picture()->position(), eng::Vec2(640, 360));
    scene->addChild(p, 2);
    h.step();
    testsupport::TouchAt(eng::TouchPhase::Began, 10, 10);
    testsupport::TouchAt(eng::TouchPhase::Ended, 10, 10);
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
    EXPECT_EQ(target.nodes, (std::vector<eng::Node *>{nullptr}));
    // The viewer keeps the touch that closes it; the next tap finds it gone and gets through.
    EXPECT_EQ(probe->began, 0);
    testsupport::Tap(10, 10);
    EXPECT_EQ(probe->began, 1);

    KuiShowPic *empty = KuiShowPic::create("spr\\missing.spr", nullptr, nullptr);
    EXPECT_EQ(empty->picture(), nullptr);
    scene->addChild(empty, 2);
    // With no picture and no callback target, a touch must still close the viewer, or it would go
    // on blocking the scene.
    testsupport::Tap(10, 10);
    EXPECT_EQ(empty->parent(), nullptr);
}

} // namespace

TEST_F(SpriteViewerTest, RendererAnimationsArePlayers) {
    ASSERT_EQ(&g_SpriteAnimationFactory(), &g_KuiShowSpriteFactory());
    eng::Node *n = g_SpriteAnimationFactory().Create("spr\\eight.spr", 20, 30);
    KuiShowSprite *p = dynamic_cast<KuiShowSprite *>(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name(), "spr\\eight.spr");
    EXPECT_EQ(p->contentSize().width, 40);
    EXPECT_EQ(p->contentSize().height, 60);
    EXPECT_EQ(p->frameCount(), 8);
    // Here a missing sprite gives no node, where a player set up directly stays as an empty one.
    EXPECT_EQ(g_SpriteAnimationFactory().Create("spr\\missing.spr", 0, 0), nullptr);
    EXPECT_EQ(g_SpriteAnimationFactory().Create("", 0, 0), nullptr);
}
