/*
 * Drives the colour picker dialog in a running scene: how its opening number splits into style,
 * kind and hue, how the slider and buttons act, which touches it keeps, and how drawn parts become
 * child sprites of its preview. The fixture writes layouts, pictures and sprites first, opens the
 * pak, then runs a scene with a touch counter under the dialog. A fake core shell records the
 * calls the dialog makes, and the tests read them back as text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/world/core_shell_ids.h"
#include "core/world/ru_image.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/slider.h"
#include "platform/engine/sprite.h"
#include "platform/engine/widget_layer.h"
#include "support/core_fakes.h"
#include "support/core_shell_fake.h"
#include "support/dialog_layouts.h"
#include "support/game_test.h"
#include "support/picture_writers.h"
#include "support/sprite_pak.h"
#include "support/touches.h"
#include "ui/base/game_globals.h"
#include "ui/base/sel_color.h"

namespace {

// Lies under the dialog and counts the touches that get past it. It claims what it receives, so a
// count that stays put means the dialog kept the touch.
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

testsupport::Picture Plain(int w, int h) {
    testsupport::Picture p;
    p.width = w, p.height = h;
    p.rgba.assign(static_cast<size_t>(w) * h * 4, 200);
    return p;
}

class SelColorTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::string root = pak.dir().path();
        testsupport::UseDataRoot(root);
        ASSERT_TRUE(testsupport::WriteLayoutFiles(root, testsupport::DialogLayouts()));
        for (const char *name : {"ui/slider/slider1.png", "ui/slider/slider2.png", "ui/slider/slider3.png"})
            ASSERT_TRUE(testsupport::WriteFile(pak.dir().file(name), testsupport::EncodePng(Plain(100, 10))));
        for (const char *name : {"ui/textbg_1.png", "ui/textbg_2.png"})
            ASSERT_TRUE(testsupport::WriteFile(pak.dir().file(name), testsupport::EncodePng(Plain(80, 30))));
        // A 400 by 300 picture centred in the 1280 by 720 view starts at ((1280 - 400) / 2, (720 -
        // 300) / 2) = (440, 210), the panel origin the taps below count from.
        ASSERT_TRUE(testsupport::WriteFile(pak.dir().file("ui/selcolor.png"), testsupport::EncodePng(Plain(400, 300))));
        testsupport::SprWriter part;
        part.width = 30, part.height = 50;
        part.palette = {{250, 250, 250}};
        // 10 by 20 pixels need 200 entries, here with palette index 0, the only colour there is.
        // The offset (3, 4) shows up again in the expected sprite position.
        part.AddFrame(10, 20, 3, 4, std::vector<testsupport::SprPixel>(200, {0, 255}));
        pak.AddWhole("spr\\part.spr", part);
        std::string gate = utf2gbk(KuiSelColor::kGateSprite);
        for (char &c : gate)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        pak.AddWhole(gate, part);
        ASSERT_TRUE(pak.Open());
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        visibleSize = eng::Size(1280, 720);
        g_pCoreShell = &shell;
        scene = eng::Scene::create();
        probe = TouchProbe::create();
        scene->addChild(probe);
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        // The shell is a member of the fixture, so the global pointer must be dropped before the
        // fixture goes.
        g_pCoreShell = nullptr;
        visibleSize = eng::Size();
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        pak.Close();
        GameTest::TearDown();
    }
    // Adds the dialog at order 7, above the probe, and steps one frame so that its first drawing
    // is recorded before the caller looks. The scene holds the reference: a test that lets a
    // button remove the dialog must retain it first.
    KuiSelColor *Open(int param) {
        KuiSelColor *p = KuiSelColor::create(param, nullptr, nullptr);
        scene->addChild(p, 7, 50);
        h.step();
        return p;
    }

    testsupport::SpritePak pak;
    testsupport::FakeCoreShell shell;
    testsupport::FakeGameWorld world;
    eng::Scene *scene = nullptr;
    TouchProbe *probe = nullptr;
};

TEST_F(SelColorTest, OpeningParameterGivesStyleKindAndHue) {
    // Nine digits split as 1234, 56 and 789, and the hue 789 is held to 360. The numbers -5 and
    // 1000000000 are not split: they serve whole as style and kind, with the hue held to 0 and
    // 360. The percent is the hue's share of 360, so 90 gives 25.
    struct Case {
        int param, style, kind, hue, percent;
    } cases[] = {
        {123456789, 1234, 56, 360, 100},
        {90, 0, 0, 90, 25},
        {0, 0, 0, 0, 0},
        {-5, -5, -5, 0, 0},
        {1000000000, 1000000000, 1000000000, 360, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.param);
        KuiSelColor *p = Open(c.param);
        EXPECT_EQ(p->styleId(), c.style);
        EXPECT_EQ(p->previewKind(), c.kind);
        EXPECT_EQ(p->hue(), c.hue);
        ASSERT_NE(p->slider(), nullptr);
        EXPECT_EQ(p->slider()->percent(), c.percent);
        // The latest draw is compared, as earlier dialogs in this loop have left their own records
        // in the shell.
        EXPECT_EQ(shell.Named("DrawCustom").back(), "DrawCustom 0 " + std::to_string(c.kind) + " " +
                                                        std::to_string(c.style) + " 0 " + std::to_string(c.hue));
        p->removeFromParent();
    }
}

TEST_F(SelColorTest, SliderSetsHue) {
    KuiSelColor *p = Open(0);
    // Pairs of percent and hue. The hue is percent * 360 / 100 with the fraction dropped: 99 gives
    // 356.4 and so 356, 1 gives 3.6 and so 3.
    for (auto pr : std::vector<std::pair<int, int>>{{50, 180}, {99, 356}, {100, 360}, {0, 0}, {1, 3}}) {
        p->slider()->setPercent(pr.first);
        p->sliderEvent(p->slider());
        EXPECT_EQ(p->hue(), pr.second) << pr.first;
    }
}

TEST_F(SelColorTest, ButtonsSendOrClose) {
    KuiSelColor *p = Open(0);
    p->retain(); // a button removes it
    eng::Button *change = static_cast<eng::Button *>(p->widgets()->widgetByTag(KuiSelColor::BUTTON_CHANGE));
    ASSERT_NE(change, nullptr);
    // The handler is called directly to see the title turn yellow on press and white again on a
    // move; neither phase may close the dialog, since the tap below still needs it.
    p->oktouchEvent(change, static_cast<int>(eng::TouchEventType::Began));
    EXPECT_EQ(change->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    p->oktouchEvent(change, static_cast<int>(eng::TouchEventType::Moved));
    EXPECT_EQ(change->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    // The change button in the panel (origin 440, 210) at (100, 60).
    testsupport::Tap(540, 270);
    EXPECT_EQ(shell.Named("OperationRequest"),
              std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_SELECT_COLOR) + " 0 0"});
    EXPECT_EQ(p->parent(), nullptr);
    p->release();

    shell.calls.clear();
    KuiSelColor *q = Open(90);
    q->retain();
    // This lands at (300, 60) in the panel, on the button that closes without sending anything.
    testsupport::Tap(740, 270);
    EXPECT_TRUE(shell.Named("OperationRequest").empty());
    EXPECT_EQ(q->parent(), nullptr);
    q->release();
    // Neither tap may reach the probe, even though both dialogs were removed by them.
    EXPECT_EQ(probe->began, 0);
}

TEST_F(SelColorTest, TouchOutsideThePanelPassesOn) {
    KuiSelColor *p = Open(0);
    // Left of and below the panel's origin, so the touch goes through to the probe.
    testsupport::Tap(100, 100);
    EXPECT_EQ(probe->began, 1);
    testsupport::Tap(460, 480); // inside the panel, on no control
    EXPECT_EQ(probe->began, 1);
    EXPECT_EQ(p->parent(), scene);
}

TEST_F(SelColorTest, PartsGoUnderTheirTags) {
    // The tag depends on kind and part together: part 9 is tag 10 for kind 3 but 19 for kind 6,
    // while kind 5 puts parts 4 and 16 both under 17. A pair without a place gives -1.
    struct Case {
        int kind, part, tag;
    } cases[] = {{1, 1, 1001}, {1, 0, 1},   {2, 6, 7},  {3, 9, 10}, {5, 16, 17}, {5, 4, 17},
                 {6, 9, 19},   {7, 12, 20}, {3, 7, -1}, {8, 1, -1}, {0, 0, -1},  {4, 15, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(KuiSelColor::PartTag(c.kind, c.part), c.tag) << c.kind << " " << c.part;

    KuiSelColor *p = Open(0);
    KRUImage images[2];
    std::strcpy(images[0].szImage, "spr\\part.spr");
    images[0].oPosition = {300, 100, 0};
    p->DrawPrimitives(0, images, 3, 9, 4);
    eng::Sprite *s = static_cast<eng::Sprite *>(p->preview()->childByTag(10));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    // Frame at (300 + 3, 100 + 225 + 4), 20 rows high, less the preview's place (100, 50).
    EXPECT_EQ(s->position(), eng::Vec2(303 - 100, 720 - 329 - 20 - 50));
    EXPECT_EQ(s->zOrder(), 4);
    p->DrawPrimitives(0, images, 3, 7, 4); // not in the table
    EXPECT_EQ(p->preview()->childCount(), 1u);
    p->DrawPrimitives(0, nullptr, 3, 9, 4); // no array: nothing
    EXPECT_TRUE(s->isVisible());

    images[1] = images[0];
    images[1].nType = 7;
    images[1].nColorVariant = 0x00FF8000;
    // The first argument 1 reaches the second image. Its colour reads as red 0xFF, green 0x80,
    // blue 0x00, hence (255, 128, 0), and the last argument becomes the z-order.
    p->DrawPrimitives(1, images, 6, 9, 5);
    eng::Sprite *tinted = static_cast<eng::Sprite *>(p->preview()->childByTag(19));
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->color(), eng::Color3B(255, 128, 0));
    EXPECT_EQ(tinted->zOrder(), 5);

    images[0].szImage[0] = '\0';
    // An image without a path hides the sprite already under the tag but does not remove it,
    // unlike the null array above, which leaves it showing.
    p->DrawPrimitives(0, images, 3, 9, 4);
    EXPECT_FALSE(s->isVisible());
}

} // namespace
