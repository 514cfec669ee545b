/*
 * Takes the own character into the world through a scripted server, in two batches of messages,
 * and checks the game state that results. The first batch sets up the world and the character's
 * NPC; the second brings its level, skills, items, money and life. Item and skill tables are
 * written and loaded before the server starts, because the messages refer to their entries. In the
 * end the client must have sent exactly two packets, and the global tables are emptied again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/npc/skill_list.h"
#include "core/npc/skill_manager.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "core/world/core_init.h"
#include "net/client_commands.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "net/protocol_size.h"
#include "net_test_helpers.h"
#include "support/item_msg_writer.h"
#include "support/item_table_writer.h"
#include "support/player_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "support/skill_table_writer.h"
#include "world_msg_helpers.h"
#include "world_server.h"

using namespace nettest;
using namespace testsupport;

namespace {

SkillRow Skill(int nId) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", "0"}, {"Attrib", "3"}};
}

} // namespace

TEST(WorldEntry, CurrentPlayerSkillsItemsMoneyAndLife) {
    g_InitProtocol();
    WorldMsgWorld w;
    ItemTableWriter tables(w.dir.path());
    tables.Records("MeleeWeapon.txt", 2).Records("Armor.txt", 2).Records("potion.txt", 2);
    ASSERT_TRUE(tables.Write());
    ItemSet.Init();
    ASSERT_TRUE(ItemGen.Init());
    // The ids match the two skills the server sends below. The file has to exist before Load, and
    // Load comes before the manager's Init.
    ASSERT_TRUE(WriteSkillTable(w.dir.path(), {Skill(30), Skill(31)}));
    ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
    ASSERT_EQ(g_SkillManager.Init(), 1);

    const SyncWorldFields world = EntryWorldFields();
    const SyncNpcFields me = OwnCharacterAtEntry(4000);

    SyncCurPlayerMsg cur;
    cur.npcId = 4000;
    cur.level = 20;
    cur.lifeMax = 800;
    cur.staminaMax = 100;
    cur.manaMax = 300;
    // Differs from the 900 in the later money message, so the check shows that the later one
    // counts.
    cur.money = 10;
    SkillEntry fist, palm;
    fist.uId = 30;
    fist.nLevel = 3;
    palm.uId = 31;
    palm.nLevel = 1;
    SyncItemFields bag; // armour in the bag
    bag.uId = 7001;
    bag.uDetail = 2;
    bag.nPlace = ITEM_PLACE_BAG;
    SyncItemFields worn = bag; // a weapon in the weapon slot
    worn.uId = 7002;
    worn.uDetail = 0;
    worn.nPlace = ITEM_PLACE_EQUIP;
    worn.nX = EQUIP_SLOT_WEAPON;
    SyncItemFields potion = bag;
    potion.uId = 7003;
    potion.nGenre = 1;
    potion.uDetail = 0;
    // Moves the potion away from the armour, which lies in the same bag.
    potion.nX = 4;
    NormalDataFields life;
    // Below the maximum of 800, so the check can tell current life from the maximum.
    life.nLife = 500;
    life.nStamina = 50;
    life.nMana = 200;
    life.nRole = 0;

    WorldServer s({Concat({SyncWorldMsg(world), SyncNpcMsg(me)}),
                   Concat({WriteSyncCurPlayer(cur), SyncAllSkillMessage({fist, palm}), SyncItemMessage(bag),
                           SyncItemMessage(worn), SyncItemMessage(potion), SyncMoneyMessage(900, 40, 0),
                           NormalDataMessage(life), SyncEndMsg()})},
                  true);
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(s.PumpFrame());
    // The NPC must exist after the first batch alone. Its index is kept to compare with the
    // player's index once the second batch has been handled.
    const int n = NpcSet.SearchID(4000);
    ASSERT_GT(n, 0);
    ASSERT_TRUE(s.PumpFrame());

    KPlayer &p = Player[CLIENT_PLAYER_INDEX];
    EXPECT_EQ(p.m_nIndex, n);
    KNpc &npc = Npc[n];
    EXPECT_EQ(npc.m_Level, 20);
    EXPECT_GT(npc.m_SkillList.FindSame(30), 0);
    EXPECT_GT(npc.m_SkillList.FindSame(31), 0);
    for (uint32_t id : {7001u, 7002u, 7003u})
        EXPECT_GT(p.m_ItemList.SearchID(id), 0) << id;
    EXPECT_EQ(p.m_ItemList.GetMoney(ITEM_ROOM_BAG), 900);
    EXPECT_EQ(p.m_ItemList.GetMoney(ITEM_ROOM_BOX), 40);
    EXPECT_EQ(npc.m_CurrentLife, 500);
    EXPECT_EQ(npc.m_CurrentMana, 200);
    EXPECT_EQ(m_bIsPlayerInGame.load(), 1);

    // Role 0 outside a team asks for no team details.
    EXPECT_EQ(s.Next(), Bytes{0x43});
    EXPECT_EQ(s.Next(), HexBytes("74 01 00 00 00"));
    EXPECT_TRUE(s.NothingSince());

    // The player's list lets go of the items before the pool removes them. Each Remove changes
    // which item is the first in use, so the loop asks again until it gets 0, which means none.
    p.m_ItemList.RemoveAll();
    for (int i = ItemSet.GetFirstUsed(); i; i = ItemSet.GetFirstUsed())
        ItemSet.Remove(i);
    g_OrdinSkillsSetting.Clear();
    // Runs again after the settings are cleared, so that the manager starts over without this
    // test's table.
    g_SkillManager.Init();
}
