/*
 * Reads CLOCK_MONOTONIC through a replaceable source for the g_Clock functions, while the
 * g_SteadyClock functions read it directly and so ignore a replacement.
 */
#include "base/clock.h"
#include "base/steady_clock.h"

#include <atomic>
#include <ctime>

namespace {

KClockTime MonotonicNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return KClockTime{static_cast<int64_t>(ts.tv_sec), static_cast<int64_t>(ts.tv_nsec / 1000)};
}

std::atomic<KClockSource> g_Source{&MonotonicNow};

} // namespace

KClockTime g_ClockNow() { return g_Source.load(std::memory_order_relaxed)(); }

KClockSource g_SetClockSource(KClockSource pSource) {
    // Storing MonotonicNow in place of null keeps g_Source callable, so g_ClockNow needs no check.
    return g_Source.exchange(pSource ? pSource : &MonotonicNow);
}

uint64_t g_ClockMs() {
    KClockTime t = g_ClockNow();
    // The fraction is cut, not rounded: 2 s and 1999 us give 2001.
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_usec) / 1000u;
}

double g_ClockMsExact() {
    KClockTime t = g_ClockNow();
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
}

int64_t g_SteadyClockNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widening before the multiplication keeps a 32-bit time_t from overflowing.
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double g_SteadyClockMs() {
    return static_cast<double>(g_SteadyClockNs()) / 1e6;
}
