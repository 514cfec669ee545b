// The main scene's update pumping a real game connection into the real handlers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/wall_clock.h"
#include "core/npc/npc_set.h"
#include "core/world/core_shell.h"
#include "core/world/sub_world.h"
#include "net/client_globals.h"
#include "net/protocol_size.h"
#include "net/world_server.h"
#include "render/perf.h"
#include "support/map_writer.h"
#include "support/scene_harness.h"
#include "support/world_msg_writer.h"

namespace {

using testsupport::SceneHarness;

TEST(GameWorldPump, FrameReachesTheHandlersWithinTheUpdate) {
    g_InitProtocol();
    SceneHarness h;
    ASSERT_TRUE(h.ok());
    ASSERT_TRUE(testsupport::WriteMapList(h.pak.dir().path(), {{testsupport::NpcWorld::MAP_ID, "test", "Test Town"}}));
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = SceneHarness::game();
    ASSERT_NE(w, nullptr);

    testsupport::SyncNpcFields mon;
    mon.id = 5000;
    mon.x = nettest::WorldMsgWorld::CX + 200;
    mon.y = nettest::WorldMsgWorld::CY;
    nettest::WorldServer s(
        {testsupport::Concat({testsupport::SyncWorldMsg(nettest::EntryWorldFields()), testsupport::SyncNpcMsg(mon)})},
        true);
    ASSERT_TRUE(s.ok);
    h.UseRealFacade();
    // Every buffer moves the deadline to the wall clock + 10, which now differs from init's.
    h.clock.setWallSeconds(1800000000);
    // Not yet due, so that the draw's watchdog leaves the connection alone until the frame comes.
    w->m_Reconnect.m_nNetDeadline = 1800000000 + 5;
    const int nInitDeadline = w->m_Reconnect.m_nNetDeadline;
    // The frame is staged by the socket thread; the update that drains it dispatches it at once.
    for (int i = 0; i < 1000 && w->m_Reconnect.m_nNetDeadline == nInitDeadline; ++i) {
        usleep(1000);
        h.step();
    }
    ASSERT_NE(w->m_Reconnect.m_nNetDeadline, nInitDeadline);
    EXPECT_GT(NpcSet.SearchID(5000), 0);
    EXPECT_EQ(SubWorld[0].m_nMapID, testsupport::NpcWorld::MAP_ID);
    EXPECT_EQ(w->m_Reconnect.m_nNetDeadline, static_cast<int>(g_WallClockSeconds()) + 10);

    // With the profiler on and the game connection there, the pump is a section of its own.
    setenv("DEBUG_G1_FRAME_PROFILE", "1", 1);
    G1PerfReset();
    h.step();
    unsetenv("DEBUG_G1_FRAME_PROFILE");
    EXPECT_EQ(G1PerfData().calls[G1_PERF_NETWORK], 1u);
    EXPECT_GE(G1PerfData().calls[G1_PERF_UPDATE], 1u);
    G1PerfReset();
    h.UseRecordingFacade();
}

// While a reconnect waits, the game connection's bytes stay where they are.
TEST(GameWorldPump, ReconnectStatesLeaveTheGameConnectionUnread) {
    g_InitProtocol();
    SceneHarness h;
    ASSERT_TRUE(h.ok());
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = SceneHarness::game();
    ASSERT_NE(w, nullptr);
    testsupport::SyncNpcFields mon;
    mon.id = 5001;
    mon.x = nettest::WorldMsgWorld::CX;
    mon.y = nettest::WorldMsgWorld::CY;
    nettest::WorldServer s({testsupport::SyncNpcMsg(mon)}, true);
    ASSERT_TRUE(s.ok);
    h.UseRealFacade();
    for (int state :
         {static_cast<int>(CAutoReconnect::RECONNECT_GIVEN_UP), static_cast<int>(CAutoReconnect::RECONNECT_WAIT)}) {
        w->m_Reconnect.m_nReconnectState = state;
        for (int i = 0; i < 50; ++i) {
            usleep(2000);
            h.step();
        }
        EXPECT_LE(NpcSet.SearchID(5001), 0) << state;
    }
    w->m_Reconnect.m_nReconnectState = CAutoReconnect::RECONNECT_NONE;
    for (int i = 0; i < 500 && NpcSet.SearchID(5001) <= 0; ++i) {
        usleep(2000);
        h.step();
    }
    EXPECT_GT(NpcSet.SearchID(5001), 0);
    h.UseRecordingFacade();
}

} // namespace
