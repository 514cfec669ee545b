#include "platform/engine/touch_input.h"

namespace eng {
namespace {
TouchHandler g_handler = nullptr;
}

void setTouchHandler(TouchHandler handler) {
    g_handler = handler;
}

void hostTouch(int id, TouchPhase phase, float x, float y) {
    if (g_handler)
        g_handler(id, phase, x, y);
}

} // namespace eng
