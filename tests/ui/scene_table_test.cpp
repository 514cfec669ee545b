/*
 * Checks how scenes are opened by name through a table of factories. A test registers factories,
 * opens a name and steps the engine, after which the director's running scene shows the effect.
 * The table is shared by the whole process, so it is cleared on both sides of a test.
 */
#include <gtest/gtest.h>

#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "support/engine_harness.h"
#include "support/log_capture.h"
#include "support/scene_opens.h"
#include "ui/base/scene_table.h"

namespace {

class SceneTableTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::ClearSceneTable(); }
    // The factories capture locals of their test by reference, so none may stay callable after it.
    void TearDown() override { testsupport::ClearSceneTable(); }
    testsupport::EngineHarness engine;
};

TEST_F(SceneTableTest, OpensRunsThenReplacesAndRecordsTheNames) {
    ASSERT_TRUE(engine.ok());
    eng::Scene *made[2] = {nullptr, nullptr};
    int calls = 0;
    // The shared counter puts the first scene made in made[0] and the second in made[1].
    g_RegisterSceneFactory(SceneNames::kStart, [&] { return made[calls++ % 2] = eng::Scene::create(); });
    g_RegisterSceneFactory(SceneNames::kMain, [&] { return made[calls++ % 2] = eng::Scene::create(); });
    ASSERT_TRUE(g_OpenScene(SceneNames::kStart));
    engine.step();
    EXPECT_EQ(engine.director().runningScene(), made[0]);
    ASSERT_TRUE(g_OpenScene(SceneNames::kMain));
    engine.step();
    EXPECT_EQ(engine.director().runningScene(), made[1]);
    EXPECT_EQ(testsupport::OpenedSceneNames(), (std::vector<std::string>{"start", "main"}));
}

TEST_F(SceneTableTest, UnknownNullAndRemovedChangeNothing) {
    ASSERT_TRUE(engine.ok());
    testsupport::LogCapture log;
    eng::Scene *first = nullptr;
    g_RegisterSceneFactory(SceneNames::kStart, [&] { return first = eng::Scene::create(); });
    g_RegisterSceneFactory(SceneNames::kLogin, [] { return static_cast<eng::Scene *>(nullptr); });
    ASSERT_TRUE(g_OpenScene(SceneNames::kStart));
    engine.step();
    EXPECT_FALSE(g_OpenScene("nowhere"));
    EXPECT_FALSE(g_OpenScene(SceneNames::kLogin));
    g_RegisterSceneFactory(SceneNames::kStart, nullptr);
    EXPECT_FALSE(g_HasSceneFactory(SceneNames::kStart));
    EXPECT_FALSE(g_OpenScene(SceneNames::kStart));
    engine.step();
    EXPECT_EQ(engine.director().runningScene(), first);
    // One warning each for the unknown name, the factory giving null and the removed factory.
    EXPECT_EQ(log.count("W/SceneTable"), 3u);
}

} // namespace
