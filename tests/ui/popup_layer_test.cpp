/*
 * Checks the message box: where it puts its buttons and texts, how its countdown ends, and what
 * its owner is told on closing. Box() builds one with buttons tagged from 0, and the Owner records
 * the tag it receives, or -1 for a null node. Time comes from g_nowMs through NowSource, so the
 * countdown moves just when a test calls SetClock and then steps a frame. Positions are in a 1280
 * x 720 space centred on (640, 360).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "support/core_shell_fake.h"
#include "support/common_dialog_layouts.h"
#include "support/game_test.h"
#include "support/log_capture.h"
#include "support/data_root.h"
#include "support/picture_writers.h"
#include "support/spr_writer.h"
#include "support/sprite_pak.h"
#include "base/image_store.h"
#include "support/touches.h"
#include "ui/base/game_globals.h"
#include "ui/base/popup_layer.h"

namespace {

uint64_t g_nowMs = 0;
// Splits the milliseconds into seconds and microseconds: 5000999 becomes 5000 s and 999000 us.
KTimeOfDay NowSource() {
    return {static_cast<int64_t>(g_nowMs / 1000), static_cast<int64_t>(g_nowMs % 1000) * 1000};
}

// The opener: counts calls and keeps the tag of what it got (-1 for nothing).
struct Owner : eng::Ref {
    std::vector<int> got;
    void onClosed(eng::Node *p) { got.push_back(p ? p->tag() : -1); }
};

// A panel below the box: claims every touch at priority 0 and counts the began calls.
struct PanelBelow : eng::Layer {
    int began = 0;
    bool init() override {
        if (!eng::Layer::init())
            return false;
        setTouchMode(eng::TouchMode::OneByOne);
        setTouchPriority(0);
        setTouchEnabled(true);
        return true;
    }
    // Returning true claims the touch, so began shows whether the box above let it through.
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override {
        ++began;
        return true;
    }
};

// The colours differ per picture so that a pixel check can tell background, buttons and empty
// screen apart.
testsupport::Picture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    testsupport::Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i)
        p.rgba.insert(p.rgba.end(), {r, g, b, 255});
    return p;
}

class PopupLayerTest : public testsupport::GameTest {
public:
    eng::Scene *scene = nullptr;
    Owner owner;

    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(WriteLayouts(testsupport::CommonDialogLayouts()));
        ASSERT_TRUE(testsupport::WriteFile(dir.file("ui/bg400.png"), testsupport::EncodePng(Solid(400, 200, 0, 0, 255))));
        ASSERT_TRUE(testsupport::WriteFile(dir.file("ui/bg500.png"), testsupport::EncodePng(Solid(500, 200, 0, 0, 255))));
        ASSERT_TRUE(testsupport::WriteFile(dir.file("ui/red.png"), testsupport::EncodePng(Solid(40, 40, 255, 0, 0))));
        ASSERT_TRUE(testsupport::WriteFile(dir.file("ui/btn.png"), testsupport::EncodePng(Solid(100, 40, 0, 255, 0))));
        // The source has to be in place before SetClock, which updates the game's time from it.
        g_SetTimeOfDaySource(&NowSource);
        SetClock(1000000);
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        g_SetTimeOfDaySource(nullptr);
        g_pCoreShell = nullptr;
        GameTest::TearDown();
    }
    // Both steps are needed: the new value counts for the game once IR_UpdateTime has run.
    static void SetClock(uint64_t ms) {
        g_nowMs = ms;
        IR_UpdateTime();
    }
    PopupLayer *Box(const char *bg, int buttons) {
        PopupLayer *p = PopupLayer::create(bg);
        for (int i = 0; i < buttons; ++i)
            EXPECT_TRUE(p->addButton("ui/btn.png", "ui/btn.png", "OK", i, 14));
        p->setCallbackFunc(&owner, static_cast<DialogCallback>(&Owner::onClosed));
        return p;
    }
    std::string Countdown(PopupLayer *p) {
        return p->getLabelShowTimeText() ? p->getLabelShowTimeText()->string() : "(none)";
    }
};

TEST_F(PopupLayerTest, LaysOutButtonsOnPlainAndNineSliceBackgrounds) {
    testsupport::FakeCoreShell shell;
    g_pCoreShell = &shell;
    PopupLayer *plain = Box("ui/bg400.png", 2);
    // Checked before the box joins the scene: building it with two buttons asks for the sound
    // once, not once per button.
    EXPECT_EQ(shell.Named("OperationRequest"),
              std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " 0 0"});
    scene->addChild(plain, 7);
    h.step();
    EXPECT_EQ(plain->boxSize().width, 400);
    const auto &items = plain->getMenuButton()->children();
    ASSERT_EQ(items.size(), 2u);
    // The 400-wide box starts at 640 - 200 = 440. Two 100-wide buttons leave a gap of (400 - 200)
    // / 3 = 66, rounded down, so their left edges are 440 + 66 = 506 and 506 + 100 + 66 = 672.
    // They are centred 50 above the lower edge at 260.
    EXPECT_FLOAT_EQ(items[0]->position().x, 506);
    EXPECT_FLOAT_EQ(items[1]->position().x, 672);
    EXPECT_FLOAT_EQ(items[0]->position().y, 360 - 50);
    EXPECT_EQ(plain->getSpriteBackGround()->parent(), plain);
    EXPECT_EQ(plain->getSprite9BackGround()->parent(), nullptr);
    plain->removeFromParent();

    PopupLayer *nine = Box("ui/red.png", 2);
    // An explicit size switches the box to the stretched background. From 640 - 250 = 390 the gap
    // is (500 - 200) / 3 = 100, which puts the buttons at 490 and 690.
    nine->setContentSize(eng::Size(500, 300));
    scene->addChild(nine, 7);
    h.step();
    eng::Scale9Sprite *bg = nine->getSprite9BackGround();
    ASSERT_EQ(bg->parent(), nine);
    EXPECT_EQ(bg->contentSize().width, 500);
    EXPECT_EQ(bg->contentSize().height, 300);
    ASSERT_EQ(nine->getMenuButton()->children().size(), 2u);
    EXPECT_FLOAT_EQ(nine->getMenuButton()->children()[0]->position().x, 490);
    EXPECT_FLOAT_EQ(nine->getMenuButton()->children()[1]->position().x, 690);
    // 500 x 300 about the centre is frame pixels 78..178 across and 42..102 up; the buttons
    // cover the lower part, so the band above them is red throughout.
    std::string why;
    EXPECT_TRUE(h.expectRect(79, 70, 98, 31, {255, 0, 0, 255}, 8, "nine_slice", &why)) << why;
    // This strip, pixels 70 to 76, ends left of the box edge at 78 and so must stay black.
    EXPECT_TRUE(h.expectRect(70, 70, 6, 31, {0, 0, 0, 255}, 8, "nine_slice_outside", &why)) << why;
}

TEST_F(PopupLayerTest, ContentAreaAndEmptyTexts) {
    PopupLayer *p = Box("ui/bg500.png", 1);
    p->setContentText("Nội dung", 12, 50, 20);
    p->setTitle("", 14);
    scene->addChild(p);
    h.step();
    ASSERT_NE(p->getLabelContentText(), nullptr);
    // The side margin of 50 counts twice and the 20 once: 500 - 2 x 50 = 400 wide, 200 - 20 = 180
    // high.
    EXPECT_EQ(p->getLabelContentText()->dimensions().width, 400);
    EXPECT_EQ(p->getLabelContentText()->dimensions().height, 180);
    // An empty title creates no label at all, so users of getLabelTitle must expect null.
    EXPECT_EQ(p->getLabelTitle(), nullptr);
}

TEST_F(PopupLayerTest, CountsDownAndClosesWithNothing) {
    // The second start lies 8192 ms below 2^32, so the clock passes the 32-bit limit before the
    // box closes, and the countdown must not jump there.
    for (uint64_t t0 : {uint64_t{5000000}, uint64_t{0xFFFFE000u}}) {
        SCOPED_TRACE(t0);
        owner.got.clear();
        SetClock(t0);
        PopupLayer *p = Box("ui/bg400.png", 0);
        p->setShowTime(10000);
        p->retain();
        scene->addChild(p);
        // The text is the time left in whole seconds plus one: at 0 ms 10000 / 1000 + 1 = 11, at 1
        // ms 9999 / 1000 + 1 = 10, at 10000 ms 0 + 1 = 1. The box is still open at exactly 10000.
        const std::vector<std::pair<uint64_t, const char *>> table = {
            {0, "11 giây"}, {1, "10 giây"}, {999, "10 giây"}, {9001, "1 giây"}, {10000, "1 giây"}};
        for (auto &row : table) {
            SetClock(t0 + row.first);
            h.step();
            EXPECT_EQ(Countdown(p), row.second) << row.first;
            EXPECT_EQ(p->parent(), scene);
        }
        EXPECT_TRUE(owner.got.empty());
        // One millisecond past the show time closes it, and the owner gets null, recorded as -1.
        SetClock(t0 + 10001);
        h.step();
        EXPECT_EQ(p->parent(), nullptr);
        EXPECT_EQ(owner.got, std::vector<int>{-1});
        // Another frame must not report the closing a second time.
        h.step();
        EXPECT_EQ(owner.got.size(), 1u);
        p->release();
    }
}

TEST_F(PopupLayerTest, ButtonClosesOnceAndTouchesStayInTheBox) {
    PanelBelow *below = eng::createObject<PanelBelow>();
    scene->addChild(below, 0);
    PopupLayer *p = Box("ui/bg400.png", 2);
    // Keeps the box alive after it closes, so that parent() can still be read.
    p->retain();
    scene->addChild(p, 7);
    h.step();
    // The point is outside the box too, not just its buttons, yet the touch is swallowed and the
    // box stays.
    testsupport::Tap(100, 100); // outside the buttons
    h.step();
    EXPECT_EQ(below->began, 0);
    EXPECT_TRUE(owner.got.empty());
    EXPECT_EQ(p->parent(), scene);

    // Button 1 starts at 672 and is 100 wide, so its centre is 722.
    testsupport::Tap(722, 310); // the button tagged 1
    h.step();
    EXPECT_EQ(owner.got, std::vector<int>{1});
    EXPECT_EQ(p->parent(), nullptr);
    testsupport::Tap(722, 310);
    h.step();
    EXPECT_EQ(owner.got, std::vector<int>{1});
    EXPECT_EQ(below->began, 1); // the box is gone: the panel below is reached again
    p->release();
}

TEST_F(PopupLayerTest, ClosesWithoutCallbackOrBackground) {
    PopupLayer *quiet = PopupLayer::create("ui/bg400.png");
    // Neither a pressed picture nor a caption is required, and with no callback set a tap still
    // closes the box.
    ASSERT_TRUE(quiet->addButton("ui/btn.png", "", "", 0, 14));
    scene->addChild(quiet);
    h.step();
    testsupport::Tap(640, 310); // one button: gap 150, at 590..690
    h.step();
    EXPECT_EQ(scene->childCount(), 0u);

    testsupport::LogCapture log;
    // A missing background is logged once but the box still comes up with working buttons.
    PopupLayer *bare = Box("ui/missing.png", 2);
    EXPECT_EQ(log.count("PopupLayer"), 1u);
    scene->addChild(bare);
    h.step();
    EXPECT_EQ(bare->boxSize().width, 0);
    // With a box of 0 x 0: gap (0 - 200) / 3 = -66, the buttons at 574 and 608, centred at 360.
    EXPECT_FLOAT_EQ(bare->getMenuButton()->children()[1]->position().x, 640 - 66 * 2 + 100);
    // With a negative gap the buttons overlap: button 0 covers 574..674 and button 1 covers
    // 608..708. 690 lies in button 1 alone.
    testsupport::Tap(690, 360);
    h.step();
    EXPECT_EQ(owner.got, std::vector<int>{1});
}

// Buttons from frame 0 of a .spr picture, looked up lower-cased.
class PopupLayerSprTest : public PopupLayerTest {
public:
    testsupport::SpritePak pak;
    void SetUp() override {
        testsupport::SprWriter s;
        s.width = 50;
        s.height = 20;
        s.palette = {{0, 200, 0}};
        s.AddFrame(50, 20, 0, 0, std::vector<testsupport::SprPixel>(1000, {0, 255}));
        pak.AddWhole("spr\\btn.spr", s);
        // The pack must be opened while the data root is its own folder. The base SetUp follows
        // last and builds the scene.
        testsupport::UseDataRoot(pak.dir().path());
        ASSERT_TRUE(pak.Open());
        m_ImageStore.Init();
        PopupLayerTest::SetUp();
    }
    void TearDown() override {
        m_ImageStore.Init();
        PopupLayerTest::TearDown();
    }
};

TEST_F(PopupLayerSprTest, SprButtonsAreScaledAndMissingOnesAddNothing) {
    PopupLayer *p = PopupLayer::create("ui/bg400.png");
    // A picture that is not found makes addButton return false and leaves no item behind, so the
    // next button is laid out as if it were the first.
    EXPECT_FALSE(p->addButton("spr\\none.spr", 2.0f, "X", 0, 14));
    ASSERT_TRUE(p->addButton("SPR\\Btn.spr", 2.0f, "OK", 1, 14));
    ASSERT_EQ(p->getMenuButton()->childCount(), 1u);
    p->setCallbackFunc(&owner, static_cast<DialogCallback>(&Owner::onClosed));
    scene->addChild(p);
    h.step();
    eng::Node *item = p->getMenuButton()->children()[0];
    // The scale applies to the node while its content size stays 50, and the layout works with
    // that unscaled width.
    EXPECT_EQ(item->scale(), 2.0f);
    EXPECT_EQ(item->contentSize().width, 50);
    // One 50-wide button on 400: gap 175, so it stands at 440 + 175 = 615, 100 wide when scaled.
    EXPECT_FLOAT_EQ(item->position().x, 615);
    testsupport::Tap(640, 310);
    h.step();
    EXPECT_EQ(owner.got, std::vector<int>{1});
}

} // namespace
