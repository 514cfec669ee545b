/*
 * Runs one CThread body that loops on IsRunning() and one that returns or throws at once, and
 * checks Start, Stop, Wait and the two state queries. The counters are atomic because the body
 * writes them on its own thread while the test polls them. Each destructor calls Stop(), so the
 * thread has ended before the counters it writes are gone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "base/thread.h"
#include "support/thread_refusal.h"

namespace {

// Loops until stopped, counting passes.
class LoopThread : public CThread {
public:
    ~LoopThread() override { Stop(); }
    std::atomic<int> passes{0};
    std::atomic<int> runs{0};
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};

protected:
    void Run() override {
        ++runs;
        // Raised on entry and lowered on exit, so overlapping bodies would push this to 2.
        int now = ++active;
        if (now > maxActive.load())
            maxActive.store(now);
        while (IsRunning()) {
            ++passes;
            usleep(1000);
        }
        --active;
    }
};

// Returns by itself, optionally by throwing.
class OnceThread : public CThread {
public:
    explicit OnceThread(bool bThrow) : m_bThrow(bThrow) {}
    ~OnceThread() override { Stop(); }
    std::atomic<int> ran{0};

protected:
    void Run() override {
        ++ran;
        if (m_bThrow)
            throw std::runtime_error("body failed");
    }

private:
    bool m_bThrow;
};

} // namespace

TEST(Thread, NeverStartedStopsAtOnce) {
    LoopThread t;
    // The flag is true before any Start(); HasThread() tells whether a thread exists.
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.HasThread());
    t.Stop();
    t.Wait();
    EXPECT_EQ(t.runs.load(), 0);
}

TEST(Thread, StopEndsARunningLoop) {
    LoopThread t;
    ASSERT_EQ(t.Start(), 0);
    while (t.passes.load() == 0)
        usleep(100);
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.HasThread());
    int after = t.passes.load();
    // About five passes of the loop, so a surviving body would move the count.
    usleep(5000);
    EXPECT_EQ(t.passes.load(), after);
}

TEST(Thread, BodyThatReturnsOrThrowsLeavesFlagAndJoins) {
    for (bool bThrow : {false, true}) {
        OnceThread t(bThrow);
        ASSERT_EQ(t.Start(), 0);
        t.Wait(); // joins the finished body; a second wait has nothing to join
        t.Wait();
        EXPECT_EQ(t.ran.load(), 1);
        // A body that ends by itself leaves the flag set; Stop() clears it.
        EXPECT_TRUE(t.IsRunning());
        t.Stop();
        EXPECT_FALSE(t.IsRunning());
    }
}

TEST(Thread, StartAgainJoinsTheEarlierThread) {
    LoopThread t;
    ASSERT_EQ(t.Start(), 0);
    while (t.runs.load() < 1)
        usleep(100);
    ASSERT_EQ(t.Start(), 0);
    t.Stop();
    EXPECT_EQ(t.runs.load(), 2);
    EXPECT_EQ(t.maxActive.load(), 1); // the first body had ended before the second began
}

TEST(Thread, CreationFailureIsReported) {
    LoopThread t;
    {
        testsupport::RefuseThreads refusal(11);
        EXPECT_EQ(t.Start(), 11);
    }
    EXPECT_FALSE(t.HasThread());
    EXPECT_FALSE(t.IsRunning()); // a body that never ran is not reported running
    t.Stop();
    EXPECT_EQ(t.runs.load(), 0);
}
