/*
 * Fetches the server list and the package catalog, downloads the packages that differ and hands
 * over to GameApp::onGameReady, behind a progress screen. Two threads drive one state value
 * guarded by m_stateMutex: the worker in Run starts requests and blocks in transfers, while update
 * on the main thread reacts to results, picks the next file and opens popups. HTTP replies come in
 * on the main thread and move the state on too. A file goes from TRANSFER_REQUESTED to TRANSFER
 * and then to NEXT_FILE or FILE_FAILED. Versions kept in the key-value store tell a later run what
 * is still out of date.
 */
#include "app/game_downloader.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/download_file.h"
#include "app/game_app.h"
#include "app/server_list_box.h"
#include "base/data_hash.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/http_client.h"
#include "platform/engine/kv_store.h"
#include "platform/engine/label.h"
#include "platform/engine/loading_bar.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/sprite.h"
#include "platform/engine/text.h"
#include "platform/engine/time_of_day.h"
#include "platform/engine/widget.h"
#include "platform/host/host.h"
#include "platform/host/log.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/scene_table.h"

namespace {

const char *const kTag = "GameDownloader";

const char *const kTips[GameDownloader::TIP_COUNT] = {
    "Đừng quên đi chiến trường để PK cho đã tay nhé",
    "Lung Linh Hạp nhận miễn phí tại Lễ Quan",
    "Sử dụng Bạch Cầu Hoàn ủy thác rời mạng sẽ tự lên cấp",
    "Lửa trại rót càng nhiều Tiên Thảo Lộ càng nhận nhiều kinh nghiệm",
    "Truyền công rất hữu ích hãy thử xem",
    "Rảnh rỗi hãy bày bán vài món đồ không dùng, có thể người khác sẽ cần",
    "Thục Cương Sơn có quả Huy Hoàng",
    "Khoáng thạch có ở ngoài thôn thành, hãy để ý những vật phát sáng",
};


class RealUpdaterWaits : public iUpdaterWaits {
public:
    void wait(int ms, const std::function<bool()> &running) override {
        // Sleeps in steps of at most WORKER_STEP_MS, so a stop is noticed after about one step
        // instead of after the whole wait. The steady clock keeps a change of the system time from
        // stretching it, and ms = 0 returns at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        const auto step = std::chrono::milliseconds(std::min(ms, static_cast<int>(GameDownloader::WORKER_STEP_MS)));
        while (running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(step);
    }
};

} // namespace

iUpdaterWaits &g_RealUpdaterWaits() {
    static RealUpdaterWaits waits;
    return waits;
}

// m_alive is shared with tasks posted to the main thread, so they can tell that this object is
// gone without touching it. The random generator serves the t value of the catalog query.
GameDownloader::GameDownloader()
    : m_random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count())),
      m_alive(std::make_shared<bool>(true)) {}

GameDownloader::~GameDownloader() {
    *m_alive = false;
    // the worker (and a transfer in flight) ends before the members go
    Stop();
    // Comes after Stop, since the worker calls DownLoadFile on this instance. The stop check given
    // to it in downloadPakage makes a running transfer give up early.
    if (m_pDownload) {
        downloadFile::Release();
        m_pDownload = nullptr;
    }
}

eng::Scene *GameDownloader::scene(iUpdaterWaits *waits) {
    eng::Scene *s = eng::Scene::create();
    GameDownloader *layer = create(waits);
    if (!s || !layer)
        return nullptr;
    s->addChild(layer);
    return s;
}

GameDownloader *GameDownloader::create(iUpdaterWaits *waits) {
    return eng::createObject<GameDownloader>(waits ? *waits : g_RealUpdaterWaits());
}

bool GameDownloader::init(iUpdaterWaits &waits) {
    // before the worker starts
    m_pWaits = &waits;
    return init();
}

bool GameDownloader::init() {
    if (!eng::Layer::init())
        return false;
    // The screen comes first: it reads the version code that the worker puts into its queries, and
    // checkAndDownload starts that worker.
    createDownloadScreen();
    checkAndDownload();
    return true;
}

