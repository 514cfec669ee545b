/*
 * Feeds hand-built server messages to the equipment view, stall, auction, quick bar and text item
 * holders, then checks the bytes they send, the items they build and the notifications they raise.
 * The holders keep indexes into the shared Item array, and ItemSet tracks which of its entries are
 * in use, so the used count shows whether replaced or refused items were given back. Sent() and
 * m_Notes collect across a whole test, which is why tests clear them before counting what a later
 * step adds. An item that the player's list has taken over must outlive the holder that created
 * it.
 */
#include <string>

#include "holder_fixture.h"

namespace coretest {
namespace {

using testsupport::AuctionItemMsg;
using testsupport::AuctionRecord;
using testsupport::BuyStoreItemMsg;
using testsupport::StoreItemMsg;
using testsupport::StoreRecord;
using testsupport::ViewDataMsg;
using testsupport::ViewRecord;
using testsupport::ViewStoreItemMsg;

using Holders = HolderFixture;

TEST_F(Holders, RequestsHaveTheirBytes) {
    // A request marks the view incomplete until an answer arrives. The empty and null names that
    // follow send nothing, so a single message is counted.
    g_cEquipItem.ApplyViewEquip("Bob");
    EXPECT_FALSE(g_cEquipItem.IsComplete());
    g_cEquipItem.ApplyViewEquip("");
    g_cEquipItem.ApplyViewEquip(nullptr);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Hex({0x73}, 29, "Bob"));

    Sent().clear();
    g_cStoreItem.ApplyViewStore(ANN);
    // Out-of-range indexes are dropped without a message. The one message sent is the 0x7E head
    // followed by 0x1234, low byte first.
    for (int bad : {0, 1024, -1})
        g_cStoreItem.ApplyViewStore(bad);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Hex({0x7E, 0x34, 0x12, 0x00, 0x00}));

