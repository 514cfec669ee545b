/*
 * Elapsed milliseconds since the last Start, with self-restarting interval and frame-count checks
 * built on them.
 */
#include "base/timer.h"

unsigned long KTimer::GetElapse() const {
    KClockTime now = g_ClockNow();
    // From 1.9 s to 2.1 s: 1000000 - 800000 = 200000 us, thus 200 ms.
    int64_t us = (now.tv_sec - m_nFrequency.tv_sec) * 1000000 + (now.tv_usec - m_nFrequency.tv_usec);
    return static_cast<unsigned long>(us / 1000);
}

int KTimer::Passed(unsigned long nMs) {
    if (GetElapse() >= nMs) {
        Start();
        return 1;
    }
    return 0;
}

int KTimer::GetFPS(int *pFps) {
    if (GetElapse() < 1000) {
        ++m_nFPS;
        return 0;
    }
    if (pFps)
        *pFps = m_nFPS;
    m_nFPS = 0;
    Start();
    return 1;
}
