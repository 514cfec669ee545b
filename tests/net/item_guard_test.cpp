#include <gtest/gtest.h>

#include "core/player/player.h"
#include "net/item_guard.h"
#include "net/protocol_process.h"
#include "support/net_messages.h"

namespace {

// Without a registered guard the builders and the dispatcher ask the client player's list.
TEST(ItemGuard, AsksTheClientPlayersList) {
    ASSERT_EQ(Player, nullptr);
    iItemOperationGuard &guard = g_ItemOperationGuard();
    guard.LockOperation(); // no players yet: nothing to lock
    guard.SetMoveWaiting();
    EXPECT_FALSE(guard.IsOperationLocked());

    Player = new KPlayer[MAX_PLAYER]();
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    list.Init(CLIENT_PLAYER_INDEX);
    g_ItemOperationGuard().LockOperation();
    EXPECT_TRUE(list.IsOperationLocked());
    EXPECT_FALSE(Player[0].m_ItemList.IsOperationLocked());

    g_InitProtocol();
    const testsupport::Bytes ping = testsupport::FixedMessage(121, 9);
    g_ProtocolProcess.ProcessNetMsg(ping.data()); // any handled message releases the lock
    EXPECT_FALSE(list.IsOperationLocked());

    g_ItemOperationGuard().SetMoveWaiting();
    EXPECT_TRUE(list.IsMoveWaiting());
    g_ProtocolProcess.ProcessNetMsg(ping.data());
    EXPECT_TRUE(g_ItemOperationGuard().IsOperationLocked()); // only the acknowledgement ends a move
    list.OnInventorySortAck();
    EXPECT_FALSE(g_ItemOperationGuard().IsOperationLocked());

    KItemOperationFlags flags;
    g_SetItemOperationGuard(&flags);
    g_ItemOperationGuard().LockOperation();
    EXPECT_TRUE(flags.m_bLock);
    EXPECT_FALSE(list.IsOperationLocked());
    g_SetItemOperationGuard(nullptr);

    delete[] Player;
    Player = nullptr;
}

} // namespace
