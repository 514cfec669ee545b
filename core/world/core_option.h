#pragma once

// The 18 core options (_optiondata), all 0 at load.
enum { CORE_OPTION_COUNT = 18 };

// Index 8 (frame rate minus 20) is kept within 10..40 and index 13 is always 0; a write
// outside 0..17 is ignored.
void SetCoreOption(int nIndex, int nValue);
// 0 outside 0..17.
int GetCoreOption(int nIndex);
