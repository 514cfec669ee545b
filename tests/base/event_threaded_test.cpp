/*
 * Checks the event wrapper alone and between threads: it does nothing until CreateEvent, then
 * auto-reset events release one waiter per Set and manual-reset events stay signalled until Reset.
 * The constructor takes the manual-reset flag first and the initial state second.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/critical_section.h"
#include "base/event.h"

TEST(Event, InertBeforeCreate) {
    CEvent e(false, true);
    EXPECT_FALSE(e.EnsureInitialized());
    EXPECT_FALSE(e.Set());
    EXPECT_FALSE(e.Reset());
    EXPECT_FALSE(e.Wait(0));
    EXPECT_TRUE(e.CreateEvent());
    EXPECT_TRUE(e.CreateEvent());
    EXPECT_TRUE(e.Wait(0)); // the initial state was signalled
}

TEST(Event, AutoAndManualReset) {
    CEvent a(false, false);
    ASSERT_TRUE(a.CreateEvent());
    EXPECT_FALSE(a.Wait(0));
    EXPECT_TRUE(a.Set());
    EXPECT_TRUE(a.Wait(0));
    EXPECT_FALSE(a.Wait(0));

    CEvent m(true, false);
    ASSERT_TRUE(m.CreateEvent());
    // Set comes before the threads start; both waits still succeed because a wait does not consume
    // a manual-reset signal.
    m.Set();
    std::atomic<int> woke{0};
    std::thread t1([&] { woke += m.Wait(1000); }), t2([&] { woke += m.Wait(1000); });
    t1.join();
    t2.join();
    EXPECT_EQ(woke.load(), 2);
    EXPECT_TRUE(m.Reset());
    EXPECT_FALSE(m.Wait(0));
}

TEST(Event, OneSetWakesOneAutoResetWaiter) {
    CEvent e(false, false);
    ASSERT_TRUE(e.CreateEvent());
    std::atomic<int> trues{0}, done{0};
    auto waiter = [&] {
        if (e.Wait(300))
            ++trues;
        ++done;
    };
    std::thread t1(waiter), t2(waiter);
    // Gives both threads time to block. The one not woken times out after 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    e.Set();
    t1.join();
    t2.join();
    EXPECT_EQ(trues.load(), 1);
    EXPECT_EQ(done.load(), 2);
}

TEST(Event, UnlimitedWaitWakesOnSet) {
    CEvent e(false, false);
    ASSERT_TRUE(e.CreateEvent());
    CCriticalSection cs;
    int shared = 0;
    std::thread t([&] {
        ASSERT_TRUE(e.Wait(-1));
        CCriticalSection::Owner o(cs);
        shared = 1;
    });
    // Set may run before the thread waits; the signal is kept until a wait takes it.
    e.Set();
    t.join();
    CCriticalSection::Owner o(cs);
    EXPECT_EQ(shared, 1);
}
