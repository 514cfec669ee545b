/*
 * Opens the start scene, KuiInit, on a counting core and checks what it reads from the settings
 * files and passes on to the core, the audio engine, the director and the host. A test writes its
 * settings first, then calls Open(), which steps the scene through its first work and returns the
 * layer. The menu callbacks are then called directly or reached by a tap. Core options and the
 * started core outlive a scene, so tests that open several scenes also show what is done only
 * once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/init_scene.h"
#include "app/start_scene_fixture.h"
#include "core/world/core_init.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/sprite.h"
#include "support/log_capture.h"
#include "support/scene_opens.h"
#include "support/server_list_writer.h"
#include "support/touches.h"

using testsupport::IniSection;
using testsupport::StartRoadTest;
using testsupport::WriteFile;

namespace {

class InitSceneTest : public StartRoadTest {
protected:
    // A new start scene run until its first frame's work is done; its layer stays alive.
    KuiInit *Open() {
        eng::Scene *scene = KuiInit::scene(&core);
        // runWithScene() is for the first scene only; later calls replace the running one, so a
        // test may call Open() several times.
        if (h.director().runningScene())
            h.director().replaceScene(scene);
        else
            h.director().runWithScene(scene);
        h.step(2);
        EXPECT_EQ(h.director().runningScene(), scene);
        if (scene->children().empty())
            return nullptr;
        KuiInit *layer = dynamic_cast<KuiInit *>(scene->children()[0]);
        if (layer) {
            layer->retain();
            layers.push_back(layer);
        }
        return layer;
    }
    // The director lets go of its scene first, and then the references taken in Open() are given
    // back. This happens before the base fixture is torn down and while core, which the scenes
    // were given, still exists.
    void TearDown() override {
        h.director().reset();
        for (KuiInit *l : layers)
            l->release();
        StartRoadTest::TearDown();
    }
    CountingCore core;
    std::vector<KuiInit *> layers;
};

TEST_F(InitSceneTest, FrameRateModeSetsTheRateAndOptionEight) {
    // Zero or no key gives the default of 60 with policy mode 0. Other values are held between 30
    // and 60, so 10 and -5 become 30 and 90 becomes 60. In these rows option 8 is the rate less
    // 20: 45 gives 25.
    struct Case {
        const char *mode; // null: absent
        int rate, option8, policyMode;
    } cases[] = {
        {nullptr, 60, 40, 0}, {"0", 60, 40, 0},   {"45", 45, 25, 45},
        {"10", 30, 10, 30},   {"90", 60, 40, 60}, {"-5", 30, 10, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "absent");
        std::vector<std::pair<std::string, std::string>> keys;
        if (c.mode)
            keys.push_back({"FrameRateMode", c.mode});
        ASSERT_TRUE(WriteCommon({{"Options", keys}}));
        // Set to 1 beforehand, so the 0 expected below can only come from opening the scene.
        SetCoreOption(CORE_OPTION_ANIMATED_BUILDINGS, 1);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(G1FrameRate::Instance().nRate, c.rate);
        EXPECT_EQ(G1FrameRate::Instance().nMode, c.policyMode);
        EXPECT_EQ(GetCoreOption(CORE_OPTION_FRAME_RATE), c.option8);
        EXPECT_EQ(GetCoreOption(CORE_OPTION_ANIMATED_BUILDINGS), 0);
        EXPECT_NEAR(h.director().animationInterval(), 1.0 / c.rate, 1e-9);
    }
}

TEST_F(InitSceneTest, TheCoreStartsOnceAndItsOptionsAreReadOnce) {
    ASSERT_TRUE(WriteCommon({{"Options", {{"1", "-1"}, {"3", "7"}}}}));
    KuiInit *first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s_nShellCalls, 1);
    EXPECT_TRUE(g_bInitCore);
    EXPECT_EQ(g_pCoreShell, &shell);
    std::vector<int> options;
    for (int i = 0; i < CORE_OPTION_COUNT; ++i)
        options.push_back(GetCoreOption(i));
    // The whole option array is compared, so a stray write to another option shows too. The saved
    // -1 for option 1 gives way to the default of 100, while the 7 for option 3 is taken as it
    // stands.
    std::vector<int> expected(CORE_OPTION_COUNT, 0);
    expected[0] = expected[1] = 100;
    expected[14] = 1;
    expected[3] = 7;
    expected[8] = 40; // the frame rate's
    EXPECT_EQ(options, expected);
    EXPECT_EQ(shell.Named("SetRepresentAreaSize"), std::vector<std::string>{"SetRepresentAreaSize 1280 720"});
    EXPECT_EQ(shell.Named("SetCallDataChangedNofify"), std::vector<std::string>{"SetCallDataChangedNofify 1"});
    EXPECT_EQ(shell.Named("OperationRequest"),
              std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " 0 1"});
    EXPECT_EQ(HostCalls("logAppEvent"), 1);

    // a later start scene: no new core start, options kept, the frame rate read again
    ASSERT_TRUE(WriteCommon({{"Options", {{"3", "9"}, {"FrameRateMode", "45"}}}}));
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(s_nShellCalls, 1);
    EXPECT_EQ(GetCoreOption(3), 7);
    EXPECT_EQ(G1FrameRate::Instance().nRate, 45);
    EXPECT_EQ(shell.Named("OperationRequest").size(), 2u);
}

TEST_F(InitSceneTest, TitleMusicAndVolumes) {
    // The music file has to exist on disk for the title music to be found. Saved volumes are
    // percentages, so 40 becomes 0.4.
    ASSERT_TRUE(WriteFile(dir.file("music/music002.mp3"), std::string("mp3")));
    ASSERT_TRUE(WriteCommon({{"Options", {{"0", "40"}, {"1", "70"}}}}));
    ASSERT_NE(Open(), nullptr);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.7f);
    EXPECT_NE(audio.musicPath().find("music/music002.mp3"), std::string::npos) << audio.musicPath();
    EXPECT_TRUE(audio.isMusicPlaying());

    // without the audio engine: no music and no volumes
    g_pSound = nullptr;
    // Earlier calls are dropped, so the empty record below speaks for the second scene alone.
    audio.clearCalls();
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(audio.calls().empty());
}

TEST_F(InitSceneTest, OnlyInterfaceSoundsArePreloaded) {
    std::vector<std::string> queued;
    auto record = [&](const char *name) { queued.push_back(name); };
    int count = 0;
    const KSoundLength *table = g_GetSoundLengthTable(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(table[i].pName);
    KuiInit::preloadSFX(names, record);
    EXPECT_EQ(queued.size(), 30u);

    queued.clear();
    // Two of these names pass. Those with "..", with a colon, from the music folder, with another
    // sound name or 600 characters long are left out. Accepted names are queued as given;
    // SoundPakName() is what lowers the case, turns the slashes and drops the leading one.
    KuiInit::preloadSFX({"\\Sound\\Select\\X.WAV", "sound/../x.wav", "sound/a:b.wav", "/assets/data/sound/sound_i1.wav",
                         "music/sound_i.wav", "sound/other.wav", std::string(600, 'a')},
                        record);
    EXPECT_EQ(queued, (std::vector<std::string>{"\\Sound\\Select\\X.WAV", "/assets/data/sound/sound_i1.wav"}));
    EXPECT_EQ(KuiInit::SoundPakName("\\Sound\\Select\\X.WAV"), "pak:sound/select/x.wav");
    EXPECT_EQ(KuiInit::SoundPakName("sound/../x.wav"), "");
}

TEST_F(InitSceneTest, LoginGoesToTheServerListUntilAServerWasChosen) {
    struct Case {
        const char *index; // null: absent
        const char *scene;
    } cases[] = {{"0", SceneNames::kLogin},
                 {"3", SceneNames::kLogin},
                 {"-1", SceneNames::kServers},
                 {nullptr, SceneNames::kServers}};
    // One scene serves the four cases, so the server index has to be read when the button is
    // pressed and not when the scene opens.
    KuiInit *scene = Open();
    ASSERT_NE(scene, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index ? c.index : "absent");
        std::vector<std::pair<std::string, std::string>> keys;
        if (c.index)
            keys.push_back({"ServerIndex", c.index});
        ASSERT_TRUE(WriteCommon({{"LastSelServer", keys}}));
        // Clears the record of opened scenes, so the one name found below belongs to this press.
        testsupport::ClearSceneTable();
        scene->mainLoginCallback(nullptr);
        ASSERT_EQ(testsupport::OpenedSceneNames().size(), 1u);
        EXPECT_EQ(testsupport::OpenedSceneNames()[0], c.scene);
    }
}

TEST_F(InitSceneTest, RegistrationOpensOnlyHttpsAddresses) {
    // Trailing blanks and slashes are trimmed before the address is used, so "/// " comes down to
    // nothing. Only an https address reaches the host; the other rows leave a log line and no
    // call.
    struct Case {
        std::string value;
        const char *opened; // null: only the log line
    } cases[] = {
        {"https://127.0.0.1/reg/ \t", "https://127.0.0.1/reg"},
        {"http://127.0.0.1/reg", nullptr},
        {"ftp://x", nullptr},
        {"/// ", nullptr},
    };
    KuiInit *scene = Open();
    ASSERT_NE(scene, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(WriteFile(dir.file("Settings/ServerList.ini"), testsupport::ServerListText({}, c.value)));
        linuxHost->clearCalls();
        testsupport::LogCapture log;
        scene->mainRegisterCallback(nullptr);
        std::string url;
        EXPECT_EQ(HostCalls("openAccountRegistration", &url), c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_EQ(url, c.opened);
        }
        EXPECT_EQ(log.count("Account registration API is missing from ServerList.ini"), c.opened ? 0u : 1u);
    }
    // the web site: only with an address set
    linuxHost->clearCalls();
    scene->mainWebsiteCallback(nullptr);
    EXPECT_EQ(HostCalls("openURL"), 0);
    // The call before this one found no address and did nothing, so the single openURL counted
    // below comes from the second press.
    host::setSetting(KuiInit::kSettingWebsiteUrl, "https://127.0.0.1/site");
    scene->mainWebsiteCallback(nullptr);
    std::string url;
    EXPECT_EQ(HostCalls("openURL", &url), 1);
    EXPECT_EQ(url, "https://127.0.0.1/site");
}

TEST_F(InitSceneTest, ButtonsLeafAndVersionText) {
    KuiInit *scene = Open();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->menu(), nullptr);
    EXPECT_EQ(scene->menu()->children().size(), 4u);
    EXPECT_EQ(scene->menu()->parent(), scene);
    ASSERT_NE(scene->leaf(), nullptr);
    ASSERT_NE(scene->label(), nullptr);
    EXPECT_EQ(scene->label()->string(), "Số hiệu phiên bản: 2024");
    // the leaf moves through its frames
    eng::Texture *first = scene->leaf()->texture();
    // Six frames are enough for the leaf to move on to another texture.
    h.step(6);
    EXPECT_NE(scene->leaf()->texture(), first);
}

TEST_F(InitSceneTest, QuitReleasesTheStartedCoreThenEnds) {
    KuiInit *scene = Open();
    ASSERT_NE(scene, nullptr);
    // Set to zero here so that only a release made by quitting is counted.
    core.releases = 0;
    scene->mainQuitCallback(nullptr);
    EXPECT_EQ(core.releases, 1);
    EXPECT_TRUE(h.director().isEnded());
}

TEST_F(InitSceneTest, TappingLoginOpensTheServerList) {
    KuiInit *scene = Open();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->menu(), nullptr);
    eng::Node *login = scene->menu()->children()[0];
    // The tap needs screen coordinates, so the middle of the first button is converted from the
    // button's own space. No server index is saved in this test, hence the server list and not the
    // login scene.
    eng::Vec2 p =
        login->convertToWorldSpace(eng::Vec2(login->contentSize().width / 2, login->contentSize().height / 2));
    testsupport::Tap(p.x, p.y);
    h.step();
    EXPECT_EQ(testsupport::OpenedSceneNames(), std::vector<std::string>{SceneNames::kServers});
}

class InitSceneWithoutASprite : public InitSceneTest {
protected:
    void SetUp() override {
        // Set before the base SetUp() runs, so the sprite is already missing when the fixture
        // prepares its files.
        missingSprites = {KuiInit::kRegisterSprite};
        InitSceneTest::SetUp();
    }
};

TEST_F(InitSceneWithoutASprite, ShowsNoMenu) {
    KuiInit *scene = Open();
    ASSERT_NE(scene, nullptr);
    // One missing button picture leaves out the whole menu, not just that button, while the leaf
    // and the version text still appear.
    EXPECT_EQ(scene->menu(), nullptr);
    EXPECT_EQ(scene->childByTag(KuiInit::TAG_MENU), nullptr);
    EXPECT_NE(scene->leaf(), nullptr);
    EXPECT_EQ(scene->label()->string(), "Số hiệu phiên bản: 2024");
}

} // namespace
