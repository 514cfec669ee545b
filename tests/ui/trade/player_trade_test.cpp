/*
 * Exercises the window for trading with another player and its wager mode, in which both sides
 * also pick stone, cloth or scissors. Tests write lock and decision flags straight into the
 * player's trade state and then tell the window to refresh. The harness runs on the real core
 * facade to open a window and on a recording one where outgoing requests have to be inspected. The
 * last test checks the rule for who wins a hand without any window.
 */
#include "../items/desc_fixture.h"

#include <cstring>

#include "core/npc/npc.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/menu_item.h"
#include "ui/trade/player_folk.h"
#include "ui/trade/player_trade.h"

namespace {

using namespace desctest;

// Prepares a player who holds 100000 and is in the trading state, facing a partner named Ann. The
// partner record is a member so that a test can change it before opening the window.
class PlayerTradeTest : public DescTest {
protected:
    void SetUp() override {
        DescTest::SetUp();
        testsupport::Picture pic;
        pic.width = 400, pic.height = 300;
        pic.rgba.assign(400 * 300 * 4, 120);
        for (const char *pFile : {KuiPlayerTrade::kBackground, KuiPlayerFolk::kBackground})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(pFile), testsupport::EncodePng(pic)));
        pic.width = pic.height = 40;
        pic.rgba.assign(40 * 40 * 4, 200);
        for (const char *pFile :
             {"ui/trade_1_1.png", "ui/trade_1_2.png", "ui/trade_2_1.png", "ui/trade_2_2.png", "ui/textbg_1.png",
              "ui/textbg_2.png", KuiPlayerFolk::kPictures[0], KuiPlayerFolk::kPictures[1], KuiPlayerFolk::kPictures[2]})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(pFile), testsupport::EncodePng(pic)));
        // The real facade comes first because the window reads the player's items and money from
        // the core.
        h.UseRealFacade();
        Me().m_ItemList.Init(CLIENT_PLAYER_INDEX);
        Me().m_ItemList.SetMoney(100000, 0, 0);
        Me().m_cMenuState.m_nState = 3; // trading
        std::strcpy(partner.Name, "Ann");
        // This number is shown as the partner's level, in "Ann cấp 30".
        partner.nData = 30;
        partner.nIndex = 0;
    }
    static KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    // Mode 0 is a plain trade and mode 1 a wager. The result is null if no window was made, so
    // callers check it.
    KuiPlayerTrade *OpenTrade(int nMode) {
        w->OpenPlayerTrade(&partner, nMode);
        return dynamic_cast<KuiPlayerTrade *>(w->childByTag(GW_TAG_PLAYER_TRADE));
    }
    // Only changes the core's flags. The window shows nothing new until UpdateTradeOperData is
    // called, while a click handler that reads the flags sees them at once.
    static void SetState(int ownLock, int ownDecided, int partnerLock, int partnerDecided) {
        KTrade &t = Me().m_cTrade;
        t.m_nTradeLock = ownLock;
        t.m_nTradeState = ownDecided;
        t.m_nTradeDestLock = partnerLock;
        t.m_nTradeDestState = partnerDecided;
    }
    // Runs a whole edit, from begin to end, because the amount is read and clamped when editing
    // finishes.
    static void TypeMoney(KuiPlayerTrade *p, const std::string &text) {
        p->editBoxEditingDidBegin(p->moneyBox());
        p->moneyBox()->setText(text);
        p->editBoxEditingDidEnd(p->moneyBox());
    }

    KUiPlayerItem partner = {};
};

TEST_F(PlayerTradeTest, OpensBesideTheBagAndLocksTheWorldTouch) {
    KuiPlayerTrade *p = OpenTrade(0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(w->childByTag(GW_TAG_ITEM), nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_PLAYER_TRADE));
    EXPECT_EQ(w->m_nModalCount, 1);
    EXPECT_EQ(p->partnerNameLabel()->string(), "Ann cấp 30");
    EXPECT_EQ(p->ownMoneyLabel()->string(), "0 lượng");
    // The trade button stays disabled until both sides have locked.
    EXPECT_FALSE(p->tradeButton()->isEnabled());
    // The trade is over: the window goes and the touch comes back.
    w->UpdateTradeEnd(0);
    EXPECT_EQ(w->childByTag(GW_TAG_PLAYER_TRADE), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_PLAYER_TRADE));
    EXPECT_EQ(w->m_nModalCount, 0);
}

