#include <gtest/gtest.h>

#include <memory>

#include "net/account_messages.h"
#include "net_test_helpers.h"
#include "support/login_servers.h"

using namespace nettest;
using testsupport::AccountScript;
using testsupport::AccountServer;

namespace {

// The account server's create path as a login scene drives it: login, role list, creation,
// then the notice for the new role without a role choice.
TEST(LoginServers, AccountServerCreatePath) {
    AccountScript script;
    script.hello44 = true;
    script.noticePort = 4321;
    script.roles = {"Kiem", "Dao"};
    AccountServer acc(script);
    std::unique_ptr<CGameClient> client(NewClient(0));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", acc.port()));
    ASSERT_EQ(client->Startup(), 1);

    unsigned char login[kAccLoginSize];
    g_BuildAccLogin(login, "admin", "0123456789ABCDEF0123456789ABCDEF", nullptr);
    ASSERT_TRUE(client->SendMsg(login, static_cast<int>(sizeof(login))));
    Bytes m;
    ASSERT_TRUE(DrainOne(*client, m));
    KAccLoginAnswer answer;
    // DrainOne also returns true, with an empty buffer, when the client hands back a null; without
    // this check size() - 1 would wrap to a huge size_t. The login reader takes the bytes after
    // the id byte, while the readers below take the whole message.
    ASSERT_FALSE(m.empty());
    ASSERT_TRUE(g_ReadAccLoginResult(m.data() + 1, m.size() - 1, answer));
    EXPECT_EQ(answer.uResult, 1u);
    EXPECT_STREQ(answer.pAccount, "admin");

    ASSERT_TRUE(DrainOne(*client, m));
    KRoleRow rows[kRoleListMax];
    ASSERT_TRUE(g_CheckRoleList(m.data(), m.size()));
    ASSERT_EQ(g_DecodeRoleList(m.data(), m.size(), rows), 2);
    EXPECT_STREQ(rows[1].szName, "Dao");

    unsigned char create[kCreateRoleMax];
    const size_t n = g_BuildCreateRole(create, sizeof(create), 1, 2, "Thanh", 20);
    ASSERT_TRUE(client->SendPackToServer(create, n));
    ASSERT_TRUE(DrainOne(*client, m));
    ASSERT_EQ(m.size(), 38u);
    EXPECT_EQ(m[0], 0x22);
    EXPECT_EQ(g_ReadCreateRoleResult(m.data(), m.size()), 1);
    ASSERT_TRUE(DrainOne(*client, m));
    KSelectRoleNotice notice;
    ASSERT_TRUE(g_ReadSelectRoleResult(m.data(), m.size(), notice));
    EXPECT_STREQ(notice.szRoleName, "Thanh");
    EXPECT_EQ(notice.nResult, 1);
    EXPECT_EQ(notice.nPort, 4321);

    Bytes recorded;
    ASSERT_TRUE(acc.nextPayload(recorded));
    EXPECT_EQ(recorded, Bytes(login, login + sizeof(login)));
    ASSERT_TRUE(acc.nextPayload(recorded));
    // Only the n bytes that were built are compared, not the whole create buffer.
    EXPECT_EQ(recorded, Bytes(create, create + n));
    client->Cleanup(0);
    EXPECT_TRUE(acc.waitClosedByClient(1));
}

// A scripted close after the request: the client sees its connection stop.
TEST(LoginServers, AccountServerClosesAfterTheRequest) {
    AccountScript script;
    script.closeAfterLogin = true;
    AccountServer acc(script);
    std::unique_ptr<CGameClient> client(NewClient(0));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", acc.port()));
    ASSERT_EQ(client->Startup(), 1);
    unsigned char login[kAccLoginSize];
    g_BuildAccLogin(login, "admin", "digest", nullptr);
    ASSERT_TRUE(client->SendMsg(login, static_cast<int>(sizeof(login))));
    // The close arrives from the other end in its own time, so the state is polled.
    EXPECT_TRUE(WaitUntil([&] { return !client->IsConnected(); }));
    client->Cleanup(0);
}

} // namespace
