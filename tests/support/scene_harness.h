#pragma once

// The main scene on the real engine for the game layer's tests: the NPC world of map 5, an
// engine harness of 1280 x 720 (design the same), the silent audio engine, a recording facade as
// g_pCoreShell, the complete layout file and the HUD assets, and one manual clock that drives the
// director, the base monotonic clock (g_cTimer, g_ClockMs), the wall clock and both time-of-day
// services. Header-only: it needs the game layer, which the support libraries do not link.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/clock.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "base/wall_clock.h"
#include "core/world/client_callback.h"
#include "core/world/core_globals.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "core/world/core_shell.h"
#include "core/world/core_time.h"
#include "core/world/game_world.h"
#include "net/account_messages.h"
#include "net/client_reset.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/layer.h"
#include "platform/engine/time_of_day.h"
#include "render/map_node_root.h"
#include "render/perf.h"
#include "render/visual_batch.h"
#include "render/world_drawer.h"
#include "scene/game_world.h"
#include "support/core_shell_fake.h"
#include "support/data_root.h"
#include "support/engine_harness.h"
#include "support/hud_assets.h"
#include "support/main_scene_layout.h"
#include "support/npc_world.h"
#include "render/renderer_end.h"
#include "support/sprite_pak.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/ui_base.h"
#include "ui/character/information.h"
#include "ui/character/team2.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/news_message.h"
#include "ui/chat/player_fun.h"

namespace testsupport {

// One clock for everything the scene reads: microseconds since an arbitrary start, and the wall
// clock's seconds at that start.
class SceneClock {
public:
    SceneClock() {
        Micros() = 1000000000;
        WallStart() = 1700000000;
        m_pBase = g_SetClockSource(&Base);
        m_pWall = g_SetWallClockSource(&Wall);
        m_pDay = g_SetTimeOfDaySource(&Day);
        eng::setTimeOfDaySource(&DayMs);
    }
    ~SceneClock() {
        g_SetClockSource(m_pBase);
        g_SetWallClockSource(m_pWall);
        g_SetTimeOfDaySource(m_pDay);
        eng::setTimeOfDaySource(nullptr);
    }
    SceneClock(const SceneClock &) = delete;
    SceneClock &operator=(const SceneClock &) = delete;

    void advance(int64_t micros) { Micros() += micros; }
    // The wall clock reads these seconds now; the other clocks are left alone.
    void setWallSeconds(int64_t seconds) { WallStart() = seconds - Micros() / 1000000; }

private:
    // Atomic: socket and loader threads read the clocks too.
    static std::atomic<int64_t> &Micros() {
        static std::atomic<int64_t> s{0};
        return s;
    }
    static std::atomic<int64_t> &WallStart() {
        static std::atomic<int64_t> s{0};
        return s;
    }
    static KClockTime Base() {
        const int64_t us = Micros();
        return KClockTime{us / 1000000, us % 1000000};
    }
    static int64_t Wall() { return WallStart() + Micros() / 1000000; }
    static KTimeOfDay Day() {
        const int64_t us = Micros();
        return KTimeOfDay{WallStart() + us / 1000000, us % 1000000};
    }
    static int64_t DayMs() {
        const int64_t us = Micros();
        return (WallStart() + us / 1000000) * 1000 + (us % 1000000) / 1000;
    }

    KClockSource m_pBase;
    KWallClockSource m_pWall;
    KTimeOfDaySource m_pDay;
};

class SceneHarness {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    static constexpr int64_t kFrameMicros = 16667;

