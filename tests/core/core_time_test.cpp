/*
 * Replaces the time source with a settable one and checks the millisecond clock and the helpers
 * built on it. IR_UpdateTime stores the time that the other functions then compare with a caller's
 * start value, in 32-bit arithmetic that wraps.
 */
#include <gtest/gtest.h>

#include "core/world/core_time.h"

namespace {

KTimeOfDay s_Now{0, 0};
KTimeOfDay FakeNow() {
    return s_Now;
}

// Puts the clock at a given l_Time value (below 2^32 ms, so seconds and ms map directly).
class CoreClock : public ::testing::Test {
protected:
    void SetUp() override { m_pOld = g_SetTimeOfDaySource(FakeNow); }
    void TearDown() override { g_SetTimeOfDaySource(m_pOld); }
    static void At(uint32_t ms) {
        // The extra 999 microseconds must be cut off, never rounded up.
        s_Now = {static_cast<int64_t>(ms / 1000), static_cast<int64_t>(ms % 1000) * 1000 + 999};
        IR_UpdateTime();
    }
    KTimeOfDaySource m_pOld = nullptr;
};

TEST_F(CoreClock, WallClockToMilliseconds) {
    s_Now = {5000000, 999999};
    // 5000000999 ms is taken modulo 2^32: 5000000999 - 4294967296 = 705033703.
    EXPECT_EQ(IR_UpdateTime(), 705033703u);
    EXPECT_EQ(IR_GetCurrentTime(), 705033703u);
    s_Now = {5000001, 0};
    EXPECT_EQ(IR_GetCurrentTime(), 705033703u) << "only IR_UpdateTime reads the clock";
    EXPECT_EQ(IR_UpdateTime(), 705033704u);
}

TEST_F(CoreClock, TimePassedAdvancesByTheInterval) {
    uint32_t s = 10000;
    // The start value moves by 100 per success, not to the present, so 250 ms give two successes
    // and a rest of 50.
    At(s + 250);
    EXPECT_EQ(IR_IsTimePassed(100, s), 1);
    EXPECT_EQ(IR_IsTimePassed(100, s), 1);
    EXPECT_EQ(IR_IsTimePassed(100, s), 0);
    EXPECT_EQ(s, 10200u);
}

TEST_F(CoreClock, RemainTimeAcrossTheWrap) {
    uint32_t s = 20000;
    At(s + 30);
    EXPECT_EQ(IR_GetRemainTime(100, s), 70u);
    At(s + 100);
    EXPECT_EQ(IR_GetRemainTime(100, s), 0u);
    At(0x10);
    // From 0xFFFFFF00 to 0x10 is 272 ms across the wrap, which leaves 300 - 272 = 28.
    EXPECT_EQ(IR_GetRemainTime(300, 0xFFFFFF00u), 28u);
    uint32_t wrapped = 0xFFFFFF00u;
    EXPECT_EQ(IR_IsTimePassed(200, wrapped), 1);
    EXPECT_EQ(wrapped, 0xFFFFFFC8u);
}

TEST_F(CoreClock, NextFrame) {
    uint32_t s = 50000;
    int frame = 0;
    At(s + 350);
    IR_NextFrame(frame, 4, 100, s);
    EXPECT_EQ(frame, 3);
    EXPECT_EQ(s, 50300u);

    s = 50000;
    frame = 0;
    // 450 ms cover all four frames, so the animation restarts at frame 0 and the start value jumps
    // to the present.
    At(s + 450);
    IR_NextFrame(frame, 4, 100, s);
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(s, 50450u);

    struct {
        int count;
        uint32_t interval;
    } still[] = {{1, 100}, {0, 100}, {4, 0}};
    for (auto &c : still) {
        s = 50000;
        frame = 0;
        IR_NextFrame(frame, c.count, c.interval, s);
        EXPECT_EQ(frame, 0);
        EXPECT_EQ(s, 50000u);
    }
}

} // namespace