void GameDownloader::createDownloadScreen() {
    const eng::Size vs = eng::Director::instance().visibleSize();
    eng::Layer *pictures = eng::Layer::create();
    addChild(pictures);
    if (eng::Sprite *bg = eng::Sprite::create("ui/download/bg.jpg")) {
        const eng::Size sz = bg->contentSize();
        // A picture without a size would cause a division by zero. Width and height scale
        // separately: a 1000 by 500 picture on a 2000 by 1500 view gets factors 2 and 3.
        if (sz.width > 0 && sz.height > 0) {
            bg->setScaleX(vs.width / sz.width);
            bg->setScaleY(vs.height / sz.height);
        }
        ApplyLayoutToNode(bg, kLayoutFile, "Background");
        pictures->addChild(bg, 0);
    }
    if (eng::Sprite *age = eng::Sprite::create("ui/game_play/18.png")) {
        age->setAnchorPoint(KuiLayout::Point(kLayoutFile, "GameDownloader.AutoLayout.Anchor.299.0", "AnchorPoint"));
        ApplyLayoutToNode(age, kLayoutFile, "Age18Icon");
        pictures->addChild(age, 1);
    }
    if (eng::Sprite *frame = eng::Sprite::create("ui/download/bg-loading-bar.png")) {
        ApplyLayoutToNode(frame, kLayoutFile, "LoadingBar");
        pictures->addChild(frame);
    }

    // Added after the pictures, so that the bar and the texts draw over them. Creating any of the
    // three can fail, which is why later code checks m_pBar, m_pStatus and m_pTip before use.
    eng::Widget *group = eng::Widget::create();
    addChild(group);
    m_pBar = eng::LoadingBar::create("ui/download/progress-bar.png", 0);
    if (m_pBar) {
        m_pBar->setDirection(eng::LoadingBar::Direction::Left);
        m_pBar->setPercent(0);
        m_pBar->setAnchorPoint(KuiLayout::Point(kLayoutFile, "GameDownloader.AutoLayout.Anchor.310.0", "AnchorPoint"));
        ApplyLayoutToNode(m_pBar, kLayoutFile, "LoadingProcess");
        group->addChild(m_pBar);
    }
    m_pStatus = eng::Text::create("Thiết lập tải tài nguyên", kFont, 22);
    if (m_pStatus) {
        m_pStatus->setColor(eng::Color3B(255, 255, 255));
        ApplyLayoutToNode(m_pStatus, kLayoutFile, "DownloadInfoLabel");
        group->addChild(m_pStatus);
    }
    const float h = static_cast<float>(KuiLayout::Float(kLayoutFile, "GameDownloader.AutoLayout.Size.323.0", "H0"));
    m_pTip = eng::Label::create("Hướng dẫn hàng ngày", kFont, 20, eng::Size(vs.width, h), eng::TextHAlignment::Center,
                                eng::TextVAlignment::Center);
    if (m_pTip) {
        m_pTip->setAnchorPoint(KuiLayout::Point(kLayoutFile, "GameDownloader.AutoLayout.Anchor.324.0", "AnchorPoint"));
        ApplyLayoutToNode(m_pTip, kLayoutFile, "DateTip");
        m_pTip->setColor(eng::Color3B(0, 255, 0));
        group->addChild(m_pTip);
    }
    // Starts the per-frame calls of update, which does the main thread's half of the state
    // machine.
    scheduleUpdate();
    m_uVersionCode = host::current().versionCode();
}

void GameDownloader::checkAndDownload() {
    // The path, the HTTP start-up and the first state are set before Start, because the worker
    // relies on them as soon as it runs.
    m_writablePath = eng::FileUtils::instance().writablePath();
    eng::HttpClient::globalInit();
    changeState(STATE_LIST_REQUEST);
    if (Start() != 0)
        host::log(host::LogLevel::Error, kTag, "worker thread not started");
}

int GameDownloader::state() {
    std::lock_guard<std::mutex> g(m_stateMutex);
    return m_state;
}

// Fields written before this call are visible to the other thread once it reads the new state
// under the same mutex. The data a state needs must therefore be filled in first and the state
// changed last.
void GameDownloader::changeState(int s) {
    std::lock_guard<std::mutex> g(m_stateMutex);
    m_state = s;
}

int64_t GameDownloader::getMilisecond() { return eng::timeOfDayMs(); }

void GameDownloader::sleepMs(int ms) {
    m_pWaits->wait(ms, [this] { return IsRunning(); });
}

// ---- worker ----

void GameDownloader::Run() {
    // Each pass acts on the state, waits and looks again; a pass can last as long as a whole
    // transfer. FINISHING becomes DONE after FINISHING_MS, which update picks up on the main
    // thread, and the following pass ends the loop.
    while (IsRunning()) {
        processState();
        sleepMs(WORKER_STEP_MS);
        int s = state();
        if (s == STATE_FINISHING) {
            sleepMs(FINISHING_MS);
            changeState(STATE_DONE);
        } else if (s == STATE_DONE) {
            break;
        }
    }
}

