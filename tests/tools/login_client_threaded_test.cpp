/*
 * Runs LoginClient through whole logins against scripted account and game servers on this machine.
 * A test fills an AccountScript, starts the servers, names the account with Choose, and then calls
 * the steps in the order a login needs: connect, send the login, read the answer and the role
 * list, select or create a role, read the notice, enter the game. After a step the test looks at
 * the payload the server recorded and at the client's global state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "net/account_messages.h"
#include "net/client_globals.h"
#include "support/account_msg_writer.h"
#include "support/login_client.h"
#include "support/login_servers.h"

using testsupport::AccountScript;
using testsupport::AccountServer;
using testsupport::Bytes;
using testsupport::GameServer;
using testsupport::LoginClient;

namespace {

// The bool only serves the TEST_P test. The TEST_F tests run once without a parameter and must not
// call GetParam.
class LoginClientTest : public ::testing::TestWithParam<bool> {
protected:
    // The connections are globals that outlive a test's LoginClient. This also runs after a failed
    // ASSERT, so the next test starts without them.
    void TearDown() override {
        LoginClient::CloseAccount();
        LoginClient::DropGame();
    }
};

// The selection road against the scripted servers: what each step sends is what the server
// records, and the game login goes to the account server's address with the notice's port.
TEST_P(LoginClientTest, SelectionRoadSendsEachStep) {
    // The game server starts first because its port has to be in the script before the account
    // server gets it.
    GameServer game;
    AccountScript script;
    script.hello44 = GetParam();
    script.roles = {"Kiem", "Dao"};
    script.noticePort = game.port();
    AccountServer acc(script);
    ASSERT_TRUE(acc.listening() && game.listening());

    LoginClient login;
    const std::string digest = LoginClient::Digest("tester");
    ASSERT_EQ(digest.size(), 32u);
    LoginClient::Choose(acc.port(), "tester", digest);
    ASSERT_TRUE(login.ConnectAccount());
    ASSERT_TRUE(login.SendLogin());
    Bytes sent;
    ASSERT_TRUE(acc.nextPayload(sent));
    ASSERT_EQ(sent.size(), kAccLoginSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(sent.data() + 7)), "tester");
    // The string ends at the first zero byte, so this also proves that the 32 digits from offset
    // 39 are followed by a zero at 71.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(sent.data() + 39)), digest);

    LoginClient::LoginAnswer answer;
    ASSERT_TRUE(login.ReadLoginAnswer(answer));
    EXPECT_EQ(answer.result, 1u);
    EXPECT_TRUE(answer.echoEqual);
    ASSERT_TRUE(login.ReadRoleList());
    ASSERT_EQ(m_nNumRole, 2);
    EXPECT_STREQ(m_RoleList[1].szName, "Dao");

    ASSERT_TRUE(login.SendSelectRole(m_RoleList[1].szName));
    ASSERT_TRUE(acc.nextPayload(sent));
    ASSERT_EQ(sent.size(), kSelectRoleSize);
    EXPECT_STREQ(m_ClientChoices.szRoleName, "Dao");
    KSelectRoleNotice notice;
    ASSERT_TRUE(login.ReadNotice(notice));
    EXPECT_EQ(notice.nResult, 1);
    EXPECT_EQ(notice.nPort, game.port());

    ASSERT_TRUE(login.EnterGame(notice));
    // Entering the game swaps the connections: the account client is gone and its flag cleared,
    // while the game client is connected and its flag set.
    EXPECT_EQ(g_pAcclient, nullptr);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    ASSERT_NE(g_pClient, nullptr);
    EXPECT_TRUE(g_pClient->IsConnected());
    EXPECT_EQ(m_bIsGameSevConnecting.load(), 1);
    ASSERT_TRUE(game.nextPayload(sent));
    ASSERT_EQ(sent.size(), kGameLoginSize);
    EXPECT_EQ(sent[0], C2S_GAME_LOGIN);
    EXPECT_TRUE(std::equal(script.ticket, script.ticket + 16, sent.begin() + 1));
    EXPECT_TRUE(acc.waitClosedByClient(1));
}

INSTANTIATE_TEST_SUITE_P(Hello, LoginClientTest, ::testing::Values(false, true));

// The creation road: zero filler, a create request, its answer, then the notice with no choice.
TEST_F(LoginClientTest, CreationRoadUsesZeroFillerAndTheNoticesAddress) {
    GameServer game;
    AccountScript script;
    script.roles = {};
    script.noticePort = game.port();
    AccountServer acc(script);
    LoginClient login;
    LoginClient::Choose(acc.port(), "newbie", LoginClient::Digest("newbie"));
    ASSERT_TRUE(login.ConnectAccount());
    ASSERT_TRUE(login.SendLogin(true));
    Bytes first;
    ASSERT_TRUE(acc.nextPayload(first));
    EXPECT_EQ(first[200], 0); // filler bytes are zero
    LoginClient::LoginAnswer answer;
    ASSERT_TRUE(login.ReadLoginAnswer(answer));
    ASSERT_TRUE(login.ReadRoleList());
    EXPECT_EQ(m_nNumRole, 0);

    // The refused name must leave nothing behind: the next request the server answers is the one
    // for "Hoa Mai".
    EXPECT_FALSE(login.SendCreateRole(1, 2, "Hoa", 20)); // 3 bytes: never sent
    ASSERT_TRUE(login.SendCreateRole(1, 2, "Hoa Mai", 20));
    EXPECT_STREQ(m_ClientChoices.szRoleName, "Hoa Mai");
    Bytes created;
    EXPECT_EQ(login.ReadCreateResult(&created), 1);
    EXPECT_EQ(created.size(), kCreateRoleResultMin);
    KSelectRoleNotice notice;
    ASSERT_TRUE(login.ReadNotice(notice));
    EXPECT_STREQ(notice.szRoleName, "Hoa Mai");
    ASSERT_TRUE(login.EnterGame(notice, LoginClient::Scene::Creation));
    Bytes sent;
    ASSERT_TRUE(game.nextPayload(sent));
    EXPECT_EQ(sent[0], C2S_GAME_LOGIN);
}

// Every wait is bounded: no answer within the bound is a plain false.
TEST_F(LoginClientTest, MissingAnswersTimeOut) {
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer acc(script);
    // The short bound lets the read below give up soon on the answer the script withholds.
    LoginClient login(300);
    LoginClient::Choose(acc.port(), "tester", LoginClient::Digest("tester"));
    ASSERT_TRUE(login.ConnectAccount());
    ASSERT_TRUE(login.SendLogin());
    LoginClient::LoginAnswer answer;
    EXPECT_FALSE(login.ReadLoginAnswer(answer));

    LoginClient::Choose(testsupport::UnusedLoopbackPort(), "tester", "x");
    EXPECT_FALSE(login.ConnectAccount());
    // A failed connect must also take back the connecting flag.
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
}

} // namespace