// Each row gives four flags and the controls expected for them. The own lock alone fixes the lock
// button and closes the money box; the trade button needs both locks. The two modes differ only in
// the texts after a decision.
TEST_F(PlayerTradeTest, TheStateTableInBothModes) {
    struct {
        int ownLock, ownDecided, partnerLock, partnerDecided;
        bool bLockPressed, bTradePressed, bTradeEnabled, bBoxEnabled;
        const char *pTrade;
        const char *pWager;
    } const rows[] = {
        {0, 0, 0, 0, false, false, false, true, "Chờ đối phương khóa giao dịch", "Chờ đối phương khóa giao dịch"},
        {0, 0, 1, 0, false, false, false, true, "Đối phương đã khóa giao dịch", "Đối phương đã khóa giao dịch"},
        {1, 0, 0, 0, true, false, false, false, "Chờ đối phương khóa giao dịch", "Chờ đối phương khóa giao dịch"},
        {1, 0, 1, 0, true, false, true, false, "Đối phương đã khóa giao dịch", "Đối phương đã khóa giao dịch"},
        {1, 0, 1, 1, true, false, true, false, "Đối phương đã xác nhận", "Đối phương đã khóa"},
        {1, 1, 1, 0, true, true, true, false, "Chờ xác nhận", "Đợi đối phương chọn"},
    };
    // The second round opens its window while the first is still up, so p is taken anew.
    for (int nMode : {0, 1}) {
        KuiPlayerTrade *p = OpenTrade(nMode);
        ASSERT_NE(p, nullptr);
        for (const auto &r : rows) {
            SetState(r.ownLock, r.ownDecided, r.partnerLock, r.partnerDecided);
            // The argument carries the partner's hand, as FOLK_CLOTH does in the wager test; -1
            // means there is none to show.
            w->UpdateTradeOperData(-1);
            const std::string at = std::to_string(nMode) + ": " + r.pTrade;
            EXPECT_EQ(p->lockButton()->isSelected(), r.bLockPressed) << at;
            EXPECT_EQ(p->tradeButton()->isSelected(), r.bTradePressed) << at;
            EXPECT_EQ(p->tradeButton()->isEnabled(), r.bTradeEnabled) << at;
            EXPECT_EQ(p->moneyBox()->isTouchEnabled(), r.bBoxEnabled) << at;
            EXPECT_EQ(p->statusLabel()->string(), nMode ? r.pWager : r.pTrade) << at;
        }
        // Both decided: in wager mode only the partner's pick shows; the rest stays.
        const std::string before = p->statusLabel()->string();
        // In wager mode the label must keep the last row's text, while a plain trade shows "Chờ
        // xác nhận" again.
        SetState(1, 1, 1, 1);
        w->UpdateTradeOperData(1);
        EXPECT_EQ(p->statusLabel()->string(), nMode ? before : "Chờ xác nhận");
        // The flags live in the global player, so they are cleared before the next mode opens its
        // window.
        SetState(0, 0, 0, 0);
    }
}