void GameDownloader::processState() {
    switch (state()) {
    case STATE_LIST_REQUEST:
        downloadServerInfo();
        break;
    case STATE_CATALOG_REQUEST:
        downloadPackageInfo();
        break;
    case STATE_DECIDE:
        if (m_nFilesToDownload > 0) {
            changeState(STATE_DOWNLOADS_BEGIN);
        } else {
            // With nothing to fetch the list is still written, so it matches the catalog even when
            // an earlier run ended before writing it.
            writePackageIniFromDownloadList();
            changeState(STATE_FINISHING);
        }
        break;
    case STATE_TRANSFER_REQUESTED: {
        downloadFile *d;
        DownloadLinkItem item;
        std::string folder;
        {
            // Taking the request and copying its data share one lock, so a request is taken once.
            // The long call below then works on copies while the main thread can still read and
            // change the state.
            std::lock_guard<std::mutex> g(m_stateMutex);
            m_state = STATE_TRANSFER;
            d = m_pDownload;
            item = m_current;
            folder = m_destFolder;
        }
        if (!d)
            break;
        // A local copy, because DownLoadFile stores the server's length back when the catalog
        // gives none; m_current keeps the catalog's value.
        double size = item.size;
        bool ok = d->DownLoadFile(folder, item.fileName, !item.resume, &size);
        // the main thread alone leaves 13; this only delays the retry
        if ((!ok || size < 0) && IsRunning())
            sleepMs(RETRY_DELAY_MS);
        break;
    }
    default:
        break;
    }
}

void GameDownloader::sendRequest(const std::string &url, const std::string &query, size_t maxBody, bool list) {
    eng::HttpRequest rq;
    rq.url = url;
    rq.headers.push_back("Cache-Control: no-cache");
    // The hash covers the query exactly as it stands after the ? in the URL, so both must be built
    // from the same text.
    rq.headers.push_back("x-autho: " + data_hash_string(query));
    rq.caFile = downloadFile::CaFile();
    rq.maxBodyBytes = maxBody;
    // The posted task may run after this object is destroyed. The destructor clears the flag, and
    // this shared copy keeps it readable.
    std::shared_ptr<bool> alive = m_alive;
    // engine objects and their reference counts belong to the main thread
    eng::postToMainThread([this, alive, list, rq]() mutable {
        if (!*alive)
            return;
        // Holds one reference for as long as the callback exists: the deleter of hold calls
        // release instead of delete, so the object outlives its pending reply.
        retain();
        std::shared_ptr<GameDownloader> hold(this, [](GameDownloader *p) { p->release(); });
        rq.callback = [hold, list](const eng::HttpResponse &r) {
            if (list)
                hold->onServerInfoHttpRequestCompleted(r);
            else
                hold->onHttpRequestCompleted(r);
        };
        eng::HttpClient::instance().send(std::move(rq));
    });
}

void GameDownloader::downloadServerInfo() {
    char query[128];
    std::snprintf(query, sizeof(query), "ver=%lld&app_ver=%u&device=android", static_cast<long long>(getMilisecond()),
                  m_uVersionCode);
    std::string name = catalog::ResolveCatalogName(host::current().packageId());
    std::string host = catalog::ContentHost();
    if (name.empty() || host.empty()) {
        host::log(host::LogLevel::Error, kTag, "Error: could not resolve server list URL");
        changeState(STATE_LIST_FAILED);
        return;
    }
    std::string url = host + catalog::kListPath + name + ".txt?" + query;
    host::log(host::LogLevel::Info, kTag, "downloadServerInfo url: %s", url.c_str());
    // Set before the request goes out: the reply sets the next state from the main thread, and a
    // change made after sending could overwrite it. The in-flight state also keeps processState
    // from sending a second request.
    changeState(STATE_LIST_IN_FLIGHT);
    sendRequest(url, query, kMaxListBody, true);
}

void GameDownloader::downloadPackageInfo() {
    char query[160];
    // The mask drops the top bit, so t lies between 0 and 2147483647. With the time in ver,
    // repeated requests get different URLs.
    std::snprintf(query, sizeof(query), "ver=%lld&app_ver=%u&t=%d&device=%s", static_cast<long long>(getMilisecond()),
                  m_uVersionCode, static_cast<int>(m_random() & 0x7fffffff), "android");
    std::string name = catalog::ResolveCatalogName(host::current().packageId());
    std::string host = catalog::ContentHost();
    if (name.empty() || host.empty()) {
        host::log(host::LogLevel::Error, kTag, "Error: could not resolve client packageName for package info URL");
        changeState(STATE_CATALOG_FAILED);
        return;
    }
    std::string url = host + catalog::kListPath + name + ".ini?" + query;
    host::log(host::LogLevel::Info, kTag, "downloadPackageInfo url: %s", url.c_str());
    changeState(STATE_CATALOG_IN_FLIGHT);
    sendRequest(url, query, kMaxCatalogBody, false);
}

