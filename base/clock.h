#pragma once

#include <cstdint>

// The monotonic clock of the base layer. Tests replace it to step time by hand.
struct KClockTime {
    int64_t tv_sec;
    int64_t tv_usec;
};

using KClockSource = KClockTime (*)();

KClockTime g_ClockNow();
// Replaces the clock source; null restores CLOCK_MONOTONIC. Returns the previous source.
KClockSource g_SetClockSource(KClockSource pSource);
// Milliseconds of the clock source.
uint64_t g_ClockMs();
// Milliseconds of the clock source with their fraction, for timing short sections.
double g_ClockMsExact();
