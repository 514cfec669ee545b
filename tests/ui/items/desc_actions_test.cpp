/*
 * Checks which buttons an item or skill description offers and what pressing them sends to the
 * core. The tests open a description, tap its buttons through real touches, answer the choice or
 * confirmation that follows, and compare the operations caught by a hook on the fake shell. The
 * fixtures build on each other: the first records operations, the second adds the pictures a trade
 * confirmation needs, the third adds two learned skills and a recording skill bar. Pictures must
 * be in the pak before the base setup runs, and global pointers to fixture members are cleared
 * before the base teardown.
 */
#include "desc_fixture.h"

#include <algorithm>
#include <cstdio>

#include "base/code_page.h"
#include "core/npc/skill_manager.h"
#include "core/player/item_list.h"
#include "core/world/core_init.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "ui/base/popup_layer.h"
#include "ui/trade/trade_confirm.h"

namespace {

using namespace desctest;

// One recorded operation with the region it was given.
struct Op {
    unsigned uOper;
    int nContainer; // -1 without a region
    // The meaning depends on the operation: a target container, a count, a task value or a price,
    // where a coin price is negative and a tael price positive.
    long long nParam;
};

// Shared helpers for opening a description and pressing through it. Buttons and Title open a fresh
// description themselves, while Press and Choose work on the one already open.
class DescActionTest : public DescTest {
protected:
    void SetUp() override {
        DescTest::SetUp();
        // The hook captures this fixture, which is why TearDown removes it before anything else is
        // taken down.
        h.shell.onOperation = [this](unsigned uOper, uintptr_t uParam, intptr_t nParam) {
            // For these operations uParam is a pointer to a KUiObjAtContRegion and is read as one
            // below. An operation that passes a plain number there must not be added, or the cast
            // would follow that number as an address.
            static const unsigned kRegionOps[] = {CORE_OP_USE_ITEM,       CORE_OP_SELL,
                                                  CORE_OP_REPAIR,         CORE_OP_BUY,
                                                  CORE_OP_SPLIT_STACK,    CORE_OP_SET_STALL_PRICE,
                                                  CORE_OP_BUY_FROM_STALL, CORE_OP_ATTACH_ITEM,
                                                  CORE_OP_BUY_TEXT_ITEM};
            const bool bRegion = std::find(std::begin(kRegionOps), std::end(kRegionOps), uOper) != std::end(kRegionOps);
            // Other operations are dropped, so that a test can expect exactly one entry even if
            // opening or closing a window sends requests of its own.
            if (!bRegion && uOper != CORE_OP_GIVE_ITEM && uOper != CORE_OP_SET_TASK_VALUE &&
                uOper != CORE_OP_REFINE_ITEM)
                return;
            // A task value's id travels as p1: kept in the container's place.
            const int nFirst = uOper == CORE_OP_SET_TASK_VALUE ? static_cast<int>(uParam)
                               : bRegion && uParam ? reinterpret_cast<const KUiObjAtContRegion *>(uParam)->nContainer
                                                   : -1;
            // The container number is copied out during the call; no pointer to the region is
            // kept, so the caller's region may go away afterwards.
            ops.push_back({uOper, nFirst, nParam});
        };
    }
    void TearDown() override {
        h.shell.onOperation = nullptr;
        DescTest::TearDown();
    }
    // The button tags of the description, in their order.
    std::vector<int> Buttons(int nIndex, int nCode) {
        // An empty list means either that no description opened or that it has no buttons; a test
        // expecting an empty list does not tell the two apart.
        std::vector<int> tags;
        KuiDesc *p = Open(0, Obj(nIndex), nCode);
        if (!p || !p->buttonGroup())
            return tags;
        for (eng::Node *c : p->buttonGroup()->children())
            tags.push_back(c->tag());
        return tags;
    }
    std::string Title(int nIndex, int nCode, int nTag) {
        KuiDesc *p = Open(0, Obj(nIndex), nCode);
        eng::Button *b =
            p && p->buttonGroup() ? dynamic_cast<eng::Button *>(p->buttonGroup()->widgetByTag(nTag)) : nullptr;
        return b ? b->titleText() : "(none)";
    }
    // Taps the middle of the node in world coordinates. The touch goes through the normal dispatch
    // instead of calling the handler, so a disabled group or a layer that swallows touches has its
    // effect.
    static void TapNode(const eng::Node *p) {
        const eng::Vec2 at = p->convertToWorldSpace(eng::Vec2(p->contentSize().width / 2, p->contentSize().height / 2));
        testsupport::Tap(at.x, at.y);
    }
    // Presses the action button of the open description.
    void Press(int nTag) {
        // A failed ASSERT in this helper leaves the helper but not the test, so the test goes on
        // and its own checks must catch the missing result.
        KuiDesc *p = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
        ASSERT_NE(p, nullptr);
        eng::Widget *b = p->buttonGroup() ? p->buttonGroup()->widgetByTag(nTag) : nullptr;
        ASSERT_NE(b, nullptr) << nTag;
        // One frame runs between opening and the tap and one after it, so the checks that follow
        // see the state after a full frame.
        h.step();
        TapNode(b);
        h.step();
    }
    // Presses a button of the open choice dialog.
    void Choose(int nTag) {
        KuiDesc *p = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
        ASSERT_NE(p, nullptr);
        // The dialog is a child of the description, and its items are found by tag in its menu. A
        // tag may equal that of the action that opened it, as with DESC_ACTION_ATTACH.
        PopupLayer *pChoice = dynamic_cast<PopupLayer *>(p->childByTag(KuiDesc::CHILD_CHOICE));
        ASSERT_NE(pChoice, nullptr);
        eng::Node *pItem = pChoice->getMenuButton() ? pChoice->getMenuButton()->childByTag(nTag) : nullptr;
        ASSERT_NE(pItem, nullptr) << nTag;
        h.step();
        TapNode(pItem);
        h.step();
    }
    // A fresh item given durability: the maximum sits in the first base attribute, the current
    // value in m_nCurrentDur. The tests use 5 of 10, an item that is partly worn down.
    static KItem &Worn(int n, int nDetail, int nDur, int nMax) {
        KItem &it = Fresh(n, 0, nDetail);
        it.m_aryBaseAttrib[0] = KMagicAttrib{31, {nMax, 0, 0}, 0};
        it.m_nCurrentDur = nDur;
        return it;
    }

