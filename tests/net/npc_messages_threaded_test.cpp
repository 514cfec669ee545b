#include <gtest/gtest.h>

#include <memory>

#include "core/npc/npc.h"
#include "core/npc/npc_ai.h"
#include "core/player/player.h"
#include "core/world/net_client.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "net_test_helpers.h"
#include "support/core_pools.h"
#include "support/net_messages.h"

using namespace nettest;
using testsupport::HexBytes;
using testsupport::LoopbackServer;
namespace step = testsupport::step;

// The aura switch (105) and the dialog request (103) that the NPC code sends itself reach a
// game server as 5-byte payloads.
TEST(NpcMessagesWire, AuraAndDialogRequest) {
    coretest::Pools pools;
    g_InstallNetClient();
    LoopbackServer server(LoopbackServer::Role::Game, {step::Hello44(0x0BADF00Du, 0x12345678u), step::Receive(100)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    g_pClient = client.get();

    KNpc &me = Npc[10];
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 10;
    coretest::PlaceNpcAt(me, 1000, 1000);
    me.m_dwID = 1;
    // Above level 63 a learned skill is an aura without its table row.
    me.m_SkillList.m_Skills[1] = KSkillListItem{0x0123, 70, 0, 70, 0, 0, 0, 0};
    me.SetAuraSkill(0x0123, 1);

    KNpc &t = Npc[20];
    coretest::PlaceNpcAt(t, 1000, 1000);
    t.m_Kind = 3;
    t.m_dwID = 0x12345678;
    me.m_LockedNpc = 20;
    NpcAI.Activate(10);
    EXPECT_EQ(me.m_LockedNpc, 0);

    Bytes b;
    ASSERT_TRUE(server.nextPayload(b, 5000));
    EXPECT_EQ(b, HexBytes("69 23 01 00 00"));
    ASSERT_TRUE(server.nextPayload(b, 5000));
    EXPECT_EQ(b, HexBytes("67 78 56 34 12"));
    EXPECT_EQ(server.identifyFailures(), 0);

    g_pClient = nullptr;
    client->Cleanup(0);
    g_SetNetClient(nullptr);
}
