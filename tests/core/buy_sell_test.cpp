/*
 * Checks how shop tables are turned into ready-made items and how a shop is opened for the player.
 * BuySell.Init reads goods.txt and buysell.txt under the data root: the first gives the items, the
 * second maps a shop and slot to an item index. The tests write the tables into temporary
 * directories, and some of the items are compared with ones made directly by ItemGen.
 */
#include <string>
#include <vector>

#include "core/player/buy_sell.h"
#include "holder_fixture.h"
#include "support/shop_writer.h"
#include "support/tab_writer.h"

namespace coretest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A fixed time makes the computed expiry times exact numbers.
int64_t FixedNow() {
    return 1700000000;
}

class BuySellTest : public HolderFixture {
protected:
    void SetUp() override {
        // The base fixture goes up first and comes down last, so the clock and the shops are reset
        // while it is still in place.
        HolderFixture::SetUp();
        g_SetGoodsClock(FixedNow);
    }
    void TearDown() override {
        g_SetGoodsClock(nullptr);
        BuySell.Init(); // no files: back to no shops
        HolderFixture::TearDown();
    }
    void Write(const char *pName, const Rows &rows) {
        testsupport::WriteFile(m_Dir.path() + "/settings/" + pName, testsupport::TabText(rows));
    }
    // Goods lines from columns 2..11.
    void Goods(const Rows &lines) { testsupport::WriteGoodsTable(m_Dir.path(), lines); }
};

TEST_F(BuySellTest, GoodsTakeTheirColumns) {
    // The last four cells of a full line are price, extra value, life days and expiry. Lines may
    // be shorter and cells may be empty; the item then gets defaults, such as series 5 for the
    // blade.
    Goods({{"0", "0", "0", "1", "3", "", "0", "0", "0", "0"},
           {"-1", "1", "2"},
           {"", "5", "2", "", "4", "1"},
           {"", "1", "0", "", "", "", "500"},
           {"", "1", "0", "", "", "", "0", "7", "30"},
           {"", "1", "0", "", "", "", "", "", "", "86400"},
           {"", "1", "0", "", "", "", "", "", "", "-2"},
           {"", "1", "0", "", "", "", "", "", "", "2000000000"}});
    // One shop with five slots: cells 1 and 0 both give item index 0, while -1, the empty cell and
    // 99, which lies beyond the 8 goods, give -1.
    Write("buysell.txt", {{"shop", "s1", "s2", "s3", "s4", "s5"}, {"a", "1", "0", "-1", "", "99"}});
    ASSERT_TRUE(BuySell.Init());
    ASSERT_EQ(BuySell.GetGoodsCount(), 8);

    const KItem &blade = *BuySell.GetItem(0);
    EXPECT_STREQ(blade.m_szName, "Blade12");
    EXPECT_EQ(blade.m_btSeries, 5);
    EXPECT_EQ(blade.m_nRandSeed, 0);
    EXPECT_EQ(blade.m_nVersion, 3);
    EXPECT_EQ(blade.m_wEnhanceTimes, 0);
    EXPECT_EQ(blade.m_shExpireMode, 0);
    // The same row rolled with seed 0 as any client rolls it.
    KItem same;
    same.m_nRandSeed = 0;
    same.m_nVersion = 3;
    ASSERT_TRUE(ItemGen.Gen_Equipment(0, 0, 1, 5, 3, nullptr, 0, 3, &same));
    for (int k = 0; k < ITEM_BASE_COUNT; ++k)
        EXPECT_EQ(blade.m_aryBaseAttrib[k].nValue[0], same.m_aryBaseAttrib[k].nValue[0]);

    EXPECT_STREQ(BuySell.GetItem(1)->m_szName, "Potion2");
    KItem other;
    ASSERT_TRUE(ItemGen.Gen_Other(5, 2, 0, 4, 1, &other));
    EXPECT_STREQ(BuySell.GetItem(2)->m_szName, other.m_szName);
    EXPECT_EQ(BuySell.GetItem(2)->m_btLevel, 4);

    KItem potion;
    ASSERT_TRUE(ItemGen.Gen_Medicine(0, &potion));
    EXPECT_EQ(BuySell.GetItem(3)->m_nShopPrice, 500);
    // A price cell of 0 keeps the price the item was generated with, while the 500 above replaces
    // it.
    EXPECT_EQ(BuySell.GetItem(4)->m_nShopPrice, potion.m_nShopPrice);
    EXPECT_EQ(BuySell.GetItem(4)->m_nExtraValue, 7);
    EXPECT_EQ(BuySell.GetItem(4)->m_wLifeDays, 30);
    EXPECT_EQ(BuySell.GetItem(4)->m_shExpireMode, 0);
    EXPECT_EQ(BuySell.GetItem(5)->m_shExpireMode, 1);
    // A positive expiry cell is a lifetime in seconds: 1700000000 + 86400 = 1700086400. The -2
    // below is stored as the mode itself, with no time.
    EXPECT_EQ(BuySell.GetItem(5)->m_nExpireTime, 1700086400);
    EXPECT_EQ(BuySell.GetItem(6)->m_shExpireMode, -2);
    EXPECT_EQ(BuySell.GetItem(6)->m_nExpireTime, 0);
    EXPECT_EQ(BuySell.GetItem(7)->m_shExpireMode, 1);
    // 1700000000 + 2000000000 does not fit in a 32-bit int, so the time is held at the largest
    // one.
    EXPECT_EQ(BuySell.GetItem(7)->m_nExpireTime, 2147483647);
    EXPECT_EQ(BuySell.GetItem(8), nullptr);
    EXPECT_EQ(BuySell.GetItem(-1), nullptr);

    struct Case {
        int nShop, nSlot, nExpect;
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, -1}, {0, 3, -1}, {0, 4, -1}, {-1, 0, -1}, {0, 5, -1}, {1, 0, -1}};
    for (auto &c : cases)
        EXPECT_EQ(BuySell.GetItemIndex(c.nShop, c.nSlot), c.nExpect) << c.nShop << " " << c.nSlot;
}

