// Touch dispatch by priority, claiming and swallowing, and changes made during a dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/layer.h"
#include "platform/engine/touch_dispatcher.h"
#include "support/engine_harness.h"

namespace {

using namespace eng;

// Shared by the layers below, so its order is the order in which they were called across the whole
// stage.
std::vector<std::string> g_log;

// A layer that logs its calls; claims what `claims` accepts (one-by-one mode) and may act on began.
class Probe : public Layer {
public:
    // Priority and mode are set before touch is enabled, so that the layer registers with its
    // final values. The result is autoreleased: a caller that does not add it to a parent at once
    // has to retain it.
    static Probe *make(const std::string &name, int priority, TouchMode mode) {
        auto *p = new Probe();
        p->m_name = name;
        p->setTouchMode(mode);
        p->setTouchPriority(priority);
        p->setTouchEnabled(true);
        p->autorelease();
        return p;
    }
    std::function<bool(const Vec2 &)> claims = [](const Vec2 &) { return true; };
    std::function<void()> onBegan;
    // Static, so it counts across tests; a test that reads it sets it to zero first.
    static int s_freed;
    ~Probe() override { ++s_freed; }

    // The call is logged first, then onBegan runs, then claims decides. The members are still used
    // after onBegan, so a handler that removes its own layer relies on the layer outliving the
    // call.
    bool ccTouchBegan(Touch *t, TouchEvent *) override {
        g_log.push_back(m_name + ".began");
        if (onBegan)
            onBegan();
        return claims(t->location());
    }
    void ccTouchEnded(Touch *, TouchEvent *) override { g_log.push_back(m_name + ".ended"); }
    void ccTouchCancelled(Touch *, TouchEvent *) override { g_log.push_back(m_name + ".cancelled"); }
    // Logs one entry for the whole set, however many touches it holds; lastCount keeps the number.
    void ccTouchesBegan(TouchSet *s, TouchEvent *) override {
        g_log.push_back(m_name + ".began");
        lastCount = s->count();
    }
    void ccTouchesEnded(TouchSet *, TouchEvent *) override { g_log.push_back(m_name + ".ended"); }
    size_t lastCount = 0;

private:
    std::string m_name;
};
int Probe::s_freed = 0;

// A joystick: sees every touch first among the late ones, claims it and does not swallow.
class Joystick : public Layer {
public:
    // Replaces the layer's own registration in order to pass false for swallowing. Lower numbers
    // are asked first, so 1000 puts it behind the probes that take touches one by one.
    void registerWithTouchDispatcher() override {
        TouchDispatcher::instance().addTargetedDelegate(this, 1000, false);
    }
    bool ccTouchBegan(Touch *, TouchEvent *) override {
        g_log.push_back("joystick.began");
        return true;
    }
    void ccTouchEnded(Touch *, TouchEvent *) override { g_log.push_back("joystick.ended"); }
};

using Log = std::vector<std::string>;

// Sets up four layers in one scene. One-by-one handlers are asked in the order widget (-129),
// panel (-128), joystick (1000); the all-at-once scene layer follows them although its priority is
// 0. The harness is declared before the scene because members are initialised in that order and
// the scene needs a running engine.
struct TouchStage {
    testsupport::EngineHarness h{256, 256};
    Scene *scene = Scene::create();
    Probe *sceneLayer, *panel, *widgets;
    TouchStage() {
        g_log.clear();
        h.director().runWithScene(scene);
        sceneLayer = Probe::make("scene", 0, TouchMode::AllAtOnce);
        scene->addChild(sceneLayer);
        panel = Probe::make("panel", -128, TouchMode::OneByOne);
        // Claims the 100 x 100 square at the bottom left of the engine's coordinates.
        panel->claims = [](const Vec2 &p) { return p.x < 100 && p.y < 100; };
        scene->addChild(panel);
        widgets = Probe::make("widget", -129, TouchMode::OneByOne);
        // Declines every touch, so it shows up in the log as asked and then lets the touch go on.
        widgets->claims = [](const Vec2 &) { return false; };
        scene->addChild(widgets);
        auto *joy = new Joystick();
        joy->autorelease();
        joy->setTouchEnabled(true);
        scene->addChild(joy);
        h.step();
    }
    // Pixels from the top left: engine y = 256 - y.
    std::pair<Log, Log> tap(float x, float y) {
        g_log.clear();
        h.touchBegan(0, x, y);
        // Copied before the log is cleared again, so that the two halves of the tap stay apart.
        Log began = g_log;
        g_log.clear();
        h.touchEnded(0, x, y);
        return {began, g_log};
    }
};

// The tap at (50, 206) has engine y 256 - 206 = 50 and falls inside the panel, which swallows it.
// The tap at (200, 50) becomes (200, 206), which the panel declines; the joystick then claims it
// without swallowing, so the scene layer hears of it too.
TEST(TouchDispatch, ClaimsSwallowsAndAllAtOnce) {
    struct Case {
        const char *what;
        float x, y;
        bool sceneTouch;
        Log began, ended;
    } cases[] = {
        {"inside the panel", 50, 206, true, {"widget.began", "panel.began"}, {"panel.ended"}},
        {"outside the panel", 200, 50, true,
         {"widget.began", "panel.began", "joystick.began", "scene.began"}, {"joystick.ended", "scene.ended"}},
        {"scene touch off", 200, 50, false, {"widget.began", "panel.began", "joystick.began"}, {"joystick.ended"}},
    };
    for (const Case &c : cases) {
        // A new stage for each case, so no claim or registration carries over.
        TouchStage s;
        s.sceneLayer->setTouchEnabled(c.sceneTouch);
        auto got = s.tap(c.x, c.y);
        EXPECT_EQ(got.first, c.began) << c.what;
        EXPECT_EQ(got.second, c.ended) << c.what;
    }
}

// Panel, popup and group share priority -128. The group registered last, so it is asked first, and
// as it claims and swallows, neither the popup nor the panel appears in the log.
TEST(TouchDispatch, LaterRegistrationAtEqualPriorityIsAskedFirst) {
    TouchStage s;
    // The popup registers in its onEnter, before its button group (a child) enters.
    Probe *popup = Probe::make("popup", -128, TouchMode::OneByOne);
    Probe *group = Probe::make("group", -128, TouchMode::OneByOne);
    popup->addChild(group);
    s.scene->addChild(popup);
    auto got = s.tap(50, 206);
    EXPECT_EQ(got.first, (Log{"widget.began", "group.began"}));
    EXPECT_EQ(got.second, (Log{"group.ended"}));
}

TEST(TouchDispatch, HandlerClosingItselfOnBeganIsFreedAfterTheDispatch) {
    TouchStage s;
    // Reset after the stage is built, so that probes destroyed by earlier tests are not counted.
    Probe::s_freed = 0;
    Probe *self = Probe::make("self", -200, TouchMode::OneByOne);
    s.scene->addChild(self);
    s.h.step(); // the scene and the dispatcher hold it; the pool has let go
    // Starts at -1 so that a callback that never ran cannot pass for a count of 0.
    int freedInside = -1;
    self->onBegan = [self, &freedInside] {
        self->removeFromParent(true);
        freedInside = Probe::s_freed;
    };
    // The widget layer removes the joystick while the touch is on its way to it.
    Layer *joy = nullptr;
    // The stage keeps no pointer to its joystick, so it is found by type among the scene's
    // children.
    for (Node *c : s.scene->children())
        if (dynamic_cast<Joystick *>(c))
            joy = static_cast<Layer *>(c);
    // Has no effect in the first tap, where the self layer swallows the touch before the widget
    // layer is asked. In the second tap it switches the joystick off before its turn comes.
    s.widgets->onBegan = [joy] { joy->setTouchEnabled(false); };
    auto got = s.tap(50, 206);
    // Zero inside the callback and one after the tap: removal from the parent does not destroy the
    // layer while its handler is still on the call stack.
    EXPECT_EQ(freedInside, 0);
    EXPECT_EQ(Probe::s_freed, 1);
    EXPECT_EQ(got.first, (Log{"self.began"}));
    // The layer claimed the touch but left before it ended, so the end must not be delivered to
    // it.
    for (const std::string &e : got.second)
        EXPECT_NE(e, "self.ended");
    got = s.tap(200, 50);
    // The joystick is skipped although it was registered when this dispatch began, and the scene
    // layer still gets its turn.
    EXPECT_EQ(got.first, (Log{"widget.began", "panel.began", "scene.began"}));
}

TEST(TouchDispatch, HandlerAddedDuringADispatchTakesEffectAfterIt) {
    TouchStage s;
    Probe *late = Probe::make("late", -300, TouchMode::OneByOne);
    // The layer has no parent until the callback adds it, so this reference keeps it alive past
    // the pool; the release at the end balances it.
    late->retain();
    s.widgets->onBegan = [&] {
        if (!late->isRunning())
            s.scene->addChild(late); // registers from inside the dispatch
    };
    auto got = s.tap(50, 206);
    // At -300 the new layer would come before the widget layer, yet it is absent from the dispatch
    // that added it and first in the next one.
    EXPECT_EQ(got.first, (Log{"widget.began", "panel.began"}));
    got = s.tap(50, 206);
    EXPECT_EQ(got.first, (Log{"late.began"}));
    EXPECT_EQ(got.second, (Log{"late.ended"}));
    late->release();
}

TEST(TouchDispatch, IdsCountsAndPriorityChanges) {
    TouchStage s;
    g_log.clear();
    s.h.touchBegan(3, 50, 206);
    s.h.touchBegan(3, 50, 206); // the same id again: the old touch is cancelled first
    EXPECT_EQ(g_log, (Log{"widget.began", "panel.began", "panel.cancelled", "widget.began", "panel.began"}));
    g_log.clear();
    s.h.touchEnded(9, 1, 1); // unknown id
    s.h.touchMoved(9, 1, 1);
    // With a count of zero the null arrays must not be read, and no handler is called.
    hostTouches(TouchPhase::Began, 0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(g_log.empty());
    // Ends the touch the panel still holds before the panel is switched off.
    s.h.touchEnded(3, 50, 206);

    s.panel->setTouchEnabled(false);
    s.widgets->setTouchEnabled(false);
    int ids[12];
    float xs[12], ys[12];
    for (int i = 0; i < 12; ++i)
        ids[i] = 20 + i, xs[i] = 200, ys[i] = 50;
    // Twelve new touches arrive in one call and ten reach the layer, so the surplus is dropped.
    // The joystick claims touches here too, but does not take them from the set.
    hostTouches(TouchPhase::Began, 12, ids, xs, ys);
    EXPECT_EQ(s.sceneLayer->lastCount, 10u);

    // A running layer given a new priority registers again at it.
    s.panel->setTouchEnabled(true);
    // At 5 the panel still comes before the joystick at 1000. It also beats the scene layer at 0,
    // since one-by-one handlers go before all-at-once ones whatever their numbers, and by
    // swallowing it silences both.
    s.panel->setTouchPriority(5);
    s.panel->claims = [](const Vec2 &) { return true; };
    g_log.clear();
    s.h.touchBegan(1, 200, 50);
    EXPECT_EQ(g_log, (Log{"panel.began"}));
}

TEST(TouchDispatch, TouchLocationsInEngineAndView) {
    // A frame of 200 x 100 shows a design of 400 x 200, so each host pixel is two engine units.
    testsupport::EngineHarness h(200, 100, 400, 200);
    struct Rec : TouchDelegate {
        Vec2 start, prev, now, view;
        // Without the claim the delegate would get no moves.
        bool ccTouchBegan(Touch *, TouchEvent *) override { return true; }
        void ccTouchMoved(Touch *t, TouchEvent *) override {
            // Each move overwrites the record, so the checks below see the second move, whose
            // previous point is the first move.
            start = t->startLocation(), prev = t->previousLocation(), now = t->location(), view = t->locationInView();
        }
    } rec;
    TouchDispatcher::instance().addTargetedDelegate(&rec, 0, true);
    h.touchBegan(0, 10, 10);
    h.touchMoved(0, 20, 10);
    h.touchMoved(0, 30, 40);
    EXPECT_FLOAT_EQ(rec.start.x, 20);
    // Engine y counts from the bottom: 200 - 10 * 2 = 180. The view location keeps y from the top,
    // so the last point gives 40 * 2 = 80 there and 200 - 80 = 120 in the engine.
    EXPECT_FLOAT_EQ(rec.start.y, 180);
    EXPECT_FLOAT_EQ(rec.prev.x, 40);
    EXPECT_FLOAT_EQ(rec.now.x, 60);
    EXPECT_FLOAT_EQ(rec.now.y, 120);
    EXPECT_FLOAT_EQ(rec.view.y, 80);
    // The delegate lives on the stack, so it has to leave the dispatcher before the function
    // returns.
    TouchDispatcher::instance().removeDelegate(&rec);
}

} // namespace
