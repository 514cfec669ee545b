/*
 * Checks how events travel from the host through the application hooks to observers, and that the
 * clock can be swapped. The observers and the clock source are process-wide state, so the fixture
 * resets the engine on both sides of a test. Handlers write to a shared log or to counters in the
 * test body, and the checks read those afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/time_of_day.h"
#include "support/engine_harness.h"

namespace {

using eng::NotificationCenter;

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetEngine(); }
    void TearDown() override { eng::resetEngine(); }
    NotificationCenter &nc = NotificationCenter::instance();
};

std::vector<std::string> g_log;

class TestApp : public eng::Application {
public:
    bool launchResult = true;
    bool onLaunch() override {
        g_log.push_back("launch");
        return launchResult;
    }
    void onEnterBackground() override { g_log.push_back("background hook"); }
    void onEnterForeground() override {
        g_log.push_back("foreground hook");
        // The foreground event is posted here by the hook. The background hook posts nothing, so
        // that event has to come from the host call itself.
        NotificationCenter::instance().post(eng::kEventComeToForeground);
    }
};

TEST_F(NotificationTest, HostPausePostsBackgroundAfterHook) {
    g_log.clear();
    TestApp app;
    EXPECT_EQ(eng::Application::instance(), &app);
    int target = 0;
    // The address of the local serves as the observer's identity; its value is not used.
    nc.addObserver(&target, eng::kEventComeToBackground, [](eng::Ref *) { g_log.push_back("background event"); });
    nc.addObserver(&target, eng::kEventComeToForeground, [](eng::Ref *) { g_log.push_back("foreground event"); });
    EXPECT_EQ(app.run(), 0);
    eng::hostEnterBackground();
    eng::hostEnterForeground();
    EXPECT_EQ(g_log, (std::vector<std::string>{"launch", "background hook", "background event", "foreground hook",
                                               "foreground event"}));
    app.launchResult = false;
    EXPECT_NE(app.run(), 0);
}

TEST_F(NotificationTest, ObserverRemovingItselfIsCalledOnce) {
    int self = 0, other = 0;
    int selfCalls = 0, otherCalls = 0;
    eng::Ref *seen = nullptr;
    nc.addObserver(&self, "tick", [&](eng::Ref *obj) {
        ++selfCalls;
        seen = obj;
        NotificationCenter::instance().removeObserver(&self, "tick");
    });
    nc.addObserver(&other, "tick", [&](eng::Ref *) { ++otherCalls; });
    // The cast pointer is compared but not dereferenced, as there is no real Ref behind it.
    nc.post("tick", reinterpret_cast<eng::Ref *>(&other));
    nc.post("tick");
    EXPECT_EQ(selfCalls, 1);
    // Two calls show that a removal in the middle of the first post does not skip the observer
    // after it.
    EXPECT_EQ(otherCalls, 2);
    EXPECT_EQ(seen, reinterpret_cast<eng::Ref *>(&other));
    EXPECT_EQ(nc.observerCount(), 1u);
}

TEST_F(NotificationTest, ObserverRemovingAnotherDuringPostStopsIt) {
    int a = 0, b = 0;
    int bCalls = 0;
    // This observer is added first, so it runs before b's turn. A post that walked a plain copy of
    // the list would still call b.
    nc.addObserver(&a, "n", [&](eng::Ref *) { NotificationCenter::instance().removeAllObservers(&b); });
    nc.addObserver(&b, "n", [&](eng::Ref *) { ++bCalls; });
    nc.post("n");
    EXPECT_EQ(bCalls, 0);
}

TEST_F(NotificationTest, RemoveAllObserversOfTarget) {
    int t = 0, keep = 0;
    int calls = 0, kept = 0;
    nc.addObserver(&t, "a", [&](eng::Ref *) { ++calls; });
    nc.addObserver(&t, "b", [&](eng::Ref *) { ++calls; });
    nc.addObserver(&keep, "a", [&](eng::Ref *) { ++kept; });
    nc.removeAllObservers(&t);
    nc.post("a");
    nc.post("b");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(kept, 1);
}

int64_t FixedTime() {
    return 1234567;
}

TEST_F(NotificationTest, TimeOfDayIsReplaceable) {
    int64_t real = eng::timeOfDayMs();
    // 1.6e12 rejects a clock that counts seconds, whose value would be about a thousand times
    // smaller.
    EXPECT_GT(real, int64_t(1600000000) * 1000);
    eng::setTimeOfDaySource(FixedTime);
    EXPECT_EQ(eng::timeOfDayMs(), 1234567);
    // A null source brings the real clock back.
    eng::setTimeOfDaySource(nullptr);
    EXPECT_GE(eng::timeOfDayMs(), real);
}

} // namespace
