// Cancel on the server list stops an open account connection: the loopback account server sees
// the client close.
#include <gtest/gtest.h>

#include "app/sel_server_fixture.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "support/login_servers.h"

namespace {

class SelServerCancel : public testsupport::SelServerRoadTest {
protected:
    // Runs even when an assertion ended the test early, so the client is cleaned up and deleted
    // here and the global pointer cleared before the base fixture goes.
    void TearDown() override {
        if (g_pAcclient) {
            g_pAcclient->Cleanup(0);
            delete g_pAcclient;
            g_pAcclient = nullptr;
        }
        // These flags are process-wide and would otherwise carry over into the next test.
        m_bIsClientConnecting = 0;
        m_bIsPlayerInGame = 0;
        SelServerRoadTest::TearDown();
    }
};

TEST_F(SelServerCancel, StopsTheAccountConnection) {
    testsupport::AccountScript script;
    // The server must be listening before the client connects, since its port is asked for below.
    testsupport::AccountServer acc(script, 5000);
    ASSERT_TRUE(acc.listening());
    CGameClient *client = g_InitAccClient();
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", acc.port()));
    ASSERT_EQ(client->Startup(), 1);
    m_bIsClientConnecting = 1;
    m_bIsPlayerInGame = 1;
    ASSERT_TRUE(WriteServers(ThreeServers()));
    ASSERT_TRUE(WriteCommon({{"LastSelServer", {{"ServerIndex", "2"}}}}));
    const std::string before = CommonText();
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    // Set again after the frames that Open ran, so that the 0 checked below is the work of the
    // cancel callback.
    m_bIsPlayerInGame = 1;
    s->mainCancelCallback(nullptr);
    EXPECT_EQ(m_ClientChoices.nServerIndex, -1);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    EXPECT_EQ(m_bIsPlayerInGame.load(), 0);
    // The close reaches the server's end some time after the callback has returned, so the test
    // waits for it instead of checking once.
    EXPECT_TRUE(acc.waitClosedByClient(1, 5000));
    EXPECT_EQ(CommonText(), before);
    EXPECT_EQ(Asked(SceneNames::kStart), 1);
}

} // namespace