// ---- replies (main thread) ----

void GameDownloader::onServerInfoHttpRequestCompleted(const eng::HttpResponse &r) {
    if (!r.succeeded || r.status < 200 || r.status > 299) {
        host::log(host::LogLevel::Error, kTag, "response failed");
        host::log(host::LogLevel::Error, kTag, "error buffer: %s", r.error.c_str());
        changeState(STATE_LIST_FAILED);
        return;
    }
    std::string plain;
    // The key depends on the same catalog name that formed the request URL, so both have to
    // resolve alike.
    serverlist::Key key = serverlist::DeriveKey(catalog::ResolveCatalogName(host::current().packageId()));
    if (!serverlist::Open(key, r.body.data(), r.body.size(), plain)) {
        host::log(host::LogLevel::Error, kTag, "Error: server list decrypt failed, size=%d", static_cast<int>(r.body.size()));
        changeState(STATE_LIST_FAILED);
        return;
    }
    // Checked before the write, so that a text lacking one of the three sections does not replace
    // the list of an earlier run.
    if (plain.find("[Info]") == std::string::npos || plain.find("[List]") == std::string::npos ||
        plain.find("[Region_0]") == std::string::npos) {
        host::log(host::LogLevel::Error, kTag, "Error: server list data format");
        changeState(STATE_LIST_FAILED);
        return;
    }
    eng::FileUtils &fu = eng::FileUtils::instance();
    std::string path = m_writablePath + kServerListFile;
    fu.createDirectory(m_writablePath + "Settings");
    if (!fu.writeFileAtomic(path, plain)) {
        host::log(host::LogLevel::Error, kTag, "writeRemoteServerList open failed: %s", path.c_str());
        host::log(host::LogLevel::Error, kTag, "writeRemoteServerList %s, size=%d", "FAILED", 0);
        changeState(STATE_LIST_FAILED);
        return;
    }
    host::log(host::LogLevel::Info, kTag, "writeRemoteServerList %s, size=%d", "OK", static_cast<int>(plain.size()));
    // Set before the catalog is requested, because calculateDownloadSize reads it through
    // shouldForceDownload when that reply arrives.
    m_bDev = plain.find("isDev=1") != std::string::npos;
    changeState(STATE_CATALOG_REQUEST);
}

void GameDownloader::onHttpRequestCompleted(const eng::HttpResponse &r) {
    // text points into r.body or into this buffer, which is declared out here so that it lives
    // until processPackageInfo has parsed it.
    std::vector<unsigned char> bundled;
    const char *text = nullptr;
    size_t len = 0;
    if (r.status == 200 && r.succeeded && !r.body.empty() && r.body.size() <= kMaxCatalogBody) {
        text = r.body.data();
        len = r.body.size();
    } else if (r.status == 404 && !catalog::ResolveCatalogName(host::current().packageId()).empty()) {
        eng::FileUtils &fu = eng::FileUtils::instance();
        if (!fu.readAsset(catalog::kBundledCatalog, bundled) || bundled.empty() || bundled.size() > kMaxCatalogBody) {
            host::log(host::LogLevel::Error, kTag, "Load Data catalog HTTP 404, no bundled PAK catalog");
            changeState(STATE_CATALOG_FAILED);
            return;
        }
        text = reinterpret_cast<const char *>(bundled.data());
        len = bundled.size();
        // Skips a UTF-8 byte order mark, which would otherwise be parsed as part of the first
        // line.
        if (len >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
            text += 3;
            len -= 3;
        }
        host::log(host::LogLevel::Info, kTag, "Load Data catalog HTTP 404, using bundled PAK catalog");
    } else {
        host::log(host::LogLevel::Error, kTag, "Load Data catalog request failed: HTTP %d", static_cast<int>(r.status));
        changeState(STATE_CATALOG_FAILED);
        return;
    }
    processPackageInfo(text, len);
    // An empty list would look like an update with nothing to fetch, and DECIDE would go on to
    // write a package list without packages, so it counts as a failure.
    if (m_list.empty()) {
        host::log(host::LogLevel::Error, kTag, "Load Data catalog contains no package files");
        changeState(STATE_CATALOG_FAILED);
        return;
    }
    changeState(STATE_VERSION_STEP);
}