    Sent().clear();
    g_cAuctionItem.SearchRequest(2, "abc");
    // The text field takes 128 bytes: 200 characters are cut to 127 and a zero closes the field at
    // byte 132, so the message is 5 + 128 = 133 bytes long.
    g_cAuctionItem.SearchRequest(0, std::string(200, 'z').c_str());
    g_cAuctionItem.ActionRequest(5, -1);
    // The first argument goes out as a 32-bit number even when it is passed as a pointer. 300 is
    // 0x12C, hence the bytes 2C 01 00 00.
    g_cAuctionItem.ActionRequest(reinterpret_cast<void *>(intptr_t{0x1234}), 300);
    ASSERT_EQ(Sent().size(), 4u);
    EXPECT_EQ(Sent()[0], Hex({0x82, 2, 0, 0, 0}, 125, "abc"));
    ASSERT_EQ(Sent()[1].size(), 133u);
    EXPECT_EQ(std::string(Sent()[1].begin() + 5, Sent()[1].begin() + 132), std::string(127, 'z'));
    EXPECT_EQ(Sent()[1][132], 0);
    EXPECT_EQ(Sent()[2], Hex({0x83, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Sent()[3], Hex({0x83, 0x34, 0x12, 0, 0, 0x2C, 0x01, 0, 0}));
}

// The request alone empties the cells and returns their items to the pool. No answer is delivered
// here, so old goods cannot show while the new stall is awaited.
TEST_F(Holders, ViewStoreEmptiesTheStallFirst) {
    g_cStoreItem.GetItem(StoreItemMsg({}).data(), 149);
    ASSERT_NE(g_cStoreItem.GetCell(0), 0);
    g_cStoreItem.ApplyViewStore(ANN);
    EXPECT_EQ(g_cStoreItem.GetCell(0), 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), 0);
}

TEST_F(Holders, EquipmentViewBuildsEveryRecord) {
    ViewRecord a;
    a.nSlot = 0, a.dwID = 11, a.nGenre = 0, a.nDetail = 0, a.nParticular = 1, a.nLevel = 3, a.nDurability = 40;
    // The appearance is kept in 16 bits, so 0x12345 arrives in the item as 0x2345.
    a.nAppearance = 0x12345, a.nWealth = 9, a.nEnhance = 0, a.nTimeStamp = 1234;
    ViewRecord b;
    b.nSlot = 3, b.dwID = 12, b.nGenre = 1, b.nDetail = 2;
    auto msg = ViewDataMsg({a, b});
    g_cEquipItem.GetData(msg.data(), static_cast<int>(msg.size()));

    const int i0 = g_cEquipItem.GetSlot(0), i3 = g_cEquipItem.GetSlot(3);
    ASSERT_NE(i0, 0);
    ASSERT_NE(i3, 0);
    EXPECT_TRUE(g_cEquipItem.IsComplete());
    EXPECT_EQ(Item[i0].GetID(), 11u);
    EXPECT_STREQ(Item[i0].m_szName, "Blade12");
    EXPECT_EQ(Item[i0].GetDurability(), 40);
    EXPECT_EQ(Item[i0].m_shChangeAppearance, 0x2345);
    EXPECT_EQ(Item[i0].m_nWealth, 9);
    EXPECT_EQ(Item[i0].m_nTimeStamp, 1234);
    EXPECT_EQ(Item[i3].GetID(), 12u);
    EXPECT_STREQ(Item[i3].m_szName, "Potion2");
    auto views = m_Notes.Of(CORE_NOTIFY_VIEW_EQUIP);
    ASSERT_EQ(views.size(), 1u);
    // The notification carries the message bytes 3 to 138, a block of 136 bytes, unchanged.
    EXPECT_EQ(std::vector<uint8_t>(views[0].rec.begin(), views[0].rec.end()),
              std::vector<uint8_t>(msg.begin() + 3, msg.begin() + 139));
}

// A view is checked as a whole before the old one is emptied. A repeated slot, slot 18 or a
// message one byte short therefore leaves the earlier item in place, raises no notification and
// leaks nothing into the pool.
TEST_F(Holders, BadEquipmentViewsChangeNothing) {
    ViewRecord a;
    a.nSlot = 1, a.dwID = 5, a.nGenre = 1;
    g_cEquipItem.GetData(ViewDataMsg({a}).data(), 2101);
    const int before = g_cEquipItem.GetSlot(1);
    ASSERT_NE(before, 0);
    // The valid view above has already notified; clearing here lets the later check prove that the
    // bad ones stay silent.
    m_Notes.notes.clear();

    ViewRecord twice = a;
    twice.nSlot = 3;
    ViewRecord beyond = a;
    beyond.nSlot = 18;
    for (auto &msg : {ViewDataMsg({twice, twice}), ViewDataMsg({beyond})}) {
        g_cEquipItem.GetData(msg.data(), 2101);
        EXPECT_EQ(g_cEquipItem.GetSlot(1), before);
    }
    g_cEquipItem.GetData(ViewDataMsg({a}).data(), 2100); // short
    EXPECT_EQ(g_cEquipItem.GetSlot(1), before);
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_EQ(ItemSet.GetUsedCount(), 1);
}

// Replacing a view releases only the items that the player's list does not hold. Both slots are
// emptied, but the item added to the list keeps its pool entry while the other index becomes the
// next free one.
TEST_F(Holders, ANewViewKeepsWhatThePlayersListTookOver) {
    ViewRecord a, b;
    a.nSlot = 0, a.dwID = 1, a.nGenre = 1;
    b.nSlot = 1, b.dwID = 2, b.nGenre = 1;
    g_cEquipItem.GetData(ViewDataMsg({a, b}).data(), 2101);
    const int kept = g_cEquipItem.GetSlot(0), gone = g_cEquipItem.GetSlot(1);
    ASSERT_GT(List().Add(kept, ITEM_PLACE_BAG, 0, 0), 0);

    // A view without records is valid and serves here to clear all slots.
    g_cEquipItem.GetData(ViewDataMsg({}).data(), 2101);
    EXPECT_EQ(g_cEquipItem.GetSlot(0), 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), 1);
    EXPECT_EQ(ItemSet.GetFirstUsed(), kept);
    EXPECT_EQ(ItemSet.FindFree(), gone);
}

// The single-item message empties the view only while a request is outstanding. The completed view
// first ignores it; after ApplyViewEquip, a message of full length clears the slots, frees the
// item and marks the view complete again.
TEST_F(Holders, ViewItemEmptiesOnlyAnIncompleteView) {
    ViewRecord a;
    a.nSlot = 2, a.dwID = 5, a.nGenre = 1;
    g_cEquipItem.GetData(ViewDataMsg({a}).data(), 2101);
    std::vector<uint8_t> item(S2C_VIEW_ITEM_SIZE, 0xFF);
    g_cEquipItem.GetItem(item.data(), S2C_VIEW_ITEM_SIZE);
    EXPECT_NE(g_cEquipItem.GetSlot(2), 0);
    // Asking for a new view resets the completeness but leaves the old items where they are, as
    // the check after the short message shows.
    g_cEquipItem.ApplyViewEquip("Ann");
    g_cEquipItem.GetItem(item.data(), S2C_VIEW_ITEM_SIZE - 1); // short
    EXPECT_NE(g_cEquipItem.GetSlot(2), 0);
    g_cEquipItem.GetItem(item.data(), S2C_VIEW_ITEM_SIZE);
    EXPECT_EQ(g_cEquipItem.GetSlot(2), 0);
    EXPECT_TRUE(g_cEquipItem.IsComplete());
    EXPECT_EQ(ItemSet.GetUsedCount(), 0);
}

