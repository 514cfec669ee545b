/*
 * Takes the game from the host's first renderer start to the start scene and ties the host's
 * callbacks to the engine. Control arrives through handlers filled in at load: rendererStart
 * builds and runs one GameApp, onLaunch prepares folders, resolution and observers and asks for
 * permission, and a grant opens the splash. Later onGameReady, or a successful onDownloadFinished,
 * puts the package list in place and opens the paks before the start scene. These steps share
 * m_SDcardDirPath, which must be filled before anything is copied. g_EndGameApp takes the parts
 * down while the GL context is still current.
 */
#include "app/game_app.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app_scenes.h"
#include "app/download_file.h"
#include "app/update_catalog.h"
#include "autoplay/player_ai_brain.h"
#include "base/file_path.h"
#include "base/image_store.h"
#include "base/ini_file.h"
#include "base/pak_list.h"
#include "core/world/scene_place.h"
#include "core/world/sound.h"
#include "net/client_commands.h"
#include "net/client_globals.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/message_box.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/shader.h"
#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/touch_input.h"
#include "platform/host/host.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"
#include "render/renderer_end.h"
#include "ui/base/frame_rate.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"
#include "ui/base/sprite_animation_factory.h"
#include "ui/base/ui_base.h"
#include "ui/chat/emoji.h"

namespace {

const char *const kTag = "GameApp";
const char *const kLoadFailed = "[PACKAGE]CAN NOT LOAD.";
const char *const kCopyFailed = "[PACKAGE]CAN NOT COPY.";
const char *const kPackageTitle = "PACKAGE";
const char *const kPackListFailed = "Failed to Open PackList";
const char *const kInitErrorTitle = "Init Error";

// The holder is allocated once and not freed, so process exit does not destroy the application
// through it; g_EndGameApp resets the inner pointer while the engine still exists.
std::unique_ptr<GameApp> &App() {
    static std::unique_ptr<GameApp> *app = new std::unique_ptr<GameApp>; // outlives the engine's statics
    return *app;
}

// Parents stand before their children, such as settings before settings/tong, because
// prepareWritableAssets creates them in this order. A start-up asset in a new folder needs that
// folder here too.
const char *const kWritableFolders[] = {"data",      "settings", "settings/tong", "ui",
                                        "ui/config", "spr",      "spr/uigiaodien"};

// The start-up assets, in copy order; each goes to the same path in the writable folder.
std::vector<std::string> StartupAssets() {
    std::vector<std::string> files = {"settings/tong/Tong_Level.txt", "settings/tong/Tong_Setting.ini",
                                      "ui/config/app.ini", "spr/uigiaodien/game_world.ini"};
    const char *sprites[] = {"cho.spr",    "giaotiep.spr",        "ngoi.spr",
                             "dichay.spr", "minimap_sondong.spr", "minimap_auto.spr"};
    for (const char *s : sprites)
        files.push_back(std::string("spr/uigiaodien/") + s);
    // The number is padded to three digits, so i = 7 gives spr/uigiaodien/chandung_007.spr. With
    // the 4 files, 6 sprites and 9 layouts the list holds 54 paths.
    for (int i = 1; i <= 35; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "spr/uigiaodien/chandung_%03d.spr", i);
        files.push_back(name);
    }
    const char *layouts[] = {"downloader.ini",          "scene_init.ini",          "scene_login.ini",
                             "scene_select_server.ini", "scene_select_player.ini", "scene_new_player.ini",
                             "scene_native_place.ini",  "scene_trans.ini",         "ui_panels.ini"};
    for (const char *l : layouts)
        files.push_back(std::string("ui/config/") + l);
    return files;
}

// The package's own copy only: a pak's or the writable folder's copy never stands in for it.
bool ReadAsset(const char *asset, std::vector<unsigned char> &out) {
    out.clear();
    const eng::FileUtils &fu = eng::FileUtils::instance();
    if ((fu.assetsPath().empty() && fu.packagePath().empty()) || !asset || !asset[0])
        return false;
    // An empty asset counts as missing, so a zero-length file in the package does not replace a
    // writable copy that has content.
    return fu.readAsset(asset, out) && !out.empty();
}

// The pak list of the package list; false when it opens none.
bool OpenPakList() {
    // Both callers run copyPackageINI first, so that a list is in place before it is opened.
    return g_pcPakList.Open(GameApp::kPackageListPakPath) > 0;
}

