/*
 * Writes item tables to disk, loads them through the global ItemGen and reads the records back
 * from its library. Loading goes through 21 tables in a fixed order and ends at the first bad one,
 * which stays empty like those after it. Cells have to be changed before the load, because the
 * library holds what was read at that time. The last test needs no data directory and reads a
 * single row from memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/tab_file.h"
#include "item_fixture.h"
#include "support/tab_writer.h"

namespace {

using coretest::ItemFixture;
using Names = testsupport::ItemTableWriter;

// Returns a reference into the global generator, so the same call shows the new records after
// another load.
const KLibOfBPT &Lib() {
    return ItemGen.Tables();
}

// Records of the 21 tables in load order.
std::vector<int> Counts() {
    // Positions 0 to 17 are the equipment details, 18 is gold equipment, 19 medicine and 20 the
    // other items. The loaded numbers in the test below rely on this order.
    std::vector<int> n;
    for (int d = 0; d < ITEM_EQUIP_DETAIL_COUNT; ++d)
        n.push_back(Lib().Equipment(d).NumOfRecords());
    n.push_back(Lib().GoldEquip().NumOfRecords());
    n.push_back(Lib().Medicine().NumOfRecords());
    n.push_back(Lib().Other().NumOfRecords());
    return n;
}

class ItemTables : public ItemFixture {};

TEST_F(ItemTables, LoadsAllInOrderAndStopsAtTheFirstFailure) {
    struct Case {
        const char *what;
        // Plain function pointer, so the lambdas in the table must not capture anything.
        void (*setUp)(Names &);
        bool ok;
        int loaded; // tables 0..loaded-1 hold records, the rest none
    } cases[] = {
        {"one valid row per file", [](Names &) {}, true, 21},
        {"melee header only", [](Names &w) { w.HeaderOnly("MeleeWeapon.txt"); }, false, 0},
        {"armor row 5 without description", [](Names &w) { w.Records("Armor.txt", 6).Cell("Armor.txt", 4, 9, ""); },
         false, 2},
        {"general missing", [](Names &w) { w.Missing("General.txt"); }, false, 20},
        {"general script empty", [](Names &w) { w.Cell("General.txt", 0, 9, ""); }, false, 20},
        {"gold picture empty", [](Names &w) { w.Cell("GoldEquip.txt", 0, 5, ""); }, false, 18},
        {"potion name empty", [](Names &w) { w.Cell("potion.txt", 0, 1, ""); }, false, 19},
    };
    // A bad row discards its whole table: the armor case has four good rows before the bad one,
    // yet table 2 must hold no records and loaded is 2.
    for (auto &c : cases) {
        // SetUp and TearDown are called by hand to give each case a fresh fixture. gtest also
        // calls both around the whole test, so they have to bear being nested.
        SetUp();
        Names w(m_Dir.path());
        c.setUp(w);
        ASSERT_TRUE(w.Write());
        EXPECT_EQ(ItemGen.Init() != 0, c.ok) << c.what;
        auto counts = Counts();
        for (int i = 0; i < 21; ++i)
            EXPECT_EQ(counts[static_cast<size_t>(i)] > 0, i < c.loaded) << c.what << " table " << i;
        // Taking the boxes here also keeps a failed case from passing its message on to the next
        // one.
        auto boxes = eng::takeMessageBoxes();
        if (c.ok) {
            EXPECT_TRUE(boxes.empty()) << c.what;
            for (int n : counts)
                EXPECT_EQ(n, 1) << c.what;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].text, "[ITEMGEN]CAN NOT LOAD.");
            EXPECT_EQ(boxes[0].title, "ITEMGEN");
        }
        // The lookups have to agree with the counts: a table's first record can be fetched only if
        // the load got past that table. Ring, number 3, needs loaded to be at least 4.
        EXPECT_EQ(Lib().GetEquipmentRecord(3, 0) != nullptr, c.loaded > 3) << c.what;
        EXPECT_EQ(Lib().GetGoldEquipRecord(0) != nullptr, c.loaded > 18) << c.what;
        EXPECT_EQ(Lib().GetMedicineRecord(0) != nullptr, c.loaded > 19) << c.what;
        EXPECT_EQ(Lib().FindOtherRecord(2, 0, 0) != nullptr, c.loaded > 20) << c.what;
        TearDown();
    }
}

TEST_F(ItemTables, HeaderOnlyMeleeGivesThePlaceholder) {
    m_Tables.HeaderOnly("MeleeWeapon.txt");
    EXPECT_FALSE(Load());
    KItem item;
    // Generation still succeeds after the failed load, but the item it fills in is the
    // placeholder, recognised by its picture.
    EXPECT_TRUE(ItemGen.Gen_Equipment(0, 0, 0, 0, 1, nullptr, 0, 0, &item));
    EXPECT_EQ(std::string(item.m_szImageName), "\\spr\\item\\unknown.spr");
}

TEST_F(ItemTables, CellsByColumnNumber) {
    m_Tables.Cell("MeleeWeapon.txt", 0, 46, "");                   // empty preview NPC
    m_Tables.Cell("MeleeWeapon.txt", 0, 1, std::string(100, 'n')); // long name
    m_Tables.Cell("MeleeWeapon.txt", 0, 11, "12abc");              // atoi
    // The header ends one column before the preview NPC in column 46. The 77 written there must
    // therefore be ignored and the field read as -1.
    m_Tables.Records("Ring.txt", 2).HeaderColumns("Ring.txt", 45);
    m_Tables.Cell("Ring.txt", 1, 46, "77");
    // The eight magic rows are not contiguous: columns 46 to 51 hold the first six and 56 and 57
    // the last two, with the set fields in between.
    m_Tables.Row("GoldEquip.txt", 0,
                 {{46, "1"},
                  {47, "2"},
                  {48, "3"},
                  {49, "4"},
                  {50, "5"},
                  {51, "6"},
                  {52, "7"},
                  {53, "2"},
                  {54, "3"},
                  {55, "4"},
                  {56, "11"},
                  {57, "12"},
                  {58, "9"}});
    m_Tables.Row("potion.txt", 0, {{13, "60"}, {14, "87"}, {15, "100"}, {16, "5"}, {17, "89"}, {18, "50"}, {19, "0"}});
    // Both General rows have the key 3, 1, so that the lookup below has to choose between
    // duplicates.
    m_Tables.Row("General.txt", 0, {{2, "3"}, {3, "1"}, {1, "A"}, {10, "250"}, {11, "1"}, {12, "9"}});
    m_Tables.Row("General.txt", 1, {{2, "3"}, {3, "1"}, {1, "B"}});
    ASSERT_TRUE(Load());

    const KBASICPROP_EQUIPMENT *m = Lib().GetEquipmentRecord(0, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->nPreviewNpc, -1);
    // The 100 letters are cut to 79, which leaves room for the terminator in 80 bytes.
    EXPECT_EQ(std::strlen(m->szName), 79u);
    EXPECT_EQ(m->nPrice, 12);
    EXPECT_EQ(m->nItemGenre, 0);
    EXPECT_EQ(Lib().GetEquipmentRecord(5, 0)->nDetailType, 5);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Lib().GetEquipmentRecord(3, i)->nPreviewNpc, -1) << "cell beyond the header";

    const KBASICPROP_EQUIPMENT_GOLD *g = Lib().GetGoldEquipRecord(0);
    ASSERT_NE(g, nullptr);
    const int rows[8] = {1, 2, 3, 4, 5, 6, 11, 12};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g->aryMagicRow[i], rows[i]) << i;
    EXPECT_EQ(g->nSet, 7);
    EXPECT_EQ(g->nSetStep, 2);
    EXPECT_EQ(g->nSetSize, 3);
    EXPECT_EQ(g->nSetPiece, 4);
    EXPECT_EQ(g->nPreviewNpc, 9);

    const KBASICPROP_MEDICINE *p = Lib().GetMedicineRecord(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nMaxStack, 60);
    // Each attribute takes three columns, type first. The second one starts at column 17, which
    // holds 89.
    EXPECT_EQ(p->aryAttrib[1].nType, 89);

    // The first row with a matching pair wins, hence "A". The third argument, 99, matches nothing
    // in the rows and does not prevent the hit.
    const KBASICPROP_OTHER *o = Lib().FindOtherRecord(3, 1, 99);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->szName, "A");
    EXPECT_EQ(o->nPrice, 250);
    EXPECT_EQ(o->nMaxStack, 9);
    EXPECT_EQ(Lib().FindOtherRecord(3, 2, 0), nullptr);
}

TEST_F(ItemTables, LookupsStayInsideTheTables) {
    // Book is equipment table 17, the last one. Three records make 2 the highest valid index.
    m_Tables.Records("Book.txt", 3);
    ASSERT_TRUE(Load());
    EXPECT_NE(Lib().GetEquipmentRecord(17, 2), nullptr);
    // One step past either end, for the record and for the table. Number 18 is gold equipment in
    // load order but cannot be reached through the equipment lookup.
    for (auto at : {std::make_pair(17, 3), std::make_pair(17, -1), std::make_pair(18, 0), std::make_pair(-1, 0)})
        EXPECT_EQ(Lib().GetEquipmentRecord(at.first, at.second), nullptr) << at.first << "," << at.second;
    EXPECT_EQ(Lib().GetGoldEquipRecord(1), nullptr);
    EXPECT_EQ(Lib().GetGoldEquipRecord(-1), nullptr);
    EXPECT_EQ(Lib().GetMedicineRecord(1), nullptr);
    EXPECT_EQ(Lib().GetGoldEquipNumber(), 1);
}

TEST_F(ItemTables, ReloadSizesFromTheNewFile) {
    m_Tables.Records("Mask.txt", 2);
    ASSERT_TRUE(Load());
    // The second file is larger than the first, so record 39 exists only if the table was sized
    // anew instead of keeping room for 2.
    m_Tables.Records("Mask.txt", 40);
    m_Tables.Cell("Mask.txt", 39, 1, "last");
    ASSERT_TRUE(Load());
    EXPECT_EQ(Lib().Equipment(11).NumOfRecords(), 40);
    EXPECT_STREQ(Lib().GetEquipmentRecord(11, 39)->szName, "last");
}

TEST(ItemRecordLoad, RefusesNullTablesAndOutsideIndexes) {
    KTabFile tab;
    std::string text = testsupport::TabText({{"a", "b"}, {"x", "1"}});
    ASSERT_TRUE(tab.LoadFromBuffer(text.data(), text.size()));
    // The tab file is valid here. The refusal comes from the record index, as an empty table has
    // no record 0.
    KBPT_Other other; // never loaded: no records
    EXPECT_FALSE(other.LoadRecord(0, &tab));
    EXPECT_FALSE(other.LoadRecord(0, nullptr));
    // Starts at a value other than 0, so that the last check can tell a written 0 from an
    // untouched variable.
    int n = 5;
    tagPROPINFO one[1] = {{1, &n, 0}};
    EXPECT_FALSE(LoadRecord(&tab, 1, one, 1)) << "line 3 does not exist";
    EXPECT_FALSE(LoadRecord(&tab, -1, one, 1));
    EXPECT_FALSE(LoadRecord(nullptr, 0, one, 1));
    EXPECT_TRUE(LoadRecord(&tab, 0, one, 1));
    EXPECT_EQ(n, 0) << "atoi of \"x\"";
}

} // namespace
