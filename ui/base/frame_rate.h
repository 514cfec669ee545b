#pragma once

// The frame-rate policy: one record per process, made on first use as mode 0 (automatic) with
// rate 60. Core option 8 always holds the rate minus 20 and the director's animation interval
// is 1 / rate. Main thread only.
struct G1FrameRate {
    enum {
        MODE_AUTO = 0,
        RATE_MIN = 30,
        RATE_MAX = 60,
        RATE_STEP = 10,
        OPTION_OFFSET = 20, // core option 8 = rate - 20
    };

    int nMode = MODE_AUTO; // 0 automatic, else the fixed rate 30..60
    int nRate = RATE_MAX;  // in force, frames per second
    // The automatic rule's statistics, cleared whenever the mode changes.
    double dSmoothedMs = 0;
    double dSlowSeconds = 0;
    double dFastSeconds = 0;
    bool bFirstSample = true;

    static G1FrameRate &Instance();

    // Mode 0 runs at 60; any other mode is kept within 30..60 and becomes mode and rate. The
    // statistics are cleared and the rate applied.
    void SetMode(int nNewMode);
    void ClearStatistics();
    // Option 8 and the animation interval from the rate in force.
    void ApplyRate() const;

    // The automatic rule, with the signature of the director's after-frame observer: acts only
    // in mode 0. Frames with an interval of 0 or above 0.5 s (or not a number), or a work time
    // below 0 or above 1000 ms, are ignored.
    void AfterFrame(float fIntervalSeconds, float fWorkMs);
};

// The automatic rule on the one record, as the director's after-frame observer takes it:
// Director::instance ().addAfterFrameObserver (&G1FrameRateAfterFrame) at launch.
void G1FrameRateAfterFrame(float fIntervalSeconds, float fWorkMs);

// The options panel's frame-rate slider: percentage from a mode, and the mode a percentage asks
// for (0 or 30..60). The two round-trip for every mode 30..60.
int FrameRateSliderPercent(int nMode);
int FrameRateModeFromPercent(int nPercent);
