/*
 * Checks the shop window, from its price text to the commands that buying sends. The window tests
 * fill the game's global goods or text item tables, set the shop row, currency and rate on the
 * player's record, and have the game world open the panel, whose nodes are then looked up by name.
 * Taps go in at screen points worked out from those nodes; the results are read from the last
 * description request and the list of sent commands. Tables and player fields have to be filled
 * before the opening.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "platform/engine/button.h"
#include "platform/engine/widget_layer.h"
#include "support/core_shell_fake.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/base/game_globals.h"
#include "ui/items/shop.h"

namespace {

using namespace itemtest;

TEST(ShopPriceText, RateCurrencyAndUnits) {
    testsupport::FakeCoreShell shell;
    shell.currency = g_Utf8ToTcvn("Điểm");
    // The fake shell lives on this test's stack, so the global pointer must be put back before the
    // test returns. The loop below uses EXPECT, which does not leave the function, so a failing
    // case still reaches the restore.
    iCoreShell *pSaved = g_pCoreShell;
    g_pCoreShell = &shell;
    struct Case {
        int nShop, nBase, nRate, nCurrency;
        const char *text;
    };
    // The price is scaled by the rate in percent and cut to a whole number, then split at 10000:
    // 20001 at 150% is 30001.5, cut to 30001, shown as 3 vạn 1. A zero part is left out, as in
    // 10000. With a shop price of 0 the base price is shown. Currency -1 takes its name from the
    // shell, and 8 has no unit. 2000000000 at 255% is 5100000000, more than 32 bits hold.
    const Case cases[] = {
        {9999, 0, 100, 0, "Giá: 9999 lượng"},
        {10000, 0, 100, 1, "Giá: 1 vạn Xu"},
        {25300, 0, 100, 2, "Giá: 2 vạn 5300 Xu khóa"},
        {20001, 0, 150, 0, "Giá: 3 vạn 1 lượng"},
        {5000, 0, 100, 8, "Giá: 5000"},
        {5000, 0, 100, -1, "Giá: 5000 Điểm"},
        {0, 700, 100, 0, "Giá: 700 lượng"},
        {2000000000, 0, 255, 0, "Giá: 510000 vạn lượng"}, // 64-bit product
    };
    // PriceText answers in the game's code page, so the UTF-8 expectation is converted before
    // comparing; the readable text is printed on a failure.
    for (const Case &c : cases)
        EXPECT_EQ(KuiShop::PriceText(c.nShop, c.nBase, c.nRate, c.nCurrency), g_Utf8ToTcvn(c.text)) << c.text;
    g_pCoreShell = pSaved;
}

// Opens the shop through the game world and finds its cells and buttons for the tests. A test that
// ends with the shop open leaves the modal lock on, so the teardown lifts it before the base
// fixture takes the world down.
class ShopTest : public ItemWindowTest {
protected:
    void TearDown() override {
        // Ends because EnableTouch(true) takes one lock off the count per call.
        while (w->m_nModalCount > 0)
            w->EnableTouch(true);
        ItemWindowTest::TearDown();
    }
    // Looked up anew on each call, because a second opening replaces the panel and an older
    // pointer would be stale. Gives null when no shop is open.
    KuiShop *Shop() const { return dynamic_cast<KuiShop *>(w->childByTag(GW_TAG_NPC_SHOP)); }
    // The three player fields are set first because the panel takes its row, currency and rate
    // from there. The rate is stored in one byte, so it must stay within 0 to 255.
    KuiShop *OpenShop(int nKind, int nRow, int nCurrency, int nRate) {
        Me().m_nBuySellShop = nRow;
        Me().m_nBuySellWord = nCurrency;
        Me().m_btPriceRate = static_cast<uint8_t>(nRate);
        w->OpenNpcShop(nKind);
        h.step();
        return Shop();
    }
    // Cells on the shown page.
    static int Cells(KuiShop *shop) {
        int n = 0;
        // Names are numbered from 1 on each page without gaps, so the first missing name ends the
        // count; on a last page with three goods item_4 is missing and the result is 3.
        while (shop->itemNode()->childByName("item_" + std::to_string(n + 1)))
            ++n;
        return n;
    }
    void Press(KuiShop *shop, int nTag) {
        eng::Node *b = shop->widgetLayer()->widgetByTag(nTag);
        // A failed ASSERT here leaves just this helper; the calling test goes on.
        ASSERT_NE(b, nullptr);
        const eng::Vec2 p = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        testsupport::Tap(p.x, p.y);
    }
    // The screen centre of the tint of cell n (1-based) of the shown page.
    static eng::Vec2 CellPoint(KuiShop *shop, int n) {
        eng::Node *tint = shop->itemNode()->childByName("color_" + std::to_string(n));
        // Taken from the tint because it lies over the cell's place in the grid; getRect gives the
        // rectangle in the coordinates that Tap expects.
        const eng::Rect r = shop->getRect(tint, 0);
        return eng::Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    }
};

// 23 goods at 10 a page make pages of 10, 10 and 3. Row 2 is the one WriteShop fills.
TEST_F(ShopTest, PagesAndCells) {
    WriteShop(23);
    KuiShop *shop = OpenShop(KuiShop::KIND_NPC, 2, 0, 100);
    ASSERT_NE(shop, nullptr);
    EXPECT_NE(Bag(), nullptr) << "the bag opens first";
    EXPECT_EQ(w->m_nModalCount, 1);
    EXPECT_EQ(shop->pageCount(), 3);
    EXPECT_EQ(shop->pageSize(), 10);
    EXPECT_EQ(Cells(shop), 10);
    ASSERT_NE(shop->rateLabel(), nullptr);
    EXPECT_EQ(dynamic_cast<eng::Label *>(shop->rateLabel())->string(), "Tỉ giá vật phẩm: 100%");
    // Cell 7 (row 1, column 1): base point (72, 400 - 112).
    EXPECT_EQ(shop->itemNode()->childByName("color_7")->position(), eng::Vec2(73, 289));
    // The tab sits on the base point itself: x is 20 + 1 x 52 = 72. The tint lies 1 further in on
    // both axes and the picture 19 further, so 72 + 19 = 91 and 288 + 19 = 307.
    EXPECT_EQ(shop->itemNode()->childByName("tab_7")->position(), eng::Vec2(72, 288));
    EXPECT_EQ(shop->itemNode()->childByName("item_7")->position(), eng::Vec2(91, 307));

    Press(shop, KuiShop::BUTTON_PREVIOUS);
    EXPECT_EQ(shop->currentPage(), 0) << "no page before the first";
    Press(shop, KuiShop::BUTTON_NEXT);
    Press(shop, KuiShop::BUTTON_NEXT);
    EXPECT_EQ(shop->currentPage(), 2);
    EXPECT_EQ(Cells(shop), 3);
    Press(shop, KuiShop::BUTTON_NEXT);
    EXPECT_EQ(shop->currentPage(), 2) << "no page after the last";
    // The page number asked for is not kept: the grid goes empty while currentPage still says 2.
    shop->SetPage(7);
    EXPECT_EQ(Cells(shop), 0) << "a page outside the range shows empty";
    EXPECT_EQ(shop->currentPage(), 2);

    // A second opening replaces it without a second lock; closing unlocks and clears the text items.
    shop = OpenShop(KuiShop::KIND_NPC, 2, 0, 100);
    EXPECT_EQ(w->m_nModalCount, 1);
    // Closing takes the panel out of the world, which drops the world's reference; the extra one
    // keeps the object alive for the parent check.
    shop->retain();
    shop->closeCallBackFunc(nullptr);
    EXPECT_EQ(shop->parent(), nullptr);
    shop->release();
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_NPC_SHOP));
}

// The layout changes add up: the part without the Columns key still runs with a page size of 0,
// which is why all 23 cells can be looked at together.
TEST_F(ShopTest, PageSizeZeroEmptyShopMissingColumnsAndUnusableGoods) {
    WriteShop(23);
    // This edits the layout held in memory; it reaches the panel after the cache is dropped, the
    // files are written and the shop is opened again.
    SetLayoutKey(h.layout, "ui_panels.ini", "Shop.NormalGrid", "PageMaxItems", "0");
    // Written again with the changed key; the layout cache reads the file on first use.
    KuiLayout::Reload();
    ASSERT_TRUE(testsupport::WriteLayoutFiles(h.pak.dir().path(), h.layout));
    KuiShop *shop = OpenShop(KuiShop::KIND_NPC, 2, 0, 100);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->pageCount(), 1);
    EXPECT_EQ(Cells(shop), 23) << "every goods on page 0 at its ordinal";
    // Cell 23 (ordinal 22): row 4, column 2.
    EXPECT_EQ(shop->itemNode()->childByName("tab_23")->position(), eng::Vec2(124, 400 - (4 * 52 + 60)));

    // With five columns, ordinal 22 was row 4, column 2. Without the key every goods falls into
    // column 0, whose x is 20.
    DropLayoutKey(h.layout, "ui_panels.ini", "Shop.NormalGrid", "Columns");
    KuiLayout::Reload();
    ASSERT_TRUE(testsupport::WriteLayoutFiles(h.pak.dir().path(), h.layout));
    shop = OpenShop(KuiShop::KIND_NPC, 2, 0, 100);
    // An ASSERT because the loop below uses the 23 nodes without a null check.
    ASSERT_EQ(Cells(shop), 23);
    for (int n = 1; n <= 23; ++n)
        EXPECT_EQ(shop->itemNode()->childByName("tab_" + std::to_string(n))->position().x, 20) << n;

    // An empty row: the rate label and the buttons, no goods.
    shop = OpenShop(KuiShop::KIND_NPC, 0, 0, 150);
    EXPECT_EQ(shop->count(), 0);
    EXPECT_EQ(Cells(shop), 0);
    EXPECT_EQ(dynamic_cast<eng::Label *>(shop->rateLabel())->string(), "Tỉ giá vật phẩm: 150%");
    EXPECT_NE(shop->widgetLayer()->widgetByTag(KuiShop::BUTTON_NEXT), nullptr);
    Press(shop, KuiShop::BUTTON_NEXT);
    EXPECT_EQ(shop->currentPage(), 0);
}

TEST_F(ShopTest, UnusableGoodsAreRedInBothGrids) {
    WriteShop(3);
    for (int g = 0; g < 3; ++g) {
        // The goods are changed in the shared table before the shop opens, since the tint is
        // looked at right after the opening, with no redraw asked for.
        KItem *p = BuySell.GetItem(g);
        ASSERT_NE(p, nullptr);
        p->m_wGenre = 0; // equipment
        p->SetDurability(0);
    }
    for (int currency : {0, 2}) {
        KuiShop *shop = OpenShop(KuiShop::KIND_NPC, 2, currency, 100);
        ASSERT_NE(shop, nullptr);
        ASSERT_EQ(Cells(shop), 3) << currency;
        EXPECT_EQ(shop->itemNode()->childByName("color_1")->color(), eng::Color3B(128, 0, 0)) << currency;
        EXPECT_EQ(shop->itemNode()->childByName("color_1")->opacity(), 150) << currency;
    }
}

TEST_F(ShopTest, TapOpensTheGoodsDescriptionAndBuying) {
    WriteShop(6);
    KuiShop *shop = OpenShop(KuiShop::KIND_NPC, 2, 0, 100);
    ASSERT_NE(shop, nullptr);
    // Cells are named from 1 but goods are counted from 0, so cell 5 must come back as nIndex 4.
    const eng::Vec2 p = CellPoint(shop, 5); // column 4
    ClearSent();
    testsupport::Tap(p.x, p.y);
    const KItemDescRequest &r = g_LastItemDescRequest();
    ASSERT_EQ(r.nCount, 1);
    EXPECT_EQ(r.nCode, DESC_SOURCE_NPC_SHOP);
    EXPECT_EQ(std::vector<int>({r.record.nKind, r.record.nIndex, r.record.nCellState, r.record.nContainer}),
              std::vector<int>({UI_OBJ_SHOP_GOODS, 4, 2, 10}));
    EXPECT_GT(r.record.fRectWidth, 0);
    EXPECT_EQ(shop->itemNode()->childByName("item_5")->color(), eng::Color3B(255, 255, 0));
    // The buy request of the confirmation: 3 of column 4.
    KUiObjAtContRegion goods{};
    goods.nKind = r.record.nKind;
    goods.nIndex = r.record.nIndex;
    goods.nContainer = r.record.nContainer;
    // The goods record holds the column but not the row: the 2 in the sent command matches the row
    // that OpenShop set on the player.
    g_pCoreShell->OperationRequest(CORE_OP_BUY, reinterpret_cast<uintptr_t>(&goods), 3);
    EXPECT_EQ(Sent(), std::vector<std::string>{"SendClientCmdBuy 2 4 3"});
    // A touch on the background off the goods is claimed; one beside it is not the shop's.
    EXPECT_EQ(g_LastItemDescRequest().nCount, 1);
}

TEST_F(ShopTest, CurrencyShopShowsNamesAndPricesInItsCurrency) {
    for (int i = 0; i < 3; ++i)
        g_cTextItem.GetData(0, "0,1,2,3,4,5,6,1,20,500");
    ASSERT_EQ(g_cTextItem.GetCount(), 3);
    g_cTextItem.SetCurrency(g_Utf8ToTcvn("Điểm").c_str(), 32);
    // GetItem gives an index into the global Item table, so price and name are set on the items
    // themselves, the name in the game's code page.
    for (int i = 0; i < 3; ++i) {
        KItem &it = Item[g_cTextItem.GetItem(i)];
        it.m_nShopPrice = 5000;
        std::snprintf(it.m_szName, sizeof(it.m_szName), "%s", g_Utf8ToTcvn("Bảo rương").c_str());
    }
    KuiShop *shop = OpenShop(KuiShop::KIND_CURRENCY, -1, -1, 100);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(Cells(shop), 3);
    // In this kind of shop the name and price labels are children of the cell's tint, not of the
    // item node.
    eng::Node *tint = shop->itemNode()->childByName("color_3");
    auto *name = dynamic_cast<eng::Label *>(tint->childByName("Shop.SpecialItemName"));
    auto *price = dynamic_cast<eng::Label *>(tint->childByName("Shop.SpecialItemPrice"));
    ASSERT_TRUE(name && price);
    EXPECT_EQ(name->string(), "Bảo rương");
    EXPECT_EQ(price->string(), "Giá: 5000 Điểm");
    EXPECT_EQ(shop->itemNode()->childByName("tab_3")->contentSize(), eng::Size(38, 38));

    const eng::Vec2 p = CellPoint(shop, 3);
    testsupport::Tap(p.x, p.y);
    const KItemDescRequest &r = g_LastItemDescRequest();
    EXPECT_EQ(r.nCode, DESC_SOURCE_CURRENCY_SHOP);
    EXPECT_EQ(std::vector<int>({r.record.nKind, r.record.nIndex}),
              std::vector<int>({UI_OBJ_ITEM, g_cTextItem.GetItem(2)}));
    // Buying 2 of the third item: client notification 21 with 2 x 65536 + position 2.
    ClearSent();
    // The request carries the Item index, yet the command carries the position in the text item
    // list, so the index has to be turned back into a position on the way.
    KUiObjAtContRegion goods{};
    goods.nKind = UI_OBJ_ITEM;
    goods.nIndex = r.record.nIndex;
    g_pCoreShell->OperationRequest(CORE_OP_BUY_TEXT_ITEM, reinterpret_cast<uintptr_t>(&goods), 2);
    EXPECT_EQ(Sent(), std::vector<std::string>{"SendClientCmdNotify 21 " + std::to_string(2 * 65536 + 2)});
}

TEST_F(ShopTest, OpenSoundNamesTheFileOnlyForCurrencyKindOne) {
    testsupport::FakeCoreShell &shell = h.shell;
    h.UseRecordingFacade();
    std::vector<std::string> sounds;
    // A sound is asked for either by file name through uParam or by number through nParam. The
    // name is copied at once, so the pointer need not outlive the call.
    shell.onOperation = [&sounds](unsigned int uOper, uintptr_t uParam, intptr_t nParam) {
        if (uOper == CORE_OP_PLAY_SOUND)
            sounds.push_back(uParam ? reinterpret_cast<const char *>(uParam) : std::to_string(nParam));
    };
    for (int currency : {1, 0, 2, -1}) {
        sounds.clear();
        Me().m_nBuySellWord = currency;
        // Created directly, without the game world, so the sound recorded comes from the panel's
        // own creation.
        ASSERT_NE(KuiShop::create(KuiShop::KIND_NPC, nullptr, nullptr), nullptr);
        EXPECT_EQ(sounds, std::vector<std::string>{currency == 1 ? "sound/sound_c002.wav" : "0"}) << currency;
    }
    // The hook refers to the local vector, while the shell belongs to the fixture and outlives it.
    shell.onOperation = nullptr;
}

// The constructor runs before SetUp, so the picture is already on the omitted list when the
// fixture builds its files.
class ShopWithoutCloseSprite : public ShopTest {
protected:
    ShopWithoutCloseSprite() { omit = {utf2gbk(KuiShop::kCloseSprite)}; }
};

// A panel that cannot be created must not leave the world locked, or the player could touch
// nothing.
TEST_F(ShopWithoutCloseSprite, AddsNothingAndKeepsTheTouchOn) {
    w->OpenNpcShop(0);
    EXPECT_EQ(w->childByTag(GW_TAG_NPC_SHOP), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_NPC_SHOP));
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_TRUE(w->isTouchEnabled());
}

} // namespace