    std::vector<Op> ops;
};

TEST_F(DescActionTest, ButtonsByCodeAndOpenWindows) {
    h.UseRealFacade();
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    KItem &potion = Fresh(10);
    // Three in a stack that may hold five: the item can be split, which is button 1 in the list
    // below. Item 13, with a maximum of 1, must not get that button.
    potion.m_nStackNum = 3;
    potion.m_nMaxStack = 5;
    potion.m_btWidth = potion.m_btHeight = 1;
    potion.m_btShortKey = 1;
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{0, 1, 3, 26, 27}));
    EXPECT_EQ(Title(10, DESC_SOURCE_BAG, 0), "Sử dụng");
    Fresh(11, 0, 2);
    // Differs from item 11 in the expire mode alone, and that swaps the last button from 32 to 33.
    Fresh(12, 0, 2).m_shExpireMode = -1;
    EXPECT_EQ(Buttons(11, DESC_SOURCE_BAG), (std::vector<int>{34, 26, 27, 32}));
    EXPECT_EQ(Buttons(12, DESC_SOURCE_BAG), (std::vector<int>{34, 26, 27, 33}));
    Fresh(13).m_nMaxStack = 1; // a single item never splits
    const std::vector<int> single = Buttons(13, DESC_SOURCE_BAG);
    EXPECT_EQ(std::count(single.begin(), single.end(), 1), 0);

    w->SetPanelOpen(GW_TAG_STORE_BOX, true);
    // The open store box reduces the list to button 0. The tag stays the same as for using the
    // item, but the title changes to storing it.
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{0}));
    EXPECT_EQ(Title(10, DESC_SOURCE_BAG, 0), "Cất vào");
    Worn(14, 2, 5, 10);
    // The store box is still open here, so this also checks precedence: the shop's buttons replace
    // the store button. Worn equipment gets 11 but not 10.
    w->SetPanelOpen(GW_TAG_NPC_SHOP, true);
    EXPECT_EQ(Buttons(14, DESC_SOURCE_BAG), (std::vector<int>{10, 11}));
    EXPECT_EQ(Buttons(14, DESC_SOURCE_EQUIPMENT), (std::vector<int>{11}));
    w->SetPanelOpen(GW_TAG_STORE_BOX, false);
    w->SetPanelOpen(GW_TAG_NPC_SHOP, false);
    // The exchange and enchase windows are opened one at a time, each replacing the bag's list
    // with its single button. Each is closed again so that it cannot affect the next check.
    w->SetPanelOpen(GW_TAG_EXCHANGE_ITEM, true);
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{35}));
    w->SetPanelOpen(GW_TAG_EXCHANGE_ITEM, false);
    w->SetPanelOpen(GW_TAG_ENCHASE, true);
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{37}));
    w->SetPanelOpen(GW_TAG_ENCHASE, false);

    Worn(15, 17, 5, 10);
    EXPECT_EQ(Buttons(15, DESC_SOURCE_EQUIPMENT), (std::vector<int>{7, 32, 11, 39}));
    // With those windows closed, the source code alone decides. The same item 10 is used
    // throughout, so a difference between rows comes from the code. The rows with an empty list
    // are sources where the item can be looked at but not acted on.
    struct {
        int nCode;
        std::vector<int> tags;
    } const byCode[] = {
        {DESC_SOURCE_STORE_BOX, {8}},    {DESC_SOURCE_ENCHASE_SLOT, {8}},  {DESC_SOURCE_ENCHASE_GRID, {8}},
        {DESC_SOURCE_MARKET, {9}},       {DESC_SOURCE_CURRENCY_SHOP, {9}}, {DESC_SOURCE_OWN_TRADE, {12}},
        {DESC_SOURCE_EXCHANGE, {36}},    {DESC_SOURCE_GIVE, {18}},         {DESC_SOURCE_STALL, {31}},
        {DESC_SOURCE_NONE, {}},          {DESC_SOURCE_CHAT_LINK, {}},      {DESC_SOURCE_VIEWED_EQUIPMENT, {}},
        {DESC_SOURCE_PARTNER_TRADE, {}}, {DESC_SOURCE_COMPARE, {}}};
    for (const auto &c : byCode)
        EXPECT_EQ(Buttons(10, c.nCode), c.tags) << c.nCode;

    // Trading: only the bag (while the own offer is open) and the own offer.
    me.m_cMenuState.m_nState = 3;
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{38}));
    EXPECT_EQ(Buttons(14, DESC_SOURCE_EQUIPMENT), (std::vector<int>{}));
    // Locking the offer takes away the bag's one trade button; unlocking follows, so the next
    // empty list is due to the player shop window and not to the lock.
    me.m_cTrade.m_nTradeLock = 1;
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{}));
    me.m_cTrade.m_nTradeLock = 0;
    w->SetPanelOpen(GW_TAG_PLAYER_SHOP, true);
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{}));
    // The trade is over but the shop window is still open: an item from the stall can be acted on,
    // one from the bag cannot.
    me.m_cMenuState.m_nState = 0;
    EXPECT_EQ(Buttons(10, DESC_SOURCE_STALL), (std::vector<int>{31}));
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{}));
    w->SetPanelOpen(GW_TAG_PLAYER_SHOP, false);

    // Keeping a stall of one's own (its window closed): nothing is offered on one's own items.
    ASSERT_GT(me.m_nIndex, 0);
    // A non-empty stall name on the player's own NPC is what marks a stall being kept, so writing
    // and clearing the name is enough to switch the state. The index was checked first because it
    // selects the NPC.
    char *pStall = Npc[me.m_nIndex].m_StallName;
    std::snprintf(pStall, sizeof(Npc[me.m_nIndex].m_StallName), "%s", "Stall");
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{}));
    EXPECT_EQ(Buttons(15, DESC_SOURCE_EQUIPMENT), (std::vector<int>{}));
    pStall[0] = 0;
    // The full list of the beginning is back, which shows that none of the windows and states
    // above left anything behind.
    EXPECT_EQ(Buttons(10, DESC_SOURCE_BAG), (std::vector<int>{0, 1, 3, 26, 27}));
}