void GameDownloader::processPackageInfo(const char *text, size_t len) {
    m_list.clear();
    m_packageBase = catalog::ContentHost() + catalog::kPackagePath;
    catalog::ParseCatalog(text, len, m_packageBase, getMilisecond(), m_list);
    host::log(host::LogLevel::Info, kTag, "processPackageInfo: cdn=%s files=%d", m_packageBase.c_str(),
              static_cast<int>(m_list.size()));
    // Counted straight after parsing, because DECIDE branches on m_nFilesToDownload.
    calculateDownloadSize();
}

bool GameDownloader::writePackageIniFromDownloadList() {
    eng::FileUtils &fu = eng::FileUtils::instance();
    std::string path = m_writablePath + catalog::kPackageListFile;
    int count = 0;
    std::string text = catalog::PackageListText(m_list, &count);
    fu.createDirectory(m_writablePath + "data");
    if (!fu.writeFileAtomic(path, text)) {
        host::log(host::LogLevel::Error, kTag, "writePackageIniFromDownloadList open failed: %s", path.c_str());
        return false;
    }
    host::log(host::LogLevel::Info, kTag, "writePackageIniFromDownloadList OK: %s count=%d", path.c_str(), count);
    // Also false when the file was written but names no package.
    return count > 0;
}

// ---- decisions (main thread) ----

std::string GameDownloader::localPath(const DownloadLinkItem &item) const {
    return m_writablePath + item.folder + item.fileName;
}

bool GameDownloader::shouldForceDownload(const std::string &fileName) const {
    // Concerns one package, and only when the server list contained isDev=1; it is then fetched
    // even if size and version match.
    return m_bDev && fileName == kForcedPackage;
}

bool GameDownloader::shouldDownloadFile(const DownloadLinkItem &item) {
    if (shouldForceDownload(item.fileName))
        return true;
    // A missing and an empty file count the same. A negative catalog size skips the size test and
    // leaves the decision to the version. With 1000 bytes on disk, size 1000 and stored version 5
    // against 6 in the catalog, the file is fetched again.
    int64_t local = eng::FileUtils::instance().fileSize(localPath(item));
    if (local <= 0)
        return true;
    if (item.size >= 0 && static_cast<double>(local) != item.size)
        return true;
    return eng::KeyValueStore::instance().getString(item.fileName) != item.version;
}

void GameDownloader::calculateDownloadSize() {
    m_totalBytes = 0;
    m_nFilesToDownload = 0;
    for (const DownloadLinkItem &item : m_list) {
        if (!shouldDownloadFile(item))
            continue;
        // A file without a positive size counts as a file but adds no bytes. If no file has one,
        // m_totalBytes stays 0 and setDownloadDataSize measures by files instead.
        if (item.size > 0)
            m_totalBytes += static_cast<int64_t>(item.size);
        ++m_nFilesToDownload;
    }
}

void GameDownloader::downloadPakage() {
    if (m_index < 0 || m_index >= static_cast<int>(m_list.size()))
        return;
    // Neither thread acts on this state, so the worker leaves the request alone while its parts
    // are put together.
    changeState(STATE_PREPARING);
    const DownloadLinkItem &item = m_list[static_cast<size_t>(m_index)];
    host::log(host::LogLevel::Info, kTag, "filename: %s\n", item.fileName.c_str());
    host::log(host::LogLevel::Info, kTag, "url: %s\n", item.url.c_str());
    int64_t local = eng::FileUtils::instance().fileSize(localPath(item));
    if (local < 0)
        local = 0;
    else
        host::log(host::LogLevel::Info, kTag, "filename: %s - %ld - remoteSize: %lf\n", item.fileName.c_str(),
                  static_cast<long>(local), item.size);
    if (!shouldDownloadFile(item)) {
        changeState(STATE_NEXT_FILE);
        return;
    }
    eng::KeyValueStore &kv = eng::KeyValueStore::instance();
    DownloadLinkItem current = item;
    const bool known = item.size > 0;
    const std::string &v = item.version;
    // a resume continues the partial copy beside the package, never the package in use
    const int64_t partial = eng::FileUtils::instance().fileSize(localPath(item) + downloadFile::kPartSuffix);
    // Resuming needs a known size, a shorter partial copy and a recorded version equal to the
    // catalog's: 400 of 1000 bytes recorded as version 5 go on for version 5 but start afresh for
    // version 6. The keys are read before the partial version is written below; in the other order
    // this test would accept any leftover.
    current.resume = known && partial >= 1 && static_cast<double>(partial) < item.size &&
                     (kv.getString(item.fileName) == v || kv.getString(item.fileName + kPartialSuffix) == v);
    current.localSize = static_cast<double>(local);
    if (known) {
        // Recorded before the first byte arrives, so that a copy cut short by the end of the
        // process can still be matched to its version on the next run.
        kv.setString(item.fileName + kPartialSuffix, v);
        kv.flush();
    }
    // GetInst hands back an existing instance with its old address and folder, so the previous one
    // has to go first.
    if (m_pDownload) {
        downloadFile::Release();
        m_pDownload = nullptr;
    }
    std::string dest = m_writablePath + item.folder;
    downloadFile *d = downloadFile::GetInst(item.url, dest);
    d->setExpectedSha256(item.sha256);
    d->setStopCheck([this] { return !IsRunning(); });
    {
        std::lock_guard<std::mutex> g(m_stateMutex);
        m_current = current;
        m_pDownload = d;
        m_destFolder = dest;
    }
    setDownloadDataSize(0);
    // Comes last, since the worker starts the transfer as soon as it sees this state and copies
    // the fields set above.
    changeState(STATE_TRANSFER_REQUESTED);
}

