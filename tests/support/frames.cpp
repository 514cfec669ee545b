/*
 * Drives the engine's due service tasks from a test until a condition is met or time runs out.
 */
#include "support/frames.h"

#include <chrono>
#include <thread>

#include "platform/engine/service_queue.h"

namespace testsupport {

bool RunFramesUntil(const std::function<bool()> &done, int maxMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    for (;;) {
        eng::runDueServiceTasks();
        if (done())
            return true;
        // Checked after done(), so even a maxMs of 0 gives one step and one test.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace testsupport
