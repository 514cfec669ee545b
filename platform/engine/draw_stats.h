#pragma once

#include <cstdint>

namespace eng {

// Every draw call of the engine adds 1; game code adds its own. The director resets it before
// drawing each frame. Main thread only.
uint32_t drawCallCount();
void addDrawCalls(uint32_t n);
void resetDrawCalls();

} // namespace eng
