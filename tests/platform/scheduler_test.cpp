// Timers, updates and actions on the director's microsecond clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/action.h"
#include "platform/engine/layer.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/scheduler.h"
#include "support/engine_harness.h"

namespace {

using namespace eng;

// 1000000 / 60 = 16666.67, so a frame is counted as slightly longer than a true sixtieth.
constexpr int64_t k60 = 16667;   // 1/60 s, rounded as the director rounds it
constexpr int64_t kTenth = 100000;

// Node that counts its callbacks, so a test can tell a one-shot, a repeating step and the
// per-frame update apart.
class Probe : public Node {
public:
    static Probe *make() {
        auto *p = new Probe();
        p->autorelease();
        return p;
    }
    int onceFired = 0;
    int ticks = 0;
    int updates = 0;
    void once(float) { ++onceFired; }
    void tick(float) { ++ticks; }
    // Unschedules itself from inside its own callback, so the scheduler has to cope with an entry
    // that goes away while it is being run.
    void tickAndStop(float) {
        ++ticks;
        unschedule(&Probe::tickAndStop);
    }
    void update(float) override { ++updates; }
};

// A running scene that is already past its zero-length first frame. Without that step the first
// frame of a test would add no time and the expected frame numbers would be off by one.
struct Stage {
    testsupport::EngineHarness h;
    Scene *scene = nullptr;
    Stage() {
        scene = Scene::create();
        h.director().runWithScene(scene);
        h.step(); // enters; the first frame has dt 0
    }
};

// Frames (of the given length) until the probe's one-shot fired, or -1.
int FrameOfFiring(Stage &s, Probe *p, int64_t micros, int frames) {
    // Only the first firing is recorded, but the loop runs through all the frames, so a second
    // firing would still show in onceFired.
    int at = -1;
    for (int i = 1; i <= frames; ++i) {
        s.h.stepMicros(1, micros);
        if (p->onceFired && at < 0)
            at = i;
    }
    return at;
}

TEST(Scheduler, OneShotTimerOfFourPointTwoSeconds) {
    struct Case {
        int64_t frame;
        int frames;
        // The timer fires on the first frame that reaches 4.2 s. At 16667 us, 251 frames give
        // 4183417 us and 252 give 4200084 us. At 100000 us, frame 42 lands on 4200000 us exactly,
        // a boundary where accumulated rounding could cost a frame.
        int expect;
    } cases[] = {{k60, 600, 252}, {kTenth, 100, 42}};
    for (const Case &c : cases) {
        Stage s;
        Probe *p = Probe::make();
        s.scene->addChild(p);
        p->scheduleOnce(&Probe::once, 4.2f);
        EXPECT_EQ(FrameOfFiring(s, p, c.frame, c.frames), c.expect) << c.frame;
        EXPECT_EQ(p->onceFired, 1) << c.frame;
    }
}

TEST(Scheduler, UnscheduledOneShotNeverFires) {
    Stage s;
    Probe *p = Probe::make();
    s.scene->addChild(p);
    p->scheduleOnce(&Probe::once, 4.2f);
    // 2 s pass before the cancel and 6 s after it, well beyond the 4.2 s at which the timer was
    // due.
    s.h.stepMicros(20, kTenth);
    p->unschedule(&Probe::once);
    s.h.stepMicros(60, kTenth);
    EXPECT_EQ(p->onceFired, 0);
}

TEST(Scheduler, ScheduledBeforeEntryCountsFromEntry) {
    Stage s;
    Probe *p = Probe::make();
    // Outside the tree nothing but the pool holds the probe, and the pool lets go at the end of
    // the first frame. This reference carries it through the wait.
    p->retain();
    p->scheduleOnce(&Probe::once, 4.2f); // as from init
    p->scheduleUpdate();
    s.h.stepMicros(30, kTenth); // waiting, not counting
    EXPECT_EQ(p->updates, 0);
    s.scene->addChild(p);
    // Had the 3 s of waiting counted, the timer would fire on frame 12, when the remaining 1.2 s
    // were used up.
    EXPECT_EQ(FrameOfFiring(s, p, kTenth, 50), 42);
    EXPECT_GT(p->updates, 0);
    p->release();
}

TEST(Scheduler, StepsUnscheduleThemselvesAndPauseStopsThem) {
    Stage s;
    Probe *p = Probe::make();
    s.scene->addChild(p);
    p->schedule(&Probe::tickAndStop);
    p->schedule(&Probe::tick, 0.25f);
    s.h.stepMicros(10, kTenth);
    // interval steps keep the time past their interval: 0.25 s over 1 s fires 4 times
    EXPECT_EQ(p->ticks, 1 + 4);
    s.h.director().pause();
    s.h.stepMicros(10, kTenth);
    EXPECT_EQ(p->ticks, 5);
    s.h.director().resume();
    s.h.stepMicros(1, kTenth); // the frame after a resume has dt 0
    s.h.stepMicros(3, kTenth);
    // The timer had no excess left at the pause and the zero-length frame adds nothing, so three
    // frames make 0.3 s and one more firing.
    EXPECT_EQ(p->ticks, 6);
}

TEST(Actions, BlinkReadsItsOpacities) {
    Stage s;
    Node *n = Node::create();
    s.scene->addChild(n);
    // One round lasts 1.5 s. The checks fall at 0.5, 1.5 and 2.0 s, the last of them inside the
    // second round, so they also show that the repeat starts again without losing time.
    n->runAction(RepeatForever::create(Sequence::create({FadeTo::create(0.5f, 88), FadeTo::create(1.0f, 255)})));
    struct {
        int frames;
        int opacity;
    } checks[] = {{5, 88}, {10, 255}, {5, 88}};
    int at = 0;
    for (auto &c : checks) {
        s.h.stepMicros(c.frames, kTenth);
        at += c.frames;
        EXPECT_EQ(n->opacity(), c.opacity) << "at " << at / 10.0 << " s";
    }
}

TEST(Actions, TimingTable) {
    Stage s;
    const float a = 0.8f;
    // the splash
    Node *splash = Node::create();
    splash->setOpacity(0);
    splash->setScale(0);
    s.scene->addChild(splash);
    // A Spawn lasts as long as its longest part, here 1.15 s rather than 0.55 s, so the whole
    // sequence ends at 1.15 + 1.8 + 0.8 = 3.75 s.
    splash->runAction(Sequence::create({Spawn::create({FadeIn::create(0.55f), EaseSineOut::create(ScaleTo::create(1.15f, a))}),
                                        EaseSineInOut::create(ScaleTo::create(1.8f, a * 1.035f)),
                                        EaseSineInOut::create(ScaleTo::create(0.8f, a * 1.02f))}));
    // "10 times (delay 1 s, call), then call"
    Node *counter = Node::create();
    s.scene->addChild(counter);
    std::vector<double> calls;
    double last = -1;
    auto &h = s.h;
    double t0 = h.clock();
    // Call times are measured from t0, since the stage has already used a frame. The closing call
    // appends -1 as a marker, which proves it came after the ten timed entries.
    counter->runAction(Sequence::create(
        {Repeat::create(Sequence::create({DelayTime::create(1), CallFunc::create([&] { calls.push_back(h.clock() - t0); })}),
                        10),
         CallFunc::create([&] { last = h.clock() - t0, calls.push_back(-1); })}));
    // a move and a rotation
    Node *mover = Node::create();
    mover->setPosition(5, 10);
    s.scene->addChild(mover);
    mover->runAction(EaseSineOut::create(MoveBy::create(2, Vec2(0, 36))));
    Node *wheel = Node::create();
    s.scene->addChild(wheel);
    wheel->runAction(RotateBy::create(2.8f, 360));

    s.h.stepMicros(10, kTenth); // 1 s
    // At half time the sine-out curve stands at sin(45 deg) = 0.7071, and 36 * 0.7071 = 25.46.
    EXPECT_NEAR(mover->position().y, 10 + 25.46, 0.01);
    s.h.stepMicros(4, kTenth); // 1.4 s
    EXPECT_NEAR(wheel->rotation(), 180, 0.01);
    s.h.stepMicros(23, kTenth); // 3.7 s
    EXPECT_EQ(splash->numberOfRunningActions(), 1u);
    // A half-length frame reaches 3.75 s exactly, the end of the splash sequence.
    s.h.stepMicros(1, 50000); // 3.75 s
    EXPECT_EQ(splash->numberOfRunningActions(), 0u);
    // Exact comparison works because the expected value is the same float expression that was
    // given to ScaleTo: an action ends on its target itself.
    EXPECT_EQ(splash->scaleX(), a * 1.02f);
    EXPECT_EQ(splash->opacity(), 255);
    // A second half frame brings the clock back to whole tenths, at 3.8 s. The remaining calls
    // then fall on frame boundaries, and 70 more frames run past the 10 s mark.
    s.h.stepMicros(1, 50000);
    s.h.stepMicros(70, kTenth);
    ASSERT_EQ(calls.size(), 11u);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(calls[i], i + 1, 1e-6);
    EXPECT_EQ(calls[10], -1); // after the tenth
    // The closing call takes no time of its own and runs in the same frame as the tenth repeat.
    EXPECT_NEAR(last, 10, 1e-6);
}

TEST(Actions, EaseCurves) {
    Stage s;
    struct {
        // The curves are evaluated directly, with no frame stepped; the DelayTime is just an inner
        // action to wrap. Sine-out is sin(t * pi / 2), and sine-in-out is (1 - cos(t * pi)) / 2,
        // which at 0.25 gives (1 - 0.7071) / 2 = 0.1464.
        ActionEase *ease;
        float t, want;
    } cases[] = {{EaseSineOut::create(DelayTime::create(1)), 0.5f, 0.7071f},
                 {EaseSineOut::create(DelayTime::create(1)), 1, 1},
                 {EaseSineInOut::create(DelayTime::create(1)), 0.5f, 0.5f},
                 {EaseSineInOut::create(DelayTime::create(1)), 0.25f, 0.1464f}};
    for (auto &c : cases)
        EXPECT_NEAR(c.ease->ease(c.t), c.want, 1e-4) << c.t;
}

TEST(Actions, BadDurationsAndCounts) {
    Stage s;
    Node *n = Node::create();
    s.scene->addChild(n);
    int calls = 0;
    // A negative duration acts as an instant action: the target opacity is reached in the first
    // frame.
    n->runAction(FadeTo::create(-3, 10));
    n->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 0));
    n->runAction(Repeat::create(CallFunc::create([&] { calls += 10; }), 3));
    s.h.stepMicros(1, kTenth);
    EXPECT_EQ(n->opacity(), 10);
    // The zero-count repeat would have added ones, and the instant call runs all three of its
    // repeats within one frame: 3 * 10 = 30.
    EXPECT_EQ(calls, 30);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST(Actions, CleanupStopsAndPlainRemovalKeeps) {
    Stage s;
    Probe *p = Probe::make();
    s.scene->addChild(p);
    p->runAction(MoveBy::create(10, Vec2(100, 0)));
    p->schedule(&Probe::tick);
    s.h.stepMicros(2, kTenth);
    p->retain();
    // Passing false takes the node out of the tree but keeps its actions and timers, which stand
    // still until it is added again.
    p->removeFromParent(false);
    float x = p->position().x;
    s.h.stepMicros(5, kTenth);
    EXPECT_EQ(p->position().x, x); // not running: nothing moves, nothing counts
    int ticks = p->ticks;
    s.scene->addChild(p);
    s.h.stepMicros(2, kTenth);
    // 100 units over 10 s is 1 unit per 0.1 s frame, so two frames move it by 2. The time spent
    // outside the tree is not made up.
    EXPECT_NEAR(p->position().x, x + 2, 1e-3);
    EXPECT_EQ(p->ticks, ticks + 2);
    // Passing true discards the action and the timer, so adding the node back below revives
    // neither of them.
    p->removeFromParent(true);
    s.scene->addChild(p);
    x = p->position().x, ticks = p->ticks;
    s.h.stepMicros(5, kTenth);
    EXPECT_EQ(p->position().x, x);
    EXPECT_EQ(p->ticks, ticks);
    p->release();
}

