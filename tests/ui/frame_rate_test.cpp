/*
 * Checks how the frame rate policy maps slider percentages to modes and how it changes the rate
 * from measured frames. The policy is one shared instance, so the fixture resets its contents
 * around each test. Run feeds it frames of a fixed interval and work time, collects the changes,
 * and at each one checks that the stored option and the director's interval moved too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/world/core_option.h"
#include "support/game_test.h"
#include "ui/base/frame_rate.h"

namespace {

TEST(FrameRateMapping, SliderAndModeTables) {
    // Mode 25 is below the range and lands on 11 like mode 30. Mode 45 is halfway between 11 and
    // 100, at 55.5, and is expected as 56.
    const std::vector<std::pair<int, int>> toSlider = {{0, 0}, {30, 11}, {45, 56}, {60, 100}, {25, 11}};
    for (auto &row : toSlider)
        EXPECT_EQ(FrameRateSliderPercent(row.first), row.second) << row.first;
    const std::vector<std::pair<int, int>> toMode = {{0, 0},   {10, 0},  {11, 30}, {12, 30},
                                                     {56, 45}, {98, 59}, {99, 60}, {100, 60}};
    for (auto &row : toMode)
        EXPECT_EQ(FrameRateModeFromPercent(row.first), row.second) << row.first;
    for (int mode = 30; mode <= 60; ++mode)
        EXPECT_EQ(FrameRateModeFromPercent(FrameRateSliderPercent(mode)), mode) << mode;
    for (int p = 0; p <= 100; ++p) {
        const int mode = FrameRateModeFromPercent(p);
        EXPECT_TRUE(mode == 0 || (mode >= 30 && mode <= 60)) << p;
    }
}

class FrameRateRule : public testsupport::GameTest {
public:
    // A power of two, so sums of it are exact in floating point: 38 frames make 0.594 s and 39
    // make 0.609 s, the frame at which a drop is expected.
    static constexpr float kInterval = 1.0f / 64;
    G1FrameRate &policy = G1FrameRate::Instance();

    void SetUp() override {
        GameTest::SetUp();
        G1FrameRate::Instance() = G1FrameRate();
    }
    void TearDown() override {
        G1FrameRate::Instance() = G1FrameRate();
        GameTest::TearDown();
    }
    // Runs frames of one work time; returns the frame numbers (counting from *frame + 1) at
    // which the rate changed, with the new rate.
    std::vector<std::pair<int, int>> Run(int frames, float workMs, int *frame, float interval = kInterval) {
        std::vector<std::pair<int, int>> changes;
        for (int i = 0; i < frames; ++i) {
            const int before = policy.nRate;
            G1FrameRateAfterFrame(interval, workMs);
            ++*frame;
            if (policy.nRate != before) {
                changes.push_back({*frame, policy.nRate});
                EXPECT_EQ(GetCoreOption(CORE_OPTION_FRAME_RATE), policy.nRate - 20);
                EXPECT_DOUBLE_EQ(h.director().animationInterval(), 1.0 / policy.nRate);
            }
        }
        return changes;
    }
    using Changes = std::vector<std::pair<int, int>>;
};

TEST_F(FrameRateRule, DropsAndRisesOnUnbrokenRuns) {
    int frame = 0;
    // 20 ms exceeds the 16.7 ms budget of 60 frames per second but fits the 20 ms of 50, so a
    // single drop is expected.
    EXPECT_EQ(Run(400, 20, &frame), (Changes{{39, 50}}));

    G1FrameRate::Instance() = G1FrameRate();
    frame = 0;
    EXPECT_EQ(Run(39, 20, &frame), (Changes{{39, 50}}));
    EXPECT_EQ(Run(400, 5, &frame), (Changes{{322, 60}}));

    G1FrameRate::Instance() = G1FrameRate();
    frame = 0;
    // 40 ms is too slow even for 30 frames per second, yet the rate stops there: no fourth step at
    // frame 156.
    EXPECT_EQ(Run(200, 40, &frame), (Changes{{39, 50}, {78, 40}, {117, 30}}));

    G1FrameRate::Instance() = G1FrameRate();
    frame = 0;
    Run(20, 20, &frame);
    // These ten long frames neither count nor break the slow run: 20 + 19 = 39 counted frames,
    // plus the 10, give frame 49.
    EXPECT_TRUE(Run(10, 20, &frame, 0.6f).empty());
    EXPECT_EQ(Run(19, 20, &frame), (Changes{{49, 50}}));
}

TEST_F(FrameRateRule, FixedModeAndBadSamples) {
    policy.SetMode(45);
    EXPECT_EQ(policy.nRate, 45);
    EXPECT_EQ(GetCoreOption(CORE_OPTION_FRAME_RATE), 25);
    EXPECT_DOUBLE_EQ(h.director().animationInterval(), 1.0 / 45);
    int frame = 0;
    EXPECT_TRUE(Run(400, 40, &frame).empty());
    EXPECT_EQ(policy.nRate, 45);
    policy.SetMode(70);
    EXPECT_EQ(policy.nMode, 60);
    policy.SetMode(0);
    EXPECT_EQ(policy.nRate, 60);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (auto sample : std::vector<std::pair<float, float>>{
             {0, 20}, {-0.1f, 20}, {nan, 20}, {inf, 20}, {kInterval, -5}, {kInterval, nan}, {kInterval, 1e9f}}) {
        // A hundred repeats, well past the 39 that suffice for a drop, so a sample wrongly counted
        // would show in the rate.
        for (int i = 0; i < 100; ++i)
            policy.AfterFrame(sample.first, sample.second);
    }
    EXPECT_TRUE(policy.bFirstSample);
    EXPECT_EQ(policy.nRate, 60);
    EXPECT_EQ(policy.dSlowSeconds, 0);
}

} // namespace
