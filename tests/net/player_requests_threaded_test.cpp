/*
 * Checks the exact bytes of four requests and the order in which they arrive. The client must be
 * connected and started before it is installed as the network client the player code sends
 * through. At the end the registration is undone first, so nothing can send through a client being
 * cleaned up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/player/player.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "net_test_helpers.h"
#include "support/core_pools.h"
#include "support/net_messages.h"

using namespace nettest;
using testsupport::HexBytes;
using testsupport::LoopbackServer;
namespace step = testsupport::step;

// The player's team and trade requests through the real game connection to a loopback server.
TEST(PlayerRequestsWire, ReachTheServerByteForByte) {
    coretest::Pools pools;
    std::vector<testsupport::ServerStep> script{step::Hello44(0x0BADF00Du, 0x12345678u), step::Receive(1000)};
    LoopbackServer server(LoopbackServer::Role::Game, script);
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()) && client->Startup() == 1);
    g_pClient = client.get();
    g_InstallNetClient();

    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    // The trade requests carry this id as 34 12 00 00.
    Npc[5].m_dwID = 0x1234;
    std::strcpy(Npc[5].m_Name, "Ann");
    me.LeaveTeam();
    EXPECT_EQ(me.ApplyCreateTeam(), 1);
    me.TradeApplyStart(5, 1);
    me.m_cTrade.ReplyInvite(0x1234, 1, 77);
    // Payloads arrive in call order. In the last one 4D 00 00 00 is the 77 given to ReplyInvite.
    for (const char *want : {"53 01 00 00 00", "4F", "64 34 12 00 00 01 00 00 00", "70 01 34 12 00 00 4D 00 00 00"}) {
        Bytes got;
        ASSERT_TRUE(server.nextPayload(got, 5000)) << want;
        EXPECT_EQ(got, HexBytes(want));
    }

    g_SetNetClient(nullptr);
    g_pClient = nullptr;
    client->Cleanup(0);
}
