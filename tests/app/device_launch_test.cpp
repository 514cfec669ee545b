// A device's launch as the host activity plays it: the library loaded by a Java VM (the fake
// one), the activity's launch values, the renderer's start, the permission's answer, then frames
// until the start scene runs, against the development server's content server on the sample
// world. Each test leaves out one of the Java side's answers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_test_fixture.h"
#include "app/download_file.h"
#include "app/game_app.h"
#include "platform/engine/application.h"
#include "app/init_scene.h"
#include "app/update_catalog.h"
#include "base/ini_file.h"
#include "base/pak_list.h"
#include "core/world/sound.h"
#include "net/client_globals.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/http_client.h"
#include "platform/engine/kv_store.h"
#include "platform/engine/service_queue.h"
#include "platform/host/host.h"
#include "platform/host/java_methods.h"
#include "platform/host/jni/entry_points.h"
#include "platform/host/jni/jni_bridge.h"
#include "platform/host/settings.h"
#include "support/app_assets.h"
#include "support/app_package.h"
#include "support/engine_harness.h"
#include "support/fake_jni.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "tools/devserver/devserver.h"
#include "tools/mkworld/mkworld.h"
#include "tools/mkworld/world_desc.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"
#include "ui/base/ui_base.h"

namespace {

namespace fs = std::filesystem;

// Frames the updater's worker and the loopback servers get before a launch counts as hung.
constexpr int kMaxFrames = 20000;

// What the Java side answers; each test leaves one out.
struct Answers {
    bool packagePath = true;
    bool contentHost = true;
    bool packageId = true;
    bool seal = true;
};

std::u16string U16(const std::string &s) {
    return std::u16string(s.begin(), s.end()); // the paths and settings here are ASCII
}

class DeviceLaunch : public ::testing::Test {
protected:
    // The sample world, built once: its assets go into the package, its paks are served.
    static void SetUpTestSuite() {
        s_world = new testsupport::TempDir;
        mkworld::Options o;
        o.out = s_world->file("world");
        o.worldDir = mkworld::DefaultWorldDir();
        s_built = mkworld::Build(o, &s_error) == mkworld::kBuilt;
    }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_TRUE(s_built) << s_error;
        const std::string world = s_world->file("world");
        world::WorldDesc desc;
        ASSERT_TRUE(world::ReadServerDesc(world, &desc, &s_error)) << s_error;
        // A device's folders hold dots.
        device = dir.file("data/com.pelto.tarnelish");
        apk = dir.file("app/com.pelto.tarnelish-1/base.apk");
        devserver::DevserverOptions o;
        o.runDir = dir.file("run");
        o.accountPort = 0;
        o.paksDir = world + "/paks";
        server = std::make_unique<devserver::Devserver>(desc, o);
        ASSERT_TRUE(server->Start(&s_error)) << s_error;
        settings = testsupport::ReadText(server->SettingsPath());
        ASSERT_NE(settings.find(catalog::kSettingContentHost), std::string::npos) << settings;
        // The package ships the certificate its content server is checked against, as a
        // device's does, instead of the development run's setting.
        settings = WithoutKey(settings, downloadFile::kSettingCaFile);
        const std::string assets = dir.file("package");
        fs::copy(world + "/assets", assets, fs::copy_options::recursive);
        ASSERT_TRUE(testsupport::WriteFile(assets + "/" + downloadFile::kCaFileName,
                                           testsupport::ReadText(o.runDir + "/cacert.pem")));
        ASSERT_TRUE(testsupport::WriteAppPackage(apk, assets));

        eng::FileUtils::instance().reset();
        host::resetSettings();
        m_SDcardDirPath.clear();
        m_PreDownloadDirPath.clear();
        eng::KeyValueStore::resetInstance();
        eng::clearServiceTasks();
        // The device's own audio engine stands in silent.
        eng::AudioEngine::setInstance(std::make_unique<eng::SilentAudioEngine>());
        // What loading the library runs: the game's entries and scenes.
        host::resetHandlers();
        g_ClearSceneFactories();
        g_RegisterGameApp();
        eng::Director::instance().setFrameSize(0, 0); // no renderer yet
    }

