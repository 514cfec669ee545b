/*
 * Takes a player's item list through adding, equipping, moving, counting and emptying, and
 * compares the views that must agree after a call: the entry table, the room grids, the equipment
 * slots, the item pool and the notifications collected in m_Notes. AddNew makes an item from a
 * spec and returns its entry number, while the pool index comes back through the pointer; the two
 * numbers are not interchangeable. Many expectations name exact entries or pool indexes, so the
 * order of the adds within a test matters. The ItemMoves tests all start from one fixed bag
 * layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item_list_fixture.h"

namespace {

using coretest::NoteRecord;
using testsupport::Equipment;
using testsupport::ItemSpec;
using testsupport::Potion;

// Builds the record a notification should carry. An item is kind 4 with its pool index, an empty
// cell is kind 0 with index and size 0. The container is a code of its own and not the entry's
// place: place 3 is reported as 5, place 4 as 11.
KUiObjAtContRegion Rec(int kind, int idx, int x, int y, int w, int h, int container) {
    KUiObjAtContRegion r;
    r.nKind = kind;
    r.nIndex = idx;
    r.nX = x;
    r.nY = y;
    r.nWidth = w;
    r.nHeight = h;
    r.nContainer = container;
    return r;
}

// A param of 1 goes with the state after a change and 0 with what was there before. The fields are
// streamed out because a failed EXPECT_TRUE would print no more than "false".
void ExpectNote(const NoteRecord &n, unsigned id, const KUiObjAtContRegion &r, int param) {
    EXPECT_EQ(n.nId, id);
    EXPECT_TRUE(coretest::SameRecord(n.r, r)) << n.r.nKind << " " << n.r.nIndex << " " << n.r.nX << " " << n.r.nY << " "
                                              << n.r.nWidth << " " << n.r.nHeight << " " << n.r.nContainer;
    EXPECT_EQ(n.nParam, param);
}

class ItemList : public coretest::ItemListFixture {};

TEST_F(ItemList, AddTakesEntriesInOrderAndNotifies) {
    // Entry numbers start at 1, which leaves 0 free to mean "none" in the results of FindFree,
    // FindSame and Add.
    EXPECT_EQ(List().FindFree(), 1);
    int a = 0;
    EXPECT_EQ(AddNew(Potion(), ITEM_PLACE_BAG, 2, 1, &a), 1);
    ASSERT_EQ(m_Notes.notes.size(), 1u);
    ExpectNote(m_Notes.notes[0], CORE_NOTIFY_ITEM_CHANGED, Rec(4, a, 2, 1, 1, 1, 5), 1);
    EXPECT_EQ(List().GetRoom(ITEM_ROOM_BAG)->GetItem(2, 1), a);
    EXPECT_EQ(List().FindSame(a), 1);
    EXPECT_EQ(List().SearchID(Item[a].GetID()), a);

    // Each row sits just past a limit or on a taken cell: slots run from 0 to 17, compound cells
    // from 0 to 2, bag columns from 0 to 4 and box rows from 0 to 35.
    struct Case {
        const char *name;
        int place, x, y;
    } refused[] = {{"own trade offer", ITEM_PLACE_TRADE, 0, 0},
                   {"place 10", 10, 0, 0},
                   {"place 0", 0, 0, 0},
                   {"slot -1", ITEM_PLACE_EQUIP, -1, 0},
                   {"slot 18", ITEM_PLACE_EQUIP, 18, 0},
                   {"compound -1", ITEM_PLACE_COMPOUND, -1, 0},
                   {"compound 3", ITEM_PLACE_COMPOUND, 3, 0},
                   {"bag cell outside", ITEM_PLACE_BAG, 5, 0},
                   {"bag occupied", ITEM_PLACE_BAG, 2, 1},
                   {"box row 36", ITEM_PLACE_BOX, 0, 36},
                   {"peer, not trading", ITEM_PLACE_TRADE_PEER, 0, 0}};
    for (const Case &c : refused) {
        // A fresh item for each row, so that the place is the reason for the refusal. A refused
        // item stays in the pool, hence the explicit Remove.
        const int n = Make(Equipment(0));
        EXPECT_EQ(List().Add(n, c.place, c.x, c.y), 0) << c.name;
        ItemSet.Remove(n);
    }
    ItemSpec noId = Potion();
    noId.uId = 0;
    const int n = Make(noId);
    // The id is cleared on the made item itself, so the refusal below comes from the missing id:
    // the bag cell is free and the item is new.
    Item[n].SetID(0);
    EXPECT_EQ(List().Add(n, ITEM_PLACE_BAG, 0, 0), 0);
    EXPECT_EQ(List().Add(a, ITEM_PLACE_BOX, 0, 0), 0); // already in the list
    EXPECT_EQ(List().Add(0, ITEM_PLACE_BAG, 0, 0), 0);
    EXPECT_EQ(List().Add(512, ITEM_PLACE_BAG, 0, 0), 0);
    EXPECT_EQ(List().Add(-4, ITEM_PLACE_BAG, 0, 0), 0);
    // Refusals are silent and cost nothing: still the one note from the first add, no slot filled,
    // and entry 2 is still the next one.
    EXPECT_EQ(m_Notes.notes.size(), 1u);
    for (int s = 0; s < EQUIP_SLOT_COUNT; ++s)
        EXPECT_EQ(List().GetEquip(s), 0);
    EXPECT_EQ(List().FindFree(), 2);

    // The hand holds one item and has no cells: the position 3, 4 is reported as 0, 0, and a
    // second item is refused whatever position it asks for.
    EXPECT_EQ(AddNew(Potion(), ITEM_PLACE_HAND, 3, 4), 2);
    EXPECT_EQ(AddNew(Potion(), ITEM_PLACE_HAND, 0, 0), 0);
    EXPECT_EQ(m_Notes.notes.back().r.nContainer, 1);
    EXPECT_EQ(m_Notes.notes.back().r.nX, 0);
    EXPECT_EQ(m_Notes.notes.back().r.nY, 0);
}

TEST_F(ItemList, PartnerOfferOnlyWhileTrading) {
    testsupport::StandInRecorder rec;
    int p = 0;
    // AddNew hands back the pool index even though the list refuses the item, so the same p can be
    // added once the menu state is 3, the trading state.
    EXPECT_EQ(AddNew(Potion(), ITEM_PLACE_TRADE_PEER, 1, 1, &p), 0);
    EXPECT_TRUE(m_Notes.notes.empty());
    Me().m_cMenuState.m_nState = 3;
    ASSERT_EQ(List().Add(p, ITEM_PLACE_TRADE_PEER, 1, 1), 1);
    ASSERT_EQ(m_Notes.notes.size(), 1u);
    ExpectNote(m_Notes.notes[0], CORE_NOTIFY_TRADE_PEER_CHANGED, Rec(4, p, 1, 1, 1, 1, 0), 1);
    int b = 0;
    AddNew(Potion(), ITEM_PLACE_BAG, 0, 0, &b);

    EXPECT_TRUE(List().Remove(p));
    ExpectNote(m_Notes.notes.back(), CORE_NOTIFY_TRADE_PEER_CHANGED, Rec(4, p, 1, 1, 1, 1, 0), 0);
    // Remove also gives the item back to the pool, so p is no longer valid afterwards and a second
    // Remove of it fails.
    EXPECT_EQ(ItemSet.FindFree(), p);
    EXPECT_EQ(List().GetRoom(ITEM_ROOM_TRADE_PEER)->GetItem(1, 1), 0);
    EXPECT_FALSE(List().Remove(p));
    EXPECT_FALSE(List().Remove(0));
    EXPECT_FALSE(List().Remove(512));
    EXPECT_FALSE(List().Remove(Make(Potion()))); // no entry
}

TEST_F(ItemList, EntriesAndWalkOrder) {
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(AddNew(Potion(), ITEM_PLACE_BAG, 0, 0, &a), 1);
    ASSERT_EQ(AddNew(Potion(), ITEM_PLACE_BAG, 1, 0, &b), 2);
    // The walk runs from the newest entry to the oldest and ends on entry 0, whose nIdx is 0,
    // before it returns null. A caller has to skip that one. The position is kept in the list, as
    // GetNextItem() takes no argument, so two walks cannot be interleaved.
    PlayerItem *p = List().GetFirstItem();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nIdx, b);
    p = List().GetNextItem();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nIdx, a);
    EXPECT_EQ(p->nPlace, ITEM_PLACE_BAG);
    p = List().GetNextItem();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nIdx, 0); // entry 0
    EXPECT_EQ(List().GetNextItem(), nullptr);

    // A freed entry is taken next.
    ASSERT_TRUE(List().Remove(a));
    EXPECT_EQ(AddNew(Potion(), ITEM_PLACE_BOX, 0, 0, &c), 1);

    // A stray copy of the index in another room is swept too.
    List().GetRoomForTest(ITEM_ROOM_BOX)->PlaceItem(4, 4, b, 1, 1);
    ASSERT_TRUE(List().Remove(b));
    EXPECT_EQ(List().GetRoom(ITEM_ROOM_BAG)->GetItem(1, 0), 0);
    EXPECT_EQ(List().GetRoom(ITEM_ROOM_BOX)->GetItem(4, 4), 0);
}

TEST_F(ItemList, FullEntryTable) {
    // A potion the server puts into an equipment slot keeps its entry while the slot stays
    // empty, so one slot takes them all.
    for (int i = 1; i <= 446; ++i)
        ASSERT_EQ(AddNew(Potion(), ITEM_PLACE_EQUIP, 0, 0), i);
    // Entries 1 to 446 are now taken, and 0 reports a full table. The box cell 4, 35 tried next is
    // inside the box and empty, so its refusal can only come from the table.
    EXPECT_EQ(List().FindFree(), 0);
    const size_t nNotes = m_Notes.notes.size();
    EXPECT_EQ(AddNew(Potion(), ITEM_PLACE_BOX, 4, 35), 0);
    EXPECT_EQ(m_Notes.notes.size(), nNotes);
    // Emptying has to go by the entries, since the slot these potions were sent to holds none of
    // them.
    List().RemoveAll();
    EXPECT_EQ(List().FindFree(), 1);
    EXPECT_EQ(ItemSet.FindFree(), 1);
}

TEST_F(ItemList, EquipAndCompoundPlaces) {
    testsupport::StandInRecorder rec;
    int w = 0, k = 0;
    ASSERT_EQ(AddNew(Equipment(0), ITEM_PLACE_EQUIP, 3, 0, &w), 1);
    EXPECT_EQ(List().GetEquip(EQUIP_SLOT_WEAPON), w);
    // The record does not carry the slot number: weapon slot 3 is shown as cell 0, 1 of container
    // 8, and compound cell 1 below as cell 0, 1 of container 14.
    ExpectNote(m_Notes.notes.back(), CORE_NOTIFY_ITEM_CHANGED, Rec(4, w, 0, 1, 1, 1, 8), 1);
    ASSERT_EQ(AddNew(Potion(), ITEM_PLACE_COMPOUND, 1, 0, &k), 2);
    EXPECT_EQ(List().GetCompound(1), k);
    ExpectNote(m_Notes.notes.back(), CORE_NOTIFY_ITEM_CHANGED, Rec(4, k, 0, 1, 1, 1, 14), 1);
    // A taken compound cell or equipment slot refuses a second item; Add never replaces what is
    // there.
    EXPECT_EQ(AddNew(Potion(), ITEM_PLACE_COMPOUND, 1, 0), 0);
    EXPECT_EQ(AddNew(Equipment(0), ITEM_PLACE_EQUIP, 3, 0), 0);

    // An armor the server puts into the weapon slot keeps its entry there, slot empty.
    int a = 0;
    ASSERT_EQ(AddNew(Equipment(2), ITEM_PLACE_EQUIP, 0, 0, &a), 3);
    EXPECT_EQ(List().GetEquip(0), 0);
    // The entry says "equipment" while the slot reads 0, so an entry's place alone does not prove
    // that the item is worn.
    EXPECT_EQ(List().GetEntry(3)->nPlace, ITEM_PLACE_EQUIP);

    EXPECT_TRUE(List().Remove(w));
    EXPECT_EQ(List().GetEquip(EQUIP_SLOT_WEAPON), 0);
    ExpectNote(m_Notes.notes.back(), CORE_NOTIFY_ITEM_CHANGED, Rec(4, w, 0, 1, 1, 1, 8), 0);
    EXPECT_TRUE(List().Remove(k));
    EXPECT_EQ(List().GetCompound(1), 0);
    EXPECT_TRUE(List().Remove(a));
    EXPECT_FALSE(List().UnCompound(k, 3));
    EXPECT_FALSE(List().Compound(k, -1));
}

TEST_F(ItemList, EquipRingsAndCalls) {
    testsupport::StandInRecorder rec;
    int r[3];
    // The distance of n from the start of the array is the bag column, so the rings lie in columns
    // 0, 1 and 2.
    for (int &n : r)
        AddNew(Equipment(3), ITEM_PLACE_BAG, static_cast<int>(&n - r), 0, &n);
    // With -1 the list picks the slot. The first ring goes to 7, the second to 8, and with both
    // taken the third goes to 7 again in place of the first.
    const int want[3] = {7, 8, 7};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(List().Equip(r[i], -1));
        EXPECT_EQ(List().GetEquip(want[i]), r[i]);
        EXPECT_EQ(Item[r[i]].m_nEquippedSlot, want[i]);
    }

    int armor = 0, weapon = 0, horse = 0;
    AddNew(Equipment(2), ITEM_PLACE_BAG, 0, 1, &armor);
    AddNew(Equipment(0), ITEM_PLACE_BAG, 1, 1, &weapon);
    AddNew(Equipment(10), ITEM_PLACE_BAG, 2, 1, &horse);
    // Slot 3 is a real slot but not one for armor; -2 and 18 are outside the range, and -1 is the
    // one negative value with a meaning.
    EXPECT_FALSE(List().Equip(armor, 3));
    EXPECT_FALSE(List().Equip(armor, -2));
    EXPECT_FALSE(List().Equip(armor, 18));
    EXPECT_FALSE(List().Equip(Make(Equipment(2)), -1)); // no entry

    rec.calls.clear();
    // These three values are set wrong on purpose. A recalculation must turn them into 1, at least
    // 0, and the base strength of 50, so stale values would show that it did not run.
    MyNpc().m_ServerResources = 0;
    MyNpc().m_CurrentManaMax = -5; // a recalculation's close raises it to 0
    Me().m_nStrength = 50;
    Me().m_nCurStrength = 999;
    ASSERT_TRUE(List().Equip(weapon, 3));
    EXPECT_EQ(MyNpc().m_ServerResources, 1);
    EXPECT_GE(MyNpc().m_CurrentManaMax, 0);
    EXPECT_EQ(MyNpc().m_ResourceRecalcDepth, 0);
    EXPECT_EQ(Me().m_nCurStrength, 50) << "the full recalculation ran";

    ASSERT_TRUE(List().Equip(horse, 10));
    EXPECT_EQ(MyNpc().m_RideHorse, 1);
    // The 0 does not restrict this to slot 0: the horse comes off slot 10. A slot that is named
    // but does not hold the item, such as 5 for the weapon below, is refused, and so is 18.
    EXPECT_TRUE(List().UnEquip(horse, 0));
    EXPECT_EQ(MyNpc().m_RideHorse, 0);
    EXPECT_EQ(List().GetEquip(10), 0);
    EXPECT_EQ(Item[horse].m_nEquippedSlot, -1);
    EXPECT_FALSE(List().UnEquip(weapon, 18));
    EXPECT_FALSE(List().UnEquip(weapon, 5));
    EXPECT_EQ(List().GetEquip(3), weapon);

    // Nothing happens for another player's list.
    KItemList other;
    other.Init(0);
    rec.calls.clear();
    EXPECT_FALSE(other.Equip(weapon, 3));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(other.GetEquipEnhance(0), 0);
    EXPECT_EQ(other.GetGoldEquipEnhance(12), 0);
}

TEST_F(ItemList, FiveSeries) {
    MyNpc().m_Series = 0;
    int head = 0, body = 0, amulet = 0;
    AddNew(Equipment(7, 2), ITEM_PLACE_EQUIP, 0, 0, &head);
    AddNew(Equipment(2, 0), ITEM_PLACE_EQUIP, 1, 0, &body);
    AddNew(Equipment(4, 1), ITEM_PLACE_EQUIP, 6, 0, &amulet);
    ASSERT_EQ(List().GetEquip(0), head);
    // The question by slot and the question by item agree on 2 for the head piece. Slot 12 answers
    // 4 with nothing added there, and so does an item that is no equipment, so a 4 is no proof of
    // a worn piece. Slots outside 0 to 17 answer 0.
    EXPECT_EQ(List().GetEquipEnhance(0), 2);
    EXPECT_EQ(List().GetActiveAttribNum(head), 2);
    EXPECT_EQ(List().GetEquipEnhance(12), 4);
    EXPECT_EQ(List().GetEquipEnhance(-1), 0);
    EXPECT_EQ(List().GetEquipEnhance(18), 0);
    EXPECT_EQ(List().GetActiveAttribNum(Make(Potion())), 4);
}

TEST_F(ItemList, FiveSeriesInfectsTheActivatedSlot) {
    MyNpc().m_Series = 3;
    ItemSpec foot = Equipment(5, 1);
    // Each triple is position, attribute type and value; the one the head piece will activate is
    // type 102 with value 7, at position 1.
    foot.magic = {{1, 102, 7}, {0, 60, 1}, {3, 103, 2}};
    int f = 0, h = 0;
    AddNew(foot, ITEM_PLACE_EQUIP, 4, 0, &f);
    ASSERT_EQ(List().GetEquip(4), f);
    AddNew(Equipment(7, 2), ITEM_PLACE_BAG, 0, 0, &h);
    // Created after the foot piece is worn, so the log starts with what putting on the head piece
    // causes.
    coretest::AttribLog log;
    ASSERT_TRUE(List().Equip(h, -1));
    // The infection first; the full recalculation then applies everything worn.
    ASSERT_GE(log.got.size(), 1u);
    EXPECT_EQ(log.got[0].nAttribType, 102);
    EXPECT_EQ(log.got[0].nValue[0], 7);
    log.got.clear();
    ASSERT_TRUE(List().UnEquip(h, -1));
    ASSERT_GE(log.got.size(), 1u);
    // Taking the head piece off hands out the same attribute with its sign turned, 7 becoming -7,
    // which cancels what was given on equipping.
    EXPECT_EQ(log.got[0].nAttribType, 102);
    EXPECT_EQ(log.got[0].nValue[0], -7);
}

TEST_F(ItemList, GoldSets) {
    ItemSpec gold = Equipment(8);
    gold.nClass = 2;
    gold.nSetNum = 9;
    // A set of one piece is complete as soon as it is worn. Every slot from 0 to 9 then answers 4,
    // although only slot 5 is filled.
    gold.nSetSize = 1;
    int g = 0;
    AddNew(gold, ITEM_PLACE_EQUIP, 5, 0, &g);
    ASSERT_EQ(List().GetEquip(5), g);
    for (int s = 0; s < 10; ++s)
        EXPECT_EQ(List().GetEquipEnhance(s), 4) << s;
    EXPECT_EQ(List().GetGoldEquipEnhance(5), 2);
    EXPECT_EQ(List().GetGoldEquipEnhance(14), 2);
    EXPECT_EQ(List().GetGoldEquipEnhance(-1), 0);
    EXPECT_EQ(List().GetGoldEquipEnhance(18), 0);
    ASSERT_TRUE(List().Remove(g));

    ItemSpec ring = Equipment(3);
    ring.nClass = 2;
    ring.nSetNum = 3;
    ring.nSetPiece = 1;
    ring.nSetSize = 2;
    int r1 = 0, r2 = 0;
    AddNew(ring, ITEM_PLACE_EQUIP, 7, 0, &r1);
    AddNew(ring, ITEM_PLACE_EQUIP, 8, 0, &r2);
    EXPECT_EQ(List().GetEquipActiveSet(), 0); // the same piece twice
    // The piece number is changed on an item that is already worn, and the next call sees it: the
    // sets are counted from the worn items each time. Pieces 1 and 2 now make up the set of two.
    Item[r2].m_shSetPiece = 2;
    EXPECT_EQ(List().GetEquipActiveSet(), 1);
    List().Remove(r1);
    List().Remove(r2);

    // Two pieces of a set of three are worn, so it stays incomplete and the step decides: 1 gives
    // 2, 2 gives 1 and 0 gives nothing.
    struct Case {
        int step, want;
    } steps[] = {{1, 2}, {2, 1}, {0, 0}};
    for (const Case &c : steps) {
        ItemSpec set = Equipment(7);
        set.nClass = 2;
        set.nSetNum = 4;
        set.nSetSize = 3;
        set.nSetStep = c.step;
        int a = 0, b = 0;
        AddNew(set, ITEM_PLACE_EQUIP, 0, 0, &a);
        set.nDetail = 2;
        AddNew(set, ITEM_PLACE_EQUIP, 1, 0, &b);
        EXPECT_EQ(List().GetGoldEquipEnhance(0), c.want) << c.step;
        EXPECT_EQ(List().GetGoldActiveAttribNum(a), c.want);
        // Both slots must be empty again, or the next round's adds would be refused as taken.
        List().Remove(a);
        List().Remove(b);
    }
    // Without a set the item's own enhancement counts: 4 gives nothing, 9 gives 1 and 10 gives 2.
    struct Ordinary {
        int enhance, want;
    } ordinary[] = {{9, 1}, {10, 2}, {4, 0}};
    for (const Ordinary &c : ordinary) {
        ItemSpec o = Equipment(7);
        o.nEnhance = c.enhance;
        int a = 0;
        AddNew(o, ITEM_PLACE_EQUIP, 0, 0, &a);
        EXPECT_EQ(List().GetGoldEquipEnhance(0), c.want) << c.enhance;
        List().Remove(a);
    }
    EXPECT_EQ(List().GetGoldEquipEnhance(0), 0); // empty
    EXPECT_EQ(List().GetGoldActiveAttribNum(Make(Potion())), 4);
}

TEST_F(ItemList, Requirements) {
    testsupport::StandInRecorder rec;
    Me().m_nCurStrength = 50;
    MyNpc().m_Level = 10;
    MyNpc().m_Series = 3;
    Me().m_cFaction.m_nCurFaction = 4;
    MyNpc().m_TransLife = 0;
    Me().m_cTask.SetSaveVal(228, 300);
    // Types 32, 36 and 47 are minimums: strength 50 meets 50 but not 51, and saved value 300 meets
    // 300 but not 301. Type 37 wants an exact match, so 2 fails against series 3. Types 40, 45 and
    // 999 pass with a value that nothing in the setup matches.
    struct Case {
        int type, value;
        bool want;
    } cases[] = {{32, 50, true},   {32, 51, false}, {36, 10, true}, {36, 11, false}, {37, 2, false},
                 {37, 3, true},    {39, 4, true},   {46, 1, false}, {46, 0, true},   {47, 300, true},
                 {47, 301, false}, {48, 5, false},  {40, 9, true},  {45, 9, true},   {999, 9, true}};
    for (const Case &c : cases) {
        KMagicAttrib a{c.type, {c.value, 0, 0}, 0};
        EXPECT_EQ(List().EnoughAttrib(&a), c.want) << c.type << " " << c.value;
    }
    EXPECT_FALSE(List().EnoughAttrib(nullptr));

    ItemSpec broken = Equipment(0);
    broken.nDur = 0;
    EXPECT_FALSE(List().CanEquip(Make(broken), 3));
    const int horse = Make(Equipment(10));
    EXPECT_TRUE(List().CanEquip(horse, 10));
    MyNpc().m_Doing = do_sit;
    // While sitting, the horse is refused when slot 10 is named, yet the same check with -1
    // passes. The answer depends on the argument as well as on the item.
    EXPECT_FALSE(List().CanEquip(horse, 10));
    EXPECT_TRUE(List().CanEquip(horse, -1));
    // The cast selects the overload that takes an item pointer; the other calls here pass a pool
    // index.
    EXPECT_FALSE(List().CanEquip(static_cast<const KItem *>(nullptr), -1));
    // Written to the third requirement, so the check has to look past the first. The call with -1
    // passed just before, which leaves strength 51 against 50 as the reason for the refusal.
    Item[horse].m_aryRequireAttrib[2] = KMagicAttrib{32, {51, 0, 0}, 0};
    EXPECT_FALSE(List().CanEquip(horse, -1));
}

TEST_F(ItemList, WeaponDamage) {
    Me().m_nCurStrength = 57;
    // Start values that no result below has, so an output left unwritten would show.
    int lo = -1, hi = -1;
    List().GetWeaponDamage(&lo, &hi);
    // Bare hands: both ends are equal and match 57 / 5, rounded down.
    EXPECT_EQ(lo, 11);
    EXPECT_EQ(hi, 11);
    EXPECT_EQ(List().GetWeaponType(), -1);
    EXPECT_EQ(List().GetWeaponDur(), -1);

    ItemSpec w = Equipment(1);
    w.base = {{0, 1, 10}, {1, 2, 20}};
    w.magic = {{0, 28, 5}, {2, 29, 5}, {4, 40, 50}};
    w.nDur = 30;
    int n = 0;
    AddNew(w, ITEM_PLACE_EQUIP, 3, 0, &n);
    ASSERT_EQ(List().GetEquip(3), n);
    List().GetWeaponDamage(&lo, &hi);
    // The results match (10 + 5) * 150 / 100 = 22 and (20 + 5) * 150 / 100 = 37, both rounded
    // down.
    EXPECT_EQ(lo, 22);
    EXPECT_EQ(hi, 37);
    EXPECT_EQ(List().GetWeaponType(), 1);
    EXPECT_EQ(List().GetWeaponDur(), 30);
    // A worn-out weapon does not fall back to the bare-hand 11: both ends become 0 while it stays
    // in the slot.
    Item[n].SetDurability(0);
    List().GetWeaponDamage(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

// The bag of five columns starts with a at 0, 0, b at 1, 0 and a 2x2 item that covers columns 3
// and 4 of rows 0 and 1. The notes of these adds are dropped, so a test sees only those of its
// moves.
class ItemMoves : public coretest::ItemListFixture {
protected:
    void SetUp() override {
        ItemListFixture::SetUp();
        AddNew(Potion(), ITEM_PLACE_BAG, 0, 0, &a);
        AddNew(Potion(), ITEM_PLACE_BAG, 1, 0, &b);
        ItemSpec big = Potion();
        big.nWidth = big.nHeight = 2;
        AddNew(big, ITEM_PLACE_BAG, 3, 0, &big2);
        m_Notes.notes.clear();
    }
    // Place codes here differ from those in the entries: code 1 is the bag, which an entry and
    // AutoMoveItem call 3. Code 3 on both sides is refused by this call.
    void Exchange(ItemPos from, ItemPos to) { List().ExchangeItem(&from, &to); }
    // n must be in the list, since FindSame answers 0 for an item without an entry.
    const PlayerItem &EntryOf(int n) { return *List().GetEntry(List().FindSame(n)); }
    int a = 0, b = 0, big2 = 0;
};

TEST_F(ItemMoves, ServerSwap) {
    Exchange({1, 0, 0}, {1, 1, 0});
    EXPECT_EQ(List().GetRoom(0)->GetItem(0, 0), b);
    EXPECT_EQ(List().GetRoom(0)->GetItem(1, 0), a);
    // A swap reports both items leaving their old cells first, then both in their new ones, so a
    // receiver never clears a cell that was just filled.
    ASSERT_EQ(m_Notes.notes.size(), 4u);
    ExpectNote(m_Notes.notes[0], 6, Rec(4, a, 0, 0, 1, 1, 5), 0);
    ExpectNote(m_Notes.notes[1], 6, Rec(4, b, 1, 0, 1, 1, 5), 0);
    ExpectNote(m_Notes.notes[2], 6, Rec(4, a, 1, 0, 1, 1, 5), 1);
    ExpectNote(m_Notes.notes[3], 6, Rec(4, b, 0, 0, 1, 1, 5), 1);
    EXPECT_EQ(EntryOf(a).nPlace, 3);
    EXPECT_EQ(EntryOf(a).nX, 1);
    EXPECT_EQ(EntryOf(b).nX, 0);

    m_Notes.notes.clear();
    Exchange({1, 1, 0}, {1, 2, 0}); // a into an empty cell
    ASSERT_EQ(m_Notes.notes.size(), 4u);
    // An empty target still gives four notes. The missing partner is reported as an empty record,
    // first at the target cell 2, 0 and then at the source cell 1, 0.
    ExpectNote(m_Notes.notes[1], 6, Rec(0, 0, 2, 0, 0, 0, 5), 0);
    ExpectNote(m_Notes.notes[3], 6, Rec(0, 0, 1, 0, 0, 0, 5), 1);
    EXPECT_EQ(List().GetRoom(0)->GetItem(2, 0), a);
    EXPECT_EQ(List().GetRoom(0)->GetItem(1, 0), 0);
}

TEST_F(ItemMoves, RefusedServerMovesChangeNothing) {
    std::vector<int> before;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            before.push_back(List().GetRoom(0)->GetItem(x, y));
    // Cell 4, 1 is covered by the 2x2 item but is not its top-left 3, 0, so it can be neither
    // target nor source. At 4, 4 the 2x2 item would need a column 5. In the last row a would fit
    // at 3, 0, but the 2x2 item sent back to 0, 0 would cover b at 1, 0.
    struct Case {
        const char *name;
        ItemPos from, to;
        int enchase;
    } cases[] = {{"into a 2x2 item", {1, 0, 0}, {1, 4, 1}, 0},
                 {"codes 3 and 3", {3, 0, 0}, {3, 1, 0}, 0},
                 {"codes 1 and 4", {1, 0, 0}, {4, 1, 0}, 0},
                 {"enchase mode", {1, 0, 0}, {1, 1, 0}, 1},
                 {"code 8", {8, 0, 0}, {8, 1, 0}, 0},
                 {"from not a top-left", {1, 4, 1}, {1, 0, 2}, 0},
                 {"from outside", {1, -1, 0}, {1, 1, 0}, 0},
                 {"to outside", {1, 0, 0}, {1, 5, 0}, 0},
                 {"2x2 onto the bag edge", {1, 3, 0}, {1, 4, 4}, 0},
                 {"b does not fit back", {1, 0, 0}, {1, 3, 0}, 0}};
    for (const Case &c : cases) {
        // Set on every round, so the mode of one case does not carry over into the next.
        Me().m_nEnchaseMode = c.enchase;
        Exchange(c.from, c.to);
        EXPECT_TRUE(m_Notes.notes.empty()) << c.name;
        std::vector<int> after;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                after.push_back(List().GetRoom(0)->GetItem(x, y));
        EXPECT_EQ(after, before) << c.name;
    }
    EXPECT_EQ(EntryOf(a).nX, 0);
}

TEST_F(ItemMoves, AutomaticMoves) {
    EXPECT_TRUE(List().AutoMoveItem({3, 0, 0}, {4, 2, 3}));
    EXPECT_EQ(EntryOf(a).nPlace, 4);
    EXPECT_EQ(EntryOf(a).nX, 2);
    EXPECT_EQ(EntryOf(a).nY, 3);
    EXPECT_EQ(List().GetRoom(1)->GetItem(2, 3), a);
    EXPECT_EQ(List().GetRoom(0)->GetItem(0, 0), 0);
    // A one-way move gives two notes, not the four of a swap: gone from the old cell, then present
    // in the new one.
    ASSERT_EQ(m_Notes.notes.size(), 2u);
    ExpectNote(m_Notes.notes[0], 6, Rec(4, a, 0, 0, 1, 1, 5), 0);
    ExpectNote(m_Notes.notes[1], 6, Rec(4, a, 2, 3, 1, 1, 11), 1);

    m_Notes.notes.clear();
    // Moving an item onto its own cell succeeds, so its own cells do not count as occupied.
    EXPECT_TRUE(List().AutoMoveItem({4, 2, 3}, {4, 2, 3}));
    EXPECT_TRUE(List().AutoMoveItem({4, 2, 3}, {7, 0, 0})); // a potion may go on the quick row
    EXPECT_EQ(m_Notes.notes.back().r.nContainer, 3);
    EXPECT_TRUE(List().AutoMoveItem({7, 0, 0}, {5, 1, 1}));
    EXPECT_EQ(m_Notes.notes.back().r.nContainer, 6);
    // Brings a back to 0, 0, where the refusals below start from and the final checks expect it.
    EXPECT_TRUE(List().AutoMoveItem({5, 1, 1}, {3, 0, 0}));

    int e = 0;
    AddNew(Equipment(0), ITEM_PLACE_BAG, 2, 0, &e);
    m_Notes.notes.clear();
    // The quick row, place 7, took the potion but refuses equipment.
    EXPECT_FALSE(List().AutoMoveItem({3, 2, 0}, {7, 0, 0}));
    EXPECT_FALSE(List().AutoMoveItem({6, 0, 0}, {3, 2, 2}));
    EXPECT_FALSE(List().AutoMoveItem({3, 0, 0}, {3, 1, 0})); // occupied
    EXPECT_FALSE(List().AutoMoveItem({3, 0, 0}, {3, 4, 0})); // overlaps the 2x2 item
    EXPECT_FALSE(List().AutoMoveItem({3, 4, 1}, {3, 0, 3})); // not a top-left
    EXPECT_FALSE(List().AutoMoveItem({3, 0, 0}, {9, 0, 0}));
    EXPECT_FALSE(List().AutoMoveItem({3, 0, 0}, {3, 0, 36}));
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_EQ(List().GetRoom(0)->GetItem(0, 0), a);
    EXPECT_EQ(EntryOf(a).nPlace, 3);
}

TEST_F(ItemMoves, MoneyAndStoreRequests) {
    testsupport::StandInRecorder rec;
    testsupport::FakeNetClient net(&rec);
    List().SetMoney(100, 40, 9);
    // A negative amount leaves that room as it was: the 40 stays while the other two are set
    // again.
    List().SetMoney(100, -1, 5);
    EXPECT_EQ(List().GetMoney(0), 100);
    EXPECT_EQ(List().GetMoney(1), 40);
    EXPECT_EQ(List().GetMoney(2), 5);
    EXPECT_EQ(List().GetEquipmentMoney(), 100);
    List().SetRoomMoney(3, 7);
    // Here too a negative amount is ignored, and 6 is not a room.
    List().SetRoomMoney(3, -7);
    List().SetRoomMoney(6, 7);
    EXPECT_EQ(List().GetMoney(3), 7);

    // Only moves between rooms 0 and 1 become requests, with the source room first. Room 2, room 3
    // and an amount of 0 send nothing, while -3 goes out unchanged. The last call repeats the
    // first but is dropped because the fight mode is on. That leaves three requests from seven
    // calls.
    List().ExchangeMoney(0, 1, 500);
    List().ExchangeMoney(1, 0, 7);
    List().ExchangeMoney(0, 2, 5);
    List().ExchangeMoney(0, 1, 0);
    List().ExchangeMoney(3, 1, 5);
    List().ExchangeMoney(0, 1, -3);
    MyNpc().m_FightMode = 1;
    List().ExchangeMoney(0, 1, 500);
    EXPECT_EQ(rec.Named("SendClientCmdStoreMoney"),
              (std::vector<std::string>{"SendClientCmdStoreMoney 0 500", "SendClientCmdStoreMoney 1 7",
                                        "SendClientCmdStoreMoney 0 -3"}));
}

TEST_F(ItemList, CountsAndFreeRoom) {
    int p1 = 0, p2 = 0;
    AddNew(Potion(30, 60), ITEM_PLACE_BAG, 0, 0, &p1);
    AddNew(Potion(20, 60), ITEM_PLACE_BAG, 1, 0, &p2);
    ItemSpec g5 = Equipment(0);
    g5.nClass = 2;
    g5.nGoldRecord = 5;
    AddNew(g5, ITEM_PLACE_BAG, 2, 0);
    AddNew(g5, ITEM_PLACE_BOX, 2, 0);
    g5.nGoldRecord = 6;
    AddNew(g5, ITEM_PLACE_BAG, 3, 0);
    // Stacks are added up, 30 + 20 = 50, and not counted as two items. A -1 matches anything; in
    // the last argument it means every place, where 3 is the bag and 4 the box.
    EXPECT_EQ(List().CountCommonItem(-1, 1, -1, -1, -1, -1, 3), 50);
    EXPECT_EQ(List().CountCommonItem(-1, 1, -1, -1, -1, -1, 4), 0);
    EXPECT_EQ(List().CountCommonItem(-1, 1, -1, -1, -1, -1, -1), 50);
    // Each gold item counts as one. Record 5 lies once in the bag and once in the box, so the bag
    // alone gives 1 and all places give 2; record 6 is left out.
    EXPECT_EQ(List().CountCommonItem(2, 0, 5, -1, -1, -1, 3), 1);
    EXPECT_EQ(List().CountCommonItem(2, 0, 5, -1, -1, -1, -1), 2);

    // The sample potion lives in the pool alone and has no entry, so it adds nothing to the 50.
    g_cImeItem.SetItem(2, Make(Potion()));
    EXPECT_EQ(List().GetSameDetailItemNum(2), 50);
    EXPECT_EQ(List().GetSameDetailItemNum(9), 0);
    EXPECT_EQ(List().GetSameDetailItemNum(-1), 0);
    EXPECT_EQ(List().GetSameDetailItemNum(3), 0);
}

TEST_F(ItemList, OpenRows) {
    // Six rows of five cells are open at first and each expansion adds a row: 5 * (6 + 1) = 35.
    // The grid ends at 36 rows, so 30 and anything above give 180.
    struct Case {
        int expand, want;
    } cells[] = {{0, 30}, {1, 35}, {30, 180}, {40, 180}, {255, 180}};
    for (const Case &c : cells) {
        Me().SetEquipExpand(c.expand);
        EXPECT_EQ(List().CalcFreeItemCellCount(), c.want) << c.expand;
    }
    Me().SetEquipExpand(0);
    // A list without Init() belongs to no player and reports no room.
    KItemList none;
    EXPECT_EQ(none.CalcFreeItemCellCount(), 0);

    // Fill rows 0..5 of bag and box.
    KInventory *bag = List().GetRoomForTest(ITEM_ROOM_BAG);
    KInventory *box = List().GetRoomForTest(ITEM_ROOM_BOX);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) {
            // Written straight into the grids without entries, because the searches and the count
            // look at the cells.
            bag->PlaceItem(x, y, 1, 1, 1);
            box->PlaceItem(x, y, 1, 1, 1);
        }
    ItemPos pos{0, 0, 0};
    EXPECT_FALSE(List().SearchPosition(1, 1, &pos));
    EXPECT_FALSE(List().SearchBoxPosition(1, 1));
    EXPECT_EQ(List().CalcFreeItemCellCount(), 0);
    Me().SetEquipExpand(1);
    Me().SetExpandBox(1);
    ASSERT_TRUE(List().SearchPosition(1, 1, &pos));
    EXPECT_EQ(pos.nPlace, 3);
    EXPECT_EQ(pos.nX, 0);
    // The newly opened row 6 is searched from its first column, and it alone provides the five
    // free cells counted below.
    EXPECT_EQ(pos.nY, 6);
    EXPECT_TRUE(List().SearchBoxPosition(1, 1));
    EXPECT_EQ(List().CalcFreeItemCellCount(), 5);
    // Six columns never fit into a row of five, however many rows are open.
    EXPECT_FALSE(List().SearchPosition(6, 1, &pos));
}

TEST_F(ItemList, OperationLock) {
    // Two flags stand behind this answer, the lock itself and a waiting move, and either one is
    // enough. UnlockOperation() does not end a waiting move; the acknowledgement does.
    EXPECT_FALSE(List().IsOperationLocked());
    List().SetMoveWaiting();
    EXPECT_TRUE(List().IsOperationLocked());
    List().LockOperation(); // a waiting move already locks: the lock itself stays clear
    List().UnlockOperation();
    EXPECT_TRUE(List().IsOperationLocked());
    List().OnInventorySortAck();
    EXPECT_FALSE(List().IsOperationLocked());

    // In this order both flags are set, since nothing was waiting when the lock was taken.
    List().LockOperation();
    List().SetMoveWaiting();
    List().OnInventorySortAck(); // clears both
    EXPECT_FALSE(List().IsOperationLocked());
    List().LockOperation();
    EXPECT_TRUE(List().IsOperationLocked());
    List().OnInventorySortAck(); // nothing waits, no sort: the lock goes
    EXPECT_FALSE(List().IsOperationLocked());
    EXPECT_EQ(List().PollInventorySort(), 0);
    List().SetMoveWaiting();
    List().LockOperation();
    List().ResetInventorySort(); // the move-waiting flag belongs to the sort state
    EXPECT_FALSE(List().IsMoveWaiting());
    EXPECT_FALSE(List().IsOperationLocked()); // the refused lock was never set
}

TEST_F(ItemList, Emptying) {
    testsupport::StandInRecorder rec;
    // State 3 lets the partner's items be added at all.
    Me().m_cMenuState.m_nState = 3;
    std::vector<int> bag(3);
    for (int i = 0; i < 3; ++i)
        AddNew(Potion(), ITEM_PLACE_BAG, i, i, &bag[i]);
    int box = 0, peer = 0, peer2 = 0, hand = 0;
    AddNew(Potion(), ITEM_PLACE_BOX, 0, 0, &box);
    AddNew(Potion(), ITEM_PLACE_TRADE_PEER, 0, 0, &peer);
    AddNew(Potion(), ITEM_PLACE_TRADE_PEER, 1, 0, &peer2);
    AddNew(Potion(), ITEM_PLACE_HAND, 0, 0, &hand);

    // Only the partner's offer is dropped; the bag and the box keep their items.
    List().RecoverTrade();
    EXPECT_EQ(List().FindSame(peer), 0);
    EXPECT_EQ(List().FindSame(peer2), 0);
    EXPECT_NE(List().FindSame(box), 0);
    EXPECT_NE(List().FindSame(bag[0]), 0);

    m_Notes.notes.clear();
    List().RemoveRoom(ITEM_ROOM_BAG);
    EXPECT_EQ(m_Notes.notes.size(), 3u);
    for (int n : bag)
        EXPECT_EQ(List().FindSame(n), 0);
    EXPECT_NE(List().FindSame(box), 0);
    // Numbers that are no room are ignored, and the box item is still there afterwards.
    List().RemoveRoom(6);
    List().RemoveRoom(-1);
    List().ClearRoom(9);

    EXPECT_EQ(List().GetRoom(ITEM_ROOM_BOX)->GetItem(0, 0), box);
}

TEST_F(ItemList, RemoveAllGivesEverythingBack) {
    AddNew(Potion(), ITEM_PLACE_BAG, 4, 4);
    AddNew(Potion(), ITEM_PLACE_QUICK, 4, 0);
    AddNew(Potion(), ITEM_PLACE_COMPOUND_BOX, 1, 3);
    AddNew(Potion(), ITEM_PLACE_HAND, 0, 0);
    AddNew(Equipment(7), ITEM_PLACE_EQUIP, 0, 0);
    // Five items in five kinds of place, so one removal note for each is expected below.
    m_Notes.notes.clear();
    List().RemoveAll();
    EXPECT_EQ(m_Notes.notes.size(), 5u);
    for (const NoteRecord &n : m_Notes.notes)
        EXPECT_EQ(n.nParam, 0);
    EXPECT_EQ(List().FindFree(), 1);
    EXPECT_EQ(ItemSet.FindFree(), 1);
    EXPECT_EQ(List().GetHand(), 0);
}

TEST_F(ItemList, ClearRoomKeepsEntries) {
    int n = 0;
    AddNew(Potion(), ITEM_PLACE_BOX, 1, 1, &n);
    List().SetRoomMoney(ITEM_ROOM_BOX, 9);
    // Wipes the cells and the money of the room but not the item's entry, which is still number 1.
    // RemoveRoom is the call that drops the entries too.
    List().ClearRoom(ITEM_ROOM_BOX);
    EXPECT_EQ(List().GetRoom(ITEM_ROOM_BOX)->GetItem(1, 1), 0);
    EXPECT_EQ(List().GetMoney(ITEM_ROOM_BOX), 0);
    EXPECT_EQ(List().FindSame(n), 1);
}

} // namespace
