/*
 * Tests the progress bar, which fills by the world's frame counter and not by real time. The tests
 * set g_SubWorldSet.m_nLoopRate by hand and step a frame, so the distance from its value at
 * opening divided by the duration gives the percentage. On completion the bar leaves the scene and
 * calls its owner with null.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/world/sub_world_set.h"
#include "platform/engine/layer.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/sprite.h"
#include "support/core_shell_fake.h"
#include "support/common_dialog_layouts.h"
#include "support/game_test.h"
#include "support/picture_writers.h"
#include "support/touches.h"
#include "ui/base/game_globals.h"
#include "ui/base/progress_bar.h"

namespace {

struct Owner : eng::Ref {
    int calls = 0;
    void onClosed(eng::Node *p) {
        // The bar has no choice to report, so its callback must come with null.
        EXPECT_EQ(p, nullptr);
        ++calls;
    }
};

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
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override {
        ++began;
        return true;
    }
};

testsupport::Picture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    testsupport::Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i)
        p.rgba.insert(p.rgba.end(), {r, g, b, 255});
    return p;
}

class ProgressBarTest : public testsupport::GameTest {
public:
    testsupport::FakeCoreShell shell;
    Owner owner;
    eng::Scene *scene = nullptr;

    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(WriteLayouts(testsupport::CommonDialogLayouts()));
        // The background is blue and the bar red, both 200 x 40, so the filled part can be read
        // from the pixels.
        ASSERT_TRUE(testsupport::WriteFile(dir.file(KuiProgressBar::kBackground),
                                           testsupport::EncodePng(Solid(200, 40, 0, 0, 255))));
        ASSERT_TRUE(
            testsupport::WriteFile(dir.file(KuiProgressBar::kBar), testsupport::EncodePng(Solid(200, 40, 255, 0, 0))));
        g_pCoreShell = &shell;
        // A start other than 0 shows that progress counts from the opening frame and not from the
        // counter's absolute value.
        g_SubWorldSet.m_nLoopRate = 1000;
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        // shell dies with the fixture and the frame counter is global, so both are put back for
        // the next test.
        g_pCoreShell = nullptr;
        g_SubWorldSet.m_nLoopRate = 0;
        GameTest::TearDown();
    }
    KuiProgressBar *Open(int duration) {
        KuiProgressBar *p =
            KuiProgressBar::create("Đang làm", duration, &owner, static_cast<DialogCallback>(&Owner::onClosed));
        EXPECT_NE(p, nullptr);
        if (p)
            scene->addChild(p, 7, 43);
        return p;
    }
};

TEST_F(ProgressBarTest, FillsWithTheWorldFramesAndNeverShowsFull) {
    KuiProgressBar *p = Open(18);
    ASSERT_NE(p, nullptr);
    p->retain();
    // Percentages are rounded up: 1 of 18 is 5.6 and shows 6, 2 is 11.1 and shows 12, 17 is 94.4
    // and shows 95.
    const std::vector<std::pair<int, float>> table = {{0, 0}, {1, 6}, {2, 12}, {3, 17}, {17, 95}};
    for (auto &row : table) {
        g_SubWorldSet.m_nLoopRate = 1000 + row.first;
        h.step();
        ASSERT_EQ(p->parent(), scene) << row.first;
        EXPECT_EQ(p->bar()->percentage(), row.second) << row.first;
    }
    // At 50 % the left half of the bar's picture is drawn: the background (200 x 40 at the
    // centre) is frame pixels 108..148 across, and the bar stands at its lower left corner.
    g_SubWorldSet.m_nLoopRate = 1009;
    h.step();
    EXPECT_EQ(p->bar()->percentage(), 50);
    std::string why;
    // Half of 108..148 ends at 128. The two rectangles, 109..127 and 129..147, keep a pixel clear
    // of that border and of the outer edges.
    EXPECT_TRUE(h.expectRect(109, 69, 18, 6, {255, 0, 0, 255}, 8, "bar_left", &why)) << why;
    EXPECT_TRUE(h.expectRect(129, 69, 18, 6, {0, 0, 255, 255}, 8, "bar_right", &why)) << why;
    EXPECT_EQ(owner.calls, 0);
    // 18 of 18 frames is 100 %, at which the bar closes instead of drawing itself full.
    g_SubWorldSet.m_nLoopRate = 1018;
    h.step();
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_EQ(owner.calls, 1);
    p->release();

    g_SubWorldSet.m_nLoopRate = 1000;
    KuiProgressBar *q = Open(200);
    // 198 of 200 is 99 %, still open. 199 is 99.5, which rounds up to 100, so a long bar closes a
    // frame before its duration is over.
    g_SubWorldSet.m_nLoopRate = 1198;
    h.step();
    EXPECT_EQ(q->parent(), scene);
    g_SubWorldSet.m_nLoopRate = 1199;
    h.step();
    EXPECT_EQ(scene->childCount(), 0u);
    EXPECT_EQ(owner.calls, 2);
    // Two bars have been opened, and each accounts for a single request.
    EXPECT_EQ(shell.Named("OperationRequest").size(), 2u);
}

TEST_F(ProgressBarTest, BadDurationsAndRemovalByTheOpener) {
    // A zero or negative duration still yields a bar, which closes on the first frame and calls
    // the owner, so the opener is not left waiting.
    for (int duration : {0, -10}) {
        g_SubWorldSet.m_nLoopRate = 5;
        Open(duration);
        h.step();
        EXPECT_EQ(scene->childCount(), 0u) << duration;
    }
    EXPECT_EQ(owner.calls, 2);
    KuiProgressBar *p = Open(100);
    h.step();
    // Taking the bar out from outside is not a completion: the owner's count stays at 2.
    p->removeFromParent();
    h.step();
    EXPECT_EQ(owner.calls, 2);
}

TEST_F(ProgressBarTest, TouchesPassToWhatLiesBelow) {
    PanelBelow *below = eng::createObject<PanelBelow>();
    scene->addChild(below, 0);
    Open(100);
    h.step();
    // The tap hits the middle of the bar, yet the panel below gets it.
    testsupport::Tap(640, 360);
    h.step();
    EXPECT_EQ(below->began, 1);
}

TEST_F(ProgressBarTest, CreateFailsWithoutItsBackground) {
    // SetUp wrote this file, so it must really be gone before create is tried; create then returns
    // null instead of a bar without a picture.
    ASSERT_EQ(std::remove(dir.file(KuiProgressBar::kBackground).c_str()), 0);
    EXPECT_EQ(KuiProgressBar::create("x", 18, nullptr, nullptr), nullptr);
}

} // namespace
