/*
 * Runs the application's launch against temporary asset and writable folders: frame and design
 * sizes, the copying of the startup assets, the wait for the permission, and the road from the
 * package list to the start scene. Work enters through the host handlers, the GameApp statics or
 * the JNI entries, and the results are read from engine singletons, globals, files, captured logs
 * and recorded message boxes. Scene factories double as probes, sampling the state at the moment a
 * scene is asked for. Much of that state is global, so the fixtures and the table loops reset it
 * before the next run.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app_test_fixture.h"
#include "app/game_app.h"
#include "platform/engine/application.h"
#include "autoplay/player_ai_brain.h"
#include "base/image_store.h"
#include "base/pak_list.h"
#include "core/world/sound.h"
#include "net/client_globals.h"
#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "platform/host/jni/entry_points.h"
#include "support/child.h"
#include "support/fake_jni.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/layout_kit.h"
#include "support/log_capture.h"
#include "support/pak_writer.h"
#include "support/picture_writers.h"
#include "support/scene_opens.h"
#include "ui/base/game_globals.h"
#include "ui/base/scene_table.h"
#include "ui/base/sprite_animation_factory.h"

using testsupport::AppRoadTest;
using testsupport::ReadText;
using testsupport::WriteFile;

namespace {

// Gives the permission bits alone, without the file type, so a folder compares directly with 0700.
// A path that cannot be read gives -1, which no real mode equals, so a missing folder fails the
// comparison too.
int ModeOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Every plain file below a folder, relative to it.
void ListFiles(const std::string &root, const std::string &rel, std::vector<std::string> &out) {
    // The names are gathered first and the folder closed before the recursion, so only one
    // directory handle is open at a time however deep the tree is. A folder that cannot be opened
    // adds nothing.
    std::vector<std::string> names;
    std::string cmdDir = root + (rel.empty() ? "" : "/" + rel);
    if (DIR *d = opendir(cmdDir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    for (const std::string &n : names) {
        std::string r = rel.empty() ? n : rel + "/" + n;
        struct stat st;
        // An entry whose stat fails is left out instead of being listed as a file. Folders
        // themselves are never listed, so an empty one leaves no trace in the result.
        if (stat((root + "/" + r).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ListFiles(root, r, out);
        else
            out.push_back(r);
    }
}

} // namespace

// Base of the launch tests. Nothing launches in the set-up: a test calls Start() or a GameApp
// entry itself, after arranging the files it needs.
class GameAppTest : public AppRoadTest {
protected:
    void TearDown() override {
        // The pak list and the sound pointer are globals that outlive a test. Both are let go
        // before the base tears down, as g_pSound can point at the fixture's audio object.
        g_pcPakList.Close();
        g_pSound = nullptr;
        AppRoadTest::TearDown();
    }
    void Start(int w = 1920, int hgt = 1080) { host::handlers().rendererStart(w, hgt); }
};

// The size text, parsed from app.ini, and the frame's aspect together choose the visible size.
// 1920x1080 has aspect 1.78, above the 1.7 minimum, and is stretched to exactly 1280x720.
// 2048x1536 has 1.33, so the width stays 1280 and the height becomes 1280 * 1536 / 2048 = 960. At
// 1.7 itself the width is still fixed: 1280 * 1000 / 1700 = 752.941. A size that does not parse
// leaves the frame's own size.
TEST_F(GameAppTest, DesignResolutionFollowsTheFrameAspect) {
    struct Case {
        int w, hgt;
        const char *size;
        float frameW, frameH;
        float visibleW, visibleH;
    } cases[] = {
        {1920, 1080, "1280,720", 1920, 1080, 1280, 720},      // exact fit
        {2048, 1536, "1280,720", 2048, 1536, 1280, 960},      // fixed width
        {1700, 1000, "1280,720", 1700, 1000, 1280, 752.941f}, // aspect 1.7: fixed width
        {720, 1280, "1280,720", 1280, 720, 1280, 720},        // portrait surface
        {1920, 1080, "1280", 1920, 1080, 1920, 1080},         // one number: none
        {1920, 1080, "abc,def", 1920, 1080, 1920, 1080},      {1920, 1080, "", 1920, 1080, 1920, 1080},
    };
    // only the layout the launch reads: every other copy is a cost here
    for (const std::string &f : testsupport::StartupAssetNames())
        if (f != "ui/config/app.ini")
            unlink(A(f).c_str());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + std::to_string(c.w) + "x" + std::to_string(c.hgt));
        testsupport::LayoutTable app = {
            {"app.ini", {{"DesignResolution", {{"Size", c.size}, {"ExactFitAspectMin", "1.7"}}}}}};
        ASSERT_TRUE(testsupport::WriteLayoutFiles(assets.path(), app));
        // Each case needs a first launch. The engine is reset, the layouts are read again because
        // app.ini has just been rewritten, and the previous application is ended; otherwise Start
        // would meet the state of the case before.
        eng::resetEngine();
        KuiLayout::Reload();
        g_EndGameApp();
        eng::Director &d = eng::Director::instance();
        Start(c.w, c.hgt);
        ASSERT_NE(dynamic_cast<GameApp *>(eng::Application::instance()), nullptr);
        EXPECT_FLOAT_EQ(d.frameSize().width, c.frameW);
        EXPECT_FLOAT_EQ(d.frameSize().height, c.frameH);
        EXPECT_NEAR(d.visibleSize().width, c.visibleW, 0.01);
        EXPECT_NEAR(d.visibleSize().height, c.visibleH, 0.01);
        // The global visibleSize has to agree with the director's value, since the two are
        // separate copies.
        EXPECT_NEAR(visibleSize.width, c.visibleW, 0.01);
        EXPECT_NEAR(visibleSize.height, c.visibleH, 0.01);
        EXPECT_DOUBLE_EQ(d.animationInterval(), 1.0 / 60.0);
        EXPECT_FALSE(d.isDisplayStats());
    }
}

TEST_F(GameAppTest, LaunchCopiesTheStartupAssetsAndWaitsForThePermission) {
    // An older app.ini is put in place beforehand, so the later comparison with the asset proves
    // that the launch overwrites existing copies and does not merely fill gaps.
    ASSERT_TRUE(eng::FileUtils::instance().createDirectory(W("ui/config")));
    ASSERT_TRUE(WriteFile(W("ui/config/app.ini"), std::string("stale")));
    Start();
    std::vector<std::string> files;
    ListFiles(writable.path(), "", files);
    std::vector<std::string> expected = testsupport::StartupAssetNames();
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    // Whole sorted lists are compared, so a file too many fails as well as one missing.
    EXPECT_EQ(files, expected);
    for (const char *dir :
         {"data", "settings", "settings/tong", "ui", "ui/config", "spr", "spr/uigiaodien", "UserData", "UserData/Temp"})
        EXPECT_EQ(ModeOf(W(dir)), 0700) << dir;
    EXPECT_EQ(ReadText(W("ui/config/app.ini")), ReadText(A("ui/config/app.ini")));
    EXPECT_EQ(ReadText(W("spr/uigiaodien/chandung_035.spr")), "asset spr/uigiaodien/chandung_035.spr\n");
    // the player's brain, not the core's stand-in, is the automatic play from the start
    EXPECT_EQ(g_pAutoPlay, static_cast<iAutoPlay *>(&g_PlayerAIBrain));

    // SIGPIPE ignored and blocked in this thread
    struct sigaction now;
    // With a null new action, sigaction only reports the current one and changes nothing.
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigset_t mask;
    // With a null set the first argument is ignored and the call just returns this thread's mask.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    EXPECT_TRUE(sigismember(&mask, SIGPIPE));

    // asked, and nothing runs until the answer at the next frame
    int requests = 0;
    for (const auto &c : linuxHost->calls())
        requests += c.name == "requestPermission";
    EXPECT_EQ(requests, 1);
    eng::Director &d = eng::Director::instance();
    // The request has gone out, but the answer is only taken up in a frame. The first step asks
    // for the splash, and the second has it running.
    EXPECT_EQ(d.runningScene(), nullptr);
    EXPECT_EQ(Asked(SceneNames::kSplash), 0);
    h.step();
    EXPECT_EQ(Asked(SceneNames::kSplash), 1);
    EXPECT_EQ(m_SDcardDirPath, writable.path() + "/");
    h.step();
    EXPECT_NE(d.runningScene(), nullptr);

    // a second grant while a scene runs changes nothing
    host::handlers().permissionReady(true);
    EXPECT_EQ(Asked(SceneNames::kSplash), 1);
}

TEST_F(GameAppTest, MissingAssetsAreLoggedAndTheRestIsCopied) {
    // The asset is removed before the launch, while a file of the same name waits in the writable
    // folder. Keeping its "old" text shows that a missing asset neither erases nor replaces what
    // is there.
    ASSERT_EQ(unlink(A("settings/tong/Tong_Level.txt").c_str()), 0);
    // a copy in the writable folder never stands in for the package's
    ASSERT_TRUE(WriteFile(W("settings/tong/Tong_Level.txt"), std::string("old")));
    testsupport::LogCapture log;
    Start();
    EXPECT_EQ(log.count("copyAssetToWritable missing asset: settings/tong/Tong_Level.txt"), 1u);
    EXPECT_EQ(ReadText(W("settings/tong/Tong_Level.txt")), "old");
    EXPECT_TRUE(testsupport::FileExists(W("ui/config/ui_panels.ini")));
    // a target that cannot be written
    ASSERT_TRUE(GameApp::copyAssetToWritable("ui/config/app.ini", "ui/config/app.ini/x") == false);
    // app.ini is a plain file by now, so a path below it cannot be opened for writing.
    EXPECT_EQ(log.count("copyAssetToWritable open failed: " + W("ui/config/app.ini/x")), 1u);
}

TEST_F(GameAppTest, RefusedPermissionShowsNothing) {
    // The handler is cleared before Start, so the only answer the application gets is the refusal
    // passed in directly below.
    host::handlers().permissionReady = nullptr; // the Linux host's answer is lost
    Start();
    ASSERT_TRUE(testsupport::WriteFile(A("ui/config/new.ini"), std::string("x")));
    GameApp::onPermissionReady(false);
    h.step(3);
    EXPECT_EQ(eng::Director::instance().runningScene(), nullptr);
    EXPECT_TRUE(testsupport::OpenedSceneNames().empty());
    EXPECT_FALSE(testsupport::FileExists(W("data/package.ini")));
}

// Without a writable path the preparation reports failure and leaves m_SDcardDirPath empty, and
// the package list's copy fails too. The fixture's real folder is then listed to show that nothing
// landed there.
TEST_F(GameAppTest, NoWritableFolderMakesAndCopiesNothing) {
    eng::FileUtils::instance().setWritablePath("");
    testsupport::LogCapture log;
    EXPECT_FALSE(GameApp::prepareWritableAssets());
    EXPECT_EQ(log.count("no writable folder"), 1u);
    EXPECT_TRUE(m_SDcardDirPath.empty());
    EXPECT_FALSE(GameApp::copyPackageINI());
    std::vector<std::string> files;
    ListFiles(writable.path(), "", files);
    EXPECT_TRUE(files.empty());
}

// Sets m_SDcardDirPath by hand, because these tests call the package steps without the launch that
// would fill it. The trailing slash matches what the launch stores.
class PackageListTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        m_SDcardDirPath = writable.path() + "/";
    }
    // Two good paks and a list naming them (in the package's asset too).
    std::string TwoPaks() {
        // The paks go straight into the writable data folder, which the list's Path names as
        // \data. Only the list's text is returned; the caller decides where to write it.
        for (const char *name : {"a.pak", "b.pak"}) {
            testsupport::PakWriter w;
            w.AddPath(std::string("\\in\\") + name + ".txt", std::vector<uint8_t>{'x'});
            EXPECT_TRUE(w.WriteTo(W(std::string("data/") + name)));
        }
        return testsupport::IniText({{"Package", {{"Path", "\\data"}, {"0", "a.pak"}, {"1", "b.pak"}}}});
    }
};

// The comment line inside the current list decides: with it the list is kept although an asset is
// present, and without it, or when the list is empty, the asset replaces it. If the asset is
// missing, the old list stays and one message box reports it.
TEST_F(PackageListTest, TheUpdatersListIsKeptAndAnyOtherReplaced) {
    struct Case {
        const char *name;
        std::string current;
        bool assetPresent;
        std::string expected;
        int boxes;
    } cases[] = {
        {"marked", "[Package]\r\n; virivarizava.viz\r\n", true, "[Package]\r\n; virivarizava.viz\r\n", 0},
        {"unmarked", "[Package]\r\n0=old.pak\r\n", true, "[Package]\r\n", 0},
        {"empty", "", true, "[Package]\r\n", 0},
        {"asset missing", "[Package]\r\n0=old.pak\r\n", false, "[Package]\r\n0=old.pak\r\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(W("data/package.ini"), c.current));
        if (c.assetPresent)
            ASSERT_TRUE(WriteFile(A("package.ini"), std::string("[Package]\r\n")));
        else
            unlink(A("package.ini").c_str());
        testsupport::MessageBoxRecorder rec;
        GameApp::copyPackageINI();
        EXPECT_EQ(ReadText(W("data/package.ini")), c.expected);
        // Asserted rather than expected, so a wrong count ends the test before boxes()[0] is read.
        ASSERT_EQ(rec.boxes().size(), size_t(c.boxes));
        if (c.boxes) {
            EXPECT_EQ(rec.boxes()[0].text, "[PACKAGE]CAN NOT COPY.");
            EXPECT_EQ(rec.boxes()[0].title, "PACKAGE");
        }
    }
}

// The replacement runs in a child process that is made to die inside its next file write. Exit
// code 7 proves the death happened there, as a copy that ran through would end with 0. The old
// list must still be complete, so the new content may not be written over it in place.
TEST_F(PackageListTest, AKillDuringTheReplacementLeavesTheOldListWhole) {
    const std::string old = "[Package]\r\nPath=\\data\r\n0=old.pak\r\n";
    ASSERT_TRUE(WriteFile(W("data/package.ini"), old));
    ASSERT_TRUE(WriteFile(A("package.ini"), std::string(4096, 'n')));
    testsupport::ChildResult r = testsupport::RunInChild([](int) {
        testsupport::DieInsideNextFileWrite(7);
        GameApp::copyPackageINI();
        _exit(0);
    });
    EXPECT_TRUE(r.bExited);
    EXPECT_EQ(r.nExitCode, 7);
    EXPECT_EQ(ReadText(W("data/package.ini")), old);
}

TEST_F(PackageListTest, GameReadyOpensThePaksThenTheStartScene) {
    std::string list = TwoPaks();
    ASSERT_TRUE(WriteFile(A("package.ini"), list));
    // Set beforehand so that the "cleared" sample can only come from onGameReady.
    m_bIsClientConnecting = 1;
    std::vector<std::string> seen;
    // The factory runs when the start scene is asked for, so its samples show what was done before
    // that point. Checking after onGameReady returned would not tell the order.
    g_RegisterSceneFactory(SceneNames::kStart, [&]() -> eng::Scene * {
        seen.push_back(g_pSound == audio ? "sound" : "no sound");
        seen.push_back(m_bIsClientConnecting ? "connecting" : "cleared");
        seen.push_back(ReadText(W("data/package.ini")) == list ? "list copied" : "no list");
        seen.push_back(testsupport::FileExists(W("ui/config/ui_panels.ini")) ? "assets" : "no assets");
        seen.push_back(std::to_string(g_pcPakList.GetPakCount()) + " paks");
        return eng::Scene::create();
    });
    GameApp::onGameReady();
    EXPECT_EQ(seen, (std::vector<std::string>{"sound", "cleared", "list copied", "assets", "2 paks"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The packages opened may hold other layouts under the names read before them: the start scene
// reads the files as they are now.
TEST_F(PackageListTest, GameReadyReadsTheLayoutsAgain) {
    const auto layout = [](const char *size) {
        return testsupport::LayoutTable{{"app.ini", {{"DesignResolution", {{"Size", size}}}}}};
    };
    ASSERT_TRUE(testsupport::WriteLayoutFiles(writable.path(), layout("1280,720")));
    // This read also loads the old size into the layout cache; without it the later read would be
    // a first one and prove nothing about reading again.
    ASSERT_EQ(KuiLayout::Point("app.ini", "DesignResolution", "Size"), eng::Vec2(1280, 720));
    // Both folders get the new size, so 960x640 is expected whether or not the assets are copied
    // over the writable files on the way.
    for (const std::string &root : {writable.path(), assets.path()})
        ASSERT_TRUE(testsupport::WriteLayoutFiles(root, layout("960,640")));
    ASSERT_TRUE(WriteFile(A("package.ini"), TwoPaks()));
    eng::Vec2 seen;
    g_RegisterSceneFactory(SceneNames::kStart, [&]() -> eng::Scene * {
        seen = KuiLayout::Point("app.ini", "DesignResolution", "Size");
        return eng::Scene::create();
    });
    GameApp::onGameReady();
    EXPECT_EQ(seen, eng::Vec2(960, 640));
}

// Whatever goes wrong with the packages, the start scene is asked for exactly once. A failed
// download shows no box, the other two roads show one each, and only onGameReady sets the sound.
TEST_F(PackageListTest, FailedPakListsStillReachTheStartScene) {
    struct Case {
        const char *name;
        std::function<void()> run;
        const char *text, *title;
        bool sound;
    } cases[] = {
        {"download failed", [] { host::handlers().downloadFinished(false); }, nullptr, nullptr, false},
        {"download ok", [] { GameApp::onDownloadFinished(true); }, "Failed to Open PackList", "Init Error", false},
        {"game ready", [] { GameApp::onGameReady(); }, "[PACKAGE]CAN NOT LOAD.", "PACKAGE", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sound pointer and the scene table carry over between cases, so both are cleared to
        // make the count and the sound check belong to this run alone.
        g_pSound = nullptr;
        testsupport::ClearSceneTable();
        g_RegisterSceneFactory(SceneNames::kStart, [] { return eng::Scene::create(); });
        testsupport::MessageBoxRecorder rec;
        c.run();
        EXPECT_EQ(Asked(SceneNames::kStart), 1);
        EXPECT_EQ(g_pSound != nullptr, c.sound);
        if (c.text) {
            ASSERT_EQ(rec.boxes().size(), 1u);
            EXPECT_EQ(rec.boxes()[0].text, c.text);
            EXPECT_EQ(rec.boxes()[0].title, c.title);
        } else {
            EXPECT_TRUE(rec.boxes().empty());
            // Holds for the failed download, which stands first in the table, before another case
            // could have put a list there.
            EXPECT_FALSE(testsupport::FileExists(W("data/package.ini"))); // nothing copied
        }
    }
}

// The host activity's calls, through the JNI entry points.
TEST_F(GameAppTest, JniEntriesDriveTheApplication) {
    testsupport::FakeJni fake;
    JNIEnv *env = fake.env();
    // A portrait surface of 720x1280 is handed in, and the director must report it turned to
    // 1280x720.
    Java_com_vidozuzo_release_vidozuzo_nativeRendererStart(env, nullptr, 720, 1280);
    GameApp *app = dynamic_cast<GameApp *>(eng::Application::instance());
    ASSERT_NE(app, nullptr);
    eng::Director &d = eng::Director::instance();
    EXPECT_FLOAT_EQ(d.frameSize().width, 1280);
    EXPECT_FLOAT_EQ(d.frameSize().height, 720);
    // the permission's answer runs the splash
    Java_com_vidozuzo_release_vidozuzo_permissionCallback(env, nullptr, JNI_TRUE);
    EXPECT_EQ(Asked(SceneNames::kSplash), 1);
    // No frame has run since the answer, so the splash is only queued as the next scene.
    EXPECT_NE(d.nextScene(), nullptr);

    // a sprite drawn before the context is re-created still draws after it
    testsupport::Picture red;
    red.width = red.height = 8;
    red.rgba.assign(8 * 8 * 4, 255);
    // Clears green and blue in each four-byte pixel and leaves red and alpha at 255, giving an
    // opaque red picture.
    for (size_t i = 0; i < red.rgba.size(); i += 4)
        red.rgba[i + 1] = red.rgba[i + 2] = 0;
    ASSERT_TRUE(WriteFile(W("ui/red.png"), testsupport::EncodePng(red)));
    eng::Scene *scene = eng::Scene::create();
    eng::Sprite *sprite = eng::Sprite::create("ui/red.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(640, 360);
    // 8 pixels times 200 make 1600 units a side. Centred on (640, 360), the sprite spans -160 to
    // 1440 across and -440 to 1160 upwards, so the pixel read at (20, 20) lies well inside it.
    sprite->setScale(200);
    scene->addChild(sprite);
    d.replaceScene(scene);
    // Draws once before the second start, so the texture has been used in the old context and must
    // be usable again in the new one.
    Java_com_vidozuzo_release_vidozuzo_nativeRender(env, nullptr);

    int foreground = 0;
    int observerOwner = 0;
    eng::NotificationCenter::instance().addObserver(&observerOwner, eng::kEventComeToForeground,
                                                    [&](eng::Ref *) { ++foreground; });
    // A second start with the application alive keeps the same object and sends the foreground
    // event once, instead of launching again.
    Java_com_vidozuzo_release_vidozuzo_nativeRendererStart(env, nullptr, 720, 1280);
    EXPECT_EQ(eng::Application::instance(), app);
    EXPECT_EQ(foreground, 1);
    // The observer captures a local counter by reference, so it must be gone before this test
    // returns.
    eng::NotificationCenter::instance().removeAllObservers(&observerOwner);
    h.step();
    testsupport::Pixel p = h.pixel(20, 20);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);

    // Music has to be playing first, or the pause and the resume would have nothing to act on.
    audio->playMusic("music/x.mp3", true);
    Java_com_vidozuzo_release_vidozuzo_nativePause(env, nullptr);
    EXPECT_TRUE(audio->musicPaused());
    Java_com_vidozuzo_release_vidozuzo_nativeResume(env, nullptr);
    EXPECT_FALSE(audio->musicPaused());
    Java_com_vidozuzo_release_vidozuzo_requestFreeMemory(env, nullptr);
    EXPECT_TRUE(eng::textureReleaseRequested());
    EXPECT_EQ(Java_com_vidozuzo_release_vidozuzo_getTextureMemoryUsage(env, nullptr), eng::textureMemoryBytes());
}

// Every program's start-up (the desktop launcher's main and the shared library's load) goes
// through g_RegisterGameApp, which gives the renderer the real sprite player for animated
// titles instead of its still frame.
TEST(GameAppStartUp, RegistersTheSpritePlayerForAnimations) {
    // Removes the current factory and keeps it for the end. The assertion that follows makes sure
    // the test starts from the fallback, so the later equality can only come from
    // g_RegisterGameApp.
    iSpriteAnimationFactory *pBefore = g_SetSpriteAnimationFactory(nullptr);
    ASSERT_NE(&g_SpriteAnimationFactory(), &g_KuiShowSpriteFactory());
    g_RegisterGameApp();
    EXPECT_EQ(&g_SpriteAnimationFactory(), &g_KuiShowSpriteFactory());
    // The factory is global to the process, so the earlier one is put back for the tests that
    // follow.
    g_SetSpriteAnimationFactory(pBefore);
}
