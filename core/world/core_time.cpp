/*
 * Keeps a millisecond clock that stands still between updates: the interval functions read the
 * stored l_Time, so everything run between two calls of IR_UpdateTime sees the same moment.
 */
#include "core/world/core_time.h"

#include <sys/time.h>

uint32_t l_Time = 0;

namespace {

KTimeOfDay SystemTimeOfDay() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return {static_cast<int64_t>(tv.tv_sec), static_cast<int64_t>(tv.tv_usec)};
}

KTimeOfDaySource s_pTimeOfDay = SystemTimeOfDay;

} // namespace

KTimeOfDaySource g_SetTimeOfDaySource(KTimeOfDaySource pSource) {
    KTimeOfDaySource pOld = s_pTimeOfDay;
    s_pTimeOfDay = pSource ? pSource : SystemTimeOfDay;
    return pOld;
}

uint32_t IR_GetWallClockMs() {
    KTimeOfDay t = s_pTimeOfDay();
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_usec / 1000));
}

uint32_t IR_UpdateTime() {
    l_Time = IR_GetWallClockMs();
    return l_Time;
}

uint32_t IR_GetCurrentTime() {
    return l_Time;
}

int IR_IsTimePassed(uint32_t uInterval, uint32_t &uStamp) {
    if (l_Time - uStamp < uInterval)
        return 0;
    // Advancing by one interval instead of to now carries lateness over: with interval 100, stamp
    // 0 and now 250, two calls give 1 and the third 0.
    uStamp += uInterval;
    return 1;
}

uint32_t IR_GetRemainTime(uint32_t uInterval, uint32_t uStamp) {
    uint32_t uPassed = l_Time - uStamp;
    return uPassed < uInterval ? uInterval - uPassed : 0;
}

void IR_NextFrame(int &nFrame, int nFrameCount, uint32_t uInterval, uint32_t &uStamp) {
    if (nFrameCount <= 1 || uInterval == 0)
        return;
    while (l_Time - uStamp >= uInterval) {
        uStamp += uInterval;
        if (++nFrame >= nFrameCount) {
            nFrame = 0;
            // Wrapping drops the remaining backlog, so a long pause restarts the animation instead
            // of playing it through repeatedly.
            uStamp = l_Time;
            return;
        }
    }
}
