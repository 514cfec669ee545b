/*
 * Checks the queries that turn the player's own items, trade state and attributes into UI records.
 * The fixture ties the client player to one NPC and an empty item list; MakeItem then fills pool
 * entries by index and List().Add puts them in a place. Queries see an item through its pool
 * index, so expected sizes, names and prices are read back from Item[n]. Buffers are often filled
 * with 0x55 beforehand, which makes a record the query left alone recognisable as 0x55555555.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/npc/npc_set.h"
#include "core/npc/state_node.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/ui_records.h"
#include "support/core_pools.h"

namespace {

const int kMe = 10;

class GameDataItems : public ::testing::Test {
protected:
    // m_Pools is a member, so it is constructed before this body runs and the global pools are
    // ready for these writes.
    GameDataItems() {
        Player[CLIENT_PLAYER_INDEX].m_nIndex = kMe;
        std::strcpy(Npc[kMe].m_Name, "Me");
        List().Init(CLIENT_PLAYER_INDEX);
    }

    unsigned Get(unsigned id, uintptr_t p1 = 0, intptr_t p2 = 0) { return g_CoreShell.GetGameData(id, p1, p2); }
    template <class T> unsigned Get(unsigned id, T *p1, intptr_t p2 = 0) {
        return Get(id, reinterpret_cast<uintptr_t>(p1), p2);
    }
    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    static KItemList &List() { return Player[CLIENT_PLAYER_INDEX].m_ItemList; }

    // Pool item n of the given kind and footprint.
    static void MakeItem(int n, int nGenre, int nDetail, int w = 1, int h = 1) {
        KItem &it = Item[n];
        it.SetID(static_cast<uint32_t>(9000 + n));
        it.m_wGenre = static_cast<uint16_t>(nGenre);
        it.m_nDetailType = nDetail;
        it.m_nParticularType = 0;
        it.m_btLevel = 1;
        it.m_btWidth = static_cast<uint8_t>(w);
        it.m_btHeight = static_cast<uint8_t>(h);
        it.m_btShortKey = 1;
        // No equipped slot and no durability are the neutral start; tests that need a durability
        // set it afterwards.
        it.m_nEquippedSlot = -1;
        it.m_nCurrentDur = -1;
        // Type -1 with zero values marks an attribute slot as unused, so that later sums see just
        // the attributes a test writes itself.
        for (auto &a : it.m_aryBaseAttrib)
            a = {-1, {0, 0, 0}, 0};
        for (auto &a : it.m_aryMagicAttrib)
            a = {-1, {0, 0, 0}, 0};
    }

    coretest::Pools m_Pools;
};

TEST_F(GameDataItems, PlaceListsCountThenFillUpToTheCapacity) {
    MakeItem(5, 1, 0, 1, 2);
    MakeItem(6, 1, 0);
    MakeItem(7, 1, 0, 2, 1);
    MakeItem(8, 1, 0);
    // The footprints must not overlap, or Add would fail: item 5 takes cells (0,0) and (0,1), item
    // 6 takes (3,1) and item 7 takes (1,4) and (2,4). Item 8 goes to the compound box and must not
    // show in the bag count.
    ASSERT_NE(List().Add(5, ITEM_PLACE_BAG, 0, 0), 0);
    ASSERT_NE(List().Add(6, ITEM_PLACE_BAG, 3, 1), 0);
    ASSERT_NE(List().Add(8, ITEM_PLACE_COMPOUND_BOX, 0, 0), 0);
    ASSERT_NE(List().Add(7, ITEM_PLACE_BAG, 1, 4), 0);

    EXPECT_EQ(Get(CORE_DATA_BAG_ITEMS), 3u);
    EXPECT_EQ(Get(CORE_DATA_STORE_BOX_ITEMS), 0u) << "the box is empty";
    EXPECT_EQ(Get(CORE_DATA_ENCHASE_ITEMS), 1u);

    KUiObjAtRegion out[4] = {};
    std::memset(out, 0x55, sizeof(out));
    // Three items are in the bag but the buffer is declared as two records, so the result is the
    // number written, not the number present.
    ASSERT_EQ(Get(CORE_DATA_BAG_ITEMS, out, 2), 2u);
    std::vector<int> indexes{out[0].nIndex, out[1].nIndex};
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(out[2].nKind, 0x55555555) << "nothing past the capacity";
    for (int i = 0; i < 2; ++i) {
        const KUiObjAtRegion &r = out[i];
        EXPECT_EQ(r.nKind, 4);
        EXPECT_EQ(r.nWidth, Item[r.nIndex].m_btWidth);
        EXPECT_EQ(r.nHeight, Item[r.nIndex].m_btHeight);
    }
    // With a buffer, a capacity of zero or less writes nothing and returns 0. The total is given
    // when the buffer itself is null.
    EXPECT_EQ(Get(CORE_DATA_BAG_ITEMS, out, 0), 0u);
    EXPECT_EQ(Get(CORE_DATA_BAG_ITEMS, out, -3), 0u);
    ASSERT_EQ(Get(CORE_DATA_BAG_ITEMS, out, 4), 3u);
    // The order of the records is not relied on, so item 7 is looked up by its index before its
    // cell (1,4) is compared.
    for (int i = 0; i < 3; ++i)
        if (out[i].nIndex == 7) {
            EXPECT_EQ((std::vector<int>{out[i].nX, out[i].nY}), (std::vector<int>{1, 4}));
        }
}

TEST_F(GameDataItems, EquipmentGivesEighteenRecordsAtTheirDisplayPositions) {
    MakeItem(42, 0, 0, 1, 3);
    ASSERT_NE(List().Add(42, ITEM_PLACE_EQUIP, EQUIP_SLOT_WEAPON, 0), 0);
    KUiObjAtRegion out[18];
    std::memset(out, 0x55, sizeof(out));
    // A second argument of 1 is refused and leaves the buffer untouched, and so is a null buffer.
    // With 0 the caller gets all 18 records and must have room for them.
    EXPECT_EQ(Get(CORE_DATA_EQUIPMENT, out, 1), 0u);
    EXPECT_EQ(out[0].nKind, 0x55555555);
    EXPECT_EQ(Get(CORE_DATA_EQUIPMENT, static_cast<KUiObjAtRegion *>(nullptr), 0), 0u);
    ASSERT_EQ(Get(CORE_DATA_EQUIPMENT, out, 0), 18u);
    // Indexed by equipment slot, giving the display position: slot 3, the weapon, is shown at 1
    // and slot 4 at 9.
    const int pos[18] = {0, 4, 5, 1, 9, 3, 2, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(out[i].nX, 0);
        EXPECT_EQ(out[i].nY, pos[i]) << i;
        // Empty slots still get a record with their position, but with kind, index and width zero.
        if (i != EQUIP_SLOT_WEAPON) {
            EXPECT_EQ((std::vector<int>{out[i].nKind, out[i].nIndex, out[i].nWidth}), (std::vector<int>{0, 0, 0}));
        }
    }
    EXPECT_EQ((std::vector<int>{out[3].nKind, out[3].nIndex, out[3].nX, out[3].nY, out[3].nWidth, out[3].nHeight}),
              (std::vector<int>{4, 42, 0, 1, 1, 3}));
}

TEST_F(GameDataItems, ShortcutsAreTheQuickRowAndBothSkills) {
    MakeItem(12, 1, 0);
    ASSERT_NE(List().Add(12, ITEM_PLACE_QUICK, 2, 0), 0);
    Me().m_nLeftSkill = 53;
    Me().m_nRightSkill = 71;
    KUiShortcutBar bar;
    std::memset(&bar, 0x55, sizeof(bar));
    // The query returns 0 even though it fills the bar, so success shows in the contents alone.
    EXPECT_EQ(Get(CORE_DATA_SHORTCUTS, &bar), 0u);
    for (int i = 0; i < 9; ++i) {
        // Slots 0 to 8 are the quick row. A used one has genre 4 and the pool index as its id; the
        // unused ones must be zeroed, not left at 0x55.
        unsigned want = i == 2 ? 4u : 0u;
        EXPECT_EQ(bar.Slot[i].uGenre, want) << i;
        EXPECT_EQ(bar.Slot[i].nId, i == 2 ? 12 : 0) << i;
    }
    // Slot 9 is the left skill and slot 10 the right. 196611 is 0x30003, the genre the skill lists
    // also use.
    EXPECT_EQ(bar.Slot[9].uGenre, 196611u);
    EXPECT_EQ(bar.Slot[9].nId, 53);
    EXPECT_EQ(bar.Slot[10].nId, 71);
}

TEST_F(GameDataItems, ItemPriceByContainer) {
    MakeItem(40, 1, 0);
    std::strcpy(Item[40].m_szName, "Kiem");
    Item[40].m_nPrice = 700;
    Item[40].m_nShopPrice = 1000;
    Item[40].m_nServerValue = 555;
    Me().m_btPriceRate = 110;
    Me().m_nBuySellWord = 2;
    // The action price depends on the container. The NPC shop applies the rate, 1000 * 110 / 100 =
    // 1100; the stall view and the market take the server value 555; the currency shop takes the
    // shop price 1000 without the rate.
    struct {
        int container;
        int action;
    } cases[] = {{ITEM_UI_CONTAINER_NPC_SHOP, 1100},
                 {ITEM_UI_CONTAINER_STALL_VIEW, 555},
                 {ITEM_UI_CONTAINER_MARKET, 555},
                 {ITEM_UI_CONTAINER_CURRENCY_SHOP, 1000}};
    for (auto &c : cases) {
        KUiObjAtContRegion r{{UI_OBJ_ITEM, 40, 0, 0, 1, 1}, c.container};
        KUiItemBuySelInfo info{};
        ASSERT_EQ(Get(CORE_DATA_ITEM_PRICE, &r, reinterpret_cast<intptr_t>(&info)), 1u) << c.container;
        EXPECT_EQ(info.nBasePrice, 1000);
        EXPECT_EQ(info.nActionPrice, c.action) << c.container;
        EXPECT_EQ(info.nShopMode, 2);
        EXPECT_STREQ(info.Name, "Kiem");
    }
    // No shop price: the base price serves.
    Item[40].m_nShopPrice = 0;
    KUiObjAtContRegion r{{UI_OBJ_ITEM, 40, 0, 0, 1, 1}, ITEM_UI_CONTAINER_CURRENCY_SHOP};
    KUiItemBuySelInfo info{};
    ASSERT_EQ(Get(CORE_DATA_ITEM_PRICE, &r, reinterpret_cast<intptr_t>(&info)), 1u);
    // With the shop price at 0, the 700 in m_nPrice is used in its place.
    EXPECT_EQ(info.nActionPrice, 700);

    // Goods of a shop without tables: none.
    Me().m_nBuySellShop = 1;
    // Refused are item index 0, index 512, goods column -1 and a wrong kind. The last names the
    // usable item 40, so its kind 7 alone is the reason.
    KUiObjAtContRegion bad[] = {{{UI_OBJ_ITEM, 0, 0, 0, 1, 1}, ITEM_UI_CONTAINER_NPC_SHOP},
                                {{UI_OBJ_ITEM, 512, 0, 0, 1, 1}, ITEM_UI_CONTAINER_NPC_SHOP},
                                {{UI_OBJ_SHOP_GOODS, -1, 0, 0, 1, 1}, ITEM_UI_CONTAINER_NPC_SHOP},
                                {{7, 40, 0, 0, 1, 1}, ITEM_UI_CONTAINER_NPC_SHOP}};
    for (auto &b : bad)
        EXPECT_EQ(Get(CORE_DATA_ITEM_PRICE, &b, reinterpret_cast<intptr_t>(&info)), 0u) << b.nKind << " " << b.nIndex;
    EXPECT_EQ(Get(CORE_DATA_ITEM_PRICE, static_cast<KUiObjAtContRegion *>(nullptr), reinterpret_cast<intptr_t>(&info)),
              0u);
    // r has just been priced successfully, so the 0 here comes from the lock alone.
    List().LockOperation();
    EXPECT_EQ(Get(CORE_DATA_ITEM_PRICE, &r, reinterpret_cast<intptr_t>(&info)), 0u) << "operation lock";
}

TEST_F(GameDataItems, TradeStateAndSkillPoints) {
    KTrade &trade = Me().m_cTrade;
    // The order matches the question numbers: question 1 reads fields[0], up to question 4 reading
    // fields[3].
    int KTrade::*const fields[4] = {&KTrade::m_nTradeLock, &KTrade::m_nTradeState, &KTrade::m_nTradeDestLock,
                                    &KTrade::m_nTradeDestState};
    for (int which = 1; which <= 4; ++which) {
        // Clears the flag of the previous round; otherwise two questions would answer 1 in the
        // next one.
        trade.Release();
        trade.*fields[which - 1] = 1;
        // Only the question belonging to the set flag may answer 1. Question 5 has no field and
        // stays 0.
        for (unsigned q = 1; q <= 5; ++q)
            EXPECT_EQ(Get(CORE_DATA_TRADE_STATE, q), q == static_cast<unsigned>(which) ? 1u : 0u) << which << " " << q;
    }
    trade.Release();
    Me().m_nSkillPoint = 7;
    EXPECT_EQ(Get(CORE_DATA_SKILL_POINTS), 7u);
}

TEST_F(GameDataItems, ItemMark) {
    MakeItem(60, 0, 0);
    Item[60].m_nServerValue = 10;
    KUiObjAtContRegion r{{UI_OBJ_ITEM, 60, 0, 0, 1, 1}, ITEM_UI_CONTAINER_STALL_VIEW};
    // With a stall name on the player's own NPC, the priced item in the stall view is marked 2.
    // Once the name is emptied below, the mark depends on whether the item can be worn.
    std::strcpy(Npc[kMe].m_StallName, "Sap");
    EXPECT_EQ(Get(CORE_DATA_ITEM_MARK, &r), 2u);
    Npc[kMe].m_StallName[0] = 0;
    // The mark is the reverse of CanEquip: 1 for equipment the player cannot wear, 0 for what he
    // can.
    unsigned bWear = List().CanEquip(&Item[60], -1) ? 0u : 1u;
    EXPECT_EQ(Get(CORE_DATA_ITEM_MARK, &r), bWear);
    // Genre 1 is not equipment, so whether it can be worn no longer matters and the mark is 0.
    Item[60].m_wGenre = 1;
    EXPECT_EQ(Get(CORE_DATA_ITEM_MARK, &r), 0u);
    KUiObjAtContRegion viewed{{UI_OBJ_VIEWED_EQUIP, 512, 0, 0, 1, 1}, 0};
    EXPECT_EQ(Get(CORE_DATA_ITEM_MARK, &viewed), 0u);
}

// The sheet adds the base speed and the attributes of type 115. The horse's base attribute of 100
// counts when riding or with description mode 100, its first magic attribute adds 5 and the
// state's -3 adds 3. Riding gives 10 + 100 + 5 + 3 = 118; on foot with mode 2 it is 18.
TEST_F(GameDataItems, AttackSpeedCountsItemsAndStates) {
    KNpc &npc = Npc[kMe];
    npc.m_BaseAttackSpeed = 10;
    npc.m_CurrentAttackSpeed = 20;
    MakeItem(70, 0, 10); // a horse
    Item[70].m_nCurrentDur = 5;
    Item[70].m_aryMagicAttrib[0] = {115, {5, 0, 0}, 0};
    Item[70].m_aryMagicAttrib[1] = {115, {7, 0, 0}, 0};
    Item[70].m_aryBaseAttrib[0] = {115, {100, 0, 0}, 0};
    ASSERT_NE(List().Add(70, ITEM_PLACE_EQUIP, EQUIP_SLOT_HORSE, 0), 0);
    // The second magic attribute, worth 7, is expected only if the list reports an active
    // attribute, so the test asks the list and does not fix the number.
    int nActive = List().GetActiveAttribNum(70);
    KStateNode state;
    state.m_LeftTime = 30;
    state.m_State[0] = {115, {-3, 0, 0}, 0};
    // The list links the node itself, which is a local of this test, hence the Remove at the end.
    npc.m_StateList.AddTail(&state);

    struct {
        int ride, mode, want;
    } cases[] = {{1, 0, 10 + 100 + 5 + 3}, {0, 2, 10 + 5 + 3}, {0, 100, 10 + 100 + 5 + 3}};
    for (auto &c : cases) {
        npc.m_RideHorse = c.ride;
        npc.m_CurrentAttackSpeed = 20; // wearing the item may have applied its attributes
        NpcSet.m_nItemDescMode = c.mode;
        KUiRoleSheet sheet;
        EXPECT_EQ(Get(CORE_DATA_ROLE_ATTRIBUTES, &sheet), 0u);
        EXPECT_EQ(sheet.nValues[17], c.want + (nActive > 0 ? 7 : 0)) << c.ride << " " << c.mode;
    }
    // The current value shows when it is larger.
    npc.m_CurrentAttackSpeed = 500;
    KUiRoleSheet sheet;
    Get(CORE_DATA_ROLE_ATTRIBUTES, &sheet);
    EXPECT_EQ(sheet.nValues[17], 500);
    // Must happen before state goes out of scope, or the NPC's list would keep pointing at a dead
    // stack object.
    state.Remove();
    NpcSet.m_nItemDescMode = -1;
}

TEST_F(GameDataItems, RoleSheetResistancesAndDamage) {
    KNpc &npc = Npc[kMe];
    npc.m_CurrentFireResist = 135;
    npc.m_FireResistMax = 75;
    npc.m_CurrentColdResist = 20;
    npc.m_ColdResistMax = 75;
    npc.m_CurrentAttackRating = -4;
    Me().m_cPK.m_nPKValue = 6;
    KUiRoleSheet sheet;
    Get(CORE_DATA_ROLE_ATTRIBUTES, &sheet);
    // A resistance of 135 with a maximum of 75 shows as 75, and the field beside it becomes 2.
    // Below the maximum, 20 shows unchanged and the second field is 0.
    EXPECT_EQ((std::vector<int>{sheet.nValues[25], sheet.nValues[26]}), (std::vector<int>{75, 2}));
    EXPECT_EQ((std::vector<int>{sheet.nValues[21], sheet.nValues[22]}), (std::vector<int>{20, 0}));
    int nFirst = 0, nSecond = 0;
    Me().GetEchoDamage(Me().m_nLeftSkill, &nFirst, &nSecond);
    // The sheet holds the two damage values in reverse order: GetEchoDamage's second result is in
    // field 9 and its first in field 10.
    EXPECT_EQ((std::vector<int>{sheet.nValues[9], sheet.nValues[10]}), (std::vector<int>{nSecond, nFirst}));
    EXPECT_EQ((std::vector<int>{sheet.nValues[13], sheet.nValues[14]}), (std::vector<int>{0, 0}));
    EXPECT_EQ(sheet.nValues[29], 6);
    EXPECT_STREQ(sheet.Text, "");
}

} // namespace

namespace {

TEST_F(GameDataItems, RepairPriceCompoundSlotsAndPassThroughs) {
    MakeItem(80, 0, 0);
    std::strcpy(Item[80].m_szName, "Giap");
    Item[80].m_nPrice = 300;
    Item[80].m_nShopPrice = 0;
    Me().m_nBuySellWord = 1;
    KUiObjAtContRegion r{{UI_OBJ_ITEM, 80, 0, 0, 1, 1}, ITEM_UI_CONTAINER_BAG};
    KUiItemBuySelInfo info{};
    // The return value tells whether the item can be repaired, but the record is filled in either
    // case, so the checks below hold for both answers.
    EXPECT_EQ(Get(CORE_DATA_REPAIR_PRICE, &r, reinterpret_cast<intptr_t>(&info)), Item[80].CanRepair() ? 1u : 0u);
    EXPECT_STREQ(info.Name, "Giap");
    EXPECT_EQ(info.nBasePrice, 300);
    EXPECT_EQ(info.nActionPrice, Item[80].GetRepairPrice());
    EXPECT_EQ(info.nShopMode, 1);
    // Each record breaks one condition: the shop container, the goods kind with an otherwise valid
    // index, and the empty index 0.
    KUiObjAtContRegion shop{{UI_OBJ_ITEM, 80, 0, 0, 1, 1}, ITEM_UI_CONTAINER_NPC_SHOP},
        goods{{UI_OBJ_SHOP_GOODS, 80, 0, 0, 1, 1}, ITEM_UI_CONTAINER_BAG},
        none{{UI_OBJ_ITEM, 0, 0, 0, 1, 1}, ITEM_UI_CONTAINER_BAG};
    for (auto *p : {&shop, &goods, &none})
        EXPECT_EQ(Get(CORE_DATA_REPAIR_PRICE, p, reinterpret_cast<intptr_t>(&info)), 0u);

    MakeItem(81, 3, 0, 1, 2);
    // Either call may put the item in compound slot 1; Add is tried only when Compound fails.
    ASSERT_TRUE(List().Compound(81, 1) || List().Add(81, ITEM_PLACE_COMPOUND, 1, 0) != 0);
    KUiObjAtRegion slots[3];
    std::memset(slots, 0x55, sizeof(slots));
    // Room for one record is not enough, since the query answers for all three slots or not at
    // all.
    EXPECT_EQ(Get(CORE_DATA_ENCHASE_SLOTS, slots, 1), 0u);
    ASSERT_EQ(Get(CORE_DATA_ENCHASE_SLOTS, slots, 3), 3u);
    EXPECT_EQ((std::vector<int>{slots[0].nKind, slots[0].nIndex, slots[0].nY}), (std::vector<int>{0, 0, 0}));
    // The slot number is returned in nY, with nX staying 0.
    EXPECT_EQ((std::vector<int>{slots[1].nKind, slots[1].nIndex, slots[1].nX, slots[1].nY, slots[1].nHeight}),
              (std::vector<int>{4, 81, 0, 1, 2}));

    EXPECT_EQ(Get(CORE_DATA_SAME_DETAIL_COUNT, 9), 0u);
    EXPECT_EQ(Get(CORE_DATA_SAME_DETAIL_COUNT, static_cast<uintptr_t>(-1)), 0u);
    // The meridian map is a copy of that meridian's points; an unknown meridian writes nothing.
    KMERIDIANMAP map;
    std::memset(&map, 0x55, sizeof(map));
    EXPECT_EQ(Get(CORE_DATA_MERIDIAN_MAP, &map, 12), 0u);
    EXPECT_EQ(map.Point[0].nValue, 0x55555555);
    // Meridian 11 is the last valid one. The return value is 0 here as well as for 12, so the
    // copied point is what proves success.
    EXPECT_EQ(Get(CORE_DATA_MERIDIAN_MAP, &map, 11), 0u);
    EXPECT_EQ(std::memcmp(&map.Point[3], MERIDIANSET.GetPoint(11, 3), sizeof(KMERIDIANPOINT)), 0);
}

} // namespace
