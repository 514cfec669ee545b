// The on-screen message box: queued from any thread, shown modally above the scene one at a time.
#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/application.h"
#include "platform/engine/button.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/layer.h"
#include "platform/engine/message_box.h"
#include "platform/engine/message_box_overlay.h"
#include "platform/engine/widget_layer.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/message_box_recorder.h"
#include "support/picture_writers.h"
#include "support/touches.h"

namespace {

TEST(MessageBoxOverlayTest, ShowsModallyAndClosesInTurn) {
    testsupport::EngineHarness h{256, 256, 256, 256};
    ASSERT_TRUE(h.ok());
    testsupport::MessageBoxRecorder recorder;
    testsupport::TempDir assets;
    eng::FileUtils::instance().setAssetsPath(assets.path() + "/");
    testsupport::Picture p;
    p.width = 256, p.height = 256;
    // Four bytes of 255 per pixel make an opaque white picture of 256 * 256 * 4 = 262144 bytes.
    p.rgba.assign(256 * 256 * 4, 255);
    ASSERT_TRUE(testsupport::WriteFile(assets.file("btn.png"), testsupport::EncodePng(p)));

    eng::Scene *scene = eng::Scene::create();
    eng::WidgetLayer *layer = eng::WidgetLayer::create();
    eng::Button *behind = eng::Button::create("btn.png");
    // Anchored at its corner, the 256 by 256 button fills the whole view, so a tap anywhere would
    // reach it if the box let it through.
    behind->setAnchorPoint(eng::Vec2(0, 0));
    int taps = 0;
    // Counts touch events rather than whole taps. One tap that gets through adds 2.
    behind->addTouchEventListener([&](eng::Ref *, eng::TouchEventType) { ++taps; });
    layer->addWidget(behind);
    scene->addChild(layer);
    h.director().runWithScene(scene);
    eng::MessageBoxOverlay *overlay = eng::MessageBoxOverlay::install();
    h.step();

    std::thread worker([] {
        eng::messageBox("Mất kết nối", "Lỗi");
        eng::messageBox("Second", "Two");
    });
    worker.join();
    // Posting from the worker only queues the boxes. The first appears when the main thread runs
    // its next frame.
    EXPECT_FALSE(overlay->isShowing());
    h.step();
    ASSERT_TRUE(overlay->isShowing());
    EXPECT_EQ(overlay->shown().title, "Lỗi");
    EXPECT_EQ(overlay->shown().text, "Mất kết nối");

    // The box survives a scene replace, and nothing behind it gets touches.
    eng::Scene *next = eng::Scene::create();
    // The extra reference keeps the layer alive between leaving the old scene and joining the new
    // one, when no parent holds it.
    layer->retain();
    layer->removeFromParent();
    next->addChild(layer);
    layer->release();
    h.director().replaceScene(next);
    h.step();
    EXPECT_TRUE(overlay->isShowing());
    testsupport::Tap(5, 5);
    EXPECT_EQ(taps, 0);

    eng::Rect ok = overlay->okRect();
    // Aims at the middle of the OK area: its left and bottom edges plus half its width and height.
    testsupport::Tap(ok.minX() + ok.size.width / 2, ok.minY() + ok.size.height / 2);
    EXPECT_FALSE(overlay->isShowing());
    // The next box in the queue comes up with the following frame, not within the tap that closed
    // the first.
    h.step();
    ASSERT_TRUE(overlay->isShowing());
    EXPECT_EQ(overlay->shown().title, "Two");
    // The return key closes the box just as the OK button does.
    testsupport::EngineHarness::pressReturn();
    EXPECT_FALSE(overlay->isShowing());
    // This frame finds the queue empty, so no further box opens and the button gets touches again.
    h.step();
    EXPECT_FALSE(overlay->isShowing());
    testsupport::Tap(5, 5);
    // Only the last tap arrived, with its two events. The earlier taps, on the corner and on OK,
    // added nothing.
    EXPECT_EQ(taps, 2);

    const auto &boxes = recorder.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Mất kết nối");
    EXPECT_EQ(boxes[0].title, "Lỗi");
    EXPECT_EQ(boxes[1].text, "Second");
    eng::FileUtils::instance().reset();
}

TEST(MessageBoxOverlayTest, TheApplicationStartInstallsTheOverlay) {
    testsupport::EngineHarness h{64, 64, 64, 64};
    struct App : eng::Application {
        bool onLaunch() override { return true; }
    } app;
    EXPECT_EQ(eng::MessageBoxOverlay::current(), nullptr);
    EXPECT_EQ(app.run(), 0);
    eng::MessageBoxOverlay *o = eng::MessageBoxOverlay::current();
    ASSERT_NE(o, nullptr);
    // Running the application a second time must keep the overlay already installed, which the
    // pointer comparison below proves.
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(eng::MessageBoxOverlay::current(), o);
}

} // namespace