void GameDownloader::downloadNextFile() {
    // Steps forward before use, so m_index must stand one below the wanted file. That is why a
    // retry first lowers it by one.
    ++m_index;
    host::log(host::LogLevel::Info, kTag, "download index: %d\n", m_index);
    if (m_index < static_cast<int>(m_list.size())) {
        downloadPakage();
    } else {
        host::log(host::LogLevel::Info, kTag, "Completed\n");
        // the list names the packages only once every one of them is in place
        if (!m_list.empty())
            writePackageIniFromDownloadList();
        changeState(STATE_FINISHING);
    }
}

void GameDownloader::clearDownloadFile() {
    // the package in use and its version stay: only the partial copy is gone
    eng::FileUtils::instance().removeFile(m_writablePath + m_current.folder + m_current.fileName +
                                          downloadFile::kPartSuffix);
    eng::KeyValueStore &kv = eng::KeyValueStore::instance();
    // The recorded version goes together with the bytes it described, so later bytes are not
    // matched against it.
    kv.setString(m_current.fileName + kPartialSuffix, "");
    kv.flush();
}

void GameDownloader::completeItem() {
    downloadFile::Release();
    m_pDownload = nullptr;
    m_nRetry = 0;
    m_nSameFailures = 0;
    // Adds the catalog's size, the same value that calculateDownloadSize summed up, so that done
    // and total bytes stay comparable.
    if (m_current.size > 0)
        m_doneBytes += static_cast<int64_t>(m_current.size);
    eng::KeyValueStore &kv = eng::KeyValueStore::instance();
    // Written only after STATUS_COMPLETE, when the file is in place. A run that ends before this
    // point still finds the old version and fetches the file again, instead of taking an old file
    // for the new one.
    kv.setString(m_current.fileName, m_current.version);
    kv.setString(m_current.fileName + kPartialSuffix, "");
    kv.flush();
    changeState(STATE_NEXT_FILE);
}

// ---- main thread ----

