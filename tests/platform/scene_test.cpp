// Frame order, scene switching and object lifetimes of the director.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/director.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/layer.h"
#include "platform/engine/texture_cache.h"
#include "support/engine_harness.h"

namespace {

using eng::Director;
using eng::Layer;
using eng::Node;
using eng::Scene;

// Shared trace of the whole file. Tests compare it as a complete list, so an extra, missing or
// reordered event fails them.
std::vector<std::string> g_events;

// Logs each lifecycle call under the scene's name. The event is pushed before the base class runs,
// so the trace shows when the director made the call, and draw() logs without drawing.
class TracedScene : public Scene {
public:
    explicit TracedScene(std::string n) : m_n(std::move(n)) {}
    // The scene comes back autoreleased: the caller owns no reference and must hand it to the
    // director before the current frame ends, or the pool frees it.
    static TracedScene *make(const std::string &n) {
        auto *s = new TracedScene(n);
        s->autorelease();
        return s;
    }
    void onEnter() override {
        g_events.push_back(m_n + ".enter");
        Scene::onEnter();
    }
    void onExit() override {
        g_events.push_back(m_n + ".exit");
        Scene::onExit();
    }
    void draw() override { g_events.push_back(m_n + ".draw"); }
    ~TracedScene() override { g_events.push_back(m_n + ".dtor"); }

private:
    std::string m_n;
};

// A layer that switches scenes from inside its update, like the game world quitting.
class SwitchingLayer : public Layer {
public:
    // These flags are static because the tests read them after the layer itself is gone.
    static bool s_inUpdate;
    static bool s_destroyedInUpdate;
    static bool s_destroyed;
    Scene *next = nullptr;
    Scene *second = nullptr;
    // Does nothing until a test sets next. The members are cleared after the replaceScene() calls,
    // so this object has to outlive those calls, which is what s_inUpdate lets the destructor
    // check. Clearing them also limits the switch to a single frame.
    void update(float) override {
        if (!next)
            return;
        s_inUpdate = true;
        Director::instance().replaceScene(next);
        if (second)
            Director::instance().replaceScene(second);
        next = second = nullptr;
        s_inUpdate = false;
    }
    ~SwitchingLayer() override {
        s_destroyed = true;
        if (s_inUpdate)
            s_destroyedInUpdate = true;
    }
};
bool SwitchingLayer::s_inUpdate = false;
bool SwitchingLayer::s_destroyedInUpdate = false;
bool SwitchingLayer::s_destroyed = false;

class SceneTest : public ::testing::Test {
protected:
    // Statics and the global trace survive from test to test, so they are cleared here.
    void SetUp() override {
        g_events.clear();
        SwitchingLayer::s_inUpdate = SwitchingLayer::s_destroyed = SwitchingLayer::s_destroyedInUpdate = false;
    }
    // Runs a first scene holding an updating SwitchingLayer for one frame; the layer is returned.
    SwitchingLayer *RunSwitchingScene(Scene *&first) {
        first = Scene::create();
        auto *layer = new SwitchingLayer();
        layer->autorelease();
        first->addChild(layer);
        // The update is scheduled before the scene runs and starts with it. During the step below
        // next is still null, so the layer stays idle.
        layer->scheduleUpdate();
        h.director().runWithScene(first);
        h.step(1);
        return layer;
    }
    testsupport::EngineHarness h{64, 64};
};

TEST_F(SceneTest, ReplaceFromUpdateDestroysOldSceneAfterTheStep) {
    ASSERT_TRUE(h.ok());
    Scene *first = nullptr;
    SwitchingLayer *layer = RunSwitchingScene(first);
    ASSERT_EQ(h.director().runningScene(), first);

    layer->next = TracedScene::make("B");
    // Within this one step the layer's update asks for B, the director switches once the updates
    // are over, B is drawn, and the old scene is freed with its layer.
    h.step(1);
    EXPECT_TRUE(SwitchingLayer::s_destroyed);
    EXPECT_FALSE(SwitchingLayer::s_destroyedInUpdate);
    // Entered once and drawn in the switching frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"B.enter", "B.draw"}));
    h.step(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"B.enter", "B.draw", "B.draw"}));
}

TEST_F(SceneTest, TwoReplacesInOneFrameLastWins) {
    ASSERT_TRUE(h.ok());
    Scene *first = nullptr;
    SwitchingLayer *layer = RunSwitchingScene(first);
    layer->next = TracedScene::make("M");
    layer->second = TracedScene::make("L");
    // M is displaced by L before the switch takes place, so it never enters, draws or exits. Its
    // one event is the destructor, when the frame's end drops the last reference after L has been
    // drawn.
    h.step(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"L.enter", "L.draw", "M.dtor"}));
    EXPECT_FALSE(SwitchingLayer::s_destroyedInUpdate);
}

