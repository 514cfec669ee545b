#include <gtest/gtest.h>

#include "core/player/auction_item.h"
#include "core/player/equip_item.h"
#include "core/player/inventory_sort.h"
#include "core/player/player_partner.h"
#include "core/player/player_sync.h"
#include "core/player/store_item.h"
#include "net/protocol_size.h"

// The sizes the walk cuts the player, item and skill messages to are the ends of the layouts their
// readers use; a reader taking its own size constant stays inside what the walk settled.
TEST(Layout, PlayerItemSkillSizes) {
    g_InitProtocol();
    // Fixed ids: the table size; where a reader takes its own size constant, that constant too.
    struct Case {
        int id;
        int size;
        int reader;
    } cases[] = {
        {68, 83, PLAYER_SYNC_SIZE},
        {70, 18, 0},
        {93, 9, PLAYER_EXP_SIZE},
        {104, 8, 0},
        {105, 1, 0},
        {106, 34, PLAYER_LEVEL_UP_SIZE},
        {107, 14, PLAYER_ATTRIBUTE_SIZE},
        {108, 26, 0},
        {109, 154, 0},
        {110, 5, 0},
        {111, 13, PLAYER_MONEY_SIZE},
        {112, 7, 0},
        {121, 9, 0},
        {124, 25, 0},
        {125, 5, 0},
        {129, 6, 0},
        {136, 7, 0},
        {138, 2, 0},
        {141, 5, 0},
        {143, 109, S2C_VIEW_ITEM_SIZE},
        {144, 2101, S2C_VIEW_DATA_SIZE},
        {149, 9, 0},
        {151, 7, 0},
        {156, 149, S2C_SYNC_STORE_ITEM_SIZE},
        {157, 5, S2C_VIEW_STORE_ITEM_SIZE},
        {158, 7, S2C_BUY_STORE_ITEM_SIZE},
        {160, 277, S2C_AUCTION_ITEM_SIZE},
        {161, 53, PARTNER_INFO_SIZE},
        {248, 324, SORT_REPLY_SIZE},
        {249, 40, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(c.id)), c.size) << "id " << c.id;
        if (c.reader)
            EXPECT_EQ(c.reader, c.size) << "id " << c.id;
    }
    // Variable: the length field decides and each handler checks its own minimum.
    for (int id : {69, 113, 128, 139, 140, 250})
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(id)), -1) << "id " << id;
}