TEST_F(DescActionTest, ActionsSendTheirOperationsWithTheNamedContainer) {
    Fresh(20);
    // Each row gives where the item is shown, whether the store box is open, the button, and the
    // expected operation. Using an item from the bag sends 11 with the box open and 0 with it
    // closed. Giving passes no region, so its container is recorded as -1.
    struct {
        int nCode;
        bool bBox;
        int nAction;
        Op expect;
    } const cases[] = {
        {DESC_SOURCE_BAG, true, DESC_ACTION_USE, {CORE_OP_USE_ITEM, ITEM_UI_CONTAINER_BAG, 11}},
        {DESC_SOURCE_BAG, false, DESC_ACTION_USE, {CORE_OP_USE_ITEM, ITEM_UI_CONTAINER_BAG, 0}},
        {DESC_SOURCE_STORE_BOX, false, DESC_ACTION_TAKE_OUT, {CORE_OP_USE_ITEM, ITEM_UI_CONTAINER_BOX, 5}},
        {DESC_SOURCE_OWN_TRADE, false, DESC_ACTION_TRADE_TAKE_BACK, {CORE_OP_USE_ITEM, ITEM_UI_CONTAINER_TRADE, 5}},
        {DESC_SOURCE_GIVE, false, DESC_ACTION_GIVE, {CORE_OP_GIVE_ITEM, -1, 0}},
    };
    for (const auto &c : cases) {
        w->SetPanelOpen(GW_TAG_STORE_BOX, c.bBox);
        // Cleared before opening, so the single entry expected below covers both opening the
        // description and pressing its button.
        ops.clear();
        ASSERT_NE(Open(0, Obj(20), c.nCode), nullptr);
        Press(c.nAction);
        ASSERT_EQ(ops.size(), 1u) << c.nCode << " " << c.nAction;
        EXPECT_EQ(ops[0].uOper, c.expect.uOper);
        EXPECT_EQ(ops[0].nContainer, c.expect.nContainer);
        EXPECT_EQ(ops[0].nParam, c.expect.nParam);
        EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr) << "an action at once closes the description";
    }
    w->SetPanelOpen(GW_TAG_STORE_BOX, false);

    // Worn equipment goes back into the bag.
    Worn(21, 2, 5, 10);
    ops.clear();
    ASSERT_NE(Open(0, Obj(21), DESC_SOURCE_EQUIPMENT), nullptr);
    Press(DESC_ACTION_UNEQUIP);
    ASSERT_EQ(ops.size(), 1u);
    // The region names the container the item is in now, and the parameter the one it should go
    // to.
    EXPECT_EQ(ops[0].nContainer, ITEM_UI_CONTAINER_EQUIP);
    EXPECT_EQ(ops[0].nParam, ITEM_UI_CONTAINER_BAG);

    // Pricing: "Không định giá" clears the stall price; "Xu" opens the coin pricing.
    Fresh(22, 0, 2);
    ops.clear();
    ASSERT_NE(Open(0, Obj(22), DESC_SOURCE_BAG), nullptr);
    // Pressing the button only opens the choice; the operation goes out with the second step. The
    // single entry below therefore also shows that the first press sent no recorded operation.
    Press(DESC_ACTION_PRICE);
    Choose(DESC_CHOICE_NO_PRICE);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].uOper, CORE_OP_SET_STALL_PRICE);
    EXPECT_EQ(ops[0].nContainer, ITEM_UI_CONTAINER_BAG);
    EXPECT_EQ(ops[0].nParam, 0);
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr);

    // Attach: the equipment container and 1.
    ops.clear();
    ASSERT_NE(Open(0, Obj(22), DESC_SOURCE_BAG), nullptr);
    Press(DESC_ACTION_ATTACH);
    Choose(DESC_ACTION_ATTACH);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].uOper, CORE_OP_ATTACH_ITEM);
    // The item was opened from the bag, yet the region carries the equipment container: for
    // attaching, the container is not simply where the description was opened from.
    EXPECT_EQ(ops[0].nContainer, ITEM_UI_CONTAINER_EQUIP);
    EXPECT_EQ(ops[0].nParam, 1);

    // A cancelled choice leaves the description open and its buttons touchable again.
    Fresh(23, 0, 2).m_shExpireMode = -1;
    ASSERT_NE(Open(0, Obj(23), DESC_SOURCE_BAG), nullptr);
    // Items with expire mode -1 get the detach button. While its choice is open the buttons behind
    // it are not touchable, so a second action cannot start underneath.
    Press(DESC_ACTION_DETACH);
    KuiDesc *p = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isChoiceOpen());
    EXPECT_FALSE(p->buttonGroup()->isTouchEnabled());
    Choose(DESC_CHOICE_CANCEL);
    // The pointer is compared too: it must be the same description, not a closed and reopened one.
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), p);
    EXPECT_FALSE(p->isChoiceOpen());
    EXPECT_TRUE(p->buttonGroup()->isTouchEnabled());
}