    void TearDown() override {
        eng::Director::instance().reset();
        eng::HttpClient::instance().shutdown();
        g_EndGameApp();
        g_pcPakList.Close();
        g_pSound = nullptr;
        KuiLayout::Reload();
        g_ClearSceneFactories();
        host::resetHandlers();
        host::resetSettings();
        eng::clearServiceTasks();
        host::setHost(nullptr);
        host::jni::setJavaVM(nullptr);
        eng::AudioEngine::setInstance(nullptr);
        eng::KeyValueStore::resetInstance();
        eng::FileUtils::instance().reset();
        m_SDcardDirPath.clear();
        m_PreDownloadDirPath.clear();
        testsupport::RestoreSigpipe();
        server.reset();
    }

    // The activity's road up to the permission's answer.
    void Launch(const Answers &a) {
        fake.setIntResult(host::java::kGetVersionCode.name, 16);
        if (a.packageId)
            fake.setStringResult(host::java::kGetPackageId.name, U16(host::kDefaultPackageId));
        else
            fake.missingMethod(host::java::kGetPackageId.name);
        if (a.seal)
            fake.setBytesResult(host::java::kSealSecret.name, std::vector<unsigned char>(40, 7));
        else
            fake.missingMethod(host::java::kSealSecret.name);
        ASSERT_EQ(JNI_OnLoad(fake.vm(), nullptr), JNI_VERSION_1_4);
        JNIEnv *env = fake.env();
        std::string lines = settings;
        if (!a.contentHost)
            lines = WithoutKey(lines, catalog::kSettingContentHost);
        Java_com_vidozuzo_release_vidozuzo_nativeSetLaunchValues(
            env, nullptr, fake.javaString(U16(device + "/files")), fake.javaString(u""),
            fake.javaString(U16(device + "/obb")), a.packagePath ? fake.javaString(U16(apk)) : nullptr,
            fake.javaString(U16(lines)));
        Java_com_vidozuzo_release_vidozuzo_nativeRendererStart(env, nullptr, 1280, 720);
        ASSERT_NE(dynamic_cast<GameApp *>(eng::Application::instance()), nullptr);
        EXPECT_EQ(JavaCalls(host::java::kRequestPermission.name), 1);
        EXPECT_EQ(eng::Director::instance().runningScene(), nullptr);
        Java_com_vidozuzo_release_vidozuzo_permissionCallback(env, nullptr, JNI_TRUE);
        Java_com_vidozuzo_release_vidozuzo_nativeRender(env, nullptr);
    }

