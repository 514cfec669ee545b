/*
 * Exercises how the autoplay brain chooses ground objects and how it sorts bag equipment. A test
 * sets switches in brain.m_Set, puts objects in the pool with Ground or items in the bag, then
 * calls a brain method directly or runs a full tick with Active. Results are read from returned
 * pool indexes, where 0 means nothing was found, from the ignore list, and from counts of sent
 * messages. Time moves through Advance or SetFrame, so limits can be tested on both sides. The
 * object and item pools are globals shared with the brain, so cases that reuse an index must clear
 * it first.
 */
#include <gtest/gtest.h>

#include "tests/autoplay/brain_world.h"

namespace {

enum { GENRE_EQUIP = 0, GENRE_MEDICINE = 1, GENRE_TOOL = 6 };
// HORSE at 10 lies just above detail 9, the last one the throw-away filter handles, so the filter
// cases use it as an item that stays in the bag.
enum { RING = 3, WEAPON = 0, HORSE = 10 };

class PickUpTest : public BrainWorld {
public:
    // Every pick-up switch used here starts on, so a test that expects an object to be left has to
    // turn off, or restrict, the one setting it is about.
    PickUpTest() {
        brain.m_Set.m_bPickMoney = brain.m_Set.m_bPickEquip = brain.m_Set.m_bPickOther = 1;
        brain.m_Set.m_bPickMove = 1;
    }
};

TEST_F(PickUpTest, WhatIsPickedUp) {
    // With PICK_EQUIP_MAGIC the attribute count decides: 2 is taken and 6 is not. Horses bypass
    // the equipment kind and follow m_bPickHorse alone, so one is taken under PICK_EQUIP_MAGIC and
    // left under PICK_EQUIP_ALL.
    struct Case {
        const char *name;
        int nGenre, nDetail, nMagic, nKind, bHorse;
        bool bPicked;
    } cases[] = {
        {"ring, jewellery only", GENRE_EQUIP, RING, 0, KPlayerAIBrain::PICK_EQUIP_JEWELLERY, 0, true},
        {"weapon, jewellery only", GENRE_EQUIP, WEAPON, 0, KPlayerAIBrain::PICK_EQUIP_JEWELLERY, 0, false},
        {"weapon with attributes", GENRE_EQUIP, WEAPON, 2, KPlayerAIBrain::PICK_EQUIP_MAGIC, 0, true},
        {"weapon with six attributes", GENRE_EQUIP, WEAPON, 6, KPlayerAIBrain::PICK_EQUIP_MAGIC, 0, false},
        {"horse, any kind", GENRE_EQUIP, HORSE, 0, KPlayerAIBrain::PICK_EQUIP_MAGIC, 1, true},
        {"horse not wanted", GENRE_EQUIP, HORSE, 0, KPlayerAIBrain::PICK_EQUIP_ALL, 0, false},
        {"medicine", GENRE_MEDICINE, 0, 0, KPlayerAIBrain::PICK_EQUIP_ALL, 0, false},
        {"tool", GENRE_TOOL, 0, 0, KPlayerAIBrain::PICK_EQUIP_ALL, 0, true},
    };
    for (const Case &c : cases) {
        brain.m_Set.m_nPickEquipKind = c.nKind;
        brain.m_Set.m_bPickHorse = c.bHorse;
        Ground(5, Obj_Kind_Item, 100, 0, c.nGenre, c.nDetail, c.nMagic);
        EXPECT_EQ(brain.GetNearObjectArray(800), c.bPicked ? 5 : 0) << c.name;
        // Slot 5 serves every case, so it is emptied here; a leftover would also be found by the
        // money checks after the loop.
        RemoveGround(5);
    }
    // Money with and without its setting; nothing outside the radius.
    Ground(6, Obj_Kind_Money, 100, 0);
    EXPECT_EQ(brain.GetNearObjectArray(800), 6);
    // The money lies 100 away, so a radius of 99 misses it by one while 800 finds it.
    EXPECT_EQ(brain.GetNearObjectArray(99), 0);
    brain.m_Set.m_bPickMoney = 0;
    EXPECT_EQ(brain.GetNearObjectArray(800), 0);
}

TEST_F(PickUpTest, NearestFirstLaterOnTies) {
    Ground(5, Obj_Kind_Money, 300, 0);
    Ground(6, Obj_Kind_Money, 0, 200);
    Ground(7, Obj_Kind_Money, 200, 0);
    // Objects 6 and 7 are both 200 away and 5 is farther. The expected winner is whichever of the
    // two comes later in ObjSet's own walk, so the walk is repeated here instead of assuming that
    // it follows index order.
    int nLater = 0;
    for (int k = ObjSet.GetNextIdx(0); k > 0; k = ObjSet.GetNextIdx(k))
        if (k == 6 || k == 7)
            nLater = k;
    EXPECT_EQ(brain.GetNearObjectArray(800), nLater);
}

TEST_F(PickUpTest, FarObjectWithoutWalkingIsLeftAndFightingGoesOn) {
    Ready();
    brain.m_Set.m_bPickMove = 0;
    brain.m_Set.m_bAttackMonsters = 1;
    Ground(5, Obj_Kind_Money, 401, 0);
    Hostile(200, 0, 300);
    // The search still reports an object at 401, because it knows only the radius. FollowObject is
    // what refuses it, returning 0 without a run or a request when walking is off.
    EXPECT_EQ(brain.GetNearObjectArray(800), 5);
    EXPECT_EQ(brain.FollowObject(5), 0);
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(Sent(C2S_PICK_UP_OBJ), 0);
    // In a whole tick the refusal must not use up the turn: the brain goes on to choose monster
    // 200 as its target and keeps no current object.
    brain.Active();
    EXPECT_EQ(Sent(C2S_PICK_UP_OBJ), 0);
    EXPECT_EQ(brain.m_nTargetNpc, 200);
    EXPECT_EQ(brain.m_nCurObject, 0);
    // Within 400 it is picked up where the player stands.
    Ground(5, Obj_Kind_Money, 399, 0);
    EXPECT_EQ(brain.FollowObject(5), 1);
    EXPECT_EQ(Sent(C2S_PICK_UP_OBJ), 1);
}

TEST_F(PickUpTest, OwnDropIsIgnoredByItsItemId) {
    Ground(5, Obj_Kind_Item, 100, 0, GENRE_TOOL, 0, 0, 1, 1, 4321);
    // The drop is marked with the player's own id. The search then both skips it and puts it on
    // the ignore list with the present time, as -4321 and not as pool index 5.
    Object[5].m_nItemInfo[OBJ_ITEM_OWNER] = static_cast<int>(MyNpc().m_dwID);
    EXPECT_EQ(brain.GetNearObjectArray(800), 0);
    EXPECT_EQ(brain.m_IgnoredObjects[0], -4321);
    EXPECT_EQ(brain.m_IgnoredObjectTimes[0], IR_GetWallClockMs());
}

TEST_F(PickUpTest, ItemWithoutABagPlaceIsPassedOver) {
    testsupport::ItemSpec column = testsupport::Potion();
    column.nHeight = 6; // a full bag column; three of them leave no 2 x 2 place
    // The bag is 5 cells wide and 6 high, so full columns at 0, 2 and 4 leave columns 1 and 3
    // free, each one cell wide. The 1 x 2 object still fits there.
    for (int x : {0, 2, 4})
        Bag(column, x, 0);
    Ground(5, Obj_Kind_Item, 100, 0, GENRE_TOOL, 0, 0, 2, 2);
    Ground(6, Obj_Kind_Item, 200, 0, GENRE_TOOL, 0, 0, 1, 2);
    EXPECT_EQ(brain.GetNearObjectArray(800), 6);
    // The size that found no place is remembered. The return-to-town check later reads it as a
    // sign of a full bag, and Breathe clears it once such a place is free.
    EXPECT_EQ(brain.m_nUnfitWidth, 2);
    EXPECT_EQ(brain.m_nUnfitHeight, 2);
}

TEST_F(PickUpTest, IgnoreListOverwritesSlot0WhenFull) {
    // Zero marks a free slot, so filling every slot with a distinct nonzero value forces the
    // overwrite and lets slot 1 show that its neighbour was not touched.
    for (int i = 0; i < KPlayerAIBrain::IGNORE_SLOTS; ++i)
        brain.m_IgnoredObjects[i] = -(100 + i);
    Ground(5, Obj_Kind_Money, 100, 0);
    brain.IgnoreObject(5);
    // Money is entered under its pool index, positive, while items use a negated id, so the two
    // kinds of entry cannot be mistaken for each other.
    EXPECT_EQ(brain.m_IgnoredObjects[0], 5);
    EXPECT_EQ(brain.m_IgnoredObjects[1], -101);
    // A free slot is taken first; an item goes in as minus its item id.
    brain.m_IgnoredObjects[7] = 0;
    Ground(6, Obj_Kind_Item, 100, 0, GENRE_TOOL, 0, 0, 1, 1, 999);
    brain.IgnoreObject(6);
    EXPECT_EQ(brain.m_IgnoredObjects[7], -999);
    // Both objects are still on the ground, but 5 matches slot 0 and -999 matches slot 7, so the
    // search comes back empty.
    EXPECT_EQ(brain.GetNearObjectArray(800), 0);
}

TEST_F(PickUpTest, ObjectNotPickedAfterTenRequestsIsIgnoredFor30s) {
    Ready();
    Ground(5, Obj_Kind_Money, 100, 0);
    // Nothing removes the object, so each tick asks again. Two ticks more than the limit show that
    // the count stops at 10.
    for (int i = 0; i < 12; ++i)
        brain.Active();
    EXPECT_EQ(Sent(C2S_PICK_UP_OBJ), 10);
    EXPECT_EQ(brain.m_IgnoredObjects[0], 5);
    const uint32_t uIgnored = brain.m_IgnoredObjectTimes[0];
    Advance(30000);
    brain.Active();
    EXPECT_EQ(Sent(C2S_PICK_UP_OBJ), 10);
    // An entry that had expired and been added again would carry a new time, so an unchanged time
    // proves that it was held throughout.
    EXPECT_EQ(brain.m_IgnoredObjectTimes[0], uIgnored); // still the same entry at 30,000 ms
}

TEST_F(PickUpTest, WalksToAFarObjectAndGivesUpAfter100Moves) {
    Ground(5, Obj_Kind_Money, 600, 0);
    brain.m_nLastPickedObject = 5;
    int nBusy = 0;
    for (int i = 0; i < 101; ++i) {
        world.SetFrame(100 + 2 * i); // past the move-order throttle
        Me().m_nPendingReportFrame = 0;
        // FollowObject returns 1 while it is busy with the object, so the sum counts the busy
        // calls: 100 of 101, the last one giving up and ignoring the object.
        nBusy += brain.FollowObject(5);
    }
    EXPECT_EQ(nBusy, 100);
    EXPECT_EQ(brain.m_IgnoredObjects[0], 5);
    EXPECT_FALSE(Runs().empty());
}

TEST_F(PickUpTest, AreaLimitsPickingUp) {
    brain.m_Set.m_bFightAroundPoint = 1;
    brain.m_Set.m_nFightPointMap = brain.CurrentMap();
    brain.m_Set.m_nFightPointX = X;
    brain.m_Set.m_nFightPointY = Y;
    brain.m_Set.m_nFightPointRange = 150;
    Ground(5, Obj_Kind_Money, 200, 0);
    // CheckObject answers 0 for an object that may be picked up and 1 for one to leave. The money
    // is 200 from the centre, so range 150 excludes it and range 200 includes it: the edge belongs
    // to the area.
    EXPECT_EQ(brain.CheckObject(5), 1);
    brain.m_Set.m_nFightPointRange = 200;
    EXPECT_EQ(brain.CheckObject(5), 0);
    // Out of fight mode only with the pick-up-out-of-fight option.
    MyNpc().m_FightMode = 0;
    EXPECT_EQ(brain.CheckObject(5), 1);
    brain.m_Set.m_bPickNoFight = 1;
    EXPECT_EQ(brain.CheckObject(5), 0);
    // Indexes outside the pool are left.
    EXPECT_EQ(brain.CheckObject(0), 1);
    EXPECT_EQ(brain.CheckObject(MAX_OBJECT), 1);
}

// ---- filters

class FilterTest : public BrainWorld {
public:
    FilterTest() {
        brain.m_Set.m_bKeepExpensive = 1;
        brain.m_Set.m_nKeepPrice = 100;
    }
    // Equipment of the detail whose sell price is nPrice (the pool's sell scale is 4).
    int Equip(int nDetail, int nPrice, int x = 0) {
        const int n = Bag(testsupport::Equipment(nDetail), x, 0);
        // Multiplying by 4 cancels the sell scale: a wanted price of 99 is stored as 396 and sells
        // for 99, one below the keep price of 100.
        Item[n].m_nPrice = nPrice * 4;
        Item[n].m_nStackNum = 1;
        return n;
    }
};

TEST_F(FilterTest, ThrowAwayKeepsWhatTheRulesProtect) {
    struct Case {
        const char *name;
        int nDetail, nPrice;
        // A plain function pointer is enough because the lambdas capture nothing; nullptr leaves
        // the weapon or ring as Equip made it.
        void (*change)(KItem &, KPlayerAIBrain &);
        bool bThrown;
    } cases[] = {
        {"worth the keep price", WEAPON, 100, nullptr, false},
        {"worth one less", WEAPON, 99, nullptr, true},
        {"a ring kept as jewellery", RING, 10, [](KItem &, KPlayerAIBrain &b) { b.m_Set.m_bKeepJewellery = 1; }, false},
        {"a ring", RING, 10, nullptr, true},
        {"class 1", WEAPON, 10, [](KItem &it, KPlayerAIBrain &) { it.m_btClass = 1; }, false},
        {"time-limited", WEAPON, 10, [](KItem &it, KPlayerAIBrain &) { it.m_shExpireMode = 1; }, false},
        {"unsellable", WEAPON, 10, [](KItem &it, KPlayerAIBrain &) { it.m_btShopLock = 1; }, false},
        {"detail above 9", HORSE, 10, nullptr, false},
        {"kept by its attribute", WEAPON, 10,
         [](KItem &it, KPlayerAIBrain &b) {
             b.m_Set.m_bKeepMagicEquip = 1;
             b.m_Set.m_MagicFilter[0][0] = 85;
             b.m_Set.m_MagicFilter[0][1] = 20;
             // A filter row holds an attribute type and its least value. The match sits in the
             // item's third attribute slot, so the search has to look beyond the first; 20 meets
             // the minimum and 19 in the later case does not.
             it.m_aryMagicAttrib[2] = KMagicAttrib{85, {20, 0, 0}, 0};
         },
         false},
        {"attribute too weak", WEAPON, 10,
         [](KItem &it, KPlayerAIBrain &b) {
             b.m_Set.m_bKeepMagicEquip = 1;
             b.m_Set.m_MagicFilter[0][0] = 85;
             b.m_Set.m_MagicFilter[0][1] = 20;
             it.m_aryMagicAttrib[2] = KMagicAttrib{85, {19, 0, 0}, 0};
         },
         true},
    };
    for (const Case &c : cases) {
        Me().m_ItemList.RemoveAll();
        // Settings changed by one case would protect the next case's item, so they go back to zero
        // before the new item is made and changed.
        brain.m_Set.m_bKeepJewellery = brain.m_Set.m_bKeepMagicEquip = 0;
        brain.m_Set.m_MagicFilter[0][0] = brain.m_Set.m_MagicFilter[0][1] = 0;
        const int n = Equip(c.nDetail, c.nPrice);
        if (c.change)
            c.change(Item[n], brain);
        EXPECT_EQ(brain.GetFilterItem(KPlayerAIBrain::FILTER_THROW_AWAY), c.bThrown ? n : 0) << c.name;
    }
}

TEST_F(FilterTest, TickThrowsItAwayByServerIdUnlessLocked) {
    Ready();
    brain.m_Set.m_bFilterEquip = 1;
    const int n = Equip(WEAPON, 10);
    Me().SetLockState(1);
    brain.Active();
    EXPECT_EQ(Sent(C2S_THROW_AWAY_ITEM), 0);
    Me().SetLockState(0);
    Advance(1001);
    brain.Active();
    ASSERT_EQ(Sent(C2S_THROW_AWAY_ITEM), 1);
    const auto &p = world.net.packets.back();
    ASSERT_EQ(p.size(), 5u);
    // The message is one command byte and the item's server id, low byte first. The top byte is
    // widened before its shift, since a value of 128 or more moved up by 24 would not fit a signed
    // int.
    const uint32_t uId = p[1] | p[2] << 8 | p[3] << 16 | uint32_t(p[4]) << 24;
    EXPECT_EQ(uId, Item[n].GetID());
}

TEST_F(FilterTest, StoreAndSellKinds) {
    brain.m_Set.m_bKeepMagicEquip = 1;
    brain.m_Set.m_MagicFilter[3][0] = 85; // the pairs in use need not be the first ones
    brain.m_Set.m_MagicFilter[3][1] = 20;
    const int nKept = Equip(WEAPON, 10, 0);
    Item[nKept].m_aryMagicAttrib[0] = KMagicAttrib{85, {30, 0, 0}, 0};
    const int nPlain = Equip(WEAPON, 10, 1);
    // Both weapons are cheap, so the attribute alone separates them: 30 reaches the minimum of 20
    // and goes to storage, and the plain one is left for sale.
    EXPECT_EQ(brain.GetFilterItem(KPlayerAIBrain::FILTER_STORE), nKept);
    EXPECT_EQ(brain.GetFilterItem(KPlayerAIBrain::FILTER_SELL), nPlain);
    // The skip list holds server ids, not pool indexes, and m_nSkipSaleCount must cover an entry
    // for it to count.
    brain.m_SkipSaleIds[0] = static_cast<int>(Item[nPlain].GetID());
    brain.m_nSkipSaleCount = 1;
    EXPECT_EQ(brain.GetFilterItem(KPlayerAIBrain::FILTER_SELL), 0);
    EXPECT_EQ(brain.GetFilterItem(3), 0);
    EXPECT_EQ(brain.CheckEquipMagic(0), 0);
    EXPECT_EQ(brain.CheckEquipMagic(MAX_ITEM), 0);
}

} // namespace