TEST_F(DescActionTest, ARefusedPriceQueryOpensNoConfirmation) {
    Fresh(30);
    w->SetPanelOpen(GW_TAG_NPC_SHOP, true);
    ASSERT_NE(Open(0, Obj(30), DESC_SOURCE_BAG), nullptr);
    // Selling first asks the core for the price. An answer of 0 is a refusal, and a confirmation
    // opened anyway would show a price the core never gave.
    h.shell.Set("GetGameData", 0); // the item list is busy
    Press(DESC_ACTION_SELL);
    KuiDesc *p = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->childByTag(KuiDesc::CHILD_CONFIRM), nullptr);
    EXPECT_FALSE(p->isConfirmOpen());
    // Without its root picture the confirmation cannot be made either: the description stays.
    h.shell.Set("GetGameData", 1);
    // Pressed again without reopening, which also shows that the refusal left the description
    // usable. The price query now succeeds, but this fixture has not put the confirmation's
    // pictures in the pak.
    Press(DESC_ACTION_SELL);
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), p);
    EXPECT_EQ(p->childByTag(KuiDesc::CHILD_CONFIRM), nullptr);
    EXPECT_FALSE(p->isConfirmOpen());
    w->SetPanelOpen(GW_TAG_NPC_SHOP, false);
}

