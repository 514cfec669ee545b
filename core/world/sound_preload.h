#pragma once

#include <cstddef>

// The worker that extracts preloaded pak sounds into the audio cache in the background.
// Its queue and its set of queued names live under the queue lock; the running flag
// belongs to the main thread.

bool g_IsSoundPreloadRunning();
// Stops the worker (stop flag under the queue lock, wake, join), empties its queue and its
// set of queued names and marks it not running, so that a later preload starts a new one.
// The desktop host's shutdown runs it too, for a process that never tore the core down.
void g_StopSoundPreload();

// Starts the worker unless it runs; false when the thread cannot be created.
bool g_StartSoundPreload();
// Queues a name for the worker; false when it was queued before.
bool g_QueueSoundPreload(const char *pName);