TEST_F(Holders, AFullPoolStopsTheViewWithoutNotifying) {
    // Fills the pool until the last index is the next free one, which leaves room for exactly one
    // more item.
    while (ItemSet.FindFree() != MAX_ITEM - 1)
        ItemSet.Add(0, 1, 0, 0, 0, 0, 0, nullptr, 3, 0);
    ViewRecord a, b;
    a.nSlot = 0, a.dwID = 1, a.nGenre = 1;
    b.nSlot = 1, b.dwID = 2, b.nGenre = 1;
    g_cEquipItem.GetData(ViewDataMsg({a, b}).data(), 2101);
    // The first record takes the last entry and stays in its slot; the second finds no room, and
    // the view ends without a notification.
    EXPECT_EQ(g_cEquipItem.GetSlot(0), MAX_ITEM - 1);
    EXPECT_EQ(g_cEquipItem.GetSlot(1), 0);
    EXPECT_TRUE(m_Notes.Of(CORE_NOTIFY_VIEW_EQUIP).empty());
}

// A cell's index is nCell * 5 + nPage, so page 2 with cell 3 gives 3 * 5 + 2 = 17. Page 5 and cell
// 36 lie just outside the 5 by 36 grid and are refused without using a pool entry, yet the stall
// still counts as complete.
TEST_F(Holders, StallItemsGoToTheirCells) {
    StoreRecord r;
    r.nPage = 5;
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    r.nPage = 0, r.nCell = 36;
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    EXPECT_EQ(ItemSet.GetUsedCount(), 0);
    EXPECT_TRUE(g_cStoreItem.IsComplete());

    r.nPage = 2, r.nCell = 3, r.dwID = 900, r.nSeed = 4321, r.nVersion = 7, r.nGenerate = 66, r.nDetail = 2;
    // The drop lock of 2 is stored as 1, while the negative expire mode must keep its sign.
    r.nStack = 5, r.nExpireMode = -2, r.nExpireTime = 99, r.nShopLock = 1, r.nTradeLock = 0, r.nDropLock = 2;
    r.nServerValue = 31;
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    const int i = g_cStoreItem.GetCell(17);
    ASSERT_NE(i, 0);
    EXPECT_EQ(Item[i].GetID(), 900u);
    EXPECT_EQ(Item[i].m_nRandSeed, 4321);
    EXPECT_EQ(Item[i].m_nVersion, 7);
    EXPECT_EQ(Item[i].m_nGenerateValue, 66);
    EXPECT_EQ(Item[i].m_nStackNum, 5);
    EXPECT_EQ(Item[i].m_shExpireMode, -2);
    EXPECT_EQ(Item[i].m_nExpireTime, 99);
    EXPECT_EQ(Item[i].m_btShopLock, 1);
    EXPECT_EQ(Item[i].m_btTradeLock, 0);
    EXPECT_EQ(Item[i].m_btDropLock, 1);
    EXPECT_EQ(Item[i].m_nServerValue, 31);

    // The same cell again: the old item goes unless the player's list holds it.
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    EXPECT_NE(g_cStoreItem.GetCell(17), 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), 1);
    // Once the player's list holds the item, refilling the cell may not free it: the old and the
    // new item both remain, so two entries are in use.
    ASSERT_GT(List().Add(g_cStoreItem.GetCell(17), ITEM_PLACE_BAG, 0, 0), 0);
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    EXPECT_EQ(ItemSet.GetUsedCount(), 2);
}