// The confirmation with its pictures in the pak.
class TradeConfirmTest : public DescActionTest {
protected:
    // The pictures go into the pak before the base SetUp runs. Without them a confirmation cannot
    // be created, as the test above relies on.
    void SetUp() override {
        for (const char *pPath : {KuiTradeConfirm::kRoot, KuiTradeConfirm::kBackBuy, KuiTradeConfirm::kBackSell,
                                  KuiTradeConfirm::kBackRepair, KuiTradeConfirm::kBackSplit, KuiTradeConfirm::kOk,
                                  KuiTradeConfirm::kCancel}) {
            // The path is converted to GBK and its bytes A to Z are lowered to match the names in
            // the pak; here the path is kept whole.
            std::string path = utf2gbk(pPath);
            for (char &c : path)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            const bool bRoot = std::string(pPath) == KuiTradeConfirm::kRoot;
            // Two frames of plain colour, 300 x 150 for the root and 60 x 30 for the rest.
            h.pak.AddWhole(path, testsupport::SolidFrameSprite(
                                     bRoot ? 300 : 60, bRoot ? 150 : 30, 0, 0,
                                     {{{40, 40, 40}, uint16_t(bRoot ? 300 : 60), uint16_t(bRoot ? 150 : 30)},
                                      {{80, 80, 80}, uint16_t(bRoot ? 300 : 60), uint16_t(bRoot ? 150 : 30)}}));
        }
        DescActionTest::SetUp();
    }
    // Creates a confirmation directly, without a description, so a test can choose action, price
    // and currency freely. It has no owner to call back. Both structs are locals that live until
    // Make returns. The result is null when creation fails, and nothing is added to the scene
    // then.
    KuiTradeConfirm *Make(int nAction, int nPrice, int nKind = 9, int nCurrency = 0) {
        KUiObjAtContRegion region = {};
        region.nKind = nKind;
        region.nIndex = 40;
        region.nContainer = ITEM_UI_CONTAINER_NPC_SHOP;
        KUiItemBuySelInfo info = {};
        std::strcpy(info.Name, "Goods");
        info.nActionPrice = nPrice;
        info.nShopMode = nCurrency;
        info.nExtra = 77;
        KuiTradeConfirm *p = KuiTradeConfirm::create(&region, &info, nAction, nullptr, nullptr);
        if (p)
            w->addChild(p, 9);
        return p;
    }
    // The change handler is called by hand after the text is set, as if the player had typed it,
    // because that handler is where the count is limited.
    static void Type(KuiTradeConfirm *p, const std::string &text) {
        p->editBox()->setText(text);
        p->editBoxTextChanged(p->editBox(), text);
    }
    // Runs a frame first so the label is read after the typed count has been taken up.
    // Confirmations without a total, such as splitting, give "(none)".
    std::string Total(KuiTradeConfirm *p) {
        h.step();
        return p->totalLabel() ? p->totalLabel()->string() : "(none)";
    }
    // The handler reports its result in the sender's tag, so it needs a real node; it is held for
    // the length of the call.
    static void Confirm(KuiTradeConfirm *p) {
        eng::Node *pSender = eng::Node::create();
        pSender->retain();
        p->confirmCallBackFunc(pSender);
        pSender->release();
    }
};

TEST_F(TradeConfirmTest, NpcBuyKeepsTheCountWithinMoneyAndSendsIt) {
    h.shell.Set("GetOwnValue", 1000);
    KuiTradeConfirm *p = Make(TRADE_CONFIRM_NPC_BUY, 300);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->editBox()->text(), "1");
    // 1000 owned at 300 apiece: three cost 900 and a fourth would not fit, so the limit is 3.
    EXPECT_EQ(p->GetBuyNumberLimit(), 3);
    Type(p, "3");
    // 35 is above the limit, so the box reads 3 afterwards, and the total and the sent count both
    // follow it.
    Type(p, "35");
    EXPECT_EQ(p->editBox()->text(), "3");
    EXPECT_EQ(Total(p), "900 lượng");
    ops.clear();
    Confirm(p);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].uOper, CORE_OP_BUY);
    EXPECT_EQ(ops[0].nParam, 3);

    KuiTradeConfirm *pFree = Make(TRADE_CONFIRM_NPC_BUY, 0);
    ASSERT_NE(pFree, nullptr);
    // At a price of 0 money sets no bound and there is nothing to divide by, so the limit is the
    // largest int.
    EXPECT_EQ(pFree->GetBuyNumberLimit(), 2147483647);
}