TEST_F(BuySellTest, InitFailsWithoutUsableTables) {
    const Rows goods = {{"h", "c"}, {"g", "-1", "1", "0"}};
    const Rows shops = {{"h", "s"}, {"a", "1"}};
    struct Case {
        const char *pWhat;
        Rows goods, shops;
        bool bGoods, bShops;
    } cases[] = {{"no buysell", goods, shops, true, false},
                 {"no goods", goods, shops, false, true},
                 {"goods header only", {{"h", "c"}}, shops, true, true},
                 {"goods one column", {{"h"}, {"g"}}, shops, true, true},
                 {"buysell one line", goods, {{"h", "s"}}, true, true}};
    for (auto &c : cases) {
        // Each case gets a fresh directory, so a table it leaves out is really absent and not left
        // over from the case before.
        testsupport::TempDir dir;
        testsupport::UseDataRoot(dir.path());
        if (c.bGoods)
            testsupport::WriteFile(dir.path() + "/settings/goods.txt", testsupport::TabText(c.goods));
        if (c.bShops)
            testsupport::WriteFile(dir.path() + "/settings/buysell.txt", testsupport::TabText(c.shops));
        EXPECT_FALSE(BuySell.Init()) << c.pWhat;
        // A failed Init must also leave no shop behind to look up.
        EXPECT_EQ(BuySell.GetItemIndex(0, 0), -1) << c.pWhat;
    }
    // The last case's directory object is gone by now, so the data root goes back to the fixture's
    // own directory.
    testsupport::UseDataRoot(m_Dir.path());
}

TEST_F(BuySellTest, OpenSaleCopiesTheRecord) {
    // The fourth member stays empty. Of the last three numbers, 11 goes to m_nBuySellWord2, and 12
    // and 13 fill m_nBuySellWords from index 0.
    BuySellInfo info = {7, 2, 90, {}, {11, 12, 13}};
    BuySell.OpenSale(&info);
    KPlayer &me = Me();
    EXPECT_EQ((std::vector<int>{me.m_nBuySellShop, me.m_nBuySellWord, me.m_btPriceRate, me.m_nBuySellWord2,
                                me.m_nBuySellWords[0], me.m_nBuySellWords[1]}),
              (std::vector<int>{7, 2, 90, 11, 12, 13}));
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_NPC_SHOP_OPEN).size(), 1u);
}

} // namespace
} // namespace coretest
