/*
 * Checks how an attack speed attribute on a worn weapon, and an active state of the same
 * attribute, change what CalcNpcActionSpeed returns for the own player. The fixture builds a
 * world, writes the item tables and initialises the item code before an item is made.
 */
#include <gtest/gtest.h>

#include "core/npc/magic_name.h"
#include "core/player/item_generator.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/world/core_init.h"
#include "net/world_messages.h"
#include "support/item_maker.h"
#include "support/item_table_writer.h"
#include "world_msg_helpers.h"

using namespace nettest;
using namespace testsupport;

namespace {

class SpeedBonus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tables.Write());
        ItemSet.Init();
        ASSERT_NE(ItemGen.Init(), 0);
        g_InitSeries();
        KNpc &me = w.AddPlayer(WorldMsgWorld::CX, WorldMsgWorld::CY);
        // With a base of 0, the differences between the cases come from the item and the state
        // alone.
        me.m_BaseAttackSpeed = 0;
        List().Init(CLIENT_PLAYER_INDEX);
        attack = g_String2MagicID("attackspeed_v");
    }
    static KItemList &List() { return Player[CLIENT_PLAYER_INDEX].m_ItemList; }
    // Equips a weapon with the attributes; its pool index.
    int Wear(std::vector<ItemMagic> magic, int nDur) {
        ItemSpec s = Equipment(0);
        s.magic = std::move(magic);
        s.nDur = nDur;
        const int n = MakePoolItem(s);
        EXPECT_GT(List().Add(n, ITEM_PLACE_EQUIP, EQUIP_SLOT_WEAPON, 0), 0);
        return n;
    }
    // Must stay before tables: members are initialised in order of declaration, and tables takes
    // its path from w.
    WorldMsgWorld w;
    ItemTableWriter tables{w.dir.path()};
    int attack = 0;
};

} // namespace

TEST_F(SpeedBonus, WornItemsAndStates) {
    const int me = WorldMsgWorld::PLAYER_NPC;
    // 101 is the result without a bonus. Value 150 on a weapon with durability 5 gives 150, while
    // value 50, or durability 0, falls back to 101.
    struct Case {
        int value, dur, expect;
    } cases[] = {{150, 5, 150}, {50, 5, 101}, {150, 0, 101}};
    for (const Case &k : cases) {
        const int n = Wear({{0, attack, k.value}}, k.dur);
        EXPECT_EQ(CalcNpcActionSpeed(me, 1, 8), k.expect) << k.value << " " << k.dur;
        // Frees the weapon slot for the next case.
        List().Remove(n);
    }
    // Empty attributes (-1, or 0xFFFF as an item message may carry it) add nothing.
    Wear({{0, attack, 150}, {1, -1, 0}, {2, 0xFFFF, 0}}, 5);
    EXPECT_EQ(CalcNpcActionSpeed(me, 1, 8), 150);
    // An active state of attackspeed_v 200 against the item's 150: b = -50, so the base.
    KMagicAttrib a = {attack, {200, 0, 0}, 0};
    Npc[me].SetStateSkillEffect(me, 10, 1, 0, &a, 1, 100, 0);
    EXPECT_EQ(CalcNpcActionSpeed(me, 1, 8), 101);
}