TEST_F(TradeConfirmTest, TotalsAndOperationsOfTheOtherActions) {
    // The shell hands out the currency name in TCVN, while the expected label is UTF-8, so the
    // conversion is covered as well.
    h.shell.currency = g_Utf8ToTcvn("Điểm");
    // One signed parameter carries both currencies: 20000 coins go out as -20000, 35000 taels as
    // 35000, and a stall price of -5000 is shown as 5000 Xu. One vạn is 10000, so 35000 reads "3
    // vạn 5000". In the last row 40000 pieces are cut to 32767, and 32767 x 100 = 3276700, or 327
    // vạn 6700. Splitting off 0 pieces sends nothing.
    struct {
        int nAction, nPrice, nKind;
        const char *pTyped; // null: as it opens
        const char *pTotal;
        unsigned uOper; // 0: nothing sent
        long long nParam;
    } const cases[] = {
        {TRADE_CONFIRM_PRICE_COINS, 0, 4, "20000", "2 vạn Xu", CORE_OP_SET_STALL_PRICE, -20000},
        {TRADE_CONFIRM_PRICE_TAELS, 0, 4, "35000", "3 vạn 5000 lượng", CORE_OP_SET_STALL_PRICE, 35000},
        {TRADE_CONFIRM_STALL_BUY, -5000, 4, nullptr, "5000 Xu", CORE_OP_BUY_FROM_STALL, -5000},
        {TRADE_CONFIRM_SPLIT, 0, 4, "0", "(none)", 0, 0},
        {TRADE_CONFIRM_SPLIT, 0, 4, "2", "(none)", CORE_OP_SPLIT_STACK, 2},
        {TRADE_CONFIRM_SELL, 700, 4, nullptr, "700 lượng", CORE_OP_SELL, 0},
        {TRADE_CONFIRM_REPAIR, 12000, 4, nullptr, "12000 lượng", CORE_OP_REPAIR, 0},
        {TRADE_CONFIRM_CURRENCY_BUY, 100, 4, "40000", "327 vạn 6700 Điểm", CORE_OP_BUY_TEXT_ITEM, 32767},
    };
    for (const auto &c : cases) {
        KuiTradeConfirm *p = Make(c.nAction, c.nPrice, c.nKind);
        ASSERT_NE(p, nullptr) << c.nAction;
        if (c.pTyped) {
            Type(p, c.pTyped);
            // Ending the edit is a step of its own after typing, so the count is checked in the
            // state it has once the player leaves the box.
            p->editBoxEditingDidEnd(p->editBox());
        }
        EXPECT_EQ(Total(p), c.pTotal) << c.nAction;
        ops.clear();
        Confirm(p);
        if (c.uOper == 0) {
            EXPECT_TRUE(ops.empty()) << c.nAction;
            // Nothing was sent, so reading ops[0] below would be out of range.
            continue;
        }
        ASSERT_EQ(ops.size(), 1u) << c.nAction;
        EXPECT_EQ(ops[0].uOper, c.uOper);
        EXPECT_EQ(ops[0].nParam, c.nParam) << c.nAction;
    }

    // The market purchase names its goods id and the price.
    KuiTradeConfirm *p = Make(TRADE_CONFIRM_AUCTION_BUY, 12000, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Total(p), "1 vạn 2000 lượng");
    // This purchase uses a shell call of its own instead of an operation, so the hook does not see
    // it and the shell's call log is checked instead.
    h.shell.calls.clear();
    Confirm(p);
    EXPECT_EQ(h.shell.Named("SendAuctionAction"), (std::vector<std::string>{"SendAuctionAction 1 12000"}));
}

TEST_F(TradeConfirmTest, TheDescriptionClosesOnAcceptAndStaysOnCancel) {
    // The real facade answers the trade state and the price query each its own way.
    h.UseRealFacade();
    Fresh(50).m_nPrice = 4000;
    w->SetPanelOpen(GW_TAG_NPC_SHOP, true);
    // 0 cancels and 1 accepts; the same number is the tag the sender must carry afterwards.
    for (int nTag : {0, 1}) {
        ASSERT_NE(Open(0, Obj(50), DESC_SOURCE_BAG), nullptr);
        KuiDesc *pDesc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
        // Accepting removes the description from the scene, and the checks below still read it, so
        // it is held until the end of the round.
        pDesc->retain();
        Press(DESC_ACTION_SELL);
        KuiTradeConfirm *p = dynamic_cast<KuiTradeConfirm *>(pDesc->childByTag(KuiDesc::CHILD_CONFIRM));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->action(), TRADE_CONFIRM_SELL);
        EXPECT_TRUE(pDesc->isConfirmOpen());
        // A tap outside it is swallowed: the control bar's button gets no began.
        int nBegan = 0;
        // The button lies below the confirmation and stands for whatever else the player might
        // hit. A began reaching it would mean that the game can be operated behind an open
        // question.
        eng::Button *pBelow = w->m_pControlButtons[GW_CONTROL_ROLE];
        pBelow->addTouchEventListener(
            [&](eng::Ref *, eng::TouchEventType t) { nBegan += t == eng::TouchEventType::Began; });
        TapNode(pBelow);
        h.step();
        EXPECT_EQ(nBegan, 0);
        eng::Node *pSender = eng::Node::create();
        pSender->retain();
        if (nTag)
            p->confirmCallBackFunc(pSender);
        else
            p->cancelCallBackFunc(pSender);
        EXPECT_EQ(pSender->tag(), nTag);
        pSender->release();
        EXPECT_FALSE(pDesc->isConfirmOpen());
        // Cancelling returns to the same description; accepting takes it away together with the
        // confirmation.
        EXPECT_EQ(w->childByTag(GW_TAG_DESC) == pDesc, nTag == 0);
        pDesc->release();
    }
    w->SetPanelOpen(GW_TAG_NPC_SHOP, false);
}