TEST_F(SceneTest, FrameOrderOfSwitchAndHooks) {
    ASSERT_TRUE(h.ok());
    // Stands in for both the task queue and the scheduler. It only logs its name, which shows
    // where in the frame the director calls each of them.
    struct Step : eng::FrameStep {
        std::string n;
        explicit Step(std::string s) : n(std::move(s)) {}
        void runStep(float) override { g_events.push_back(n); }
    } tasks("tasks"), sched("scheduler");
    h.director().setMainThreadTasks(&tasks);
    h.director().setScheduler(&sched);
    h.director().addAfterFrameObserver([](float, float) { g_events.push_back("after"); });
    h.director().runWithScene(TracedScene::make("A"));
    h.step(1);
    // A.enter follows the scheduler although runWithScene() was called before the step: the call
    // only queues the scene, and the frame enters it after ticking.
    EXPECT_EQ(g_events, (std::vector<std::string>{"tasks", "scheduler", "A.enter", "A.draw", "after"}));

    g_events.clear();
    h.director().replaceScene(TracedScene::make("B"));
    h.step(1);
    // The old scene exits before the new one enters, yet its destructor waits until B has been
    // drawn. The after-frame observer runs once that release is done.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"tasks", "scheduler", "A.exit", "B.enter", "B.draw", "A.dtor", "after"}));

    // Paused: frames draw but nothing ticks. Stopped: no frame at all.
    g_events.clear();
    h.director().pause();
    h.step(1);
    // Pausing skips the scheduler alone; main-thread tasks, drawing and observers go on.
    EXPECT_EQ(g_events, (std::vector<std::string>{"tasks", "B.draw", "after"}));
    g_events.clear();
    h.director().stopAnimation();
    h.step(3);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(SceneTest, FrameTimeIsZeroOnFirstFrameAndAfterStartOrResume) {
    ASSERT_TRUE(h.ok());
    std::vector<float> times;
    h.director().addAfterFrameObserver([&](float dt, float) { times.push_back(dt); });
    h.director().runWithScene(Scene::create());
    h.step(2, 0.25);
    h.director().stopAnimation();
    h.step(1, 0.25);
    h.director().startAnimation();
    h.step(2, 0.5);
    h.director().pause();
    h.step(1, 0.125);
    h.director().resume();
    h.step(2, 0.125);
    // Step by step: 0 and 0.25 from the first two frames, nothing while stopped, 0 and 0.5 after
    // the start, 0.125 from the paused frame, then 0 and 0.125 after the resume. The zeros keep
    // the idle time from arriving as one large jump, and a paused frame still reports its time to
    // observers.
    EXPECT_EQ(times, (std::vector<float>{0.0f, 0.25f, 0.0f, 0.5f, 0.125f, 0.0f, 0.125f}));
}

TEST_F(SceneTest, AutoreleasedNodeDiesAtFrameEndRetainedOneLives) {
    ASSERT_TRUE(h.ok());
    // Static because the member functions of a local class cannot use the automatic variables of
    // the enclosing function.
    static int alive = 0;
    struct Counted : Node {
        Counted() { ++alive; }
        ~Counted() override { --alive; }
    };
    h.director().runWithScene(Scene::create());
    h.step(1);
    Node *loose = new Counted();
    loose->autorelease();
    Node *kept = new Counted();
    kept->autorelease();
    // The extra reference outlasts the pool's release at frame end, so the count goes 2, then 1
    // after the step, then 0 on the explicit release().
    kept->retain();
    EXPECT_EQ(alive, 2);
    h.step(1);
    EXPECT_EQ(alive, 1);
    kept->release();
    EXPECT_EQ(alive, 0);
}

TEST_F(SceneTest, TextureReleaseRequestActsAtFrameEnd) {
    ASSERT_TRUE(h.ok());
    const unsigned char px[16] = {0};
    eng::TextureCache::instance().addRGBA("1-0", px, sizeof(px), 2, 2);
    h.director().runWithScene(Scene::create());
    // This frame's end drops the pool's reference to the new texture and leaves the cache as its
    // holder, so the later request can free it.
    h.step(1);
    eng::requestTextureRelease();
    // The request just raises a flag. The texture can still be found until the next frame ends,
    // and that frame clears the flag too.
    EXPECT_NE(eng::TextureCache::instance().textureForKey("1-0"), nullptr);
    h.step(1);
    EXPECT_EQ(eng::TextureCache::instance().textureForKey("1-0"), nullptr);
    EXPECT_FALSE(eng::textureReleaseRequested());
}

TEST_F(SceneTest, PopSceneReturnsToPushedOneAndEndFlag) {
    ASSERT_TRUE(h.ok());
    h.director().runWithScene(TracedScene::make("A"));
    h.step(1);
    h.director().pushScene(TracedScene::make("B"));
    h.step(1);
    h.director().popScene();
    h.step(1);
    // A pushed-over scene exits but is not destroyed, so there is no A.dtor and A enters again
    // after the pop. B is freed after A's first new draw, as with a replaced scene.
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.enter", "A.draw", "A.exit", "B.enter", "B.draw", "B.exit",
                                                  "A.enter", "A.draw", "B.dtor"}));
    EXPECT_FALSE(h.director().isEnded());
    // Popping the last scene sets the end flag at once, with no frame in between.
    h.director().popScene();
    EXPECT_TRUE(h.director().isEnded());
}

} // namespace