// A negative entry becomes 0 and one above the player's money is cut to it, so 999999 offers
// 100000. The label splits off units of ten thousand, as in 12345 shown as 1 vạn 2345, but exactly
// 10000 is still written in full.
TEST_F(PlayerTradeTest, MoneyIsClampedAndShownAndSentOnlyWithTheLock) {
    KuiPlayerTrade *p = OpenTrade(0);
    ASSERT_NE(p, nullptr);
    struct {
        const char *pTyped;
        int nOffer;
        const char *pShown;
    } const cases[] = {{"-5", 0, "0 lượng"},
                       {"12345", 12345, "1 vạn 2345 lượng"},
                       {"20000", 20000, "2 vạn lượng"},
                       {"10000", 10000, "10000 lượng"},
                       {"999999", 100000, "10 vạn lượng"}};
    for (const auto &c : cases) {
        TypeMoney(p, c.pTyped);
        EXPECT_EQ(p->moneyOffered(), c.nOffer) << c.pTyped;
        // What is offered comes off the available sum, so 12345 leaves 87655.
        EXPECT_EQ(p->moneyAvailable(), 100000 - c.nOffer) << c.pTyped;
        EXPECT_EQ(p->ownMoneyLabel()->string(), c.pShown) << c.pTyped;
    }
    // Nothing went out while typing; the lock sends the offer, then the lock.
    h.UseRecordingFacade();
    h.shell.calls.clear();
    TypeMoney(p, "12345");
    EXPECT_TRUE(h.shell.Named("OperationRequest").empty());
    std::vector<int32_t> moved;
    // The parameter is an address handed over for the call, so the two numbers are copied out
    // inside the callback.
    h.shell.onOperation = [&](unsigned uOper, uintptr_t uParam, intptr_t) {
        if (uOper == CORE_OP_TRADE_MOVE_MONEY && uParam) {
            const int32_t *pair = reinterpret_cast<const int32_t *>(uParam);
            moved = {pair[0], pair[1]};
        }
    };
    p->okCallBackFunc(nullptr);
    // The callback holds a reference to a local vector, so it is removed as soon as the press is
    // done.
    h.shell.onOperation = nullptr;
    std::vector<std::string> ops;
    // "OperationRequest " is 17 characters long, so the search from 17 finds the space after the
    // operation number and the cut drops the parameters, which may be addresses. Sounds are
    // skipped; the space ending their prefix keeps a longer number with the same first digits from
    // matching.
    for (const std::string &c : h.shell.Named("OperationRequest"))
        if (c.rfind("OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " ", 0) != 0)
            ops.push_back(c.substr(0, c.find(' ', 17)));
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[0], "OperationRequest " + std::to_string(CORE_OP_TRADE_MOVE_MONEY));
    EXPECT_EQ(ops[1], "OperationRequest " + std::to_string(CORE_OP_TRADE_LOCK));
    EXPECT_EQ(moved, (std::vector<int32_t>{1, 12345}));
}

// A cell's key is a running number that is not reused: the first item gets 1, and after its
// removal the next one gets 2. The picture nodes are named by item id instead, so both have to go
// when an item leaves.
TEST_F(PlayerTradeTest, OfferCellsKeepGrowingKeysAndOpenTheirOwnItem) {
    KuiPlayerTrade *p = OpenTrade(0);
    ASSERT_NE(p, nullptr);
    for (int n : {100, 101}) {
        KItem &it = Fresh(n, 0, 2);
        std::strcpy(it.m_szImageName, "\\spr\\item\\pic.spr");
    }
    Fresh(102, 0, 2); // no picture: no cell
    KUiObjAtContRegion a = {};
    a.nKind = 4, a.nIndex = 100, a.nWidth = a.nHeight = 1, a.nContainer = ITEM_UI_CONTAINER_TRADE;
    w->UpdateItem(&a, 1);
    ASSERT_EQ(p->ownCells().size(), 1u);
    EXPECT_EQ(p->ownCells().begin()->first, 1u);
    w->UpdateItem(&a, 0);
    EXPECT_TRUE(p->ownCells().empty());
    EXPECT_EQ(p->ownGrid()->childByName("item_" + std::to_string(Item[100].GetID()) + "_color"), nullptr);
    KUiObjAtContRegion b = a;
    b.nIndex = 101;
    b.nX = 2;
    w->UpdateItem(&b, 1);
    KUiObjAtContRegion c = a;
    c.nIndex = 102;
    w->UpdateItem(&c, 1);
    ASSERT_EQ(p->ownCells().size(), 1u);
    EXPECT_EQ(p->ownCells().begin()->first, 2u);
    EXPECT_EQ(p->ownCells().begin()->second.nIndex, 101);
    EXPECT_EQ(p->ownCells().begin()->second.nContainer, KuiPlayerTrade::OWN_CONTAINER);

    // The partner's money shows in its label only.
    KUiObjAtRegion money = {KuiPlayerTrade::MONEY_KIND, 5000, 0, 0, 0, 0};
    w->OnTarChangedItem(&money, 1);
    EXPECT_EQ(p->partnerMoneyLabel()->string(), "5000 lượng");
    EXPECT_EQ(p->moneyOffered(), 0);

    // A tap on the cell opens that item's description from the own offer.
    h.step();
    eng::Node *pTint = p->ownGrid()->childByName("item_" + std::to_string(Item[101].GetID()) + "_color");
    ASSERT_NE(pTint, nullptr);
    // The tap takes world coordinates, so the middle of the tint is converted from the node's own
    // space.
    const eng::Vec2 at =
        pTint->convertToWorldSpace(eng::Vec2(pTint->contentSize().width / 2, pTint->contentSize().height / 2));
    testsupport::Tap(at.x, at.y);
    h.step();
    KuiDesc *pDesc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    ASSERT_NE(pDesc, nullptr);
    EXPECT_EQ(pDesc->container(), DESC_SOURCE_OWN_TRADE);
    EXPECT_EQ(pDesc->object().nIndex, 101);
}

// Plays one hand from the empty panel to the lock that starts the next. A pick counts only once
// the player has locked, and it reaches both the hand panel and the trade window.
TEST_F(PlayerTradeTest, WagerHandsPickShowAndStay) {
    KuiPlayerTrade *p = OpenTrade(1);
    ASSERT_NE(p, nullptr);
    // The hand panel is a child of the node two levels above the trade button, hence the double
    // parent().
    KuiPlayerFolk *pFolk =
        dynamic_cast<KuiPlayerFolk *>(p->tradeButton()->parent()->parent()->childByTag(KuiPlayerTrade::CHILD_FOLK));
    ASSERT_NE(pFolk, nullptr);
    EXPECT_EQ(pFolk->infoLabel()->string(), "Bạn chưa chọn");
    EXPECT_EQ(pFolk->partnerLabel()->string(), "Đối thủ chưa chọn");
    EXPECT_EQ(pFolk->resultLabel()->string(), "Đang đợi");

    // Before locking a pick does nothing.
    pFolk->onSelect(pFolk->button(FOLK_SCISSORS));
    EXPECT_EQ(pFolk->ownPick(), FOLK_NONE);
    EXPECT_EQ(p->ownPick(), KuiPlayerTrade::NO_PICK);
    // No refresh follows this change, so the pick handler itself has to read the lock from the
    // trade state.
    SetState(1, 0, 0, 0);
    pFolk->onSelect(pFolk->button(FOLK_SCISSORS));
    EXPECT_EQ(pFolk->infoLabel()->string(), "Bạn chọn Kéo");
    EXPECT_EQ(pFolk->button(FOLK_SCISSORS)->color(), eng::Color3B(255, 0, 0));
    EXPECT_EQ(pFolk->button(FOLK_STONE)->color(), eng::Color3B(255, 255, 255));
    EXPECT_EQ(p->ownPick(), FOLK_SCISSORS);

    // Both decided: the partner's cloth loses to scissors.
    SetState(1, 1, 1, 1);
    // Own scissors against cloth is Outcome(2, 1), which gives 1, a win.
    w->UpdateTradeOperData(FOLK_CLOTH);
    EXPECT_EQ(pFolk->partnerLabel()->string(), "Đối thủ chọn Bao");
    EXPECT_TRUE(pFolk->partnerPicture()->isVisible());
    EXPECT_EQ(pFolk->resultLabel()->string(), "Ván này thắng");

    // The hand ends: the window stays, emptied; the partner label keeps its text.
    KUiObjAtRegion money = {KuiPlayerTrade::MONEY_KIND, 700, 0, 0, 0, 0};
    w->OnTarChangedItem(&money, 1);
    // The argument 1 ends a hand and keeps the window open, whereas 0, as in the first test,
    // closes it.
    w->UpdateTradeEnd(1);
    EXPECT_EQ(w->childByTag(GW_TAG_PLAYER_TRADE), p);
    EXPECT_EQ(p->moneyOffered(), 0);
    EXPECT_EQ(p->ownMoneyLabel()->string(), "0 lượng");
    EXPECT_EQ(p->partnerMoneyLabel()->string(), "700 lượng");
    // The next lock resets the partner side; the own pick is still held.
    SetState(0, 0, 0, 0);
    p->okCallBackFunc(nullptr);
    EXPECT_EQ(pFolk->partnerLabel()->string(), "Đối thủ chưa chọn");
    EXPECT_EQ(pFolk->resultLabel()->string(), "Đang đợi");
    EXPECT_EQ(pFolk->infoLabel()->string(), "Bạn chọn Kéo");
}

// The request carries a name, not an index, so NPC 7 is given the partner's name first. Only the
// button press runs on the recording facade; each window is opened on the real one.
TEST_F(PlayerTradeTest, TheEquipmentButtonAsksByThePartnersName) {
    std::strcpy(Npc[7].m_Name, "Ann");
    partner.nIndex = 7;
    KuiPlayerTrade *p = OpenTrade(0);
    ASSERT_NE(p, nullptr);
    h.UseRecordingFacade();
    std::vector<std::string> asked;
    h.shell.onOperation = [&](unsigned uOper, uintptr_t uParam, intptr_t) {
        if (uOper == CORE_OP_VIEW_EQUIP)
            asked.push_back(uParam ? reinterpret_cast<const char *>(uParam) : "(null)");
    };
    p->viewEquipCallBackFunc(nullptr);
    // A partner index outside the NPC pool asks nothing.
    partner.nIndex = 1024;
    h.UseRealFacade();
    KuiPlayerTrade *pFar = OpenTrade(0);
    ASSERT_NE(pFar, nullptr);
    h.UseRecordingFacade();
    pFar->viewEquipCallBackFunc(nullptr);
    h.shell.onOperation = nullptr;
    // A single entry proves both halves: the first window asked for Ann and the second, with index
    // 1024, asked nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{"Ann"}));
}

// The result is seen from the first player: 1 wins, -1 loses and 0 is a draw. Stone against cloth,
// for example, is table[0][1] = -1, and swapping the hands flips the sign.
TEST(PlayerFolkOutcome, StoneScissorsCloth) {
    const int table[3][3] = {{0, -1, 1}, {1, 0, -1}, {-1, 1, 0}}; // [own][partner]: stone, cloth, scissors
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(KuiPlayerFolk::Outcome(a, b), table[a][b]) << a << " " << b;
}

} // namespace
