#pragma once

#include <ctime>

// The broken-down calendar time of t (wall-clock seconds) at UTC+7: the UTC time moved seven
// hours on. The record belongs to this function and stays valid until its next call; main thread.
struct tm *GetSourceTime(time_t t);
