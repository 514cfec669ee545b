/*
 * Builds a complete small client environment for each test and takes it down again. SetUp() writes
 * the assets, resets the shared globals and installs the fakes; the test then acts on a scene and
 * reads back the shell call count, the host's calls, the INI text and the scenes asked for. Much
 * of this state is global, so whatever SetUp() or a test installs has to be undone in TearDown()
 * or it reaches the next test.
 */
#pragma once

// The start and server scenes' fixture: the game layer's engine and writable folder, the
// start-up layouts, the button and leaf sprites in a real pak, a recording facade reached
// through a counting entry, silent audio, and recording stand-ins for the scenes they open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/init_scene.h"
#include "base/code_page.h"
#include "base/image_store.h"
#include "base/wall_clock.h"
#include "core/world/core_option.h"
#include "core/world/net_client.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/layer.h"
#include "platform/host/host.h"
#include "platform/host/linux_host.h"
#include "platform/host/settings.h"
#include "support/app_assets.h"
#include "support/core_shell_fake.h"
#include "support/files.h"
#include "support/game_test.h"
#include "support/ini_writer.h"
#include "support/picture_writers.h"
#include "support/scene_opens.h"
#include "support/spr_writer.h"
#include "support/sprite_pak.h"
#include "ui/base/frame_rate.h"
#include "ui/base/game_globals.h"
#include "ui/base/scene_table.h"
#include "ui/base/ui_base.h"

namespace testsupport {

class StartRoadTest : public GameTest {
public:
    // Static because CountingCore holds no pointer to the fixture. SetUp() resets the count and
    // points s_pShell at the current test's shell.
    static int s_nShellCalls;
    static FakeCoreShell *s_pShell;
    // The core a start scene reaches: the fake shell, counted as it is handed out; releases counted.
    struct CountingCore : iCoreEntries {
        iCoreShell *GetShell() override {
            ++s_nShellCalls;
            return s_pShell;
        }
        // Only counts the call; the object is not deleted and stays with whoever created it.
        int Release() override {
            ++releases;
            return 1;
        }
        int releases = 0;
    };
    static int64_t Time1000() { return 1000; }

    SpritePak pak;
    FakeCoreShell shell;
    eng::SilentAudioEngine audio;
    host::LinuxHost *linuxHost = nullptr;
    // The sprites to leave out of the pak (UTF-8 paths).
    std::vector<std::string> missingSprites;

    // Makes three solid frames, each pixel of frame f using palette entry f, so the frame on show
    // can be told by its colour: frame 1 is {60, 200, 60}.
    static SprWriter Sprite3(int w, int hgt) {
        SprWriter s;
        s.width = static_cast<uint16_t>(w);
        s.height = static_cast<uint16_t>(hgt);
        s.palette = {{200, 60, 60}, {60, 200, 60}, {60, 60, 200}};
        for (uint8_t f = 0; f < 3; ++f)
            s.AddFrame(static_cast<uint16_t>(w), static_cast<uint16_t>(hgt), 0, 0,
                       std::vector<SprPixel>(size_t(w) * hgt, {f, 255}));
        return s;
    }
    // Turns a UTF-8 sprite path into the name used in the pak: GBK bytes, A to Z in lower case and
    // the first character dropped. The path must not be empty, as substr(1) would throw.
    static std::string PakPath(const char *utf8) {
        std::string path = utf2gbk(utf8);
        for (char &c : path)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return path.substr(1);
    }

    void SetUp() override {
        GameTest::SetUp();
        // missingSprites is compared here with the unconverted paths, so a test must fill it
        // before this SetUp() runs.
        for (const char *sprite : {KuiInit::kLoginSprite, KuiInit::kWebsiteSprite, KuiInit::kRegisterSprite,
                                   KuiInit::kQuitSprite, KuiInit::kLeafSprite}) {
            bool skip = false;
            for (const std::string &m : missingSprites)
                skip = skip || m == sprite;
            if (!skip)
                pak.AddWhole(PakPath(sprite), Sprite3(120, 40));
        }
        // The data root points at the pak's folder just while the pak is opened, then goes to the
        // test's folder, where the layouts and pictures are written.
        UseDataRoot(pak.dir().path());
        ASSERT_TRUE(pak.Open());
        UseDataRoot(dir.path());
        m_ImageStore.Init();
        ASSERT_TRUE(WriteLayouts(AppLayouts()));
        Picture solid;
        solid.width = 40;
        solid.height = 20;
        // Four bytes a pixel, 3200 in all, each 200. The same PNG data goes into every file of the
        // list below, bg.jpg included.
        solid.rgba.assign(40 * 20 * 4, 200);
        for (const char *f :
             {"ui/download/bg.jpg", "ui/textbg_1.png", "ui/textbg_2.png", "ui/selserver.png", "ui/moutain.png"})
            ASSERT_TRUE(WriteFile(dir.file(f), EncodePng(solid)));
        ASSERT_TRUE(g_UiBase.Init());
        for (int i = 0; i < CORE_OPTION_COUNT; ++i)
            SetCoreOption(i, 0);
        G1FrameRate::Instance() = G1FrameRate();
        s_nShellCalls = 0;
        s_pShell = &shell;
        g_bInitCore = false;
        g_pCoreShell = nullptr;
        g_pSound = &audio;
        g_ResetSoundState();
        g_SetWallClockSource(&Time1000);
        // The raw pointer is taken before the move, since lh is empty afterwards. The host is
        // owned elsewhere from then on, so linuxHost is for use only until TearDown() replaces it.
        auto lh = std::make_unique<host::LinuxHost>();
        linuxHost = lh.get();
        host::setHost(std::move(lh));
        testsupport::ClearSceneTable();
        for (const char *name : {SceneNames::kLogin, SceneNames::kServers, SceneNames::kStart})
            g_RegisterSceneFactory(name, [] { return eng::Scene::create(); });
        visibleSize = h.director().visibleSize();
    }
    // The globals that point at the audio and shell members are cleared here, before those members
    // are destroyed with the fixture.
    void TearDown() override {
        testsupport::ClearSceneTable();
        host::setHost(nullptr);
        host::resetSettings();
        g_SetWallClockSource(nullptr);
        g_ResetSoundState();
        g_pSound = nullptr;
        g_pCoreShell = nullptr;
        g_bInitCore = false;
        // SetUp() installs no network client, but one set by a test must not outlast it.
        g_SetNetClient(nullptr);
        G1FrameRate::Instance() = G1FrameRate();
        for (int i = 0; i < CORE_OPTION_COUNT; ++i)
            SetCoreOption(i, 0);
        pak.Close();
        GameTest::TearDown();
    }

    bool WriteCommon(const std::vector<IniSection> &sections) {
        return WriteFile(dir.file("UserData/UiCommon.ini"), IniText(sections));
    }
    std::string CommonText() const { return ReadText(dir.file("UserData/UiCommon.ini")); }
    int Asked(const std::string &name) const { return testsupport::OpenedSceneCount(name); }
    // Counts the calls with exactly this name. If text is given it ends up with the text of the
    // last match, and it is left unchanged when there is none.
    int HostCalls(const std::string &name, std::string *text = nullptr) const {
        int n = 0;
        for (const auto &c : linuxHost->calls())
            if (c.name == name) {
                ++n;
                if (text)
                    *text = c.text;
            }
        return n;
    }
};

// inline lets several test files include this header and still share one variable.
inline int StartRoadTest::s_nShellCalls = 0;
inline FakeCoreShell *StartRoadTest::s_pShell = nullptr;

} // namespace testsupport