    static std::string WithoutKey(const std::string &text, const std::string &key) {
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            std::string line = text.substr(at, end - at);
            if (line.compare(0, key.size(), key) != 0)
                out += line;
            at = end;
        }
        return out;
    }

    int JavaCalls(const std::string &method) {
        int n = 0;
        for (const auto &c : fake.calls())
            n += c.method == method;
        return n;
    }

    bool FramesUntil(const std::function<bool()> &done) {
        for (int i = 0; i < kMaxFrames; ++i) {
            if (done())
                return true;
            h.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    KuiInit *StartScene() {
        eng::Scene *s = eng::Director::instance().runningScene();
        for (eng::Node *n : s ? s->children() : std::vector<eng::Node *>())
            if (auto *init = dynamic_cast<KuiInit *>(n))
                return init;
        return nullptr;
    }

    // The paks the content server serves, downloaded into the writable folder.
    void ExpectPaksDownloaded() {
        for (const char *pak : mkworld::kPakNames) {
            SCOPED_TRACE(pak);
            const std::string got = device + "/files/data/" + pak;
            ASSERT_TRUE(testsupport::FileExists(got));
            EXPECT_EQ(fs::file_size(got), fs::file_size(s_world->file(std::string("world/paks/") + pak)));
        }
        EXPECT_GE(g_pcPakList.GetPakCount(), 4);
    }

    static testsupport::TempDir *s_world;
    static bool s_built;
    static std::string s_error;

    testsupport::EngineHarness h{1280, 720};
    testsupport::FakeJni fake;
    testsupport::LogCapture log;
    testsupport::TempDir dir;
    std::unique_ptr<devserver::Devserver> server;
    std::string device, apk, settings;
};

testsupport::TempDir *DeviceLaunch::s_world = nullptr;
bool DeviceLaunch::s_built = false;
std::string DeviceLaunch::s_error;

TEST_F(DeviceLaunch, EveryAnswerReachesTheStartScene) {
    Launch(Answers());
    ASSERT_TRUE(FramesUntil([&] { return StartScene() != nullptr; }));
    ExpectPaksDownloaded();
    // the start-up assets the package holds came out of it into the writable folder; the
    // others are the sample world's paks' (logged missing, as on any device)
    size_t inPackage = 0, names = 0;
    for (const std::string &f : testsupport::StartupAssetNames()) {
        ++names;
        const std::string packaged = s_world->file("world/assets/" + f);
        if (!testsupport::FileExists(packaged))
            continue;
        ++inPackage;
        EXPECT_EQ(testsupport::ReadText(device + "/files/" + f), testsupport::ReadText(packaged)) << f;
    }
    EXPECT_GT(inPackage, 0u);
    // at launch and again when the game became ready
    EXPECT_EQ(log.count("copyAssetToWritable missing asset"), 2 * (names - inPackage));
    EXPECT_EQ(m_SDcardDirPath, device + "/files/");
    EXPECT_EQ(m_PreDownloadDirPath, device + "/obb/");
    EXPECT_EQ(eng::Director::instance().frameSize().width, 1280);
    EXPECT_EQ(log.count("no application package path"), 0u);
    EXPECT_EQ(log.count("no content host"), 0u);
    EXPECT_EQ(log.count("getPackageId gave no answer"), 0u);
    EXPECT_GT(JavaCalls(host::java::kLogAppEvent.name), 0);
}

// Without the package there are no assets and no certificate to check the content server by:
// the updater stops at its error.
TEST_F(DeviceLaunch, NoPackagePathStopsAtTheUpdatersError) {
    Answers a;
    a.packagePath = false;
    Launch(a);
    ASSERT_TRUE(FramesUntil([&] { return log.count("GameDownloader: response failed") > 0; }));
    h.step(120);
    EXPECT_EQ(log.count("no application package path"), 1u);
    EXPECT_EQ(log.count("copyAssetToWritable missing asset"), testsupport::StartupAssetNames().size());
    EXPECT_FALSE(testsupport::FileExists(device + "/files/ui/config/scene_init.ini"));
    EXPECT_EQ(StartScene(), nullptr);
    EXPECT_FALSE(testsupport::FileExists(device + "/files/data/data_01.pak"));
}

TEST_F(DeviceLaunch, NoContentHostStopsAtTheUpdatersError) {
    Answers a;
    a.contentHost = false;
    Launch(a);
    ASSERT_TRUE(FramesUntil([&] { return log.count("could not resolve server list URL") > 0; }));
    h.step(120);
    EXPECT_EQ(log.count("no content host (app.content_host)"), 1u);
    EXPECT_EQ(log.count("could not resolve server list URL"), 1u);
    EXPECT_EQ(StartScene(), nullptr);
    EXPECT_FALSE(testsupport::FileExists(device + "/files/data/data_01.pak"));
}

TEST_F(DeviceLaunch, NoPackageIdFallsBackToTheBuiltInOne) {
    Answers a;
    a.packageId = false;
    Launch(a);
    ASSERT_TRUE(FramesUntil([&] { return StartScene() != nullptr; }));
    EXPECT_EQ(log.count("getPackageId gave no answer: the package id com.pelto.tarnelish is used"), 1u);
    ExpectPaksDownloaded();
}

TEST_F(DeviceLaunch, ARefusedSealStartsAndRemembersNothing) {
    Answers a;
    a.seal = false;
    Launch(a);
    ASSERT_TRUE(FramesUntil([&] { return StartScene() != nullptr; }));
    ExpectPaksDownloaded();
    // an older clear digest does not outlive a refused seal
    KIniFile *ini = g_UiBase.GetCommSettingFile();
    ASSERT_NE(ini, nullptr);
    ini->WriteString("LastLogin", "Y", "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_FALSE(KUiBase::WriteSealedValue(ini, "LastLogin", "Y", "FEDCBA9876543210FEDCBA9876543210"));
    g_UiBase.CloseCommSettingFile(true);
    const std::string common = testsupport::ReadText(device + "/files/UserData/UiCommon.ini");
    EXPECT_EQ(common.find("0123456789ABCDEF"), std::string::npos) << common;
    EXPECT_EQ(common.find("FEDCBA9876543210"), std::string::npos) << common;
}

} // namespace
