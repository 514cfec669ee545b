#pragma once

#include <functional>

#include "platform/engine/service_queue.h"

// Posting work to the main thread. There is one queue: the service queue (HTTP answers, the
// permission answer) and these tasks share it, and the director's first frame step runs it.
namespace eng {

// Any thread. The task runs on the main thread at the start of the next frame, after every task
// posted before it; a task posted while tasks run waits for the frame after.
inline void postToMainThread(std::function<void()> task) {
    postServiceTask(std::move(task));
}

// The director's frame step 1. Returns how many tasks ran.
inline int runMainThreadTasks() {
    return runDueServiceTasks();
}

} // namespace eng
