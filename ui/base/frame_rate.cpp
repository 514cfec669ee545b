/*
 * Adapts the frame rate to how long frames take to compute, moving it in steps of 10 between 30
 * and 60. Each frame's work time feeds a smoothed average; once that has stayed too slow or
 * comfortably fast for long enough, the rate changes and is passed to the core option and the
 * director. A fixed mode bypasses this. The slider functions at the end only convert between modes
 * and percentages.
 */
#include "ui/base/frame_rate.h"

#include <algorithm>

#include "core/world/core_option.h"
#include "platform/engine/director.h"

namespace {

constexpr double kMaxIntervalSeconds = 0.5;
constexpr double kMaxWorkMs = 1000;
constexpr double kSmoothingSeconds = 0.75;
constexpr double kSlowBudgetMs = 1030; // per second: a frame is slow above 1030 / rate ms
constexpr double kFastBudgetMs = 800;  // fast below 800 / (rate + 10) ms
constexpr double kSlowHoldSeconds = 0.6;
constexpr double kFastHoldSeconds = 4;

} // namespace

G1FrameRate &G1FrameRate::Instance() {
    static G1FrameRate s_policy;
    return s_policy;
}

void G1FrameRate::ClearStatistics() {
    dSmoothedMs = 0;
    dSlowSeconds = 0;
    dFastSeconds = 0;
    bFirstSample = true;
}

void G1FrameRate::ApplyRate() const {
    SetCoreOption(CORE_OPTION_FRAME_RATE, nRate - OPTION_OFFSET);
    if (nRate > 0)
        eng::Director::instance().setAnimationInterval(1.0 / nRate);
}

void G1FrameRate::SetMode(int nNewMode) {
    if (nNewMode == MODE_AUTO) {
        nMode = MODE_AUTO;
        nRate = RATE_MAX;
    } else {
        nMode = nRate = std::clamp(nNewMode, static_cast<int>(RATE_MIN), static_cast<int>(RATE_MAX));
    }
    ClearStatistics();
    ApplyRate();
}

void G1FrameRate::AfterFrame(float fIntervalSeconds, float fWorkMs) {
    if (nMode != MODE_AUTO)
        return;
    const double dt = fIntervalSeconds, work = fWorkMs;
    // Written as negated ranges so that a NaN, which fails every such comparison, is rejected too.
    if (!(dt > 0 && dt <= kMaxIntervalSeconds) || !(work >= 0 && work <= kMaxWorkMs))
        return;
    if (bFirstSample) {
        dSmoothedMs = work;
        bFirstSample = false;
    } else {
        dSmoothedMs += std::min(1.0, dt / kSmoothingSeconds) * (work - dSmoothedMs);
    }
    // At rate 60 a frame is slow above 1030 / 60 = 17.2 ms; at 50, raising is considered below 800
    // / 60 = 13.3 ms. The gap between them keeps the rate from swinging.
    if (nRate > RATE_MIN && dSmoothedMs > kSlowBudgetMs / nRate) {
        dSlowSeconds += dt;
        dFastSeconds = 0;
        if (dSlowSeconds >= kSlowHoldSeconds) {
            nRate = std::max(static_cast<int>(RATE_MIN), nRate - RATE_STEP);
            dSlowSeconds = 0;
            ApplyRate();
        }
    } else if (nRate < RATE_MAX && dSmoothedMs < kFastBudgetMs / (nRate + RATE_STEP)) {
        dFastSeconds += dt;
        dSlowSeconds = 0;
        if (dFastSeconds >= kFastHoldSeconds) {
            nRate = std::min(static_cast<int>(RATE_MAX), nRate + RATE_STEP);
            dFastSeconds = 0;
            ApplyRate();
        }
    } else {
        dSlowSeconds = 0;
        dFastSeconds = 0;
    }
}

void G1FrameRateAfterFrame(float fIntervalSeconds, float fWorkMs) {
    G1FrameRate::Instance().AfterFrame(fIntervalSeconds, fWorkMs);
}

int FrameRateSliderPercent(int nMode) {
    if (nMode == G1FrameRate::MODE_AUTO)
        return 0;
    if (nMode < G1FrameRate::RATE_MIN)
        return 11;
    // Adding 15 before dividing by 30 rounds to nearest: mode 45 gives 11 + 1350 / 30 = 56, and 56
    // percent gives 30 + 1394 / 89 = 45 back.
    return 11 + ((std::min(nMode, static_cast<int>(G1FrameRate::RATE_MAX)) - 30) * 89 + 15) / 30;
}

int FrameRateModeFromPercent(int nPercent) {
    if (nPercent <= 10)
        return G1FrameRate::MODE_AUTO;
    if (nPercent > 99)
        return G1FrameRate::RATE_MAX;
    return 30 + (30 * nPercent - 286) / 89;
}