// The skill bar's answers, recorded; slots hold skill ids.
class RecordingSkillBar final : public iDescSkillBar {
public:
    int GetSubIndexBySkillID(int nSkillId) override {
        // The lowest matching slot wins when a skill is on the bar twice. Empty slots hold 0, so
        // asking for id 0 finds the first empty one.
        for (int s = 0; s < 10; ++s)
            if (slots[s] == nSkillId)
                return s;
        return NO_SLOT;
    }
    // A slot out of range reads as 0, the same as an empty one.
    int GetSkillIDBySubIndex(int nSlot) override { return nSlot >= 0 && nSlot < 10 ? slots[nSlot] : 0; }
    int SetSubSkillInfo(int nKind, int nSkillId, int nUseMode) override {
        calls.push_back("SetSubSkillInfo " + std::to_string(nKind) + " " + std::to_string(nSkillId) + " " +
                        std::to_string(nUseMode));
        // Works as a toggle: a skill already on the bar is taken off and -1 is returned. One call
        // clears one slot, so a skill placed twice needs two calls.
        const int s = GetSubIndexBySkillID(nSkillId);
        if (s != NO_SLOT) {
            slots[s] = 0;
            return -1;
        }
        // 0 means that the skill is put nowhere; slot 0 can therefore not be chosen this way.
        if (placeAt > 0)
            slots[placeAt] = nSkillId;
        return answer;
    }
    void SetSubSkillUseMode(int nSlot, int nMode) override {
        calls.push_back("SetSubSkillUseMode " + std::to_string(nSlot) + " " + std::to_string(nMode));
    }
    int slots[10] = {};
    int placeAt = 0;
    int answer = 0;
    std::vector<std::string> calls;
};

class DescSkillActionTest : public DescActionTest {
protected:
    void SetUp() override {
        DescActionTest::SetUp();
        testsupport::SkillRows rows;
        // The two skills differ in their aura flag, which decides whether a use mode can be set.
        for (const char *pId : {"30", "31"})
            rows.push_back({{"SkillId", pId},
                            {"SkillStyle", "1"},
                            {"SkillName", "S"},
                            {"IsAura", std::string(pId) == "31" ? "1" : "0"},
                            {"Attrib", "102"},
                            {"MaxLevel", "63"}});
        // The order matters: the table file must exist before it is loaded, and it is loaded
        // before the skill manager is initialised and the player is given the skills.
        ASSERT_TRUE(testsupport::WriteSkillTable(h.pak.dir().path(), rows));
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        ASSERT_TRUE(g_SkillManager.Init());
        for (int nId : {30, 31}) {
            player->m_SkillList.Add(nId, 1, 0, 0, 0);
            player->m_SkillList.SetCurLevel(nId, 1);
        }
        // A static pointer to a fixture member. It is set after the base SetUp, so that it
        // replaces the bar registered by the scene, and cleared in TearDown before the member is
        // destroyed.
        KuiDesc::s_pSkillBar = &bar;
    }
    void TearDown() override {
        KuiDesc::s_pSkillBar = nullptr;
        DescActionTest::TearDown();
    }
    KuiDesc *OpenSkill(int nId) {
        return Open(DESC_KIND_SKILL, KUiItemdObject{SKILL_OBJECT_PANEL, nId, 0, 0, 0, 1, 1, 0, 600, 300, 40, 40},
                    DESC_SOURCE_SKILL);
    }
    // Gives "tag title" for each button, because tag 20 stays the same while its title tells
    // whether the press will add or remove the skill.
    std::vector<std::string> SkillButtons(int nId) {
        std::vector<std::string> out;
        KuiDesc *p = OpenSkill(nId);
        if (p && p->buttonGroup())
            for (eng::Node *c : p->buttonGroup()->children())
                if (eng::Button *b = dynamic_cast<eng::Button *>(c))
                    out.push_back(std::to_string(b->tag()) + " " + b->titleText());
        return out;
    }
    // Keeps the task writes in the order they were sent; their nContainer holds the task id.
    std::vector<Op> Tasks() const {
        std::vector<Op> out;
        for (const Op &o : ops)
            if (o.uOper == CORE_OP_SET_TASK_VALUE)
                out.push_back(o);
        return out;
    }
    RecordingSkillBar bar;
};

TEST_F(DescSkillActionTest, SkillButtonsFollowTheBar) {
    EXPECT_EQ(SkillButtons(30), (std::vector<std::string>{"13 Tăng điểm", "19 Phím chính", "20 Phím phụ"}));
    // Once the skill is on the bar, button 20 changes from adding to removing, and 21 appears for
    // choosing the use mode. Skill 31 is an aura and gets no button 21.
    bar.slots[3] = 30;
    EXPECT_EQ(SkillButtons(30),
              (std::vector<std::string>{"13 Tăng điểm", "19 Phím chính", "20 Hủy phụ", "21 Thiết đặt"}));
    bar.slots[4] = 31;
    EXPECT_EQ(SkillButtons(31), (std::vector<std::string>{"13 Tăng điểm", "19 Phím chính", "20 Hủy phụ"}));
    // The main skill of slot 0 offers no "Phím chính".
    bar.slots[0] = 30;
    // Skill 30 is still in slot 3 as well, so of its four buttons just the main key one goes away.
    EXPECT_EQ(SkillButtons(30).size(), 3u);
}