// Ignored, so a write to a closed socket is a failed call, not the end of the process.
void IgnoreSigpipe() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_IGN;
    action.sa_flags = 0;
    // Without the ignored signal a dropped connection could end the process much later, so a
    // failure here stops the start-up at once.
    if (sigemptyset(&action.sa_mask) != 0 || sigaction(SIGPIPE, &action, nullptr) != 0) {
        eng::messageBox(kLoadFailed, kPackageTitle);
        std::exit(1);
    }
    // Blocks the signal in the calling thread as well, and threads created from it afterwards
    // inherit the mask. The disposition set above already covers the whole process, so a failure
    // here is reported without exiting.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    if (pthread_sigmask(SIG_BLOCK, &blocked, nullptr) != 0)
        eng::messageBox(kLoadFailed, kPackageTitle);
}

void ApplyDesignResolution() {
    float w = 0, h = 0;
    char text[KuiLayout::VALUE_TEXT_MAX + 1] = "";
    // The text must hold two numbers: "1280,720" gives w = 1280 and h = 720, while "1280" alone
    // parses one value and both go back to 0.
    if (KuiLayout::OptionalString(GameApp::kAppIni, "DesignResolution", "Size", text, sizeof(text))) {
        if (std::sscanf(text, "%f,%f", &w, &h) != 2)
            w = h = 0;
    }
    double aspectMin = KuiLayout::Float(GameApp::kAppIni, "DesignResolution", "ExactFitAspectMin");
    eng::Director &d = eng::Director::instance();
    const eng::Size &frame = d.frameSize();
    // A frame wider than the minimum is fitted exactly, a narrower one keeps the design width.
    // With a minimum of 1.5, 1920 by 1080 has 1.78 and takes ExactFit, while 1024 by 768 has 1.33
    // and takes FixedWidth. A zero height gives 0 instead of a division by zero.
    double aspect = frame.height > 0 ? double(frame.width) / frame.height : 0;
    eng::ResolutionPolicy policy =
        aspect > aspectMin ? eng::ResolutionPolicy::ExactFit : eng::ResolutionPolicy::FixedWidth;
    d.setDesignResolution(w, h, policy);
}

// The downloads' TLS reads its certificate authorities from a file, which a package zip is
// not: the package's copy goes to the writable folder and is used from there.
void UsePackagedCaFile() {
    // A setting that exists already wins. m_SDcardDirPath must be filled by now, which is why
    // onLaunch calls prepareWritableAssets first. The setting is written only after the copy
    // succeeded; otherwise downloadFile keeps its own default.
    if (eng::FileUtils::instance().packagePath().empty() || host::hasSetting(downloadFile::kSettingCaFile) ||
        m_SDcardDirPath.empty())
        return;
    if (GameApp::copyAssetToWritable(downloadFile::kCaFileName, downloadFile::kCaFileName))
        host::setSetting(downloadFile::kSettingCaFile, m_SDcardDirPath + downloadFile::kCaFileName);
}

eng::TouchPhase EngineTouchPhase(host::TouchPhase phase) {
    switch (phase) {
    case host::TouchPhase::Begin:
        return eng::TouchPhase::Began;
    case host::TouchPhase::Move:
        return eng::TouchPhase::Moved;
    case host::TouchPhase::End:
        return eng::TouchPhase::Ended;
    case host::TouchPhase::Cancel:
        break;
    }
    // Cancel and any value outside the four end here, so an unexpected phase ends a touch instead
    // of starting one.
    return eng::TouchPhase::Cancelled;
}

} // namespace

bool GameApp::onLaunch() {
    eng::Director &d = eng::Director::instance();
    d.setGLDefaults(); // the GL view's state and its 2D projection
    prepareWritableAssets();
    UsePackagedCaFile();
    ApplyDesignResolution();
    d.setDisplayStats(false);
    d.setAnimationInterval(1.0 / 60.0);
    IgnoreSigpipe();
    // The core's scene place (regions, their loader, the paint walk) instead of its stand-in.
    g_RegisterScenePlace();
    // The player's automatic-play brain instead of the core's stand-in.
    g_InstallAutoPlay();
    // Taken after ApplyDesignResolution, since the visible area depends on the design size and
    // policy set there.
    visibleSize = d.visibleSize();
    origin = d.visibleOrigin();
    g_UiBase.Init();
    // The updater will fail to reach the content server; said once here, where it is known.
    if (host::setting(catalog::kSettingContentHost, "").empty())
        host::log(host::LogLevel::Warn, kTag, "no content host (%s): the update cannot reach the content server",
                  catalog::kSettingContentHost);
    // The automatic frame-rate rule runs after every frame for the life of the process.
    static bool s_frameRateObserved = false;
    // The static flag outlives the GameApp, so a second launch in the same process, after
    // g_EndGameApp, does not add the rule again and run it twice a frame.
    if (!s_frameRateObserved) {
        d.addAfterFrameObserver(&G1FrameRateAfterFrame);
        s_frameRateObserved = true;
    }
    // No scene runs until the answer.
    host::current().requestPermission();
    return true;
}

