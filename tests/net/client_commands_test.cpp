#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "client_commands_trace.h"
#include "dispatch_helpers.h"
#include "core/world/auto_play.h"
#include "net/auto_town_trace.h"
#include "net/client_commands.h"
#include "net/client_globals.h"

using namespace nettest;

// Without a game connection nothing leaves, nothing locks, and results are 0.
TEST(ClientCommands, WithoutConnection) {
    ASSERT_EQ(g_pClient, nullptr);
    CountingGuard guard;
    TraceRecorder trace;
    SendClientCmdRequestNpc(1);
    SendClientCmdWalk(1, 2);
    SendClientCmdRun(1, 2);
    SendClientCmdSkill(1, 2, 3, 4, 5);
    SendClientCmdMoveItem(3, 1, 2, 4, 5);
    EXPECT_EQ(SendClientCmdSell(0x1234), 0);
    EXPECT_EQ(SendClientCmdBuy(2, 7, 3), 0);
    SendClientCmdSit(1);
    SendObjMouseClick(1, 2);
    EXPECT_EQ(SendClientCmdStoreMoney(1, 500), 0);
    SendClientCmdRevive(2);
    SendClientCmdQueryLadder(1);
    EXPECT_EQ(SendClientCmdRepair(99), 0);
    SendClientCmdRide();
    EXPECT_EQ(SendClientCmdNotify(14, 1), 0);
    SendClientCmdSeparate(0x55, 10);
    SendClientCmdSetPrice(0x55, 1000000);
    SendClientCmdBind(0x55, 1);
    EXPECT_EQ(SendClientCmdBuyStore(0x11, 2, 0x22, 1, 3, 4), 0);
    SendClientCmdSetTask(300, 7);
    EXPECT_EQ(onCaptchaSuccess(), 0);
    EXPECT_EQ(onCaptchaFailed(), 0);
    // The store purchase that did not leave keeps nothing locked; neither does the move.
    EXPECT_FALSE(guard.IsOperationLocked());
    EXPECT_EQ(guard.nLockCalls, 0);
    // The money transfer is traced even when it could not leave: outcome 0, the send result.
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0], (std::array<int, 4>{1, 1, 500, 0}));
}

TEST(ClientCommands, StoreMoneyRefusalsAreTraced) {
    TraceRecorder trace;
    struct Case {
        int dir, amount;
    } cases[] = {{2, 100}, {-1, 100}, {0, 0}, {1, -5}};
    for (const Case &k : cases) {
        EXPECT_EQ(SendClientCmdStoreMoney(k.dir, k.amount), 0);
        ASSERT_FALSE(trace.events.empty());
        EXPECT_EQ(trace.events.back(), (std::array<int, 4>{1, k.dir, k.amount, -1}));
    }
    EXPECT_EQ(trace.events.size(), 4u);
    g_SetAutoPlay(nullptr);
    EXPECT_EQ(SendClientCmdStoreMoney(2, 100), 0); // the stand-in drops the event
}
