#pragma once

// The sound cache's preload worker as the core teardown sees it.
bool g_IsSoundPreloadRunning();
// Stops the worker (stop flag under the queue lock, wake, join), empties its queue and its
// set of queued names and marks it not running, so that a later preload starts a new one.
void g_StopSoundPreload();