void GameApp::onEnterBackground() {
    eng::Director::instance().stopAnimation();
    // The audio engine can be absent, hence the check; onEnterForeground mirrors these steps.
    if (eng::AudioEngine *audio = eng::AudioEngine::instance()) {
        audio->pauseMusic();
        audio->pauseAllEffects();
    }
}

void GameApp::onEnterForeground() {
    eng::Director &d = eng::Director::instance();
    d.resume();
    d.startAnimation();
    if (eng::AudioEngine *audio = eng::AudioEngine::instance()) {
        audio->resumeMusic();
        audio->resumeAllEffects();
    }
}

void GameApp::rendererStart(int width, int height) {
    eng::Director &d = eng::Director::instance();
    if (!d.hasGLView()) {
        // The longer side becomes the width whichever way the surface is held: 1080 by 1920 is
        // stored as 1920 by 1080.
        d.setFrameSize(static_cast<float>(std::max(width, height)), static_cast<float>(std::min(width, height)));
        App().reset(); // the old one first: the engine keeps one application
        App().reset(new GameApp);
        App()->run();
        return;
    }
    // The new context holds none of the old objects, while the cached GL state still describes
    // them. The cache is dropped first so that the reloads really issue their calls, and shaders
    // and textures are back before listeners hear of the event.
    eng::glstate::invalidateAll();
    eng::ShaderCache::instance().reloadDefaults();
    eng::TextureCache::instance().reloadAllTextures();
    eng::NotificationCenter::instance().post(eng::kEventComeToForeground);
    d.setGLDefaults();
}

void GameApp::onPermissionReady(bool granted) {
    if (!granted)
        return;
    g_UiBase.Init();
    eng::FileUtils &fu = eng::FileUtils::instance();
    // Overwrites both paths, unlike prepareWritableAssets, which fills only empty ones: from the
    // grant on they hold what the engine reports now.
    m_SDcardDirPath = fu.writablePath();
    m_PreDownloadDirPath = fu.downloadPath();
    // A second grant never replaces a scene that already runs.
    eng::Director &d = eng::Director::instance();
    // nextScene covers a scene that was opened but does not run yet.
    if (d.runningScene() || d.nextScene())
        return;
    g_OpenScene(SceneNames::kSplash);
}

namespace {

// A package list just opened may give other files under the names read before it.
void ForgetFilesReadBefore() {
    KuiLayout::Reload();
    Emoji::unloadEmoji();
}

} // namespace

void GameApp::onGameReady() {
    g_pSound = eng::AudioEngine::instance();
    m_bIsClientConnecting = 0;
    m_ImageStore.Init();
    // The list must be on disk before OpenPakList reads it, and cached layouts and emoji are
    // dropped after the paks open, so that the start scene reads them anew. A list that opens no
    // pak is reported, yet the start scene still follows.
    copyPackageINI();
    prepareWritableAssets();
    if (!OpenPakList())
        eng::messageBox(kLoadFailed, kPackageTitle);
    ForgetFilesReadBefore();
    g_OpenScene(SceneNames::kStart);
}

void GameApp::onDownloadFinished(bool ok) {
    // After a failed download the list, the paks and the caches stay as they are and only the
    // scene changes.
    if (ok) {
        copyPackageINI();
        if (!OpenPakList())
            eng::messageBox(kPackListFailed, kInitErrorTitle);
        ForgetFilesReadBefore();
    }
    g_OpenScene(SceneNames::kStart);
}