void GameDownloader::update(float) {
    // The value before the increment is tested, so the first frame shows a tip at once and each
    // TIP_FRAMES frames later another follows.
    int before = m_nFrame++;
    if (before % TIP_FRAMES == 0)
        updateDateTip();
    switch (state()) {
    case STATE_LIST_FAILED:
        // The state moves on before the popup opens, so the next frame does not open a second one.
        // onButtonTouched recognises this waiting state and asks for the list again.
        changeState(STATE_LIST_RETRY_WAIT);
        showPopup(false);
        break;
    case STATE_CATALOG_FAILED:
        changeState(STATE_FILE_FAILED);
        showPopup(false);
        break;
    case STATE_DOWNLOADS_BEGIN:
        m_index = 0;
        if (m_pStatus) {
            m_pStatus->setString("Đang tải...");
            m_pStatus->setColor(eng::Color3B(12, 154, 1));
        }
        downloadPakage();
        break;
    case STATE_TRANSFER: {
        if (!m_pDownload)
            break;
        int status = m_pDownload->status();
        switch (status) {
        case downloadFile::STATUS_NO_HANDLE:
        case downloadFile::STATUS_OPEN_FAILED:
        case downloadFile::STATUS_FAILED:
            host::log(host::LogLevel::Warn, kTag, "error state: %d\n", status);
            // The failure, the kept bytes and the deleted flag are read before Release destroys
            // the instance. clearDownloadFile works on m_current, which still names the failed
            // file.
            noteFailure(m_pDownload->failure(), m_pDownload->keptNewBytes());
            if (m_pDownload->fileDeleted())
                clearDownloadFile();
            downloadFile::Release();
            m_pDownload = nullptr;
            changeState(STATE_FILE_FAILED);
            break;
        case downloadFile::STATUS_COMPLETE:
            completeItem();
            break;
        case downloadFile::STATUS_WRITE_FAILED:
            // The instance is kept here, unlike after the other failures, because FILE_FAILED
            // reads its status once more to choose the storage message.
            changeState(STATE_FILE_FAILED);
            break;
        default: {
            float p = m_pDownload->percent();
            setDownloadDataSize(p);
            host::log(host::LogLevel::Debug, kTag, "state: %d - percent: %f\n", status, p);
            break;
        }
        }
        break;
    }
    case STATE_FILE_FAILED:
        // The outcomes are tried in order: full storage leads to the quit popup, the same fault
        // SAME_FAILURES_FOR_POPUP times in a row asks the player, and other failures are retried
        // silently up to kMaxRetries times before asking.
        if (m_pDownload && m_pDownload->status() == downloadFile::STATUS_WRITE_FAILED) {
            downloadFile::Release();
            m_pDownload = nullptr;
            m_nRetry = 0;
            changeState(STATE_STOPPED);
            showPopup(true);
        } else if (m_nSameFailures >= SAME_FAILURES_FOR_POPUP) {
            // a fault that a silent retry repeats for ever (a wrong catalog size): the player decides
            m_nSameFailures = 0;
            m_nRetry = 0;
            changeState(STATE_STOPPED);
            showPopup(false, m_current.fileName);
        } else if (++m_nRetry <= kMaxRetries) {
            // downloadNextFile adds the one back: index 3 becomes 2 and then 3 again, so the same
            // file is tried once more.
            --m_index;
            changeState(STATE_NEXT_FILE);
        } else {
            // Reset so that a retry chosen in the popup gets the full number of silent retries
            // again.
            m_nRetry = 0;
            changeState(STATE_STOPPED);
            showPopup(false);
        }
        break;
    case STATE_NEXT_FILE:
        downloadNextFile();
        break;
    case STATE_DONE:
        completedUpdatePackage();
        break;
    case STATE_FINISHING:
        updateProgresBar(100);
        break;
    case STATE_VERSION_STEP:
        // no version limit is ever supplied (both 0, no forced update): the step always passes
        if (!m_bForceUpdate || m_uVersionCode >= static_cast<unsigned>(m_nMinVersion + m_nRecommendedVersion))
            changeState(STATE_DECIDE);
        break;
    default:
        break;
    }
}

void GameDownloader::completedUpdatePackage() {
    // The state stays DONE, so update comes here on every frame until the scene is replaced; the
    // flag lets the handover happen once.
    if (m_bReadyCalled)
        return;
    m_bReadyCalled = true;
    host::log(host::LogLevel::Info, kTag, "GameDownloader::completedUpdatePackage()");
    GameApp::onGameReady();
}

void GameDownloader::setDownloadDataSize(float p) {
    const double size = m_current.size > 0 ? m_current.size : 0;
    const int64_t fileBytes = static_cast<int64_t>(p / 100.0 * size);
    // With sizes, the bar follows bytes: 100 done of 400 and half of a 200-byte file give (100 +
    // 100) * 100 / 400 = 50. Without them it follows files: index 1 of 4 at 50 percent gives (100
    // + 50) / 4 = 37.5.
    if (m_totalBytes > 0)
        updateProgresBar(static_cast<float>(static_cast<double>(m_doneBytes + fileBytes) * 100.0 /
                                            static_cast<double>(m_totalBytes)));
    else if (!m_list.empty())
        updateProgresBar((static_cast<float>(m_index) * 100.0f + p) / static_cast<float>(m_list.size()));
    if (m_pStatus) {
        m_pStatus->setString(ProgressText(fileBytes, size, m_index, static_cast<int>(m_list.size())));
        m_pStatus->setColor(eng::Color3B(255, 255, 255));
    }
}

std::string GameDownloader::ProgressText(int64_t fileBytes, double itemSize, int index, int count) {
    char done[32], whole[32], text[128];
    // Whole units of 1048576 bytes, rounded down: 5767168 bytes of 10485760 at index 0 of 3 give "
    // 5/10 MB (0/3)". The index is printed as it is, counting from 0.
    str_format_int_grouped(done, static_cast<int>(fileBytes / 1048576));
    str_format_int_grouped(whole, static_cast<int>(static_cast<int64_t>(itemSize) / 1048576));
    std::snprintf(text, sizeof(text), " %s/%s MB (%d/%d)", done, whole, index, count);
    return text;
}

