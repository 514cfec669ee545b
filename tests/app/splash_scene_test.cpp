/*
 * Runs the splash scene frame by frame and checks its logo, its black background and the moment it
 * asks for the updater scene. Enter() puts the scene on the director and steps once, and
 * FramesUntilUpdater() then steps on until the record of opened scenes shows the request. Timing
 * is counted in steps of 1/60 s, so a step added before a check shifts the expected frame numbers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/splash_scene.h"
#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "support/app_assets.h"
#include "support/game_test.h"
#include "support/scene_opens.h"
#include "ui/base/scene_table.h"

namespace {

class SplashSceneTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        testsupport::ClearSceneTable();
        // A blank scene stands in for the updater, so the splash can hand over without the real
        // one being built.
        g_RegisterSceneFactory(SceneNames::kUpdater, [] { return eng::Scene::create(); });
        ASSERT_TRUE(WriteLayouts(testsupport::AppLayouts()));
    }
    void TearDown() override {
        testsupport::ClearSceneTable();
        GameTest::TearDown();
    }
    int UpdaterAsked() const { return testsupport::OpenedSceneCount(SceneNames::kUpdater); }
    // Runs the splash and steps until it has entered; returns its layer.
    SplashScene *Enter() {
        eng::Scene *scene = SplashScene::scene();
        eng::Director::instance().runWithScene(scene);
        h.step();
        EXPECT_EQ(eng::Director::instance().runningScene(), scene);
        return scene->children().empty() ? nullptr : dynamic_cast<SplashScene *>(scene->children()[0]);
    }
    // Frames after entering until the updater is asked for (0: not within the limit).
    int FramesUntilUpdater(int limit) {
        // Steps before it looks, so a request made during the first step gives 1 and 0 stays free
        // to mean none.
        for (int i = 1; i <= limit; ++i) {
            h.step();
            if (UpdaterAsked())
                return i;
        }
        return 0;
    }
};

TEST(SplashCover, CoversTheVisibleArea) {
    // The larger ratio decides: 1280 / 1024 is 1.25 and 720 / 512 is 1.40625, and the expected
    // value is 1.40625 times 1.02. A zero width or height gives 1.
    EXPECT_FLOAT_EQ(SplashScene::CoverFactor(1280, 720, 1024, 512), 1.434375f);
    EXPECT_FLOAT_EQ(SplashScene::CoverFactor(1280, 720, 0, 512), 1.f);
    EXPECT_FLOAT_EQ(SplashScene::CoverFactor(1280, 720, 1024, 0), 1.f);
}

TEST_F(SplashSceneTest, TheLogoFadesInOverBlackAndTheUpdaterFollows) {
    ASSERT_TRUE(testsupport::WriteAppAssets(dir.path(), "[Package]\r\n", 64, 32));
    SplashScene *splash = Enter();
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(splash->logo(), nullptr);
    const float a = SplashScene::CoverFactor(1280, 720, 64, 32);
    EXPECT_FLOAT_EQ(splash->logo()->scaleX(), a * 0.8f);
    EXPECT_EQ(splash->logo()->opacity(), 0);
    EXPECT_FLOAT_EQ(splash->logo()->position().x, 640);
    EXPECT_FLOAT_EQ(splash->logo()->position().y, 360);
    std::string why;
    EXPECT_TRUE(h.expectRect(0, 0, h.width(), h.height(), {0, 0, 0, 255}, 2, "first_frame", &why)) << why;

    // the logo's last movement ends at 3.75 s
    splash->retain();
    // 240 steps are 4 s: past the last movement at 3.75 s but before the updater is due at 4.2 s.
    // The splash is retained over the scene change and released once its last use is over.
    h.step(240);
    EXPECT_FLOAT_EQ(splash->logo()->scaleX(), a * 1.02f);
    EXPECT_EQ(splash->logo()->opacity(), 255);
    testsupport::Pixel p = h.pixel(h.width() / 2, h.height() / 2);
    EXPECT_NEAR(p.r, testsupport::kLogoRed, 3);
    EXPECT_NEAR(p.g, testsupport::kLogoGreen, 3);
    EXPECT_NEAR(p.b, testsupport::kLogoBlue, 3);
    EXPECT_EQ(UpdaterAsked(), 0);
    int frames = FramesUntilUpdater(400);
    EXPECT_EQ(240 + frames, 252); // 4.2 s on the 1/60 s clock
    splash->release();
    // Another 5 s of frames show that the updater is asked for once and not again.
    h.step(300);
    EXPECT_EQ(UpdaterAsked(), 1);
}

// No app assets are written here, so logo() is null and the sequence has to run without it.
TEST_F(SplashSceneTest, WithoutALogoOnlyBlackShowsAndTheUpdaterStillFollows) {
    SplashScene *splash = Enter();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->logo(), nullptr);
    h.step(100);
    std::string why;
    EXPECT_TRUE(h.expectRect(0, 0, h.width(), h.height(), {0, 0, 0, 255}, 2, "no_logo", &why)) << why;
    EXPECT_GT(FramesUntilUpdater(400), 0);
    EXPECT_EQ(UpdaterAsked(), 1);
}

} // namespace
