#pragma once

#include "base/clock.h"

// Millisecond clock on the base layer's monotonic source.
class KTimer {
public:
    void Start() { m_nFrequency = g_ClockNow(); }
    void Stop() { m_nStop = g_ClockNow(); }
    unsigned long GetElapse() const;
    // Restarts and returns 1 once ms have passed.
    int Passed(unsigned long nMs);
    // Below a second counts the call; then reports the count, zeroes it and restarts.
    int GetFPS(int *pFps);
    unsigned long GetElapseFrequency() const { return 0; }
    unsigned long GetInterval() const { return 0; }

private:
    KClockTime m_nFrequency{0, 0}; // start time
    KClockTime m_nStop{0, 0};
    int m_nFPS = 0;
};
