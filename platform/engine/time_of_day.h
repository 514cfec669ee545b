#pragma once

#include <cstdint>

namespace eng {

// Wall-clock milliseconds: seconds x 1000 + microseconds / 1000.
int64_t timeOfDayMs();
// Tests replace the source; null restores the system clock.
void setTimeOfDaySource(int64_t (*source)());

} // namespace eng