    SceneHarness() {
        eng::AudioEngine::setInstance(std::make_unique<eng::SilentAudioEngine>());
        UseDataRoot(pak.dir().path());
        KuiLayout::Reload();
        G1EndRenderer();
        m_nZoomOption = GetCoreOption(CORE_OPTION_ZOOM);
        g_nMapScale = 1;
        visibleSize = engine.director().visibleSize();
        origin = engine.director().visibleOrigin();
        g_pCoreShell = &shell;
        g_pCoreShell->SetCallDataChangedNofify(&g_ClientCallback);
        shell.calls.clear();
        g_cTimer.Start();
    }
    ~SceneHarness() {
        // The scene goes first, while the fixtures it reads are still there.
        engine.director().reset();
        eng::drainAutoreleasePool();
        // The connections a scene made (its reconnect watchdog opens the account connection
        // once the game connection has been silent long enough) go with it.
        g_StopNetClient();
        KuiLayout::Reload();
        G1EndRenderer();
        g_pCoreShell = nullptr;
        l_pDataChangedNotifyFunc = nullptr;
        g_nMapScale = 1;
        SetCoreOption(CORE_OPTION_ZOOM, m_nZoomOption);
        visibleSize = eng::Size();
        origin = eng::Vec2();
        std::memset(&m_ClientChoices, 0, sizeof(m_ClientChoices));
        std::memset(&m_CampaignInfo, 0, sizeof(m_CampaignInfo));
        m_mapCampainChild.clear();
        _getinidata.ClearFrameInfo();
        m_ImageStore.Init();
        g_UiBase.CloseCommSettingFile(false);
        pak.Close();
        eng::AudioEngine::setInstance(nullptr);
    }
    SceneHarness(const SceneHarness &) = delete;
    SceneHarness &operator=(const SceneHarness &) = delete;

    bool ok() const { return engine.ok(); }

    // The layout table and the HUD assets under the writable folder, and the pak opened.
    bool WriteFixtures() {
        return WriteLayoutFiles(pak.dir().path(), layout) && WriteHudAssets(pak.dir().path(), pak, omitAssets) &&
               pak.Open();
    }
    // "/UserData/UiCommon.ini" with [Options] "12" = value.
    bool WriteCommonSettings(const std::string &value) {
        return WriteFile(pak.dir().file("UserData/UiCommon.ini"), "[Options]\n12=" + value + "\n");
    }
    // Writes the fixtures, builds the scene, runs it and draws one frame. The scene, or null.
    eng::Scene *Build() {
        if (!WriteFixtures())
            return nullptr;
        eng::Scene *s = GameWorld::scene();
        if (!s)
            return nullptr;
        engine.director().runWithScene(s);
        step();
        return s;
    }
    // The running main scene (g_pGameWorld as the scene), or null.
    static GameWorld *game() { return dynamic_cast<GameWorld *>(g_pGameWorld); }

    // The real facade as g_pCoreShell, with the notification callback registered as the start
    // scene does, so that server messages reach the real handlers and their notices the scene.
    // Messages reach the handlers through the real network client (a WorldServer made with it).
    void UseRealFacade() {
        g_pCoreShell = &g_CoreShell;
        g_pCoreShell->SetCallDataChangedNofify(&g_ClientCallback);
    }
    void UseRecordingFacade() {
        l_pDataChangedNotifyFunc = nullptr;
        g_pCoreShell = &shell;
    }

    // Frames, each after every clock moved on by micros.
    void step(int frames = 1, int64_t micros = kFrameMicros) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(micros);
            engine.stepMicros(1, micros);
        }
    }

    // Frames until the main scene's next draw refreshes the status line (and with it the HUD),
    // then that draw's frame. The frames before it pass no time, so the refresh sees the clock
    // where one step of micros puts it.
    void StepThroughStatusRefresh(int64_t micros = kFrameMicros) { StepThrough(&HudFrameCount::StatusDue, micros); }
    // The same for the HUD refresh alone (every 5th frame).
    void StepThroughHudRefresh(int64_t micros = kFrameMicros) { StepThrough(&HudFrameCount::HudDue, micros); }

    NpcWorld world; // first: the pools and the map, and the director reset it makes
    SceneClock clock;
    SpritePak pak; // the writable folder
    EngineHarness engine{kWidth, kHeight, static_cast<float>(kWidth), static_cast<float>(kHeight)};
    FakeCoreShell shell;
    LayoutTable layout = MainSceneLayoutTable();
    std::set<std::string> omitAssets;

private:
    void StepThrough(bool (HudFrameCount::*due)() const, int64_t micros) {
        const GameWorld *w = game();
        for (int i = 0; w && i < HUD_STATUS_EVERY && !(w->HudFrame().*due)(); ++i)
            step(1, 0);
        step(1, micros);
    }

    int m_nZoomOption = 0;
};

} // namespace testsupport
