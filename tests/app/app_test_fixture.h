#pragma once

// The start-up road's fixture: an engine with no GL view yet (the renderer start makes it), an
// application package folder, a fresh writable folder, the Linux host recording its calls, and
// the game's entries registered. Everything set here is undone afterwards.

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "base/file_path.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/layer.h"
#include "platform/engine/service_queue.h"
#include "platform/host/host.h"
#include "platform/host/linux_host.h"
#include "platform/host/settings.h"
#include "support/app_assets.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/message_box_recorder.h"
#include "support/scene_opens.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"

namespace testsupport {

// The launch ignores and blocks SIGPIPE for the process: back to the default.
inline void RestoreSigpipe() {
    signal(SIGPIPE, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

class AppRoadTest : public ::testing::Test {
public:
    EngineHarness h{256, 144};
    TempDir assets;
    TempDir writable;
    host::LinuxHost *linuxHost = nullptr;
    eng::SilentAudioEngine *audio = nullptr;
    MessageBoxRecorder boxes;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_TRUE(WriteAppAssets(assets.path()));
        eng::FileUtils &fu = eng::FileUtils::instance();
        fu.setAssetsPath(assets.path() + "/");
        fu.setWritablePath(writable.path() + "/");
        m_SDcardDirPath.clear();
        m_PreDownloadDirPath.clear();
        auto lh = std::make_unique<host::LinuxHost>();
        linuxHost = lh.get();
        host::setHost(std::move(lh));
        auto silent = std::make_unique<eng::SilentAudioEngine>();
        audio = silent.get();
        eng::AudioEngine::setInstance(std::move(silent));
        eng::clearServiceTasks();
        testsupport::ClearSceneTable();
        host::resetHandlers();
        g_RegisterGameApp();
        // The updater is another part's scene: a stand-in that records it was asked for.
        g_RegisterSceneFactory(SceneNames::kUpdater, [] { return eng::Scene::create(); });
        // The renderer has not started yet.
        eng::Director::instance().setFrameSize(0, 0);
    }

    void TearDown() override {
        g_EndGameApp();
        KuiLayout::Reload();
        testsupport::ClearSceneTable();
        host::resetHandlers();
        host::resetSettings();
        eng::clearServiceTasks();
        host::setHost(nullptr);
        eng::AudioEngine::setInstance(nullptr);
        eng::FileUtils::instance().reset();
        m_SDcardDirPath.clear();
        m_PreDownloadDirPath.clear();
        RestoreSigpipe();
    }

    std::string W(const std::string &name) const { return writable.file(name); }
    std::string A(const std::string &name) const { return assets.file(name); }
    int Asked(const std::string &name) const { return testsupport::OpenedSceneCount(name); }
};

} // namespace testsupport