// An owner who is known yields a name and a player index. An unknown id still notifies and passes
// the id on, but with an empty name and index 0.
TEST_F(Holders, StallOwnerAndSales) {
    struct Case {
        uint32_t dwOwner;
        const char *pName;
        int nIndex;
    } cases[] = {{ANN_ID, "Ann", ANN}, {0x9999, "", 0}};
    for (auto &c : cases) {
        m_Notes.notes.clear();
        g_cStoreItem.GetData(ViewStoreItemMsg(c.dwOwner).data(), 5);
        auto n = m_Notes.Of(CORE_NOTIFY_STALL_OPEN);
        ASSERT_EQ(n.size(), 1u);
        const auto &who = n[0].As<KUiPlayerItem>();
        EXPECT_STREQ(who.Name, c.pName);
        EXPECT_EQ(who.uId, c.dwOwner);
        EXPECT_EQ(who.nIndex, c.nIndex);
        EXPECT_EQ(who.nData, 0);
    }

    StoreRecord r;
    // The last cell of the grid: 35 * 5 + 4 = 179. The item placed in cell 0 afterwards shows that
    // a sale removes nothing but the cell it names.
    r.nPage = 4, r.nCell = 35;
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    r.nPage = 0, r.nCell = 0;
    g_cStoreItem.GetItem(StoreItemMsg(r).data(), 149);
    ASSERT_NE(g_cStoreItem.GetCell(179), 0);
    m_Notes.notes.clear();
    g_cStoreItem.FinishBuy(BuyStoreItemMsg(ANN_ID, 4, 35).data(), 7);
    EXPECT_EQ(g_cStoreItem.GetCell(179), 0);
    EXPECT_NE(g_cStoreItem.GetCell(0), 0);
    auto n = m_Notes.Of(CORE_NOTIFY_STALL_OPEN);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_STREQ(n[0].As<KUiPlayerItem>().Name, "Ann");

    // 255 * 5 + 255 = 1530 is past the last cell, 179, so the message must not touch a stored
    // item.
    g_cStoreItem.FinishBuy(BuyStoreItemMsg(ANN_ID, 255, 255).data(), 7); // cell 1530: no cell
    EXPECT_NE(g_cStoreItem.GetCell(0), 0);

    m_Notes.notes.clear();
    // With owner id 0 the sale still empties its cell and notifies, but the notification comes
    // without a player record.
    g_cStoreItem.FinishBuy(BuyStoreItemMsg(0, 0, 0).data(), 7);
    EXPECT_EQ(g_cStoreItem.GetCell(0), 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), 0);
    n = m_Notes.Of(CORE_NOTIFY_STALL_OPEN);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_FALSE(n[0].bRecord);
}

// Positions 9 and -1 are refused with 0. Filling an empty position is silent; filling it again
// releases the old item and reports that item's index, so the pool still holds one entry.
TEST_F(Holders, QuickBarCreate) {
    EXPECT_EQ(g_cImeItem.Create(9, 1, 2, 0, 5), 0);
    EXPECT_EQ(g_cImeItem.Create(-1, 1, 2, 0, 5), 0);
    const int first = g_cImeItem.Create(2, 1, 2, 0, 5);
    ASSERT_NE(first, 0);
    EXPECT_EQ(g_cImeItem.GetItem(2), first);
    EXPECT_EQ(Item[first].GetGenre(), 1);
    EXPECT_STREQ(Item[first].m_szName, "Potion2");
    EXPECT_EQ(Item[first].m_nVersion, 3);
    EXPECT_EQ(Item[first].m_nRandSeed, 0);
    EXPECT_EQ(Item[first].GetID(), 0u);
    EXPECT_TRUE(m_Notes.notes.empty());

    const int second = g_cImeItem.Create(2, 1, 2, 0, 5);
    ASSERT_NE(second, 0);
    auto n = m_Notes.Of(CORE_NOTIFY_ITEM_CHANGED);
    ASSERT_EQ(n.size(), 1u);
    const auto &r = n[0].As<KUiObjAtContRegion>();
    EXPECT_EQ((std::vector<int>{r.nKind, r.nIndex, r.nX, r.nY, r.nWidth, r.nHeight, r.nContainer}),
              (std::vector<int>{4, first, 2, 1, 2, 0, 3}));
    EXPECT_EQ(n[0].nParam, 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), 1);
}

