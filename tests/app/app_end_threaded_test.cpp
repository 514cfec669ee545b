#include <gtest/gtest.h>

#include "app/game_app.h"
#include "core/sound_fixture.h"
#include "core/world/sound.h"
#include "core/world/sound_preload.h"
#include "platform/engine/layer.h"
#include "render/map_node_root.h"

namespace {

using AppEnd = soundtest::SoundFixture;

// The app's end stops the preload worker and forgets what it preloaded: a later start in the
// same process preloads its sounds again instead of trusting a cache of the app that ended.
TEST_F(AppEnd, StopsTheSoundPreloadAndForgetsItsKeys) {
    AddSound("sound\\x.wav", 10);
    ASSERT_EQ(OpenPaks(), 1);
    g_PreloadEffect("sound/x.wav");
    ASSERT_TRUE(g_IsSoundPreloadRunning());
    g_EndGameApp();
    EXPECT_FALSE(g_IsSoundPreloadRunning());
    g_PreloadEffect("sound/x.wav");
    EXPECT_TRUE(g_IsSoundPreloadRunning()) << "the key was forgotten";
}

// The renderer ends with the app: the process-wide map node root leaves the scene that held it.
TEST(AppEndRenderer, TheMapNodeRootLeavesItsScene) {
    eng::Scene *pScene = eng::Scene::create();
    pScene->retain();
    MapNodeRoot *pRoot = MapNodeRoot::sharedInstance();
    ASSERT_NE(pRoot, nullptr);
    pRoot->retain();
    pScene->addChild(pRoot, MapNodeRoot::kZOrder, MapNodeRoot::kTag);
    g_EndGameApp();
    EXPECT_EQ(pRoot->parent(), nullptr);
    EXPECT_EQ(pScene->childByTag(MapNodeRoot::kTag), nullptr);
    pRoot->release();
    pScene->release();
}

} // namespace
