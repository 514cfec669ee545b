#include "platform/host/linux_host.h"

#include "platform/engine/service_queue.h"
#include "platform/host/key_store.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"

namespace host {

LinuxHost::~LinuxHost() { eng::cancelServiceTasks(this); }

void LinuxHost::record(const char *name, const char *text, int64_t a, int64_t b) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_calls.push_back(Call{name, text ? text : "", a, b});
}

std::vector<LinuxHost::Call> LinuxHost::calls() {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_calls;
}

void LinuxHost::clearCalls() {
    std::lock_guard<std::mutex> g(m_mutex);
    m_calls.clear();
}

void LinuxHost::requestPermission() {
    record("requestPermission", "");
    // answered in the next frame, never inside the request
    eng::postServiceTask(
        [] {
            if (handlers().permissionReady)
                handlers().permissionReady(true);
        },
        this);
}

void LinuxHost::logAppEvent(const char *name, int64_t a, int64_t b) {
    log(LogLevel::Info, "AppEvent", "%s %lld %lld", name ? name : "", static_cast<long long>(a),
        static_cast<long long>(b));
    record("logAppEvent", name, a, b);
}

// Addresses come from downloaded data: logged and recorded, never handed to a shell or browser.
void LinuxHost::openAccountRegistration(const char *url) {
    log(LogLevel::Info, "Host", "registration page: %s", url ? url : "");
    record("openAccountRegistration", url);
}

void LinuxHost::openURL(const char *url) {
    log(LogLevel::Info, "Host", "open address: %s", url ? url : "");
    record("openURL", url);
}

unsigned LinuxHost::versionCode() {
    int64_t v = settingInt(kSettingVersionCode, 1);
    return v < 0 || v > 0xffffffffll ? 1u : static_cast<unsigned>(v);
}

std::string LinuxHost::packageId() { return setting(kSettingPackageId, kDefaultPackageId); }

bool LinuxHost::sealSecret(const std::vector<unsigned char> &plain, std::vector<unsigned char> &sealed) {
    return sealWithLocalKey(keystoreDir(), plain.data(), plain.size(), sealed);
}

bool LinuxHost::unsealSecret(const std::vector<unsigned char> &sealed, std::vector<unsigned char> &plain) {
    return unsealWithLocalKey(keystoreDir(), sealed.data(), sealed.size(), plain);
}

bool LinuxHost::startRecord(const char *path) {
    record("startRecord", path);
    return false; // no recorder here
}

void LinuxHost::stopRecord() { record("stopRecord", ""); }

void LinuxHost::setTextInputHook(TextInputHook hook) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_textInput = std::move(hook);
}

// The box's text may be a password or a lock code: it goes to the hook and is kept nowhere.
void LinuxHost::showTextInput(const char *text, int, int, int maxLength) {
    TextInputHook hook;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        hook = m_textInput;
    }
    if (hook)
        hook(true, text ? text : "", maxLength);
}

void LinuxHost::hideTextInput() {
    TextInputHook hook;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        hook = m_textInput;
    }
    if (hook)
        hook(false, std::string(), 0);
}

// The engine's message-box queue and its overlay show notices on Linux.
void LinuxHost::showMessageBox(const char *title, const char *text) {
    record("showMessageBox", text, 0, 0);
    (void)title;
}

} // namespace host
