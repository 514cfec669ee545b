/*
 * Passes each event to the current host and then to an optional recorder, which a mutex guards.
 */
#include "platform/host/app_event.h"

#include <mutex>

#include "platform/host/host.h"

namespace host {
namespace {

std::mutex &RecorderMutex() {
    static std::mutex m;
    return m;
}

AppEventRecorder &Recorder() {
    static AppEventRecorder r;
    return r;
}

} // namespace

void setAppEventRecorder(AppEventRecorder recorder) {
    std::lock_guard<std::mutex> g(RecorderMutex());
    Recorder() = std::move(recorder);
}

} // namespace host

void logAppEvent(const char *name, int64_t a, int64_t b) {
    // The recorder takes a std::string, which must not be built from null.
    const char *n = name ? name : "";
    host::current().logAppEvent(n, a, b);
    // Taken after the host call, so only the recorder runs locked; it must not log an event
    // itself.
    std::lock_guard<std::mutex> g(host::RecorderMutex());
    if (host::Recorder())
        host::Recorder()(n, a, b);
}