TEST(Actions, CallThatRemovesItsOwnNodeRunsOnce) {
    Stage s;
    Node *n = Node::create();
    s.scene->addChild(n);
    int calls = 0;
    // The callback removes the node while its own sequence is being stepped. A round takes 0.2 s,
    // so without the stop the 1 s below would give calls at 0.1, 0.3, 0.5, 0.7 and 0.9 s.
    n->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&calls, n] {
                                                             ++calls;
                                                             n->removeFromParent(true); // the panel closes
                                                         }),
                                                         FadeTo::create(0.1f, 0)})));
    s.h.stepMicros(10, kTenth);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.scene->childCount(), 0u);
}

TEST(MainThread, PostedTasksRunAtTheStartOfTheNextFrame) {
    Stage s;
    Probe *p = Probe::make();
    s.scene->addChild(p);
    p->scheduleUpdate();
    std::vector<int> seen;
    // The outer task sees 0 updates because tasks run ahead of the scheduler. The inner one is
    // posted while the queue is being worked off and waits for the next frame, when one update has
    // been counted: 100 + 1.
    postToMainThread([&] {
        seen.push_back(p->updates);
        postToMainThread([&] { seen.push_back(100 + p->updates); }); // waits a frame
    });
    EXPECT_TRUE(seen.empty());
    s.h.stepMicros(1, kTenth);
    s.h.stepMicros(1, kTenth);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 0);   // before the frame's updates
    EXPECT_EQ(seen[1], 101); // the next frame
}

} // namespace
