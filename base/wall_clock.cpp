/*
 * Reads the time through a replaceable source; the setter returns the old one so that callers can
 * restore it.
 */
#include "base/wall_clock.h"

#include <ctime>

namespace {
KWallClockSource s_pSource = nullptr;
}

int64_t g_WallClockSeconds() {
    return s_pSource ? s_pSource() : static_cast<int64_t>(std::time(nullptr));
}

KWallClockSource g_SetWallClockSource(KWallClockSource pSource) {
    KWallClockSource pOld = s_pSource;
    s_pSource = pSource;
    return pOld;
}
