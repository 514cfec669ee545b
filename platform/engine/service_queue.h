#pragma once

#include <functional>

// Answers of the engine's services (HTTP replies, the permission answer) that must run on the
// main thread. Any thread posts; the director's frame calls runDueServiceTasks() once per frame,
// on the main thread, and that is the only place where posted tasks run. A task posted while the
// queue is being run waits for the next frame, so an answer never runs inside the call that asked.
namespace eng {

// owner: a tag that lets the poster drop its own tasks later (cancelServiceTasks); may be null.
void postServiceTask(std::function<void()> task, const void *owner = nullptr);

// Runs, in posting order, every task posted before this call began. Returns how many ran.
// Each task is destroyed on the calling thread right after it ran.
int runDueServiceTasks();

// Drops the tasks of one owner that have not run yet (the owner is shutting down).
void cancelServiceTasks(const void *owner);

// Drops every task (engine reset between tests).
void clearServiceTasks();

// True while runDueServiceTasks() runs a task on this thread.
bool inServiceFrame();

} // namespace eng
