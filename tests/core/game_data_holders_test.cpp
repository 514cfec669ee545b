/*
 * Exercises GetGameData queries that read the viewed-equipment, stall and text-item holders and
 * the NPC shop table. Holder tests feed server-style messages or strings to the global holders,
 * then compare the UI records with the pool items those created. Shop tests write the goods and
 * shop tables into the temporary directory, load them through BuySell.Init and choose a row with
 * the player's m_nBuySellShop. The list queries are asked twice where counting matters: without a
 * buffer for the number, then with one for the records.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/player/buy_sell.h"
#include "holder_fixture.h"
#include "support/tab_writer.h"

// The data queries over the item holders and the NPC shop table, filled as the server fills them.
namespace coretest {
namespace {

using testsupport::StoreItemMsg;
using testsupport::StoreRecord;
using testsupport::ViewDataMsg;
using testsupport::ViewRecord;

class GameDataHolders : public HolderFixture {
protected:
    // BuySell and the player are globals that outlive the test. The goods file goes first, so that
    // the Init after it finds no goods, and the base TearDown comes last because m_Dir is still
    // needed here.
    void TearDown() override {
        std::remove((m_Dir.path() + "/settings/goods.txt").c_str());
        BuySell.Init(); // no files: back to no shops
        Me().m_nBuySellShop = -1;
        HolderFixture::TearDown();
    }
    unsigned Get(unsigned id, uintptr_t p1 = 0, intptr_t p2 = 0) { return g_CoreShell.GetGameData(id, p1, p2); }
    // Lets a test pass a record pointer directly; the query interface itself takes it as an
    // integer.
    template <class T> unsigned Get(unsigned id, T *p1, intptr_t p2 = 0) {
        return Get(id, reinterpret_cast<uintptr_t>(p1), p2);
    }
    // Goods 1..n are potions (detail 2) with shop price 1000; row 3 of the shop table lists 27
    // columns naming goods 1..26 except column 4 (empty); rows 1 and 2 are empty.
    void WriteShop(int nGoods) {
        std::vector<std::vector<std::string>> goods = {
            {"name", "class", "genre", "detail", "particular", "level", "series", "price"}};
        for (int i = 0; i < nGoods; ++i)
            goods.push_back({"g", "0", "1", "2", "0", "1", "0", "1000"});
        std::vector<std::vector<std::string>> shops = {{"shop"}, {"a"}, {"b"}, {"c"}};
        // g advances only when a cell is written, so the gap shifts the numbering: column 3 holds
        // 4, column 5 holds 5 and column 26 holds 26.
        for (int c = 0, g = 1; c < 27; ++c) {
            shops[0].push_back("s" + std::to_string(c));
            shops[1].push_back("");
            shops[2].push_back("");
            shops[3].push_back(c == 4 ? "" : std::to_string(g++));
        }
        testsupport::WriteFile(m_Dir.path() + "/settings/goods.txt", testsupport::TabText(goods));
        testsupport::WriteFile(m_Dir.path() + "/settings/buysell.txt", testsupport::TabText(shops));
        ASSERT_TRUE(BuySell.Init());
    }
};

TEST_F(GameDataHolders, ViewedEquipmentAndStall) {
    ViewRecord rec;
    rec.nSlot = 5, rec.dwID = 12, rec.nGenre = 1, rec.nDetail = 2;
    auto msg = ViewDataMsg({rec});
    g_cEquipItem.GetData(msg.data(), static_cast<int>(msg.size()));
    const int nViewed = g_cEquipItem.GetSlot(5);
    ASSERT_NE(nViewed, 0);
    KUiObjAtRegion out[18];
    ASSERT_EQ(Get(CORE_DATA_VIEW_EQUIPMENT, out, 0), 18u);
    // Records are indexed by equipment slot, while nY is the display position: slot 5 is drawn at
    // position 3. Kind 11 sets viewed equipment apart from the kind 4 of pool items.
    EXPECT_EQ((std::vector<int>{out[5].nKind, out[5].nIndex, out[5].nX, out[5].nY}),
              (std::vector<int>{11, nViewed, 0, 3}));
    EXPECT_EQ((std::vector<int>{out[3].nKind, out[3].nIndex}), (std::vector<int>{0, 0}));

    // Cells are walked page by page: page 0 cell 3 comes before page 4 cell 35.
    StoreRecord r;
    r.nPage = 4, r.nCell = 35, r.dwID = 1;
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    r.nPage = 0, r.nCell = 3, r.dwID = 2;
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    EXPECT_EQ(Get(CORE_DATA_STALL_VIEW_ITEMS), 2u);
    KUiObjAtRegion stall[2];
    ASSERT_EQ(Get(CORE_DATA_STALL_VIEW_ITEMS, stall), 2u);
    // The holder's flat index is cell * STORE_PAGES + page, so page 4 cell 35 is 35 * STORE_PAGES
    // + 4. In the record the page becomes nX and the cell nY.
    const int nLast = g_cStoreItem.GetCell(35 * STORE_PAGES + 4);
    EXPECT_EQ(Item[stall[0].nIndex].GetID(), 2u);
    EXPECT_EQ((std::vector<int>{stall[0].nKind, stall[0].nX, stall[0].nY}), (std::vector<int>{4, 0, 3}));
    EXPECT_EQ((std::vector<int>{stall[1].nKind, stall[1].nIndex, stall[1].nX, stall[1].nY, stall[1].nWidth}),
              (std::vector<int>{4, nLast, 4, 35, Item[nLast].m_btWidth}));
}

TEST_F(GameDataHolders, TextItemLists) {
    // The same text three times must give three separate items; duplicates are not merged.
    for (int i = 0; i < 3; ++i)
        g_cTextItem.GetData(0, "0,1,2,3,4,5,6,1,20,500");
    ASSERT_EQ(g_cTextItem.GetCount(), 3);
    KUiObjAtRegion out[3];
    EXPECT_EQ(Get(CORE_DATA_TEXT_ITEMS), 3u);
    ASSERT_EQ(Get(CORE_DATA_TEXT_ITEMS, out), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((std::vector<int>{out[i].nKind, out[i].nIndex, out[i].nHeight}),
                  (std::vector<int>{4, g_cTextItem.GetItem(i), Item[g_cTextItem.GetItem(i)].m_btHeight}));

    KUiObjAtContRegion goods[3];
    EXPECT_EQ(Get(CORE_DATA_TEXT_SHOP_GOODS), 3u);
    // The second argument is the page size here: with 2 per page, item 2 falls on page 2 / 2 = 1.
    ASSERT_EQ(Get(CORE_DATA_TEXT_SHOP_GOODS, goods, 2), 3u);
    EXPECT_EQ((std::vector<int>{goods[2].nKind, goods[2].nIndex, goods[2].nContainer}),
              (std::vector<int>{4, g_cTextItem.GetItem(2), 1}));
    g_cTextItem.Clear();
    EXPECT_EQ(Get(CORE_DATA_TEXT_ITEMS), 0u);
}

TEST_F(GameDataHolders, ShopGoodsArePagedAndCounted) {
    // The row has 26 filled columns, but good 26 has no row among 25 goods, which leaves 25.
    WriteShop(25);
    // Shop numbers count from 0 below the header, so 2 selects the filled third row.
    Me().m_nBuySellShop = 2;
    EXPECT_EQ(Get(CORE_DATA_NPC_SHOP_GOODS), 25u) << "the empty column and the goods beyond the table are skipped";
    KUiObjAtContRegion out[25];
    ASSERT_EQ(Get(CORE_DATA_NPC_SHOP_GOODS, out, 10), 25u);
    std::vector<int> pages, columns;
    for (auto &r : out) {
        pages.push_back(r.nContainer);
        columns.push_back(r.nIndex);
        EXPECT_EQ((std::vector<int>{r.nKind, r.nX, r.nY, r.nWidth}),
                  (std::vector<int>{9, 0, 0, BuySell.GetItem(0)->m_btWidth}));
    }
    EXPECT_EQ(std::count(pages.begin(), pages.begin() + 10, 0), 10);
    EXPECT_EQ(std::count(pages.begin() + 10, pages.begin() + 20, 1), 10);
    EXPECT_EQ(std::count(pages.begin() + 20, pages.end(), 2), 5);
    // nIndex is the shop column, not the position in the list: entry 3 is column 3, and entry 4 is
    // already column 5 because column 4 is empty.
    EXPECT_EQ(columns[3], 3);
    EXPECT_EQ(columns[4], 5);
    ASSERT_EQ(Get(CORE_DATA_NPC_SHOP_GOODS, out, 0), 25u);
    EXPECT_EQ(out[24].nContainer, 0) << "no paging for 0 per page";

    Me().m_nBuySellShop = 0;
    EXPECT_EQ(Get(CORE_DATA_NPC_SHOP_GOODS), 0u) << "an empty row";
    Me().m_nBuySellShop = 3;
    EXPECT_EQ(Get(CORE_DATA_NPC_SHOP_GOODS), 0u) << "row beyond the table";
    Me().m_nBuySellShop = -1;
    EXPECT_EQ(Get(CORE_DATA_NPC_SHOP_GOODS), 0u) << "no open shop";
}

TEST_F(GameDataHolders, GoodsPriceUsesTheBuyRate) {
    WriteShop(3);
    Me().m_nBuySellShop = 2;
    Me().m_btPriceRate = 110;
    Me().m_nBuySellWord = 2;
    // Index 1 is a shop column. It names good 2, which GetItem counts from 0 as item 1; at rate
    // 110 its price is 1000 * 110 / 100 = 1100.
    KUiObjAtContRegion goods{{UI_OBJ_SHOP_GOODS, 1, 0, 0, 1, 1}, ITEM_UI_CONTAINER_NPC_SHOP};
    KUiItemBuySelInfo info{};
    ASSERT_EQ(Get(CORE_DATA_ITEM_PRICE, &goods, reinterpret_cast<intptr_t>(&info)), 1u);
    EXPECT_EQ(info.nBasePrice, 1000);
    EXPECT_EQ(info.nActionPrice, 1100);
    EXPECT_EQ(info.nShopMode, 2);
    EXPECT_STREQ(info.Name, BuySell.GetItem(1)->m_szName);
    // Column 3 names good 4, and the table has three goods.
    KUiObjAtContRegion beyond{{UI_OBJ_SHOP_GOODS, 3, 0, 0, 1, 1}, ITEM_UI_CONTAINER_NPC_SHOP};
    EXPECT_EQ(Get(CORE_DATA_ITEM_PRICE, &beyond, reinterpret_cast<intptr_t>(&info)), 0u);
    Me().m_nBuySellShop = -1;
    EXPECT_EQ(Get(CORE_DATA_ITEM_PRICE, &goods, reinterpret_cast<intptr_t>(&info)), 0u) << "no open shop";
}

} // namespace
} // namespace coretest
