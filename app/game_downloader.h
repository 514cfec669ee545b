#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "app/update_catalog.h"
#include "base/thread.h"
#include "platform/engine/layer.h"

namespace eng {
class Label;
class LoadingBar;
class Node;
class Scene;
class Text;
struct HttpResponse;
} // namespace eng

class downloadFile;

// How the updater's worker waits: between its steps, before a retry, while it finishes.
class iUpdaterWaits {
public:
    virtual ~iUpdaterWaits() = default;
    // Returns after ms milliseconds, or sooner once running() answers false.
    virtual void wait(int ms, const std::function<bool()> &running) = 0;
};

// Real sleeps in steps short enough for a stop request to end them.
iUpdaterWaits &g_RealUpdaterWaits();

// The scene after the splash that brings the game data up to date: the server list, the
// package catalog, then the missing or stale packages one by one with resume. A worker thread
// runs the requests and transfers; the main thread's update() watches them and drives the screen.
class GameDownloader : public eng::Layer, public CThread {
public:
    enum State {
        STATE_STOPPED = 0,         // after a final popup
        STATE_LIST_REQUEST = 1,
        STATE_LIST_IN_FLIGHT = 2,
        STATE_LIST_FAILED = 3,
        STATE_LIST_RETRY_WAIT = 5,
        STATE_CATALOG_REQUEST = 6,
        STATE_CATALOG_IN_FLIGHT = 7,
        STATE_CATALOG_FAILED = 8,
        STATE_DECIDE = 9,
        STATE_DOWNLOADS_BEGIN = 11,
        STATE_PREPARING = 12,
        STATE_TRANSFER = 13,
        STATE_FILE_FAILED = 14,
        STATE_NEXT_FILE = 17,
        STATE_TRANSFER_REQUESTED = 19,
        STATE_DONE = 20,
        STATE_FINISHING = 21,
        STATE_VERSION_STEP = 22,
    };
    enum { POPUP_BUTTON_RETRY = 1, POPUP_BUTTON_QUIT = 2 };
    enum { WORKER_STEP_MS = 10, FINISHING_MS = 500, RETRY_DELAY_MS = 5000, TIP_FRAMES = 1000, TIP_COUNT = 8 };
    static constexpr int kMaxRetries = 999999999;
    // The same file failing the same way this many times in a row, gaining no bytes, stops the
    // silent retries with the error popup.
    enum { SAME_FAILURES_FOR_POPUP = 3 };
    static constexpr size_t kMaxListBody = 262160;
    static constexpr size_t kMaxCatalogBody = 524288;
    static constexpr const char *kLayoutFile = "downloader.ini";
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kServerListFile = "Settings/ServerList.ini";
    static constexpr const char *kForcedPackage = "data_01.pak";
    static constexpr const char *kPartialSuffix = "#partial";

    // The worker waits through waits (the real ones when null); they outlive the updater.
    static eng::Scene *scene(iUpdaterWaits *waits = nullptr);
    static GameDownloader *create(iUpdaterWaits *waits = nullptr);

    bool init() override;
    bool init(iUpdaterWaits &waits);
    void update(float dt) override;

    // The worker thread's body and its step.
    void Run() override;
    void processState();

    int state();
    void changeState(int state);

    // Requests and replies.
    void downloadServerInfo();
    void downloadPackageInfo();
    void onServerInfoHttpRequestCompleted(const eng::HttpResponse &response);
    void onHttpRequestCompleted(const eng::HttpResponse &response);
    void processPackageInfo(const char *text, size_t len);
    bool writePackageIniFromDownloadList();

    // Decisions.
    void calculateDownloadSize();
    bool shouldDownloadFile(const DownloadLinkItem &item);
    bool shouldForceDownload(const std::string &fileName) const;
    void downloadPakage();
    void downloadNextFile();
    void clearDownloadFile();

    // Progress and texts.
    void setDownloadDataSize(float percent);
    void updateProgresBar(float percent);
    void updateDateTip();
    static int str_format_int_grouped(char *out, int value);
    // The status line of a transfer: " done/size MB (index/count)".
    static std::string ProgressText(int64_t fileBytes, double itemSize, int index, int count);
    static const char *TipText(int64_t seconds);
    static int64_t getMilisecond();

    void completedUpdatePackage();
    void onButtonTouched(eng::Node *button);
    // The error popup names the file when one is given.
    void showPopup(bool storageFull, const std::string &fileName = std::string());

    // Views of the update and its screen.
    const std::vector<DownloadLinkItem> &downloadList() const { return m_list; }
    int index() const { return m_index; }
    bool developerMode() const { return m_bDev; }
    int64_t totalBytes() const { return m_totalBytes; }
    int filesToDownload() const { return m_nFilesToDownload; }
    eng::LoadingBar *progressBar() const { return m_pBar; }
    eng::Text *statusLabel() const { return m_pStatus; }
    eng::Label *tipLabel() const { return m_pTip; }
    int frameCounter() const { return m_nFrame; }

    GameDownloader();
    ~GameDownloader() override;

private:
    void createDownloadScreen();
    void checkAndDownload();
    void sleepMs(int ms);
    void sendRequest(const std::string &url, const std::string &query, size_t maxBody, bool list);
    std::string localPath(const DownloadLinkItem &item) const;
    void completeItem();
    void noteFailure(int failure, bool progressed);

    iUpdaterWaits *m_pWaits = &g_RealUpdaterWaits();
    eng::LoadingBar *m_pBar = nullptr;
    downloadFile *m_pDownload = nullptr;
    int m_state = STATE_STOPPED;
    std::vector<DownloadLinkItem> m_list;
    DownloadLinkItem m_current;
    int m_index = 0;
    std::mutex m_stateMutex;
    std::string m_destFolder;
    eng::Text *m_pStatus = nullptr;
    eng::Label *m_pTip = nullptr;
    std::string m_packageBase;
    int m_nMinVersion = 0;
    int m_nRecommendedVersion = 0;
    bool m_bForceUpdate = false;
    int m_nFrame = 0;
    bool m_bDev = false;
    unsigned m_uVersionCode = 0;
    int m_nRetry = 0;
    int m_nSameFailures = 0;
    int m_nFailure = 0;
    std::string m_failedFile;
    int64_t m_totalBytes = 0;
    int64_t m_doneBytes = 0;
    int m_nFilesToDownload = 0;
    std::string m_writablePath;
    bool m_bReadyCalled = false;
    std::minstd_rand m_random;
    // Cleared by the destructor: main-thread tasks posted by the worker see the updater is gone.
    std::shared_ptr<bool> m_alive;
};

// The scene road's "updater".
void g_RegisterUpdaterScene();
