#pragma once

#include <cstdint>

// Wall-clock seconds (POSIX time), 64-bit so that expiry times past 2038 still compare.
// Tests replace the source; null restores time().
using KWallClockSource = int64_t (*)();

int64_t g_WallClockSeconds();
KWallClockSource g_SetWallClockSource(KWallClockSource pSource);