void GameDownloader::updateProgresBar(float x) {
    // Shows at least 2 and at most 99, with fractions cut off: 1.5 becomes 2, 57.8 becomes 57, and
    // the 100 passed while finishing becomes 99.
    float shown = x < 3 ? 2.0f : x > 99 ? 99.0f : static_cast<float>(static_cast<int>(x));
    if (m_pBar)
        m_pBar->setPercent(shown);
}

int GameDownloader::str_format_int_grouped(char *out, int value) {
    int64_t v = value;
    bool negative = v < 0;
    uint64_t mag = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    char digits[32];
    int n = std::snprintf(digits, sizeof(digits), "%" PRIu64, mag);
    int len = 0;
    if (negative)
        out[len++] = '-';
    for (int i = 0; i < n; ++i) {
        // A dot goes in where the digits left are a multiple of three: 1234567 gets one at i = 1
        // with 6 left and at i = 4 with 3 left, giving 1.234.567. The test i > 0 keeps 123456 from
        // starting with a dot.
        if (i > 0 && (n - i) % 3 == 0)
            out[len++] = '.';
        out[len++] = digits[i];
    }
    out[len] = '\0';
    return len;
}

const char *GameDownloader::TipText(int64_t seconds) {
    // The remainder takes the sign of seconds: -1 gives -1, and adding TIP_COUNT turns that into
    // the index of the last tip.
    int64_t i = seconds % TIP_COUNT;
    return kTips[i < 0 ? i + TIP_COUNT : i];
}

void GameDownloader::updateDateTip() {
    // The tip follows from the clock in whole seconds, not from how often this runs.
    if (m_pTip)
        m_pTip->setString(TipText(getMilisecond() / 1000));
}

void GameDownloader::noteFailure(int failure, bool progressed) {
    if (progressed) {
        m_nSameFailures = 0; // a cut that still gained bytes: the resume is worth waiting for
        return;
    }
    // Counts the same fault on the same file in a row. Two hash failures on one package give 2; a
    // network failure after them that gained no bytes starts again at 1.
    if (m_nSameFailures > 0 && m_failedFile == m_current.fileName && m_nFailure == failure) {
        ++m_nSameFailures;
        return;
    }
    m_failedFile = m_current.fileName;
    m_nFailure = failure;
    m_nSameFailures = 1;
}

void GameDownloader::showPopup(bool storageFull, const std::string &fileName) {
    PopupLayer *p = PopupLayer::create("ui/common/popup-layer-bg-no-title.png");
    eng::Vec2 size = KuiLayout::Point(kLayoutFile, "GameDownloader.AutoLayout.Size.380.0", "Size");
    p->setContentSize(eng::Size(size.x, size.y));
    // Full storage offers just the quit button, any other failure just the retry button. The tag
    // given to the button is what onButtonTouched switches on.
    if (storageFull) {
        p->setTitle("Không đủ dung lượng download.", 20);
        p->setContentText("Bạn vui lòng xoá bớt dữ liệu trên điện thoại và thử lại.", 20, 60, 150);
        p->addButton("ui/btn_sel_1_long.png", "ui/btn_sel_2_long.png", "Xác nhận", POPUP_BUTTON_QUIT, 20);
    } else {
        if (!fileName.empty())
            p->setTitle(fileName.c_str(), 20);
        p->setContentText("Có lỗi trong quá trình download.\n Bạn có muốn thử lại không?", 20, 150, 100);
        p->addButton("ui/btn_sel_1_long.png", "ui/btn_sel_2_long.png", "Có", POPUP_BUTTON_RETRY, 20);
    }
    p->setCallbackFunc(this, static_cast<DialogCallback>(&GameDownloader::onButtonTouched));
    addChild(p, 100);
}

void GameDownloader::onButtonTouched(eng::Node *button) {
    switch (button ? button->tag() : 0) {
    case POPUP_BUTTON_RETRY:
        // In this state no catalog has been asked for yet, so there is no file to return to and
        // the worker requests the list again.
        if (state() == STATE_LIST_RETRY_WAIT) {
            changeState(STATE_LIST_REQUEST);
        } else {
            --m_index;
            changeState(STATE_NEXT_FILE);
        }
        break;
    case POPUP_BUTTON_QUIT:
        eng::Director::instance().end();
        break;
    default:
        break;
    }
}

void g_RegisterUpdaterScene() {
    // The factory runs when the scene is opened, so registering it starts neither the worker nor a
    // request.
    g_RegisterSceneFactory(SceneNames::kUpdater, [] { return GameDownloader::scene(); });
}
