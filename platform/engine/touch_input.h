#pragma once

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// The host hands touches over in frame pixels from the top left. They go to the touch dispatcher,
// which converts them with Director::frameToEngine, unless a handler is set (tests).
using TouchesHandler = void (*)(TouchPhase phase, int count, const int *ids, const float *xs, const float *ys);
void setTouchesHandler(TouchesHandler handler);
// Host entries: began, moved, ended and cancelled as arrays of (id, x, y).
void hostTouches(TouchPhase phase, int count, const int *ids, const float *xs, const float *ys);
// One touch (the desktop's mouse is touch 0).
void hostTouch(int id, TouchPhase phase, float pixelX, float pixelY);

} // namespace eng
