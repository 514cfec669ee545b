/*
 * Checks time, random number and 64-bit helpers against fixed inputs. The timer tests swap the
 * clock source for a settable time, so their results do not depend on real time. The random tests
 * use fixed seeds and replaced sources, and the deadline test passes its time in directly.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/event.h"
#include "base/random.h"
#include "base/timer.h"
#include "base/uint64.h"

namespace {

KClockTime g_FakeNow{0, 0};
KClockTime FakeClock() { return g_FakeNow; }

class FakeClockTest : public ::testing::Test {
protected:
    // Keeps the earlier source so that TearDown can put it back.
    void SetUp() override { m_prev = g_SetClockSource(&FakeClock); }
    void TearDown() override { g_SetClockSource(m_prev); }
    void At(int64_t s, int64_t us) { g_FakeNow = KClockTime{s, us}; }
    KClockSource m_prev = nullptr;
};

} // namespace

using TimerTest = FakeClockTest;

TEST_F(TimerTest, ElapseCountsMicroseconds) {
    KTimer t;
    At(10, 999999);
    t.Start();
    // From 10.999999 s to 11.000999 s is 1000 microseconds, one full millisecond; with one
    // microsecond less the result is cut down to 0.
    At(11, 999);
    EXPECT_EQ(t.GetElapse(), 1u);
    At(11, 998);
    EXPECT_EQ(t.GetElapse(), 0u);
    At(12, 999999);
    EXPECT_EQ(t.GetElapse(), 2000u);
}

TEST_F(TimerTest, PassedRestarts) {
    KTimer t;
    At(5, 0);
    t.Start();
    EXPECT_EQ(t.Passed(0), 1);
    At(5, 400000);
    // A failed check does not restart the timer, so at 5.5 s the full 500 ms since 5.0 s count.
    EXPECT_EQ(t.Passed(500), 0);
    At(5, 500000);
    EXPECT_EQ(t.Passed(500), 1);
    EXPECT_EQ(t.GetElapse(), 0u);
}

TEST_F(TimerTest, FpsCountsTheCallsBeforeTheReport) {
    KTimer t;
    At(100, 0);
    t.Start();
    int fps = -1;
    for (int i = 0; i < 5; ++i) {
        // These five calls stay under one second after the start; the sixth, at 101 s, reports 5
        // and does not count itself.
        At(100, 100000 * i + 999);
        EXPECT_EQ(t.GetFPS(&fps), 0);
    }
    At(101, 0);
    EXPECT_EQ(t.GetFPS(&fps), 1);
    EXPECT_EQ(fps, 5);
    EXPECT_EQ(t.GetFPS(&fps), 0); // restarted, count zeroed
    EXPECT_EQ(t.GetElapseFrequency(), 0u);
    EXPECT_EQ(t.GetInterval(), 0u);
}

TEST(Random, ReproducibleGenerator) {
    g_RandomGenSeed(42);
    // The result is the new seed modulo n: 192407 % 1000 = 407. With n = 0 the seed does not move.
    EXPECT_EQ(g_RandomGen(1000), 407u);
    EXPECT_EQ(g_GetRandomGenSeed(), 192407u);
    EXPECT_EQ(g_RandomGen(0), 0u);
    EXPECT_EQ(g_GetRandomGenSeed(), 192407u);
    g_RandomGenSeed(0x80000000u);
    EXPECT_EQ(g_RandomGen(10), 1u);
    EXPECT_EQ(g_GetRandomGenSeed(), 2147513221u);

    g_RandomSeed(7);
    EXPECT_EQ(g_GetRandomSeed(), 7u);
}

TEST(Random, SystemGeneratorStaysBelowN) {
    EXPECT_EQ(g_Random(0), 0u);
    // The largest source value must not come out as n itself: it gives 0, and the value just below
    // it gives 9.
    g_SetRandSource([] { return 2147483647; });
    EXPECT_EQ(g_Random(10), 0u);
    g_SetRandSource([] { return 2147483646; });
    EXPECT_EQ(g_Random(10), 9u);
    g_SetRandSource(nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_LT(g_Random(3), 3u);
}

TEST(UInt64, CarryBorrowAndCompare) {
    CUInt64 a;
    a.m_nLow = 0xffffffffu;
    a += CUInt64(1);
    EXPECT_EQ(a.m_nHigh, 1u);
    EXPECT_EQ(a.m_nLow, 0u);
    a -= CUInt64(1);
    EXPECT_EQ(a.m_nHigh, 0u);
    EXPECT_EQ(a.m_nLow, 0xffffffffu);

    // A short is sign-extended to 32 bits, a char is taken as one byte, and a long loses its bits
    // above 32.
    CUInt64 s(static_cast<short>(-1));
    EXPECT_EQ(s.m_nLow, 0xffffffffu);
    EXPECT_EQ(s.m_nHigh, 0u);
    CUInt64 c(static_cast<char>(-1));
    EXPECT_EQ(c.m_nLow, 0xffu);
    CUInt64 l(0x1234567890L);
    EXPECT_EQ(l.m_nLow, 0x34567890u);
    EXPECT_EQ(l.m_nHigh, 0u);

    CUInt64 one;
    one.m_nHigh = 1;
    EXPECT_TRUE(one > a);
    EXPECT_TRUE(a < one);
    EXPECT_FALSE(a < a);
}

TEST(EventDeadline, CarriesWholeSeconds) {
    struct Case {
        KClockTime now;
        int ms;
        long wantSec, wantNs;
    } cases[] = {
        {{7, 500000}, 500, 8, 0},
        {{7, 0}, 2500, 9, 500000000},
        {{7, 999999}, 1, 8, 999000},
        {{7, 100}, 0, 7, 100000},
    };
    // For 7.999999 s plus 1 ms the microseconds add up to 1000999, so one second carries over and
    // 999 microseconds remain as 999000 ns.
    for (const Case &c : cases) {
        timespec ts = CEvent::Deadline(c.now, c.ms);
        EXPECT_EQ(ts.tv_sec, c.wantSec) << c.ms;
        EXPECT_EQ(ts.tv_nsec, c.wantNs) << c.ms;
    }
}
