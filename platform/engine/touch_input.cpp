/*
 * Passes host touches to the replacement handler if one is set, and otherwise straight to the
 * dispatcher on the same call.
 */
#include "platform/engine/touch_input.h"

#include "platform/engine/touch_dispatcher.h"

namespace eng {
namespace {
TouchesHandler g_handler = nullptr;
}

void setTouchesHandler(TouchesHandler handler) {
    g_handler = handler;
}

void hostTouches(TouchPhase phase, int count, const int *ids, const float *xs, const float *ys) {
    if (g_handler)
        g_handler(phase, count, ids, xs, ys);
    else
        TouchDispatcher::instance().handleTouches(phase, count, ids, xs, ys);
}

void hostTouch(int id, TouchPhase phase, float x, float y) {
    // The parameters' addresses serve as one-element arrays, valid only during this call.
    hostTouches(phase, 1, &id, &x, &y);
}

} // namespace eng
