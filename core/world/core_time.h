#pragma once

#include <cstdint>

// The core millisecond clock: wall-clock seconds x 1000 + microseconds / 1000, modulo
// 2^32, refreshed once per drawn frame by IR_UpdateTime. Intervals compare the unsigned
// difference now - stamp, so the wrap does not break them.
extern uint32_t l_Time;

struct KTimeOfDay {
    int64_t tv_sec;
    int64_t tv_usec;
};
using KTimeOfDaySource = KTimeOfDay (*)();

// The engine's time-of-day service; null restores the system's. Returns the previous one.
KTimeOfDaySource g_SetTimeOfDaySource(KTimeOfDaySource pSource);

uint32_t IR_UpdateTime();
// The same wall-clock milliseconds read now, leaving l_Time alone.
uint32_t IR_GetWallClockMs();
uint32_t IR_GetCurrentTime();
// When interval has passed since the stamp: the stamp advances by exactly interval, 1.
int IR_IsTimePassed(uint32_t uInterval, uint32_t &uStamp);
uint32_t IR_GetRemainTime(uint32_t uInterval, uint32_t uStamp);
// Advances an animation frame; after the last frame: frame 0 and stamp = now.
void IR_NextFrame(int &nFrame, int nFrameCount, uint32_t uInterval, uint32_t &uStamp);