TEST_F(DescSkillActionTest, TheScenesOwnBarAnswersWhileItIsRegistered) {
    // The scene registers its bar at init; the fixture's recording bar stood in front of it.
    w->RegisterDescSkillBar(true);
    ASSERT_NE(w->m_pDescSkillBar, nullptr);
    EXPECT_EQ(KuiDesc::s_pSkillBar, w->m_pDescSkillBar);
    // The scene's own bar does not hold skill 30, so the description offers to add it.
    EXPECT_EQ(SkillButtons(30), (std::vector<std::string>{"13 Tăng điểm", "19 Phím chính", "20 Phím phụ"}));
    EXPECT_EQ(KuiDesc::s_pSkillBar->GetSkillIDBySubIndex(0), w->GetSkillIDBySubIndex(0));
    EXPECT_EQ(KuiDesc::s_pSkillBar->GetSubIndexBySkillID(30), iDescSkillBar::NO_SLOT);
    w->RegisterDescSkillBar(false);
    EXPECT_EQ(KuiDesc::s_pSkillBar, nullptr);
    EXPECT_EQ(w->m_pDescSkillBar, nullptr);
    // Without a bar the two key buttons disappear, and raising the skill is what remains.
    EXPECT_EQ(SkillButtons(30), (std::vector<std::string>{"13 Tăng điểm"}));
}

TEST_F(DescSkillActionTest, TheBarToggleClearsEverySlotAndItsTasks) {
    // On the bar twice: both slots and their tasks cleared, on the server and locally.
    bar.slots[2] = bar.slots[5] = 30;
    // The task id is 260 plus the slot, so slots 2 and 5 use 262 and 265. The value is the skill
    // id times ten plus the use mode: 300 is skill 30 in mode 0, and 301 the same skill in mode 1.
    Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(262, 300);
    Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(265, 301);
    ASSERT_NE(OpenSkill(30), nullptr);
    ops.clear();
    Press(DESC_ACTION_SKILL_BAR);
    std::vector<std::pair<long long, long long>> tasks;
    for (const Op &o : ops)
        if (o.uOper == CORE_OP_SET_TASK_VALUE)
            tasks.push_back({static_cast<long long>(o.nContainer), o.nParam});
    EXPECT_EQ(bar.slots[2], 0);
    EXPECT_EQ(bar.slots[5], 0);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cTask.GetSaveVal(262), 0);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cTask.GetSaveVal(265), 0);
    // One write for each of the two slots. Clearing the first match alone would leave the skill on
    // the bar and its task set.
    EXPECT_EQ(Tasks().size(), 2u);
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr);

    // Put on at slot 4 with a use mode to choose: "Hướng nhìn" stores mode 2.
    bar.placeAt = 4;
    // This answer makes the description ask for a use mode instead of closing. The skill was taken
    // off both slots above, so this press places it.
    bar.answer = iDescSkillBar::SUB_SKILL_TAKES_MODE;
    ASSERT_NE(OpenSkill(30), nullptr);
    ops.clear();
    Press(DESC_ACTION_SKILL_BAR);
    Choose(DESC_CHOICE_MODE_FACING);
    EXPECT_EQ(bar.calls.back(), "SetSubSkillUseMode 4 2");
    const std::vector<Op> set = Tasks();
    ASSERT_EQ(set.size(), 2u);
    // The placement is stored at once with mode 0, and the choice then overwrites it: 30 x 10 + 2
    // = 302.
    EXPECT_EQ(set[0].nParam, 300);
    EXPECT_EQ(set[1].nParam, 302);
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr);
}

TEST_F(DescSkillActionTest, SkillPointsSpendAtMostTheFreeOnes) {
    h.shell.Set("GetGameData", 5);
    // Five points are free. Typing 8 spends 5, typing 0 sends nothing, and a 3 returned with the
    // cancel tag 0 sends nothing either.
    struct {
        const char *pTyped;
        int nTag;
        long long nSpent; // -1 nothing sent
    } const cases[] = {{"8", 1, 5}, {"0", 1, -1}, {"3", 0, -1}};
    for (const auto &c : cases) {
        ASSERT_NE(OpenSkill(30), nullptr);
        KuiDesc *p = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
        // The callback closes the description, so it is held until the checks are done.
        p->retain();
        Press(DESC_ACTION_SKILL_POINTS);
        EXPECT_TRUE(p->isNumberOpen());
        ASSERT_NE(p->childByTag(KuiDesc::CHILD_NUMBER), nullptr);
        // Plays the part of the number dialog's edit box, whose text is the amount and whose tag
        // tells accepted from cancelled; the callback is then called directly.
        eng::EditBox *pBox = eng::EditBox::create(eng::Size(10, 10));
        pBox->retain();
        pBox->setText(c.pTyped);
        pBox->setTag(c.nTag);
        h.shell.calls.clear();
        p->getStringPadCallBack(pBox);
        pBox->release();
        const std::vector<std::string> sent = h.shell.Named("OperationRequest");
        if (c.nSpent < 0)
            EXPECT_TRUE(sent.empty()) << c.pTyped;
        else
            EXPECT_EQ(sent, (std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_ADD_SKILL_LEVEL) +
                                                      " 30 " + std::to_string(c.nSpent)}));
        // Unlike a cancelled trade confirmation, the number dialog closes the description in all
        // three cases, including the cancelled one.
        EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr);
        p->release();
    }
}

} // namespace
