#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace host {

// The host on Linux: grants permissions at the next frame, logs analytics events, reports what it
// cannot know as unknown, seals secrets with a local key, and starts no outside process.
// Every call but the text input's is kept in calls().
class LinuxHost : public IHost {
public:
    struct Call {
        std::string name; // the Java method's name: "logAppEvent", "openURL", ...
        std::string text;
        int64_t a = 0;
        int64_t b = 0;
    };
    // The desktop starts and stops SDL text input.
    using TextInputHook = std::function<void(bool on, const std::string &text, int maxLength)>;

    ~LinuxHost() override;

    void requestPermission() override;
    void logAppEvent(const char *name, int64_t a, int64_t b) override;
    void openAccountRegistration(const char *url) override;
    void openURL(const char *url) override;
    float batteryLevel() override { return -1.f; }
    unsigned versionCode() override;
    std::string packageId() override;
    bool sealSecret(const std::vector<unsigned char> &plain, std::vector<unsigned char> &sealed) override;
    bool unsealSecret(const std::vector<unsigned char> &sealed, std::vector<unsigned char> &plain) override;
    bool startRecord(const char *path) override;
    void stopRecord() override;
    void showTextInput(const char *text, int mode, int flags, int maxLength) override;
    void hideTextInput() override;
    void showMessageBox(const char *title, const char *text) override;

    void setTextInputHook(TextInputHook hook);
    std::vector<Call> calls();
    void clearCalls();

private:
    void record(const char *name, const char *text, int64_t a = 0, int64_t b = 0);

    std::mutex m_mutex;
    std::vector<Call> m_calls;
    TextInputHook m_textInput;
};

} // namespace host
