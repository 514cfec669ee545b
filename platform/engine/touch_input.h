#pragma once

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// The host hands touches over in frame pixels from the top left; the touch dispatcher
// registers here and converts them with Director::frameToEngine.
using TouchHandler = void (*)(int id, TouchPhase phase, float pixelX, float pixelY);
void setTouchHandler(TouchHandler handler);
void hostTouch(int id, TouchPhase phase, float pixelX, float pixelY);

} // namespace eng
