/*
 * Keeps one unsynchronised counter of draw calls, zeroed by the director each frame.
 */
#include "platform/engine/draw_stats.h"

namespace eng {
namespace {
uint32_t g_drawCalls = 0;
}

uint32_t drawCallCount() {
    return g_drawCalls;
}
void addDrawCalls(uint32_t n) {
    g_drawCalls += n;
}
void resetDrawCalls() {
    g_drawCalls = 0;
}

} // namespace eng
