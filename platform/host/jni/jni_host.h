#pragma once

#include <atomic>

#include "platform/host/host.h"

namespace host {

// The host over JNI: static methods of the Java side (platform/host/java_methods.h). A missing
// class or method, or a Java exception, makes a call a no-op (exception cleared) that reads as
// failed or unknown. Callable from any thread: unknown threads are attached for the call.
class JniHost : public IHost {
public:
    void requestPermission() override;
    void logAppEvent(const char *name, int64_t a, int64_t b) override;
    void openAccountRegistration(const char *url) override;
    void openURL(const char *url) override;
    float batteryLevel() override;
    unsigned versionCode() override;
    std::string packageId() override;
    bool sealSecret(const std::vector<unsigned char> &plain, std::vector<unsigned char> &sealed) override;
    bool unsealSecret(const std::vector<unsigned char> &sealed, std::vector<unsigned char> &plain) override;
    bool startRecord(const char *path) override;
    void stopRecord() override;
    void showTextInput(const char *text, int mode, int flags, int maxLength) override;
    void hideTextInput() override;
    void showMessageBox(const char *title, const char *text) override;

private:
    std::atomic<bool> m_packageIdFallbackSaid{false};
};

} // namespace host
