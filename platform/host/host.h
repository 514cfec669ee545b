#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the Java side and Android provide, as native code sees it: one interface, implemented
// for Linux (linux_host.h) and over JNI (jni/jni_host.h, the Android artefact).
namespace host {

class IHost {
public:
    virtual ~IHost() = default;

    // The answer comes later, on the main thread, through handlers().permissionReady.
    virtual void requestPermission() = 0;
    // Any thread.
    virtual void logAppEvent(const char *name, int64_t a, int64_t b) = 0;
    virtual void openAccountRegistration(const char *url) = 0;
    virtual void openURL(const char *url) = 0;
    // 0..1; negative when unknown.
    virtual float batteryLevel() = 0;
    virtual unsigned versionCode() = 0;
    virtual std::string packageId() = 0;
    // With a key the platform keeps for the application and never hands out; false on failure.
    virtual bool sealSecret(const std::vector<unsigned char> &plain, std::vector<unsigned char> &sealed) = 0;
    virtual bool unsealSecret(const std::vector<unsigned char> &sealed, std::vector<unsigned char> &plain) = 0;
    virtual bool startRecord(const char *path) = 0;
    virtual void stopRecord() = 0;
    virtual void showTextInput(const char *text, int mode, int flags, int maxLength) = 0;
    virtual void hideTextInput() = 0;
    virtual void showMessageBox(const char *title, const char *text) = 0;
};

// The host in use; the Linux one unless another was installed.
IHost &current();
// Installed once at start-up (JNI_OnLoad, the desktop) or by tests; null restores the Linux host.
void setHost(std::unique_ptr<IHost> h);

struct EmojiEntry {
    std::string tip;
    std::string shortCode;
    int width = 0;
    int height = 0;
    int64_t codePoint = 0;
    std::vector<int32_t> pixels; // width x height, row by row
};

enum class TouchPhase { Begin, Move, End, Cancel };

// What the Java side calls in native code, forwarded to the game: registered by the game at
// start-up, on the main thread (platform may not include game headers). Unset ones do nothing.
struct Handlers {
    std::function<void(bool granted)> permissionReady;
    std::function<void(bool ok)> downloadFinished;
    std::function<std::string()> downloadKey;
    std::function<void()> captchaSuccess;
    std::function<std::vector<EmojiEntry>()> emojiList;
    std::function<void(int width, int height)> rendererStart; // every new GL context
    std::function<void()> render;
    std::function<void(TouchPhase phase, int count, const int *ids, const float *xs, const float *ys)> touches;
    std::function<void()> pause;
    std::function<void()> resume;
    std::function<void(const std::string &text)> insertText;
    std::function<void()> deleteBackward;
    std::function<void()> textReturn;
    std::function<void()> requestFreeMemory; // raise the engine's texture-release request
    std::function<int64_t()> textureMemoryUsage;
};

Handlers &handlers();
void resetHandlers();

// The download dialog's key when no handler gives one: the "host.download_key" setting.
constexpr const char *kSettingDownloadKey = "host.download_key";
constexpr const char *kDefaultDownloadKey = "bW9vbmxpdA==";
std::string downloadKey();

} // namespace host
