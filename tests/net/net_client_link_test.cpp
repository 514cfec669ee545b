#include <gtest/gtest.h>

#include "core/world/core_shell.h"
#include "core/world/net_client.h"
#include "dispatch_helpers.h"
#include "net/net_client_link.h"

using namespace nettest;
using testsupport::Bytes;
using testsupport::FixedMessage;
using testsupport::HexBytes;

namespace {
struct Installed {
    Installed() { g_InstallNetClient(); }
    ~Installed() { g_SetNetClient(nullptr); }
};
} // namespace

// The facade's size look-up and message callback reach the table and the dispatcher.
TEST(NetClientLink, FacadeReachesTableAndDispatcher) {
    ProtocolSizeScope scope;
    scope.ClearExtensions();
    Installed link;
    EXPECT_EQ(g_CoreShell.GetProtocolSize(252), 0); // before the core starts
    g_pNetClient->InitProtocol();                   // what the start-up's step 6 calls
    struct Case {
        int id, size;
    } cases[] = {{73, 98}, {109, 154}, {144, 2101}, {69, -1}, {253, -1}, {245, 0}, {20, -1}, {254, -1}, {64, -1}};
    for (const Case &k : cases)
        EXPECT_EQ(g_CoreShell.GetProtocolSize(static_cast<uint8_t>(k.id)), k.size) << k.id;

    CountingGuard guard;
    guard.flags.LockOperation();
    OrderRecorder rec(&guard);
    Bytes ping = FixedMessage(121, 9);
    Bytes ignored = HexBytes("47 02 00");
    g_CoreShell.NetMsgCallbackFunc(ignored.data());
    EXPECT_TRUE(guard.IsOperationLocked());
    g_CoreShell.NetMsgCallbackFunc(ping.data());
    g_CoreShell.NetMsgCallbackFunc(nullptr);
    EXPECT_EQ(rec.ids, std::vector<int>{121});
    EXPECT_FALSE(guard.IsOperationLocked());
    // No game connection: nothing leaves.
    EXPECT_FALSE(g_pNetClient->SendPackToServer(ping.data(), ping.size()));
    g_pNetClient->SendClientCmdMoveItem(3, 1, 2, 4, 5);
    EXPECT_FALSE(guard.flags.m_bMoveWaiting);
}

// The sort's two calls: the send with its outcome, and one item message handed straight to its
// handler, so the item lock stays and nothing counts as dispatched.
TEST(NetClientLink, SortSendAndItemSync) {
    ProtocolSizeScope scope;
    Installed link;
    g_pNetClient->InitProtocol();
    const Bytes cmd(40, 0);
    EXPECT_EQ(g_pNetClient->SendPackToServerWithOutcome(cmd.data(), cmd.size()), 0); // no game connection

    CountingGuard guard;
    guard.flags.LockOperation();
    OrderRecorder rec(&guard);
    const Bytes item = FixedMessage(109, 154);
    EXPECT_TRUE(g_pNetClient->ApplySyncItem(item.data(), item.size()));
    EXPECT_FALSE(g_pNetClient->ApplySyncItem(item.data(), 153));
    const Bytes other = FixedMessage(110, 154);
    EXPECT_FALSE(g_pNetClient->ApplySyncItem(other.data(), other.size()));
    EXPECT_FALSE(g_pNetClient->ApplySyncItem(nullptr, 154));
    EXPECT_TRUE(rec.ids.empty());
    EXPECT_TRUE(guard.IsOperationLocked());
}
