#include <gtest/gtest.h>

#include <memory>

#include "core/player/player.h"
#include "core/player/player_tong.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "net_test_helpers.h"
#include "support/loopback_server.h"
#include "support/net_messages.h"

using namespace nettest;
using testsupport::HexBytes;
using testsupport::LoopbackServer;
namespace step = testsupport::step;

// A guild list request and a text command reach a game server through the installed network
// client, byte for byte.
TEST(HolderWire, GuildRequestAndTextCommand) {
    std::vector<testsupport::ServerStep> script{step::Hello44(0x0BADF00Du, 0x12345678u), step::Receive(1000)};
    LoopbackServer server(LoopbackServer::Role::Game, script);
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()) && client->Startup() == 1);
    g_InstallNetClient();
    g_pClient = client.get();

    RequestNewTongListWithCacheRefresh(4, 0, 10);
    auto player = std::make_unique<KPlayer>();
    player->SendTextCmdToServer(9, "Shop");

    testsupport::Bytes b;
    ASSERT_TRUE(server.nextPayload(b, 5000));
    EXPECT_EQ(b, HexBytes("F0 08 00 06 04 00 00 00 00"));
    ASSERT_TRUE(server.nextPayload(b, 5000));
    testsupport::Bytes text = HexBytes("78 09 53 68 6F 70");
    text.resize(34, 0);
    EXPECT_EQ(b, text);
    EXPECT_EQ(g_GetTongListRefresh(4)->nPageSize, 30);

    g_pClient = nullptr;
    RequestNewTongListWithCacheRefresh(5, 0, 10); // no connection: nothing, nothing remembered
    EXPECT_EQ(g_GetTongListRefresh(5)->bPending, 0);
    g_SetNetClient(nullptr);
    client->Cleanup(0);
}
