#pragma once

#include <cstdint>

// Nanoseconds of CLOCK_MONOTONIC itself, whatever source the base clock has been given: durations
// that must be measured even where tests step time by hand (the frame profiler's sections).
int64_t g_SteadyClockNs();
// Those nanoseconds as milliseconds with their fraction.
double g_SteadyClockMs();
