/*
 * Holds the process-wide host and the game's handlers, both created on first use. A mutex guards
 * the host pointer, but not the handlers.
 */
#include "platform/host/host.h"

#include <mutex>

#include "platform/host/linux_host.h"
#include "platform/host/settings.h"

namespace host {
namespace {

std::mutex &HostMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<IHost> &Installed() {
    static std::unique_ptr<IHost> h;
    return h;
}

} // namespace

IHost &current() {
    std::lock_guard<std::mutex> g(HostMutex());
    if (!Installed())
        Installed().reset(new LinuxHost());
    return *Installed();
}

void setHost(std::unique_ptr<IHost> h) {
    // Declared before the guard and so destroyed after it: the old host's destructor runs unlocked
    // and may call current().
    std::unique_ptr<IHost> old;
    std::lock_guard<std::mutex> g(HostMutex());
    old.swap(Installed());
    Installed() = std::move(h);
}

Handlers &handlers() {
    static Handlers h;
    return h;
}

void resetHandlers() { handlers() = Handlers(); }

std::string downloadKey() {
    if (handlers().downloadKey)
        return handlers().downloadKey();
    return setting(kSettingDownloadKey, kDefaultDownloadKey);
}

} // namespace host
