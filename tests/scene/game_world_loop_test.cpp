/*
 * Drives a built game scene frame by frame through a harness and checks the results: how many
 * logic frames run, what a change of map does, what gets logged and profiled, and when the scene
 * goes away. A fixture test usually prepares globals or files, calls Built(), advances with
 * h.step(count, microseconds), then reads the scene's members, the calls recorded by the fake core
 * shell, or global counters. Whatever the scene takes in while it is being built has to be in
 * place before Built(). Much of the state is global, so several tests put values back at the end.
 * The plain TEST cases do without the fixture and cover map scale from settings, time conversion
 * and the overhead-player check.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/clock.h"
#include "core/npc/npc.h"
#include "core/world/sub_world.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "render/perf.h"
#include "render/sprite_helpers.h"
#include "render/visual_batch.h"
#include "scene/game_world.h"
#include "scene/source_time.h"
#include "support/log_capture.h"
#include "support/scene_harness.h"
#include "support/scene_opens.h"
#include "ui/base/scene_table.h"

namespace {

using testsupport::SceneHarness;

// Counts every "Breathe" call still in the shell's record, so a test that wants the count for one
// step clears h.shell.calls just before it.
size_t Breaths(const testsupport::FakeCoreShell &s) {
    return s.Named("Breathe").size();
}

// The logic frame number the clock calls for at 18 frames a second: 55 ms gives 990 / 1000 = 0, 56
// ms gives 1, 1000 ms gives 18. The product is taken in 64 bits because 32 bits would overflow
// after about 238 million ms, a little under three days.
uint32_t Target() {
    return static_cast<uint32_t>(uint64_t(uint32_t(g_cTimer.GetElapse())) * 18 / 1000);
}

// SubWorld[0] is global and outlives the harness, so the map ID found at the start is kept and
// written back after each test.
class GameWorldLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        m_nMapId = SubWorld[0].m_nMapID;
    }
    void TearDown() override { SubWorld[0].m_nMapID = m_nMapId; }
    // Building is left to each test rather than done in SetUp, so that a test can first change
    // settings, the clock or the layout. Returns null when the build fails, which callers must
    // check before using the scene.
    GameWorld *Built() {
        if (!h.Build())
            return nullptr;
        return SceneHarness::game();
    }
    void SetMap(int nMapId) { SubWorld[0].m_nMapID = nMapId; }

    SceneHarness h;
    // Also serves the tests as the ordinary map to go back to after a battle map.
    int m_nMapId = 0;
};

// A two-second pause runs exactly three logic frames and catches the counter up.
TEST_F(GameWorldLoopTest, CatchUpIsAtMostThreeFrames) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    h.step(5);
    h.shell.calls.clear();
    // Two seconds make 36 frames due. Three are run, and the counter still lands on the clock's
    // target, so the other 33 are dropped instead of being carried into later steps.
    h.step(1, 2000000);
    EXPECT_EQ(Breaths(h.shell), 3u);
    EXPECT_EQ(w->m_nGameLoop, Target());
    EXPECT_TRUE(w->isGameLoopPerfect());
}

TEST_F(GameWorldLoopTest, EighteenFramesASecond) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    // Clock and counter are zeroed together so that both count from the same moment; otherwise the
    // first steps would run catch-up frames and spoil the total of 18.
    g_cTimer.Start();
    w->m_nGameLoop = 0;
    h.shell.calls.clear();
    size_t nMost = 0;
    for (int i = 0; i < 60; ++i) {
        // The record is not cleared inside the loop, so the frames of one step are the difference
        // between two totals. At most one per step shows that the 18 are spread out and not run in
        // bursts.
        const size_t before = Breaths(h.shell);
        h.step();
        nMost = std::max(nMost, Breaths(h.shell) - before);
    }
    EXPECT_EQ(Breaths(h.shell), 18u);
    EXPECT_LE(nMost, 1u);
    // Behind the clock, the scene is not perfect.
    w->m_nGameLoop = 0;
    EXPECT_FALSE(w->isGameLoopPerfect());
}

TEST_F(GameWorldLoopTest, CounterRestartsWithTheCoreClock) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    h.step(3);
    // A counter this high makes the next step start the count again from 0. The one-second step
    // after it then lands on 18, which shows that the clock restarted too and not just the
    // counter.
    w->m_nGameLoop = 2000001;
    h.shell.calls.clear();
    h.step(1, 1000);
    // The core clock restarted at this frame: nothing is due yet.
    EXPECT_EQ(w->m_nGameLoop, 0u);
    EXPECT_EQ(Breaths(h.shell), 0u);
    h.step(1, 1000000);
    EXPECT_EQ(w->m_nGameLoop, 18u);
    // 18 frames are due after the restart, but the limit of three per step still holds.
    EXPECT_EQ(Breaths(h.shell), 3u);
}

TEST_F(GameWorldLoopTest, LogicFramesRunInsideTheVisualBatch) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    std::vector<std::string> seen;
    // The state is noted from within the logic frame, the only moment at which it can be seen, and
    // compared after the step.
    h.shell.onBreathe = [&] {
        seen.push_back(G1VisualBatchQueuing(w) ? "active owned" : "not queuing for the scene");
    };
    h.step(1, 100000);
    // Without this check the loop below would pass even if no logic frame had run.
    EXPECT_FALSE(seen.empty());
    for (const std::string &s : seen)
        EXPECT_EQ(s, "active owned");
    // No frame due: the batch is still opened and flushed once, then closed.
    w->m_nGameLoop = Target() + 5;
    // The flush count keeps running, so the test compares against a snapshot. With the counter
    // five frames ahead, a 1 ms step cannot make a frame due.
    const uint32_t uFlushes = G1VisualBatchFlushCount();
    h.shell.calls.clear();
    h.step(1, 1000);
    EXPECT_EQ(Breaths(h.shell), 0u);
    EXPECT_EQ(G1VisualBatchFlushCount(), uFlushes + 1);
    EXPECT_FALSE(G1VisualBatchQueuing(w));
    // The callback holds references to locals of this test, while the shell belongs to the fixture
    // and lives longer, so it is detached before they go out of scope.
    h.shell.onBreathe = nullptr;
}

// Each row closes one gate: a null core shell, or a reconnect state other than RECONNECT_NONE. The
// map is switched to battle and back in every row, because that part of the update must not depend
// on the gates.
TEST_F(GameWorldLoopTest, NoFacadeOrReconnectMeansNoLogicFrames) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char *name;
        int state;
        bool facade;
    };
    for (const Case &c : {Case{"no facade", CAutoReconnect::RECONNECT_NONE, false},
                          Case{"waiting", CAutoReconnect::RECONNECT_WAIT, true},
                          Case{"given up", CAutoReconnect::RECONNECT_GIVEN_UP, true}}) {
        w->m_Reconnect.m_nReconnectState = c.state;
        g_pCoreShell = c.facade ? &h.shell : nullptr;
        h.shell.calls.clear();
        SetMap(379);
        // Half a second would make nine frames due, so a count of zero comes from the gate and not
        // from a lack of elapsed time.
        h.step(1, 500000);
        EXPECT_EQ(Breaths(h.shell), 0u) << c.name;
        // The battle-map switch runs whatever the state.
        EXPECT_TRUE(w->m_pTeam2->IsTongKimMode()) << c.name;
        SetMap(m_nMapId);
        h.step();
        EXPECT_FALSE(w->m_pTeam2->IsTongKimMode()) << c.name;
    }
    w->m_Reconnect.m_nReconnectState = CAutoReconnect::RECONNECT_NONE;
    // The shell pointer is global and the last row need not leave it as it was, so it is restored
    // along with the reconnect state.
    g_pCoreShell = &h.shell;
}

TEST_F(GameWorldLoopTest, BattleMapShowsTheSidePanelInBattleMode) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    // Hidden first, so that finding the panel visible later can only be the work of the map
    // switch.
    w->m_pTeam2->setVisible(false);
    SetMap(379);
    h.step();
    EXPECT_TRUE(w->m_pTeam2->IsTongKimMode());
    EXPECT_TRUE(w->m_pTeam2->isVisible());
    EXPECT_EQ(w->m_pTeam2->position(), eng::Vec2(1000, 300));
    // A second frame on the same map must leave the mode on; this would catch a switch that
    // toggles on each frame.
    h.step();
    EXPECT_TRUE(w->m_pTeam2->IsTongKimMode());

    SetMap(m_nMapId);
    h.step();
    EXPECT_FALSE(w->m_pTeam2->IsTongKimMode());
    EXPECT_FALSE(w->m_pTeam2->isVisible());
    EXPECT_EQ(w->m_pTeam2->position(), eng::Vec2(1400, 300));
}

TEST_F(GameWorldLoopTest, CampaignButtonFollowsTheBattleMap) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    eng::MenuItem *b = w->m_pCampaignButton;
    ASSERT_NE(b, nullptr);
    SetMap(324);
    h.step();
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(b->position(), eng::Vec2(1120, 600));

    // Gives the scene something to clean up when the battle map is left: an open panel with its
    // flag, a report text with a position, and one child entry. All of it must be gone after a
    // single step on the ordinary map.
    eng::Node *pPanel = eng::Node::create();
    w->addChild(pPanel, GameWorld::HUD_Z, GW_TAG_CAMPAIGN);
    w->SetPanelOpen(GW_TAG_CAMPAIGN, true);
    std::strcpy(m_CampaignInfo.szText, "spr\\report.spr");
    m_CampaignInfo.nX = 4;
    m_mapCampainChild[3] = KCampaignInfo{};
    SetMap(m_nMapId);
    h.step();
    EXPECT_EQ(w->childByTag(GW_TAG_CAMPAIGN), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_CAMPAIGN));
    EXPECT_EQ(m_CampaignInfo.szText[0], 0);
    EXPECT_EQ(m_CampaignInfo.nX, 0);
    EXPECT_TRUE(m_mapCampainChild.empty());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->position(), eng::Vec2(1120, 660));
}

TEST_F(GameWorldLoopTest, VisualBatchCountsAreLoggedEveryFiveSeconds) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    G1VisualBatchReset();
    // The five seconds are counted from this step, so it has to come before the counters are
    // filled and the log is captured.
    h.step(); // the stamp
    testsupport::LogCapture log;
    G1VisualBatchCountersShared().requested = 7;
    G1VisualBatchCountersShared().applied = 7;
    // 4.999 s is just short of the interval, so nothing is logged. The next step adds 1 ms,
    // reaches 5 s exactly, writes one line and sets both counters back to zero.
    h.step(1, 4999000);
    EXPECT_EQ(log.count("G1VisualBatch"), 0u);
    h.step(1, 1000);
    EXPECT_EQ(log.count("I/G1VisualBatch: requested=7 applied=7"), 1u);
    EXPECT_EQ(G1VisualBatchCountersShared().requested, 0u);
    EXPECT_EQ(G1VisualBatchCountersShared().applied, 0u);
}

TEST_F(GameWorldLoopTest, ProfilerSamplesTheSections) {
    // Set before the build so that the property is already there whenever the scene first reads
    // it, and removed after the step so that later tests run unprofiled.
    setenv("DEBUG_G1_FRAME_PROFILE", "1", 1);
    G1PerfReset();
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    h.step(1, 100000);
    unsetenv("DEBUG_G1_FRAME_PROFILE");
    const G1PerfRecord &r = G1PerfData();
    EXPECT_GE(r.calls[G1_PERF_UPDATE], 1u);
    EXPECT_GE(r.calls[G1_PERF_CORE], 1u);
    // No game connection: no network sample.
    EXPECT_EQ(r.calls[G1_PERF_NETWORK], 0u);
    G1PerfReset();
}

// The harness's clock stands still inside a frame; the sections still measure the frame's work,
// the draw's parts within the draw.
TEST_F(GameWorldLoopTest, ProfilerMeasuresSectionsWhileTheSceneClockStands) {
    setenv("DEBUG_G1_FRAME_PROFILE", "1", 1);
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    h.step(); // the property is read
    // Drops what the build and the first step recorded, so the next step is measured alone and the
    // draw and update sections can be expected exactly once.
    G1PerfReset();
    h.step();
    unsetenv("DEBUG_G1_FRAME_PROFILE");
    const G1PerfRecord &r = G1PerfData();
    ASSERT_EQ(r.calls[G1_PERF_DRAW], 1u);
    ASSERT_EQ(r.calls[G1_PERF_UPDATE], 1u);
    EXPECT_GT(r.totalMs[G1_PERF_DRAW], 0.0);
    EXPECT_GT(r.totalMs[G1_PERF_UPDATE], 0.0);
    EXPECT_GT(r.totalMs[G1_PERF_CORE], 0.0);
    // The four parts are nested in the draw, so their sum cannot exceed the draw's own time. The
    // core section is likewise bounded by the update that contains it.
    double parts = 0;
    for (int i : {G1_PERF_HUD, G1_PERF_SCENE, G1_PERF_NPC, G1_PERF_HUD_TAIL}) {
        EXPECT_EQ(r.calls[i], 1u) << G1PerfSectionName(i);
        parts += r.totalMs[i];
    }
    EXPECT_GT(r.totalMs[G1_PERF_HUD], 0.0);
    EXPECT_LE(parts, r.totalMs[G1_PERF_DRAW]);
    EXPECT_LE(r.totalMs[G1_PERF_CORE], r.totalMs[G1_PERF_UPDATE]);
    G1PerfReset();
}

TEST_F(GameWorldLoopTest, MapScaleMovesTheTwelveWorldNodes) {
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    eng::Node *const nodes[] = {w->m_pBigMapLayer,         w->m_pMapLayer,         w->m_pMissileLayer,
                                w->m_pMissileSpecialLayer, w->m_pJoyLayer,         w->m_pNpcLayer,
                                w->m_pNpcStateLayer,       w->m_pObjectLayer,      w->m_pObjAboveLayer,
                                w->m_pDamageLayer,         w->m_pNpcOverheadLayer, w->m_pMapNodeRoot};
    // Scale 2 with position (-640, -360) leaves the point (640, 360) where it was: 640 - 2 * 640 =
    // -640 and 360 - 2 * 360 = -360.
    w->setMapScale(2);
    EXPECT_EQ(g_nMapScale, 2.0f);
    for (eng::Node *n : nodes) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->scale(), 2.0f);
        EXPECT_EQ(n->position(), eng::Vec2(-640, -360));
    }
    // The same scale again changes nothing.
    w->m_pMapLayer->setPosition(5, 5);
    w->setMapScale(2);
    // Had the repeated call done its work again, the layer would be back at (-640, -360).
    EXPECT_EQ(w->m_pMapLayer->position(), eng::Vec2(5, 5));
    // HUD containers are not zoomed.
    EXPECT_EQ(w->m_pChatLayer->scale(), 1.0f);
}

TEST(GameWorldMapScaleTest, FromTheCommonSettings) {
    struct Case {
        const char *value; // null: no file; "": no key
        float scale;
        int option;
    };
    // The scale follows 0.6 + 0.019 * value, held between 0.6 and 2.5: 10 gives 0.79, 100 gives
    // 2.5, while -50 and 1000 stop at the ends. The option keeps the unclamped number. A file
    // without the key counts as 10; with no file the scale is 1 and the option is left alone.
    const Case cases[] = {{"100", 2.5f, 100}, {"0", 0.6f, 0},       {"10", 0.79f, 10},  {"", 0.79f, 10},
                          {"-50", 0.6f, -50}, {"1000", 2.5f, 1000}, {nullptr, 1.0f, 33}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no file)");
        SceneHarness local;
        // 33 matches no value in the settings files, so finding it after the build proves that the
        // option was not written.
        SetCoreOption(CORE_OPTION_ZOOM, 33);
        if (c.value && *c.value) {
            ASSERT_TRUE(local.WriteCommonSettings(c.value));
        }
        if (c.value && !*c.value) {
            ASSERT_TRUE(testsupport::WriteFile(local.pak.dir().file("UserData/UiCommon.ini"), "[Options]\n"));
        }
        ASSERT_NE(local.Build(), nullptr);
        ASSERT_NE(SceneHarness::game(), nullptr);
        EXPECT_NEAR(g_nMapScale, c.scale, 1e-5);
        EXPECT_NEAR(SceneHarness::game()->m_pMapLayer->scale(), c.scale, 1e-5);
        EXPECT_EQ(GetCoreOption(CORE_OPTION_ZOOM), c.option);
    }
}

TEST(GetSourceTimeTest, SevenHoursAhead) {
    // 0 is a real answer for both the day of the year (1 January) and the weekday (Sunday), which
    // is why -1 marks a field as not checked.
    struct Case {
        const char *name;
        int year, mon, mday, hour, min;                               // UTC
        int wantYear, wantMon, wantMday, wantHour, wantMin, wantYday; // -1: not checked
        int wantWday;
    };
    // The rows sit on either side of midnight after adding seven hours: 16:59 becomes 23:59 on the
    // same day, 20:00 becomes 03:00 on the next. The February rows cover the leap rule: 2000 and
    // 2024 have a 29th, 2023 and 2100 do not.
    const Case cases[] = {
        {"new year", 2023, 12, 31, 20, 0, 2024, 1, 1, 3, 0, 0, -1},
        {"same day", 2023, 12, 31, 16, 59, 2023, 12, 31, 23, 59, 364, -1},
        {"leap February", 2024, 2, 28, 18, 0, 2024, 2, 29, 1, 0, -1, -1},
        {"plain February", 2023, 2, 28, 18, 0, 2023, 3, 1, 1, 0, -1, -1},
        {"century", 2100, 2, 28, 18, 0, 2100, 3, 1, 1, 0, -1, -1},
        {"four centuries", 2000, 2, 28, 18, 0, 2000, 2, 29, 1, 0, -1, -1},
        {"Saturday night", 2024, 1, 6, 23, 0, 2024, 1, 7, 6, 0, -1, 0},
    };
    for (const Case &c : cases) {
        // struct tm counts years from 1900 and months from 0. timegm reads the fields as UTC, so
        // the result does not depend on the time zone of the machine.
        struct tm utc = {};
        utc.tm_year = c.year - 1900;
        utc.tm_mon = c.mon - 1;
        utc.tm_mday = c.mday;
        utc.tm_hour = c.hour;
        utc.tm_min = c.min;
        const time_t t = timegm(&utc);
        const struct tm *p = GetSourceTime(t);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->tm_year + 1900, c.wantYear) << c.name;
        EXPECT_EQ(p->tm_mon + 1, c.wantMon) << c.name;
        EXPECT_EQ(p->tm_mday, c.wantMday) << c.name;
        EXPECT_EQ(p->tm_hour, c.wantHour) << c.name;
        EXPECT_EQ(p->tm_min, c.wantMin) << c.name;
        if (c.wantYday >= 0) {
            EXPECT_EQ(p->tm_yday, c.wantYday) << c.name;
        }
        if (c.wantWday >= 0) {
            EXPECT_EQ(p->tm_wday, c.wantWday) << c.name;
        }
    }
}

TEST_F(GameWorldLoopTest, ServerAndDateLabel) {
    // Fills the whole array and leaves no terminating zero, so the label has to limit the length
    // itself; it shows 127 characters. Name and clock are set before the build because the label
    // is checked without a step in between.
    std::memset(m_ClientChoices.szServerName, 'a', sizeof(m_ClientChoices.szServerName));
    h.clock.setWallSeconds(1704052800); // 31 Dec 2023 20:00 UTC
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->m_pServerDateLabel, nullptr);
    // 20:00 UTC plus seven hours is 03:00 on the next day, so the label already shows the new
    // year.
    EXPECT_EQ(w->m_pServerDateLabel->string(), std::string(127, 'a') + " - 01/01/2024");
    EXPECT_EQ(w->m_pServerDateLabel->color(), eng::Color3B(0, 255, 0));
}

TEST_F(GameWorldLoopTest, ReplacedFromItsOwnUpdateGoesAfterTheFrame) {
    // Gives the quit an empty scene to open, so the test does not depend on the real start scene.
    g_RegisterSceneFactory(SceneNames::kStart, [] { return eng::Scene::create(); });
    // Two HUD nodes recorded for the safe area: their records go with the scene.
    testsupport::SetLayoutKey(h.layout, testsupport::kGameWorldLayoutPath, "Parent_Chat", "SafeArea", "Left");
    testsupport::SetLayoutKey(h.layout, testsupport::kGameWorldLayoutPath, "Chat_InputBg", "SafeArea", "Bottom");
    GameWorld *w = Built();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(KuiLayout::SafeAreaPositionBindings().size(), 2u);
    bool bAliveInFrame = false;
    int nQuits = 0;
    // 200 ms makes several logic frames due, so the callback may run more than once; the counter
    // lets only the first one quit. The global pointer is read straight after the request to show
    // that the scene is still there while its own update is running.
    h.shell.onBreathe = [&] {
        if (nQuits++ == 0) {
            g_pGameWorld->NotifyToQuitGame();
            bAliveInFrame = g_pGameWorld == static_cast<iGameWorld *>(w);
        }
    };
    h.step(1, 200000);
    h.shell.onBreathe = nullptr;
    EXPECT_TRUE(bAliveInFrame);
    // The scene is gone once the step has ended, so w must not be used from here on.
    EXPECT_EQ(g_pGameWorld, nullptr);
    ASSERT_FALSE(testsupport::OpenedSceneNames().empty());
    EXPECT_EQ(testsupport::OpenedSceneNames().back(), SceneNames::kStart);
    // None of its nodes is left in the safe-area records.
    EXPECT_TRUE(KuiLayout::SafeAreaPositionBindings().empty());
    h.step();
    // Registering null takes the factory out again, so it does not stay behind for later tests.
    g_RegisterSceneFactory(SceneNames::kStart, nullptr);
}

TEST_F(GameWorldLoopTest, OpensByNameAsMain) {
    // This test does not go through Built(), so it writes the fixtures itself before opening the
    // scene by name.
    ASSERT_TRUE(h.WriteFixtures());
    g_RegisterMainScene();
    ASSERT_TRUE(g_HasSceneFactory(SceneNames::kMain));
    EXPECT_TRUE(g_OpenScene(SceneNames::kMain));
    // The opened scene is looked up after a frame has run, and it must then hang directly under
    // the director's running scene.
    h.step();
    ASSERT_NE(SceneHarness::game(), nullptr);
    EXPECT_EQ(SceneHarness::game()->parent(), h.engine.director().runningScene());
    g_RegisterSceneFactory(SceneNames::kMain, nullptr);
}

TEST(OverheadPlayerNpcTest, PlayersWithNameInALoadedRegion) {
    testsupport::NpcWorld world;
    KNpc &n = Npc[7];
    struct Case {
        const char *name;
        int index, kind;
        const char *npcName;
        int region;
        bool want;
    };
    // The first row is the one accepted; each of the others changes a single value from it. The
    // fields go to Npc[7] in every row, so the two index rows ask about a different slot.
    const Case cases[] = {
        {"player", 7, 1, "A", 0, true},  {"index 0", 0, 1, "A", 0, false},    {"index 1024", 1024, 1, "A", 0, false},
        {"no name", 7, 1, "", 0, false}, {"no region", 7, 1, "A", -1, false}, {"not a player", 7, 0, "A", 0, false},
    };
    for (const Case &c : cases) {
        n.m_Kind = static_cast<uint8_t>(c.kind);
        std::strcpy(n.m_Name, c.npcName);
        n.m_RegionIndex = c.region;
        EXPECT_EQ(IsOverheadPlayerNpc(c.index), c.want) << c.name;
    }
    // Npc is a global table, so the entry is left with no kind, no name and no region for whatever
    // runs next.
    n.m_Kind = 0;
    n.m_Name[0] = 0;
    n.m_RegionIndex = -1;
}

} // namespace
