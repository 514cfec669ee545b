#pragma once

#include <functional>

namespace testsupport {

// Steps frames (runDueServiceTasks of the engine) until done() holds, at most maxMs of wall time
// with short sleeps between. True when done() held.
bool RunFramesUntil(const std::function<bool()> &done, int maxMs = 20000);

} // namespace testsupport
