/*
 * Checks the bytes a ping and a click on an object put on the wire, sent through g_pNetClient and
 * a started connection to a loopback server. The player pools live in an inner block and are gone
 * before the client is unregistered and cleaned up. Afterwards g_pNetClient must still be usable
 * and report no connection.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/player/player.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/obj.h"
#include "core/world/sub_world.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "net_test_helpers.h"
#include "support/core_pools.h"

using namespace nettest;
using testsupport::LoopbackServer;
namespace step = testsupport::step;

// The player's own messages through the registered network client and a real game connection.
TEST(PlayerWire, PingAndObjectClickReachTheServer) {
    LoopbackServer server(LoopbackServer::Role::Game, {step::Hello44(0x0BADF00Du, 0x12345678u), step::Receive(10)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    g_pClient = client.get();
    g_InstallNetClient();
    {
        coretest::Pools pools;
        KPlayer &me = Player[CLIENT_PLAYER_INDEX];
        EXPECT_TRUE(g_pNetClient->HasGameConnection());
        // The ping carries the clock, so this value comes back as 04 03 02 01 after id 0x6B.
        l_Time = 0x01020304;
        me.PingServer();
        testsupport::Bytes got;
        ASSERT_TRUE(server.nextPayload(got, 5000));
        EXPECT_EQ(got, (testsupport::Bytes{0x6B, 0x04, 0x03, 0x02, 0x01}));

        coretest::PlaceNpcAt(Npc[1], 0, 0); // makes the window's regions
        // The click sends this region id and not the index 2 stored in the object. It goes out as
        // 02 00 03 00, followed by the object id as 0D 0C 0B 0A.
        SubWorld[0].m_Region[2].m_RegionID = 0x00030002;
        Object[20].m_dwID = 0x0A0B0C0D;
        Object[20].m_nKind = 2;
        Object[20].m_nRegionIdx = 2;
        me.ObjMouseClick(20);
        ASSERT_TRUE(server.nextPayload(got, 5000));
        EXPECT_EQ(got, (testsupport::Bytes{0x6D, 0x02, 0x00, 0x03, 0x00, 0x0D, 0x0C, 0x0B, 0x0A}));
        // The clock is a global and would otherwise keep the test value.
        l_Time = 0;
    }
    g_SetNetClient(nullptr);
    g_pClient = nullptr;
    client->Cleanup(0);
    EXPECT_FALSE(g_pNetClient->HasGameConnection()) << "the stand-in has none";
}
