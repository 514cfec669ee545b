#include <gtest/gtest.h>

#include <cstddef>

#include "net/client_messages.h"
#include "net/protocol_size.h"

// Where a layout's last field ends must be the size the table gives; a handler that reads its
// last field then stays inside the message.
TEST(Layout, ServerMessageEndsMatchTheTable) {
    g_InitProtocol();
    struct Case {
        int id;
        size_t lastAt, width, count;
    } cases[] = {
        {67, 0, 1, 1},    {70, 17, 1, 1},  {73, 18, 80, 1},  {80, 2, 4, 1},   {82, 5, 1, 1},   {83, 10, 4, 1},
        {93, 1, 8, 1},    {104, 4, 4, 1},  {106, 30, 4, 1},  {107, 10, 4, 1}, {108, 22, 4, 1}, {129, 2, 4, 1},
        {109, 150, 4, 1}, {110, 1, 4, 1},  {112, 6, 1, 1},   {111, 9, 4, 1},  {121, 5, 4, 1},  {141, 1, 4, 1},
        {151, 5, 2, 1},   {161, 49, 4, 1}, {145, 5, 74, 10}, {163, 1, 4, 1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(static_cast<int>(k.lastAt + k.width * k.count), g_GetProtocolSize(static_cast<uint8_t>(k.id)))
            << "id " << k.id;
    // The equipment view's records run one byte past its size; its handler must not read offset 2101.
    EXPECT_EQ(140 + 18 * 109, g_GetProtocolSize(144) + 1);
}

#define K_END(T, f) (offsetof(T, f) + sizeof(T::f))

TEST(Layout, ClientMessageTotals) {
    struct Case {
        const char *name;
        size_t end, size, total;
    } cases[] = {
        {"request npc", K_END(C2S_REQUEST_NPC_SYNC, ID), sizeof(C2S_REQUEST_NPC_SYNC), 5},
        {"walk, run", K_END(C2S_MOVE_SYNC, nMpsY), sizeof(C2S_MOVE_SYNC), 9},
        {"skill", K_END(C2S_SKILL_SYNC, nTargetY), sizeof(C2S_SKILL_SYNC), 21},
        {"move item", K_END(C2S_MOVE_ITEM_SYNC, nToY), sizeof(C2S_MOVE_ITEM_SYNC), 7},
        {"sell, sit, revive, ladder, repair", K_END(C2S_VALUE_SYNC, nValue), sizeof(C2S_VALUE_SYNC), 5},
        {"buy", K_END(C2S_BUY_SYNC, nCount), sizeof(C2S_BUY_SYNC), 13},
        {"object click", K_END(C2S_OBJ_MOUSE_CLICK_SYNC, nObjID), sizeof(C2S_OBJ_MOUSE_CLICK_SYNC), 9},
        {"store money", K_END(C2S_STORE_MONEY_SYNC, nMoney), sizeof(C2S_STORE_MONEY_SYNC), 6},
        {"ride", K_END(C2S_RIDE_SYNC, ProtocolType), sizeof(C2S_RIDE_SYNC), 1},
        {"notify", K_END(C2S_NOTIFY_SYNC, nValue), sizeof(C2S_NOTIFY_SYNC), 6},
        {"separate, price, bind", K_END(C2S_ITEM_VALUE_SYNC, nValue), sizeof(C2S_ITEM_VALUE_SYNC), 9},
        {"buy store", K_END(C2S_BUY_STORE_SYNC, nY), sizeof(C2S_BUY_STORE_SYNC), 19},
        {"set task", K_END(C2S_SET_TASK_SYNC, nTaskID), sizeof(C2S_SET_TASK_SYNC), 7},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(k.end, k.total) << k.name;
        EXPECT_EQ(k.size, k.total) << k.name;
    }
}
