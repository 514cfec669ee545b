/*
 * Stores the core options in one bounds-checked array, adjusting two of them on write.
 */
#include "core/world/core_option.h"

namespace {

int _optiondata[CORE_OPTION_COUNT] = {};

} // namespace

void SetCoreOption(int nIndex, int nValue) {
    if (nIndex < 0 || nIndex >= CORE_OPTION_COUNT)
        return;
    // The clamp acts on writes only: before the first one this option reads 0; 5 is stored as 10.
    if (nIndex == CORE_OPTION_FRAME_RATE) {
        if (nValue < 10)
            nValue = 10;
        else if (nValue > 40)
            nValue = 40;
    } else if (nIndex == CORE_OPTION_ANIMATED_BUILDINGS) {
        nValue = 0;
    }
    _optiondata[nIndex] = nValue;
}

int GetCoreOption(int nIndex) {
    if (nIndex < 0 || nIndex >= CORE_OPTION_COUNT)
        return 0;
    return _optiondata[nIndex];
}
