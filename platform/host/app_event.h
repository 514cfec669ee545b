#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Analytics events for the host application, from any thread: handed to the host (the Java
// side, or the log on Linux) and to the recorder tests install.
void logAppEvent(const char *name, int64_t a, int64_t b);

namespace host {

using AppEventRecorder = std::function<void(const std::string &name, int64_t a, int64_t b)>;
// Tests install a recorder; an empty one removes it. Called under a lock: keep it short.
void setAppEventRecorder(AppEventRecorder recorder);

} // namespace host