bool GameApp::copyPackageINI() {
    if (m_SDcardDirPath.empty()) {
        host::log(host::LogLevel::Warn, kTag, "copyPackageINI: no writable folder");
        return false;
    }
    makeWritableDir(KUiBase::kDataFolder);
    eng::FileUtils &fu = eng::FileUtils::instance();
    const std::string target = m_SDcardDirPath + kPackageList;
    std::vector<unsigned char> current;
    // Searched as raw bytes, because the buffer has no terminating zero. A list with the marker
    // stays; one without it, or an empty or unreadable one, is overwritten with the package's
    // copy.
    if (fu.readWholeFile(target, current) && !current.empty()) {
        const char *marker = kPackageListMarker;
        if (std::search(current.begin(), current.end(), marker, marker + std::strlen(marker)) != current.end())
            return true; // the updater's list
    }
    std::vector<unsigned char> asset;
    if (!ReadAsset(kPackageListAsset, asset)) {
        eng::messageBox(kCopyFailed, kPackageTitle);
        return false;
    }
    return fu.writeFileAtomic(target, asset.data(), asset.size());
}

bool GameApp::prepareWritableAssets() {
    eng::FileUtils &fu = eng::FileUtils::instance();
    if (m_SDcardDirPath.empty())
        m_SDcardDirPath = fu.writablePath();
    if (m_PreDownloadDirPath.empty())
        m_PreDownloadDirPath = fu.downloadPath();
    // Never relative to the working folder.
    if (m_SDcardDirPath.empty()) {
        host::log(host::LogLevel::Warn, kTag, "prepareWritableAssets: no writable folder");
        return false;
    }
    for (const char *dir : kWritableFolders)
        makeWritableDir(dir);
    bool all = true;
    // The copy stands left of && so that it runs even after an earlier failure: one missing asset
    // makes the result false but does not stop the rest.
    for (const std::string &file : StartupAssets())
        all = copyAssetToWritable(file.c_str(), file.c_str()) && all;
    return all;
}

bool GameApp::copyAssetToWritable(const char *asset, const char *dest) {
    std::vector<unsigned char> bytes;
    if (!ReadAsset(asset, bytes)) {
        host::log(host::LogLevel::Warn, kTag, "copyAssetToWritable missing asset: %s", asset ? asset : "");
        return false;
    }
    // No separator is added, so m_SDcardDirPath has to end in one: "/x/" and "ui/a.ini" give
    // "/x/ui/a.ini".
    std::string target = m_SDcardDirPath + (dest ? dest : "");
    if (m_SDcardDirPath.empty() || !eng::FileUtils::instance().writeFileAtomic(target, bytes.data(), bytes.size())) {
        host::log(host::LogLevel::Warn, kTag, "copyAssetToWritable open failed: %s", target.c_str());
        return false;
    }
    return true;
}

bool GameApp::makeWritableDir(const std::string &dir) {
    if (m_SDcardDirPath.empty())
        return false;
    return eng::FileUtils::instance().createDirectory(m_SDcardDirPath + dir);
}

void g_RegisterGameApp() {
    host::Handlers &h = host::handlers();
    // These lambdas capture nothing and reach the application through statics, so they can be
    // installed before a GameApp exists and assigned again without harm.
    h.rendererStart = [](int w, int hgt) { GameApp::rendererStart(w, hgt); };
    h.render = [] { eng::Director::instance().mainLoop(); };
    h.touches = [](host::TouchPhase phase, int count, const int *ids, const float *xs, const float *ys) {
        eng::hostTouches(EngineTouchPhase(phase), count, ids, xs, ys);
    };
    h.pause = [] { eng::hostEnterBackground(); };
    h.resume = [] { eng::hostEnterForeground(); };
    h.permissionReady = [](bool granted) { GameApp::onPermissionReady(granted); };
    h.downloadFinished = [](bool ok) { GameApp::onDownloadFinished(ok); };
    h.captchaSuccess = [] { onCaptchaSuccess(); };
    h.requestFreeMemory = [] { eng::requestTextureRelease(); };
    h.textureMemoryUsage = [] { return eng::textureMemoryBytes(); };
    g_RegisterAppScenes();
    g_RegisterSpriteAnimationFactory();
}

void g_EndGameApp() {
    g_TerminateScenePlace();
    // Cleared only while it still points at g_ScenePlace; a different place set since then stays.
    if (g_pScenePlace == &g_ScenePlace)
        g_SetScenePlace(nullptr);
    g_PlayerAIBrain.Unregister();
    g_ResetSoundState();
    App().reset();
    // The GL context is still current here; the engine's reset comes after.
    G1EndRenderer();
}

namespace {
// The shared library links every layer whole, so this runs when it loads.
struct RegisterAtLoad {
    // Runs during static initialisation, possibly before objects of other source files are built,
    // so g_RegisterGameApp must not rely on those.
    RegisterAtLoad() { g_RegisterGameApp(); }
} s_registerAtLoad;
} // namespace