// The first argument chooses how the fields are read: with 0 the ninth field is the stack count
// and the tenth the price, with 1 the ninth is the life time in days. Fields left out give zero,
// and each call here appends one item.
TEST_F(Holders, TextItems) {
    g_cTextItem.GetData(0, "0,1,2,3,4,5,6,1,20,500");
    ASSERT_EQ(g_cTextItem.GetCount(), 1);
    int i = g_cTextItem.GetItem(0);
    EXPECT_STREQ(Item[i].m_szName, "Potion2");
    EXPECT_EQ(Item[i].m_nStackNum, 20);
    EXPECT_EQ(Item[i].m_nShopPrice, 500);

    g_cTextItem.GetData(1, "0,1,2,3,4,5,6,1,20,500");
    g_cTextItem.GetData(1, "0,1,2,3,4,5,6");
    ASSERT_EQ(g_cTextItem.GetCount(), 3);
    EXPECT_EQ(Item[g_cTextItem.GetItem(1)].m_wLifeDays, 20);
    EXPECT_EQ(Item[g_cTextItem.GetItem(2)].m_wLifeDays, 0);

    // The leading 2 selects a gold item, whose record is the third field, 7. The generate value
    // joins two fields as 3 + (1 << 16) = 0x10003.
    g_cTextItem.GetData(0, "2,0,7,0,3,0,1,0");
    ASSERT_EQ(g_cTextItem.GetCount(), 4);
    i = g_cTextItem.GetItem(3);
    EXPECT_EQ(Item[i].m_nGoldRecord, 7);
    EXPECT_EQ(Item[i].m_nGenerateValue, 0x10003);

    g_cTextItem.GetData(0, "x|y");
    EXPECT_EQ(g_cTextItem.GetCount(), 5); // non-numbers take their defaults
    g_cTextItem.GetData(0, "0,1,2|,3,4,5,6,1,20,500");
    ASSERT_EQ(g_cTextItem.GetCount(), 6);
    EXPECT_EQ(Item[g_cTextItem.GetItem(5)].m_nShopPrice, 0); // nothing read past the piece
    g_cTextItem.Clear();
    EXPECT_EQ(g_cTextItem.GetCount(), 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), 0);
}

// The record's class decides which field names the item: class 0 takes nDetail137 and ignores the
// 99 in nGold141, while class 2 takes nGold141 as the gold record. The entry's price comes from
// nServerValue, and the preview 0x10007 keeps its low 16 bits, 7.
TEST_F(Holders, AuctionEntries) {
    AuctionRecord r;
    r.nClass = 0, r.nGenre = 1, r.nDetail137 = 2, r.nGold141 = 99, r.nAuctionId = 750, r.nEntryValue = 8;
    r.nServerValue = 41, r.nPreview = 0x10007;
    g_cAuctionItem.GetData(AuctionItemMsg(r).data(), 277);
    ASSERT_EQ(g_cAuctionItem.GetCount(), 1);
    const KAuctionEntry &e = *g_cAuctionItem.GetEntry(0);
    const KItem &item = Item[e.nIndex];
    EXPECT_EQ(item.GetDetailType(), 2);
    EXPECT_EQ(item.m_btShopLock + item.m_btTradeLock + item.m_btDropLock, 0);
    EXPECT_EQ(item.m_shPreviewNpc, 7);
    EXPECT_EQ(e.nKind, 4);
    EXPECT_EQ(e.nZero[0] + e.nZero[1], 0);
    EXPECT_EQ(e.nWidth, item.m_btWidth);
    EXPECT_EQ(e.nHeight, item.m_btHeight);
    EXPECT_EQ(e.nAuctionId, 750);
    EXPECT_STREQ(e.szName, "Potion2");
    EXPECT_STREQ(e.szSeller, "Sam");
    EXPECT_EQ(e.nEntryValue, 8);
    EXPECT_EQ(e.nPrice, 41);
    EXPECT_TRUE(m_Notes.Of(CORE_NOTIFY_MARKET_DATA).empty());

    // The seller field is filled without a closing zero; the holder must cut it to 31 characters
    // and terminate it itself. nLast set to 1 marks the end of the page and raises the market
    // notification.
    r.nClass = 2, r.nGenre = 0, r.nGold141 = 7, r.nLast = 1, r.bSellerNul = false, r.seller = "Z";
    g_cAuctionItem.GetData(AuctionItemMsg(r).data(), 277);
    ASSERT_EQ(g_cAuctionItem.GetCount(), 2);
    EXPECT_EQ(Item[g_cAuctionItem.GetEntry(1)->nIndex].m_nGoldRecord, 7);
    EXPECT_EQ(std::string(g_cAuctionItem.GetEntry(1)->szSeller), std::string(31, 'Z'));
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_MARKET_DATA).size(), 1u);

    r.nLast = 0;
    // Two entries plus nine more would make eleven. The list stops at ten, and the refused one
    // must not leave an item in the pool.
    for (int k = 0; k < 9; ++k)
        g_cAuctionItem.GetData(AuctionItemMsg(r).data(), 277);
    EXPECT_EQ(g_cAuctionItem.GetCount(), 10);
    EXPECT_EQ(ItemSet.GetUsedCount(), 10);

    // A new search drops the old results at once, before an answer arrives.
    g_cAuctionItem.SearchRequest(1, "a");
    EXPECT_EQ(g_cAuctionItem.GetCount(), 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), 0);
}

} // namespace
} // namespace coretest
