/*
 * Drives the loading screen frame by frame over a small running scene and checks its bar, its
 * closing callback and its calls to the game world. The fixture writes layouts and pictures, puts
 * a touch recorder at the bottom of the scene and points the player at Npc[5]. A test then opens
 * the screen, steps it and compares the percents shown with what Target and the fake world
 * recorded. The stage cases share one fixture, so they clear the recorded nodes and take a
 * leftover screen down between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "net/client_globals.h"
#include "platform/engine/layer.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/sprite.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/dialog_layouts.h"
#include "support/game_test.h"
#include "support/picture_writers.h"
#include "support/touches.h"
#include "ui/base/trans_scene.h"

namespace {

int Count(const std::vector<std::string> &calls, const std::string &call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Records what reaches it; it sits below the loading screen.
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
    // Returning true claims the touch, and only then does the matching ended event arrive.
    bool ccTouchBegan(eng::Touch *, eng::TouchEvent *) override {
        log.push_back("began");
        return true;
    }
    void ccTouchEnded(eng::Touch *, eng::TouchEvent *) override { log.push_back("ended"); }
    std::vector<std::string> log;
};

class Target : public eng::Ref {
public:
    void Done(eng::Node *p) {
        nodes.push_back(p);
        // The parent is read during the call, since it would be gone once the screen has been
        // removed.
        parentAtCall = p ? p->parent() : nullptr;
    }
    std::vector<eng::Node *> nodes;
    eng::Node *parentAtCall = nullptr;
};

class TransSceneTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(WriteLayouts(testsupport::DialogLayouts()));
        testsupport::Picture bar;
        bar.width = 60, bar.height = 10;
        bar.rgba.assign(60 * 10 * 4, 255);
        ASSERT_TRUE(testsupport::WriteFile(dir.file("loading.png"), testsupport::EncodePng(bar)));
        ASSERT_TRUE(testsupport::WriteFile(dir.file("transcene0.png"),
                                           testsupport::EncodePng(testsupport::MakeTestPicture(16, 9))));
        scene = eng::Scene::create();
        probe = TouchProbe::create();
        scene->addChild(probe, 0);
        h.director().runWithScene(scene);
        h.step();
        m_bIsPlayerInGame = 1;
        // Index 5 makes Npc[5] the player's own Npc, the one whose position the tests set.
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 5;
    }
    void TearDown() override {
        m_bIsPlayerInGame = 0;
        GameTest::TearDown();
    }
    KuiTransScene *Open() {
        KuiTransScene *p = KuiTransScene::create(&target, KuiCallback(&Target::Done));
        if (p)
            scene->addChild(p, 8);
        return p;
    }
    // Steps frame by frame while the screen is up; the percents shown, one a frame.
    std::vector<float> Run(KuiTransScene *p, int frames) {
        std::vector<float> out;
        // The screen may remove itself during a step, and its bar is read right after, so a
        // reference is held for the loop. The closing frame is counted too: a screen that goes
        // away on frame 3 gives three percents. Once released, a closed screen may be freed, so
        // callers must not follow p after that.
        p->retain();
        for (int i = 0; i < frames && p->parent(); ++i) {
            h.step();
            out.push_back(p->bar()->percentage());
        }
        p->release();
        return out;
    }

    coretest::Pools pools;
    Target target;
    eng::Scene *scene = nullptr;
    TouchProbe *probe = nullptr;
};

TEST_F(TransSceneTest, BuildsPictureTextAndBarWithoutTakingTouches) {
    testsupport::FakeGameWorld world;
    KuiTransScene *p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->picture(), nullptr);
    ASSERT_NE(p->bar(), nullptr);
    EXPECT_FLOAT_EQ(p->bar()->percentage(), 1);
    EXPECT_EQ(p->bar()->barChangeRate(), eng::Vec2(1, 0));
    EXPECT_EQ(p->bar()->midpoint(), eng::Vec2(0, 0));
    EXPECT_FLOAT_EQ(p->bar()->scaleY(), 1);
    // Scaled to the whole visible area.
    EXPECT_FLOAT_EQ(p->picture()->scaleX(), 1280.0f / 16);
    EXPECT_FLOAT_EQ(p->picture()->scaleY(), 720.0f / 9);
    EXPECT_FALSE(p->isTouchEnabled());
    testsupport::Tap(640, 360);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"began", "ended"}));
}

struct StageCase {
    const char *name;
    bool world;
    int x, y;
    bool loopPerfect;
    std::vector<float> head; // the first percents, frame by frame
    int closedAfter;         // frames until the screen is gone; 0: still up after 400
    int notified;
};

TEST_F(TransSceneTest, StagesAdvanceFrameByFrame) {
    // Frame 1 shows one third and frame 2 two thirds. While the loop lags, the bar then creeps up
    // by a third of a percent a frame: from 66.67, 100 such steps reach 100 on frame 102. Without
    // a position or a world it creeps on from 33.33 instead and must not pass 66.67, however long
    // it waits.
    const StageCase cases[] = {
        {"position, loop lagging", true, 1000, 2000, false, {33.33f, 66.67f, 67.0f, 67.33f}, 102, 1},
        {"position, loop caught up", true, 1000, 2000, true, {33.33f, 66.67f, 100}, 3, 1},
        {"x zero", true, 0, 500, false, {33.33f, 33.67f, 34.0f}, 0, 0},
        {"y zero", true, 500, 0, false, {33.33f, 33.67f}, 0, 0},
        {"no main scene", false, 1000, 2000, true, {33.33f, 33.67f}, 0, 0},
    };
    for (const StageCase &c : cases) {
        SCOPED_TRACE(c.name);
        coretest::PlaceNpcAt(Npc[5], c.x, c.y);
        std::unique_ptr<testsupport::FakeGameWorld> world;
        if (c.world) {
            world.reset(new testsupport::FakeGameWorld());
            world->bLoopPerfect = c.loopPerfect;
        }
        target.nodes.clear();
        KuiTransScene *p = Open();
        ASSERT_NE(p, nullptr);
        std::vector<float> shown = Run(p, 400);
        ASSERT_GE(shown.size(), c.head.size());
        for (size_t i = 0; i < c.head.size(); ++i)
            EXPECT_NEAR(shown[i], c.head[i], 0.01) << "frame " << i + 1;
        if (c.closedAfter) {
            EXPECT_EQ(static_cast<int>(shown.size()), c.closedAfter);
            EXPECT_FLOAT_EQ(shown.back(), 100);
            ASSERT_EQ(target.nodes.size(), 1u);
            // Run has dropped its reference, so p is compared as an address and not followed.
            EXPECT_EQ(target.nodes[0], p);
            EXPECT_EQ(target.parentAtCall, scene); // called before the removal
            EXPECT_EQ(scene->childCount(), 1u);
        } else {
            // 400 is the limit given to Run, so this many percents mean that the screen did not
            // close. At a third of a percent a frame, the bar would have passed 66.67 long before
            // without a cap.
            EXPECT_EQ(shown.size(), 400u);
            EXPECT_EQ(p->stage(), KuiTransScene::STAGE_WAIT_POSITION);
            EXPECT_LE(shown.back(), 66.67f + 0.01f);
            EXPECT_TRUE(target.nodes.empty());
            p->removeFromParent();
        }
        if (world) {
            EXPECT_EQ(Count(world->calls, "NotifyToChangeWorld"), c.notified);
            if (c.notified && c.head.size() >= 2) {
                // Called on frame 2: the percents before it are those of stage 1.
                EXPECT_EQ(world->calls.front(), "NotifyToChangeWorld");
            }
        }
    }
}

TEST_F(TransSceneTest, PlayerIndexOutsideThePoolCountsAsNoPosition) {
    testsupport::FakeGameWorld world;
    world.bLoopPerfect = true;
    // Both 0 and MAX_NPC count as no Npc, as do a negative index and one far beyond the pool. The
    // world is caught up, so the index alone holds the screen back.
    for (int index : {0, -1, static_cast<int>(MAX_NPC), 5000}) {
        Player[CLIENT_PLAYER_INDEX].m_nIndex = index;
        KuiTransScene *p = Open();
        std::vector<float> shown = Run(p, 5);
        // With a valid position the screen would be gone after 3 frames, so a fifth frame shows
        // that it is waiting.
        EXPECT_EQ(shown.size(), 5u) << index;
        EXPECT_EQ(p->stage(), KuiTransScene::STAGE_WAIT_POSITION);
        p->removeFromParent();
    }
    EXPECT_EQ(Count(world.calls, "NotifyToChangeWorld"), 0);
}

TEST_F(TransSceneTest, RunsWithoutPictureOrBarScale) {
    testsupport::LayoutTable none = {{"scene_trans.ini", {{"Loading_Bar", {{"Position", "10,10"}}}}}};
    KuiLayout::Reload();
    ASSERT_TRUE(WriteLayouts(none));
    std::remove(dir.file("transcene0.png").c_str());
    testsupport::FakeGameWorld world;
    world.bLoopPerfect = true;
    coretest::PlaceNpcAt(Npc[5], 100, 100);
    KuiTransScene *p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->picture(), nullptr);
    EXPECT_FLOAT_EQ(p->bar()->scaleY(), 0);
    // Missing artwork must not change the timing: three frames, as in the caught-up case.
    EXPECT_EQ(Run(p, 10).size(), 3u);
}

} // namespace
