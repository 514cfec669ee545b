/*
 * Reads wall-clock milliseconds from the system, or from a substitute function held in an atomic
 * pointer.
 */
#include "platform/engine/time_of_day.h"

#include <atomic>
#include <sys/time.h>

namespace eng {
namespace {
std::atomic<int64_t (*)()> g_source{nullptr};
}

int64_t timeOfDayMs() {
    if (auto s = g_source.load())
        return s();
    timeval tv;
    gettimeofday(&tv, nullptr);
    // Widened before multiplying, so a 32-bit time_t cannot overflow.
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

void setTimeOfDaySource(int64_t (*source)()) {
    g_source.store(source);
}

} // namespace eng
