/*
 * Drives the global ItemSet through loading, adding, removing and searching, and checks which
 * index comes back. Index 0 means "no item", both as a result and as the end of the used list, so
 * real items start at 1. Remove puts a slot at the front of the free list and Add takes it from
 * there, which makes the expected numbers depend on the exact order of the earlier calls. The last
 * two tests rewrite the tables, run Init again and read back the price scales and the enhance
 * rows.
 */
#include <gtest/gtest.h>

#include <string>

#include "item_fixture.h"
#include "support/data_root.h"
#include "support/log_capture.h"

namespace {

using coretest::ItemFixture;

class ItemPool : public ItemFixture {};

// Follows the used list from its head until the link is 0. The order is that of the list, newest
// item first, not ascending index.
std::vector<int> UsedList() {
    std::vector<int> v;
    for (int i = ItemSet.GetFirstUsed(); i; i = ItemSet.GetNextUsed(i))
        v.push_back(i);
    return v;
}

TEST_F(ItemPool, HandsOutIndexOneFirstAndTakesSlotsBack) {
    // Rows count from 0 and columns from 1, so this names the third potion record, the one Add
    // reaches below with record number 2.
    m_Tables.Records("potion.txt", 3).Cell("potion.txt", 2, 1, "potion2");
    // Columns 2 and 3 hold the pair 5 and 3 by which the second Add below finds this row.
    m_Tables.Row("General.txt", 0, {{1, "other53"}, {2, "5"}, {3, "3"}});
    ASSERT_TRUE(Load());
    EXPECT_EQ(ItemSet.FindFree(), 1);
    int i = ItemSet.Add(0, 0, 0, 1, 0, 0, 0, nullptr, 0, 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(ItemSet.FindFree(), 2);
    ItemSet.Remove(1);
    EXPECT_EQ(ItemSet.FindFree(), 1);
    EXPECT_EQ(ItemSet.GetUsedCount(), 0);

    int m = ItemSet.Add(0, 1, 0, 0, 0, 2, 0, nullptr, 0, 0);
    EXPECT_STREQ(Item[m].m_szName, "potion2");
    int o = ItemSet.Add(0, 5, 3, 6, 0, 3, 9, nullptr, 0, 0);
    EXPECT_STREQ(Item[o].m_szName, "other53");
    EXPECT_EQ(Item[o].m_btSeries, 3);
    EXPECT_EQ(Item[o].m_btLevel, 6);
    // m was added before o, so o stands at the head of the list.
    EXPECT_EQ(UsedList(), (std::vector<int>{o, m}));

    // Indexes not in use leave both lists as they are.
    for (int bad : {0, 512, 1000, -3, 7})
        ItemSet.Remove(bad);
    EXPECT_EQ(UsedList(), (std::vector<int>{o, m}));
    EXPECT_EQ(ItemSet.FindFree(), 3);
    ItemSet.Remove(m);
    ItemSet.Remove(o);
}

TEST_F(ItemPool, FullPool) {
    ASSERT_TRUE(Load());
    // The last index is 511, as slot 0 is never handed out. ASSERT stops at the first wrong index,
    // since the later ones would be off as well.
    for (int n = 1; n < MAX_ITEM; ++n)
        ASSERT_EQ(ItemSet.Add(0, 0, 0, 1, 0, 0, 0, nullptr, 0, n), n);
    EXPECT_EQ(ItemSet.FindFree(), 0);
    // A full pool is reported by the return value 0, the same value FindFree gives.
    EXPECT_EQ(ItemSet.Add(0, 0, 0, 1, 0, 0, 0, nullptr, 0, 0), 0);
    ItemSet.Remove(300);
    EXPECT_EQ(ItemSet.Add(0, 0, 0, 1, 0, 0, 0, nullptr, 0, 0), 300);
    for (int n = 1; n < MAX_ITEM; ++n)
        ItemSet.Remove(n);
    EXPECT_EQ(ItemSet.GetUsedCount(), 0);
    EXPECT_EQ(ItemSet.FindFree(), 511) << "freed last, handed out first";
}

TEST_F(ItemPool, SearchID) {
    ASSERT_TRUE(Load());
    int a = ItemSet.Add(0, 0, 0, 1, 0, 0, 0, nullptr, 0, 0);
    int b = ItemSet.Add(0, 0, 0, 1, 0, 0, 0, nullptr, 0, 0);
    Item[a].SetID(7);
    Item[b].SetID(7);
    // Both items carry id 7, and the search returns the one added later.
    EXPECT_EQ(ItemSet.SearchID(7), b);
    EXPECT_EQ(ItemSet.SearchID(0), 0);
    EXPECT_EQ(ItemSet.SearchID(8), 0);

    // A reused slot does not keep the id of the item before it.
    Item[b].SetID(99);
    ItemSet.Remove(b);
    // Remove leaves the id in the freed slot. It is cleared only when Add fills the slot again,
    // which the next lines check.
    EXPECT_EQ(Item[b].GetID(), 99u);
    int c = ItemSet.Add(0, 2, 0, 0, 0, 0, 0, nullptr, 3, 0);
    EXPECT_EQ(c, b);
    EXPECT_EQ(Item[c].GetID(), 0u);
    EXPECT_EQ(ItemSet.SearchID(99), 0);
    EXPECT_EQ(ItemSet.SearchID(7), a);
    ItemSet.Remove(a);
    ItemSet.Remove(c);
}

TEST_F(ItemPool, Settings) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> keys;
        // Expected values in the order in which the getters are called for got below.
        std::vector<int> want;
    } cases[] = {
        {"no file", {}, {4, 4, 50, 16, 30, 30, 10, 1, 3}},
        {"only BuySellScale", {{"BuySellScale", "6"}}, {6, 6, 50, 16, 30, 30, 10, 1, 3}},
        {"all",
         {{"BuySellScale", "2"},
          {"SpecBuySellScale", "9"},
          {"ItemPriceScale", "8"},
          {"MagicPriceScale", "7"},
          {"GoldPriceScale", "6"},
          {"PlatinaPriceScale", "5"},
          {"WarningBaseline", "4"},
          {"BaseEquipRepair", "0"},
          {"SpecialEquipRepair", "11"}},
         {2, 9, 8, 7, 6, 5, 4, 0, 11}},
    };
    for (auto &c : cases) {
        // A new directory for each case keeps the keys of one case from leaking into the next.
        testsupport::TempDir dir;
        testsupport::UseDataRoot(dir.path());
        testsupport::ItemTableWriter w(dir.path());
        for (auto &k : c.keys)
            w.Abrade(k.first, k.second);
        ASSERT_TRUE(w.Write());
        EXPECT_EQ(ItemSet.Init(), 1);
        std::vector<int> got = {
            ItemSet.GetBuySellScale(),    ItemSet.GetSpecBuySellScale(),    ItemSet.GetItemPriceScale(),
            ItemSet.GetMagicPriceScale(), ItemSet.GetGoldPriceScale(),      ItemSet.GetPlatinaPriceScale(),
            ItemSet.GetWarningBaseline(), ItemSet.GetOrdinaryRepairScale(), ItemSet.GetSpecialRepairScale()};
        // With BuySellScale alone set to 6 the special scale is 6 too, as it falls back on the
        // ordinary one. A written "0" counts as a value and does not bring back the default, as
        // BaseEquipRepair shows.
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST_F(ItemPool, EnhanceTable) {
    {
        // The capture lives only in this block, so the second block counts its messages from zero.
        testsupport::LogCapture logs;
        ASSERT_TRUE(m_Tables.EnhanceRows({}).Write());
        ItemSet.Init();
        EXPECT_EQ(ItemSet.GetEnhanceCount(), 0);
        EXPECT_EQ(logs.count("EnhanceInfo is null!"), 1u);
    }
    {
        testsupport::LogCapture logs;
        ASSERT_TRUE(
            m_Tables.EnhanceRows({{"1", "10", "20", "30"}, {"2", "11", "", "31"}, {"3", "12", "22", "x"}}).Write());
        ItemSet.Init();
        ASSERT_EQ(ItemSet.GetEnhanceCount(), 3);
        // The first column is not part of nValue: the row 1, 10, 20, 30 gives nValue[0] = 10 and
        // nValue[2] = 30.
        EXPECT_EQ(ItemSet.GetEnhanceRow(0)->nValue[2], 30);
        EXPECT_EQ(ItemSet.GetEnhanceRow(1)->nValue[0], 11);
        // An empty cell reads as 0 and does not end the row or the table.
        EXPECT_EQ(ItemSet.GetEnhanceRow(1)->nValue[1], 0);
        EXPECT_EQ(ItemSet.GetEnhanceRow(2)->nValue[1], 22);
        EXPECT_EQ(ItemSet.GetEnhanceRow(3), nullptr);
        EXPECT_EQ(logs.count("EnhanceInfo is null!"), 0u);
    }
}

} // namespace
