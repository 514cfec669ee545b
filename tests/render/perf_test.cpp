/*
 * Drives the frame profiler with a hand-moved clock and reads back what it logs. Samples go
 * through G1PerfAddSample into one process-wide record, and a draw sample is what closes a window
 * and writes the report once three seconds have passed. The on/off switch comes from an
 * environment variable that G1CoarseProfileStep reads on one call in 32, so the tests count calls
 * to know when a new value takes effect. The last two tests go through a world scene instead, to
 * show that cache counts and the core's own timings end up in the same record.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/world/core_shell.h"
#include "render/perf.h"
#include "render/sprite_frame_cache.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/log_capture.h"
#include "support/world_scene.h"

namespace {

// DEBUG_G1_FRAME_PROFILE for the test's life.
class ProfileSetting {
public:
    explicit ProfileSetting(const char *value) { Set(value); }
    // Leaves the variable unset instead of putting back an earlier value. A change made through
    // Set is noticed only at the profiler's next read.
    ~ProfileSetting() { unsetenv("DEBUG_G1_FRAME_PROFILE"); }
    static void Set(const char *value) { setenv("DEBUG_G1_FRAME_PROFILE", value, 1); }
};

class FrameProfiler : public ::testing::Test {
protected:
    // The clock and log members already exist when this runs, so the window opens on manual time.
    // The record outlives a test, hence the second reset in TearDown.
    void SetUp() override { G1PerfReset(); }
    void TearDown() override { G1PerfReset(); }
    std::vector<std::string> Perf() const {
        std::vector<std::string> out;
        for (const std::string &l : m_Log.lines())
            if (l.find("G1FramePerf") != std::string::npos)
                out.push_back(l);
        return out;
    }

    testsupport::ManualClock m_Clock;
    testsupport::LogCapture m_Log;
};

TEST_F(FrameProfiler, DrawSampleReportsAfterThreeSeconds) {
    G1PerfReset(); // the window opens now
    G1PerfData().npcNodes = 7;
    G1PerfData().missileNodes = -2;
    // One body sample of 2.0 ms comes out as 16 calls and 32 ms, because body timings are sampled
    // one in 16 and the report scales them by that stride.
    G1PerfAddSample(G1_PERF_BODY, 2.0);
    G1PerfAddSample(G1_PERF_UPDATE, 1.5);
    G1PerfAddSample(G1_PERF_UPDATE, 0.5);
    // One millisecond short of the window: the 4.0 ms draw sample is stored but no report is due.
    m_Clock.advanceMs(2999);
    G1PerfAddSample(G1_PERF_DRAW, 4.0);
    EXPECT_TRUE(Perf().empty());
    // At exactly 3000 ms the next draw sample reports, and it is counted first: 4 + 6 = 10 ms over
    // 2 frames, average 5, maximum 6.
    m_Clock.advanceMs(1);
    G1PerfAddSample(G1_PERF_DRAW, 6.0);
    const std::vector<std::string> lines = Perf();
    // A heading line plus one line for each section that had samples: update, draw and body.
    // Sections without calls get no line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("primitive_sample_stride=16 window_ms=3000.0 frames=2 npc_nodes=7 missile_nodes=-2 "
                            "cache_hits=0 cache_misses=0"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("update total_ms=2.000 calls=2 avg_ms=1.000 max_ms=1.500"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("draw total_ms=10.000 calls=2 avg_ms=5.000 max_ms=6.000"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("body total_ms=32.000 calls=16 avg_ms=2.000 max_ms=2.000"), std::string::npos) << lines[3];

    // Reset with a new window; the node counts stay.
    const G1PerfRecord &r = G1PerfData();
    for (int i = 0; i < G1_PERF_SECTION_COUNT; ++i)
        EXPECT_EQ(r.calls[i], 0u) << i;
    EXPECT_EQ(r.npcNodes, 7);
    EXPECT_EQ(r.missileNodes, -2);
    // No time has passed since the report, so this draw falls in the new window and the log stays
    // at four lines.
    G1PerfAddSample(G1_PERF_DRAW, 1.0);
    EXPECT_EQ(Perf().size(), 4u);
}

TEST_F(FrameProfiler, SectionsOutsideTheTableChangeNothing) {
    const G1PerfRecord before = G1PerfData();
    G1PerfAddSample(G1_PERF_SECTION_COUNT, 5.0);
    G1PerfAddSample(-1, 5.0);
    // A reference to the live record, compared with the copy taken before the two bad indexes, one
    // just past the end and one below zero.
    const G1PerfRecord &after = G1PerfData();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(FrameProfiler, PropertyReadEvery32StepsOnly) {
    ProfileSetting p("0");
    G1CoarseProfileStep(); // call 1 reads "0"
    EXPECT_FALSE(G1CoarseProfileEnabled());
    ProfileSetting::Set("1");
    for (int call = 2; call <= 32; ++call) {
        G1CoarseProfileStep();
        for (int i = 0; i < 50; ++i)
            ASSERT_FALSE(G1CoarseProfileEnabled()) << call; // never reads it
    }
    G1CoarseProfileStep(); // 33
    EXPECT_TRUE(G1CoarseProfileEnabled());
    ProfileSetting::Set("0");
    // Reads fall on calls 1, 33, 65 and 97, so the "0" set after call 33 goes unnoticed through
    // call 64.
    for (int call = 34; call <= 64; ++call) {
        G1CoarseProfileStep();
        ASSERT_TRUE(G1CoarseProfileEnabled()) << call;
    }
    G1CoarseProfileStep(); // 65
    EXPECT_FALSE(G1CoarseProfileEnabled());
    ProfileSetting::Set("1x");
    for (int call = 66; call <= 97; ++call)
        G1CoarseProfileStep();
    EXPECT_TRUE(G1CoarseProfileEnabled()); // 97: only the first character counts
}

// The world scene's frames: off, no report in 10 s while the cache counts still gather; on, the
// first report carries them.
TEST_F(FrameProfiler, OffWritesNothingAndCacheCountsCarryOver) {
    ProfileSetting p("0");
    testsupport::WorldScene w;
    ASSERT_TRUE(w.ok());
    // Each frame asks twice for a sprite that does not exist: the first request is a miss, the
    // second is answered from the remembered failure and counts as a hit. That gives one of each
    // per frame.
    auto drawFrame = [&] {
        w.frame({}, [&] {
            LoadSprFrameTexture("missing.spr", 0, false, 0, nullptr);
            LoadSprFrameTexture("missing.spr", 0, false, 0, nullptr);
            if (w.G1CoarseProfileEnabled())
                w.G1PerfAddSample(G1_PERF_DRAW, 1.0);
        });
    };
    for (int i = 0; i < 100; ++i) {
        drawFrame();
        m_Clock.advanceMs(100);
    }
    EXPECT_TRUE(Perf().empty());
    EXPECT_EQ(G1PerfData().cacheHits, 100u);
    EXPECT_EQ(G1PerfData().cacheMisses, 100u);

    ProfileSetting::Set("1");
    // 100 updates are done and the next read is at update 129, so the 29th pass reports; 40 leaves
    // some room.
    for (int i = 0; i < 40 && Perf().empty(); ++i) {
        drawFrame();
        m_Clock.advanceMs(100);
    }
    const std::vector<std::string> lines = Perf();
    ASSERT_FALSE(lines.empty());
    // The switch comes on at update 129, whose draw sample reports before its own counts arrive.
    EXPECT_NE(lines[0].find("frames=1 npc_nodes=0 missile_nodes=0 cache_hits=128 cache_misses=128"), std::string::npos)
        << lines[0];
}

// The core's own recorders reach the drawer's profiler.
TEST_F(FrameProfiler, CoreBreathRecordsThroughTheDrawer) {
    ProfileSetting p("1");
    coretest::Pools pools;
    testsupport::StandInRecorder rec;
    testsupport::FakeScenePlace place(&rec);
    testsupport::WorldScene w;
    ASSERT_TRUE(w.ok());
    // The core finds the profiler through this pointer, so the scene must be the registered world
    // before Breathe runs.
    ASSERT_EQ(g_pGameWorld, static_cast<iGameWorld *>(&w));
    G1CoarseProfileStep();
    ASSERT_TRUE(G1CoarseProfileEnabled());
    EXPECT_EQ(g_CoreShell.Breathe(), 1);
    EXPECT_EQ(G1PerfData().calls[G1_PERF_SIMULATION], 1u);
    EXPECT_EQ(G1PerfData().calls[G1_PERF_SCENE_TICK], 1u);
}

} // namespace
