/*
 * Drives the shopping side of the auto-play brain against a hand-made shop: potions, repairs,
 * sales and town portal scrolls. A test sets the options and the player's town step, calls a
 * Process method or a service tick, then reads the recorded commands, the posted texts and the
 * step reached. The server is played by hand: between two calls the test adds, mends or removes an
 * item, or delivers a refusal code. Shop, item pool and player are shared state, so a loop over
 * cases has to reset what the previous case left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/buy_sell.h"
#include "net/protocol_process.h"
#include "support/auto_play_scene_recorder.h"
#include "support/chat_msg_writer.h"
#include "support/shop_writer.h"
#include "tests/autoplay/brain_world.h"

namespace {

using testsupport::ItemSpec;

// The shop work at the medicine seller of a city: shop row 0 open, goods in every column.
class AutoShopTest : public BrainWorld {
public:
    enum { CITY = 1, COLUMNS = 19, LIFE_COLUMN = 8, MANA_COLUMN = 17 };

    // The order matters: the tables must be written before BuySell.Init() reads them, and SetGoods
    // needs the items that Init() has built. The later lines then open the shop for the player and
    // the scene.
    AutoShopTest() {
        world.World().m_SubWorldID = world.World().m_nMapID = CITY;
        MyNpc().m_FightMode = 0;
        std::vector<std::vector<std::string>> goods(COLUMNS, std::vector<std::string>{"0", "1", "0"});
        // The one shop row lists goods numbers 1 to 19, so column k holds goods k + 1.
        std::vector<int> row;
        for (int k = 0; k < COLUMNS; ++k)
            row.push_back(k + 1);
        EXPECT_TRUE(testsupport::WriteShopTables(world.dir.path(), goods, {row}));
        EXPECT_TRUE(BuySell.Init());
        // Genre 1 with the column as detail type makes column 8 sell the same medicine that
        // Potion(LIFE_COLUMN, n) puts in the bag. Columns 0 and 17 are overwritten just below.
        for (int k = 0; k < COLUMNS; ++k)
            SetGoods(k, 1, k, 0, 10);
        SetGoods(0, 5, 0, 0, 10); // the town portal scroll
        SetGoods(MANA_COLUMN, 1, 1, 1, 10);
        Me().m_nBuySellShop = 0;
        Me().m_nBuySellWord = 0;
        Me().m_btPriceRate = 100;
        Me().m_ItemList.SetMoney(1000000, 0, 0);
        scene.shop = 1;
        Ready();
        // Both records start empty, so tests can compare the whole list of purchases instead of
        // searching it.
        ClearSent();
        world.notes.messages.clear();
    }
    // BuySell is a global that outlives the fixture, and SetGoods writes straight into it. It is
    // initialised again here, while the base class and its world still exist.
    ~AutoShopTest() override { BuySell.Init(); }

    // Gives a reference to the shop's own item, so a change of price, genre or stack size is what
    // the brain meets at its next call.
    KItem &Goods(int nColumn) { return *BuySell.GetItem(BuySell.GetItemIndex(0, nColumn)); }
    void SetGoods(int nColumn, int nGenre, int nDetail, int nParticular, int nPrice) {
        KItem &g = Goods(nColumn);
        g.m_btClass = 0;
        g.m_wGenre = static_cast<uint16_t>(nGenre);
        g.m_nDetailType = nDetail;
        g.m_nParticularType = nParticular;
        g.m_btLevel = 1;
        g.m_btSeries = 0;
        g.m_btWidth = g.m_btHeight = 1;
        // One piece per stack means ten potions need ten cells. Tests that want a purchase to fit
        // in a single cell raise this to 100.
        g.m_nMaxStack = 1;
        g.m_nShopPrice = nPrice;
        g.m_nPrice = 0;
    }
    static ItemSpec Potion(int nDetail, int nCount) {
        ItemSpec s = testsupport::Potion(nCount, 100);
        s.nDetail = nDetail;
        return s;
    }
    // Fills the bag with 1 x 1 junk until nFree cells are left.
    void LeaveFreeCells(int nFree) {
        // Each pass asks for the next free 1 x 1 place and fills it. The loop also ends when no
        // place is found, and it does nothing when the bag already has nFree cells or fewer, since
        // it can't free any.
        ItemPos pos{};
        while (Me().m_ItemList.CalcFreeItemCellCount() > nFree && Me().m_ItemList.SearchPosition(1, 1, &pos))
            Bag(testsupport::Equipment(0), pos.nX, pos.nY);
    }
    // The stage of the town round the player is in. A step that is unchanged after a Process call
    // means that stage is still waiting for something.
    int Step() const { return Player[CLIENT_PLAYER_INDEX].m_cAI.m_btTownStep; }
    std::vector<std::string> Buys() const { return world.Named("SendClientCmdBuy"); }
    // The system messages posted, their texts only.
    std::vector<std::string> Texts() const {
        // A recorded message is the text, a '|' and a further part. Cutting at the last '|' keeps
        // one that belongs to the text itself.
        std::vector<std::string> out;
        for (const auto &m : world.notes.messages)
            out.push_back(m.substr(0, m.rfind('|')));
        return out;
    }
    // Compares whole texts, with the "AUTO: " prefix added here, so a partial text does not match.
    bool Posted(const std::string &text) const {
        const auto t = Texts();
        return std::find(t.begin(), t.end(), "AUTO: " + text) != t.end();
    }

    // Stands in for the game's panels: shop = 1 makes the shop count as open, and calls lists what
    // the brain asked of the scene, in order.
    testsupport::AutoPlaySceneRecorder scene;
};

// The amount sent is the smallest of four bounds: what is missing, the medicine limit, the room
// and the money. In the first case 40 - 35 = 5 are missing, but 35 + 23 = 58 medicines against the
// limit of 60 leave 2. In the third, 50 money at a price of 10 pays for 5. When a bound is zero or
// the shop data is unusable, a text is posted and nothing is sent.
TEST_F(AutoShopTest, LifePotionPurchases) {
    struct Case {
        const char *name;
        int nHeld, nOther; // of the kind, other medicine
        int nFree;         // free cells, -1 ample
        int nMoney;
        int nShopPrice, nWord;
        std::string want; // the purchase sent, or the text
    } cases[] = {
        {"cut by the limit", 35, 23, -1, 1000000, 10, 0, "SendClientCmdBuy 0 8 2"},
        {"cut by the room", 0, 0, 10, 1000000, 10, 0, "SendClientCmdBuy 0 8 10"},
        {"cut by the money", 0, 0, -1, 50, 10, 0, "SendClientCmdBuy 0 8 5"},
        {"no room", 0, 0, 0, 1000000, 10, 0, "Tui khong con o trong de nhan them thuoc; bo qua mua thuoc."},
        {"no money", 0, 0, -1, 0, 10, 0, "Khong du bac de mua thuoc; bo qua mua thuoc."},
        {"no price", 0, 0, -1, 1000000, 0, 0, "Gia mua chua hop le; dang cho du lieu cua hang."},
        {"coins", 0, 0, -1, 1000000, 10, 1, "Cua hang chua co dung du lieu thanh toan bang bac."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the bag, the item pool and the brain's purchase state, as a purchase still
        // pending from the previous case would make the next call wait instead of buy.
        Me().m_ItemList.RemoveAll();
        Me().m_ItemList.Init(CLIENT_PLAYER_INDEX);
        ItemSet.Init();
        brain.ResetAutoPurchases();
        ClearSent();
        world.notes.messages.clear();
        brain.m_Set.m_bBuyLifePotion = 1;
        brain.m_Set.m_byLifePotionBuyCount = 40;
        brain.m_Set.m_byLifePotionKind = 0;
        Goods(LIFE_COLUMN).m_nShopPrice = c.nShopPrice;
        Me().m_nBuySellWord = c.nWord;
        Me().m_ItemList.SetMoney(c.nMoney, 0, 0);
        if (c.nHeld)
            Bag(Potion(LIFE_COLUMN, c.nHeld), 0, 0);
        if (c.nOther)
            Bag(Potion(3, c.nOther), 1, 0);
        // The junk goes in last, so that held potions get their fixed cells first and the free
        // count is exact afterwards.
        if (c.nFree >= 0)
            LeaveFreeCells(c.nFree);
        Me().m_cAI.m_btTownStep = 16;
        // The first argument is the step that buys, the second the step to go to once the purchase
        // is settled or given up.
        brain.ProcessAutoMedicine(16, 17);
        // rfind with position 0 is a "starts with" test: a case whose wanted string is a command
        // expects a purchase, and the others expect a posted text.
        if (c.want.rfind("SendClientCmdBuy", 0) == 0) {
            EXPECT_EQ(Buys(), std::vector<std::string>{c.want});
            // State 1 means a purchase was sent and is awaited. The step must stay at 16 until the
            // potions or a refusal arrive.
            EXPECT_EQ(brain.m_nMedicineState, 1);
            EXPECT_EQ(Step(), 16);
        } else {
            EXPECT_TRUE(Buys().empty());
            EXPECT_TRUE(Posted(c.want)) << testing::PrintToString(Texts());
        }
    }
}

TEST_F(AutoShopTest, ARefusedLifePurchaseGoesOnToManaAndAMissingStackIsSorted) {
    brain.m_Set.m_bBuyLifePotion = brain.m_Set.m_bBuyManaPotion = 1;
    brain.m_Set.m_byLifePotionBuyCount = 40;
    brain.m_Set.m_byManaPotionBuyCount = 40;
    // With stacks of 100, each purchase fits in one cell, so the bag's room does not cut the
    // amounts below.
    Goods(LIFE_COLUMN).m_nMaxStack = Goods(MANA_COLUMN).m_nMaxStack = 100;
    Me().m_cAI.m_btTownStep = 16;
    brain.ProcessAutoMedicine(16, 17);
    ASSERT_EQ(Buys(), std::vector<std::string>{"SendClientCmdBuy 0 8 40"});
    // The server's show message 70 reaches the waiting purchase through its handler.
    const auto full = testsupport::WriteShowMsg(KPlayerAIBrain::SHOP_RESULT_BAG_FULL);
    // The handler just stores the code and raises the flag. The step changes at the next
    // ProcessAutoMedicine call, which reads them.
    g_ProtocolProcess.s2cShowMsg(full.data());
    EXPECT_EQ(brain.m_bMedicineShopMsg, 1);
    EXPECT_EQ(brain.m_nShopMessageCode, int(KPlayerAIBrain::SHOP_RESULT_BAG_FULL));
    Advance(1000);
    brain.ProcessAutoMedicine(16, 17);
    EXPECT_TRUE(Posted("Tui khong con cho; dung mua thuoc voi so hien co va di tiep."));
    EXPECT_EQ(Step(), 17);
    EXPECT_EQ(brain.m_nMedicineState, 0);
    // Mana wants what the limit leaves after the life count: 60 - 40.
    ClearSent();
    // The configured life count of 40 is set aside even though the refused potions never arrived,
    // so mana gets min(40, 60 - 40) = 20.
    brain.ProcessAutoMedicine(17, 18);
    ASSERT_EQ(Buys(), std::vector<std::string>{"SendClientCmdBuy 0 17 20"});
    // The stack does not show up: a bag sort one second after the purchase.
    Advance(500);
    brain.ProcessAutoMedicine(17, 18);
    EXPECT_EQ(brain.m_nMedicineState, 1);
    // 500 + 600 = 1100 ms since the purchase, past the one second of waiting. State 2 means the
    // bag sort was started to bring the missing stack to light.
    Advance(600);
    brain.ProcessAutoMedicine(17, 18);
    EXPECT_EQ(brain.m_nMedicineState, 2);
    EXPECT_EQ(Me().m_ItemList.GetInventorySortState(), 1);
    // Ends the sort by hand, since nothing in this test finishes it.
    Me().m_ItemList.ResetInventorySort();
}

// Checks the plain arithmetic first, then the same question asked of a real bag. The expected room
// is min(n, r + s * c): for {10, 0, 2, 25} that is min(25, 0 + 10 * 2) = 20, and for {10, 4, 0, 3}
// it is min(3, 4) = 3.
TEST_F(AutoShopTest, RoomForAPurchase) {
    struct Case {
        int s, r, c, n, room;
    } cases[] = {
        {1, 0, 5, 8, 5}, {10, 0, 2, 25, 20}, {10, 4, 0, 3, 3}, {10, 0, 1, 5, 5}, {1, 0, 1, 3, 1}, {1, 0, 0, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KPlayerAIBrain::PurchaseRoom(c.s, c.r, c.c, c.n), c.room) << c.s << " " << c.r << " " << c.c;
    // A 1 x 2 item counts one cell when a place exists.
    KItem &g = Goods(LIFE_COLUMN);
    g.m_btHeight = 2;
    EXPECT_EQ(brain.PurchaseRoomFor(g, 3), 1);
    LeaveFreeCells(0);
    EXPECT_EQ(brain.PurchaseRoomFor(g, 3), 0);
    // Stack room in the bag's stacks of the same item.
    Me().m_ItemList.RemoveAll();
    Me().m_ItemList.Init(CLIENT_PLAYER_INDEX);
    g.m_btHeight = 1;
    g.m_nMaxStack = 10;
    // A stack of 6 out of 10 leaves room for 4 more. The goods and the bag item are given the same
    // stack size of 10.
    ItemSpec s = Potion(LIFE_COLUMN, 6);
    s.nMaxStack = 10;
    Bag(s, 0, 0);
    LeaveFreeCells(0);
    // A single free cell would hold a new stack of 8 and change the last result, so a full bag is
    // a precondition here.
    ASSERT_EQ(Me().m_ItemList.CalcFreeItemCellCount(), 0);
    EXPECT_EQ(brain.PurchaseRoomFor(g, 3), 3);
    EXPECT_EQ(brain.PurchaseRoomFor(g, 8), 0); // a stack of 8 fits neither the room of 4 nor a cell
}

// One piece with durability 0 and one at 50 show both paths in a single call: the broken piece is
// reported and passed over, and the worn one is sent for repair. A pending repair blocks further
// commands until the durability is back, which the test sets in place of the server.
TEST_F(AutoShopTest, Repairs) {
    // Builds a piece, gives it a price and puts it on, then returns its pool index. The slot has
    // to suit the kind of equipment, which the GetEquip check confirms.
    const auto worn = [&](int nSlot, int nDur) {
        ItemSpec s = testsupport::Equipment(nSlot == 0 ? 7 : 2); // head, body
        s.nDur = nDur;
        s.base = {{0, 31, 100}};
        const int n = testsupport::MakePoolItem(s);
        Item[n].m_nPrice = 1000;
        EXPECT_GT(Me().m_ItemList.Add(n, ITEM_PLACE_EQUIP, nSlot, 0), 0);
        EXPECT_EQ(Me().m_ItemList.GetEquip(nSlot), n);
        return n;
    };
    brain.m_Set.m_bRepair = 1;
    worn(0, 0);
    const int nWorn = worn(1, 50);
    // A repair price of zero would leave the money case further down with nothing to fail on.
    ASSERT_GT(Item[nWorn].GetRepairPrice(), 0);
    Me().m_cAI.m_btTownStep = 18;
    brain.ProcessAutoRepair();
    EXPECT_TRUE(Posted("Co trang bi do ben 0 khong the sua tai NPC; hay thao ra hoac thay moi."));
    EXPECT_EQ(world.Named("SendClientCmdRepair"),
              std::vector<std::string>{"SendClientCmdRepair " + std::to_string(Item[nWorn].GetID())});
    EXPECT_EQ(brain.m_bRepairPending, 1);
    brain.ProcessAutoRepair(); // still worn: waits
    EXPECT_EQ(world.Named("SendClientCmdRepair").size(), 1u);
    Item[nWorn].SetDurability(100);
    brain.ProcessAutoRepair(); // done; slot 0 cannot be repaired, so the step moves on
    EXPECT_EQ(brain.m_bRepairPending, 0);
    EXPECT_EQ(Step(), 19);
    // Not enough money.
    ClearSent();
    world.notes.messages.clear();
    // A zero time lifts the throttle on texts, so an earlier text can't hold back the next one.
    brain.m_nAutoMsgTime = 0;
    Item[nWorn].SetDurability(50);
    Me().m_ItemList.SetMoney(1, 0, 0);
    Me().m_cAI.m_btTownStep = 18;
    Advance(10001);
    brain.ProcessAutoRepair();
    EXPECT_TRUE(world.Named("SendClientCmdRepair").empty());
    EXPECT_EQ(Step(), 19);
    // Switched off.
    brain.m_Set.m_bRepair = 0;
    Me().m_cAI.m_btTownStep = 18;
    brain.ProcessAutoRepair();
    EXPECT_EQ(Step(), 19);
}

// The worn head piece is the single item put on, so no text about an unrepairable piece comes
// first and takes the throttle. The step is not set beforehand, yet it has to end at 19: a repair
// that can't be paid must not stop the round.
TEST_F(AutoShopTest, NoMoneyForARepairIsReported) {
    ItemSpec s = testsupport::Equipment(7); // the head slot
    s.nDur = 50;
    s.base = {{0, 31, 100}};
    const int n = testsupport::MakePoolItem(s);
    Item[n].m_nPrice = 1000;
    ASSERT_GT(Me().m_ItemList.Add(n, ITEM_PLACE_EQUIP, 0, 0), 0);
    brain.m_Set.m_bRepair = 1;
    Me().m_ItemList.SetMoney(1, 0, 0);
    brain.ProcessAutoRepair();
    EXPECT_TRUE(Posted("Khong du bac de sua trang bi; bo qua mon nay."));
    EXPECT_EQ(Step(), 19);
}

TEST_F(AutoShopTest, Sales) {
    brain.m_Set.m_bSellJunk = 1;
    const int nItem = Bag(testsupport::Equipment(0), 3, 3);
    // Puts the brain and the player in the state they have just after a sale was sent. The brain
    // keeps the item's id, not its pool index, and the player's recovery fields carry the same
    // start time.
    const auto sell = [&] {
        brain.m_bSalePending = 1;
        brain.m_nSellItemId = static_cast<int>(Item[nItem].GetID());
        brain.m_nSellTime = IR_GetCurrentTime();
        brain.m_nSellStage = 0;
        brain.m_nSellMap = CITY;
        Me().m_cAI.m_nSaleRecoveryPending = 1;
        Me().m_cAI.m_uSaleRecoveryTime = brain.m_nSellTime;
        Me().m_cAI.m_nSaleRecoveryMode = 1;
    };
    // Not confirmed after 15 s: panels closed, then the recovery sort.
    sell();
    // A result of 1 means the sale still occupies the brain, and 0 that it is over.
    EXPECT_EQ(brain.ProcessAutoSale(), 1);
    EXPECT_TRUE(Posted("Dang cho may chu xac nhan ban vat pham."));
    Advance(15001);
    brain.m_nAutoMsgTime = 0;
    // Cleared so that front() is the first thing the timeout does.
    scene.calls.clear();
    EXPECT_EQ(brain.ProcessAutoSale(), 1);
    EXPECT_TRUE(Posted("Ban qua 15 giay: dong Hieu Thuoc, Sap xep Hanh Trang roi mo lai."));
    EXPECT_EQ(scene.calls.front(), "CloseAllPanels");
    // Stage 2 waits for the recovery sort to end, and how it ends decides what follows.
    EXPECT_EQ(brain.m_nSellStage, 2);
    EXPECT_EQ(Me().m_ItemList.GetInventorySortState(), 1);
    // The recovery fails: the item goes to the skip list and the seller is visited again.
    Me().m_ItemList.FailInventorySort("x");
    EXPECT_EQ(brain.ProcessAutoSale(), 1);
    EXPECT_EQ(brain.m_nSkipSaleCount, 1);
    EXPECT_EQ(brain.m_SkipSaleIds[0], static_cast<int>(Item[nItem].GetID()));
    EXPECT_EQ(Step(), 12);
    EXPECT_EQ(brain.m_bSalePending, 0);
    EXPECT_EQ(Me().m_cAI.m_nSaleRecoveryPending, 0);
    // The item is still in the bag and junk sale is still on. The skip list alone keeps it from
    // being chosen again, which would repeat the same stuck sale.
    EXPECT_EQ(brain.GetFilterItem(KPlayerAIBrain::FILTER_SELL), 0);
    Me().m_ItemList.ResetInventorySort();
    // Sold and gone: the sale ends.
    sell();
    // An item that has left the bag counts as sold. It is removed after sell(), which reads its
    // id.
    Me().m_ItemList.Remove(nItem);
    EXPECT_EQ(brain.ProcessAutoSale(), 0);
    EXPECT_EQ(brain.m_bSalePending, 0);
    EXPECT_EQ(Me().m_cAI.m_nSaleRecoveryPending, 0);
}

// A shop with the wrong goods gets two more visits before the brain gives up, and the amount
// bought is what is missing from the wanted count. As with potions, a purchase in flight holds the
// step until goods or a refusal arrive.
TEST_F(AutoShopTest, TownPortalScrolls) {
    brain.m_Set.m_bBuyPortalScroll = 1;
    brain.m_Set.m_byPortalScrollCount = 10;
    ItemSpec scroll;
    scroll.nGenre = 5;
    scroll.nStack = 7;
    scroll.nMaxStack = 100;
    Bag(scroll, 0, 0);
    // A grocer without scrolls in column 0: retried twice through step 19, then given up.
    Goods(0).m_wGenre = 1;
    for (int i = 0; i < 2; ++i) {
        brain.m_nAutoMsgTime = 0;
        // Set by hand in each round, as if the walk back to the grocer from step 19 were done.
        Me().m_cAI.m_btTownStep = 26;
        brain.ProcessAutoTownPortal();
        EXPECT_EQ(Step(), 19) << i;
        EXPECT_TRUE(Posted("Cua hang chua co dung du lieu phu."));
    }
    brain.m_nAutoMsgTime = 0;
    Me().m_cAI.m_btTownStep = 26;
    brain.ProcessAutoTownPortal();
    EXPECT_TRUE(Posted("Tap hoa khong ban Tho Dia Phu o cot dau; bo qua mua phu lan nay."));
    EXPECT_EQ(Step(), 27); // money is carried
    EXPECT_TRUE(Buys().empty());
    // Wanting 10 with 7 held buys 3.
    Goods(0).m_wGenre = 5;
    // Giving up holds for that visit: with the right goods back in column 0, the same call buys
    // again.
    Me().m_cAI.m_btTownStep = 26;
    brain.ProcessAutoTownPortal();
    EXPECT_EQ(Buys(), std::vector<std::string>{"SendClientCmdBuy 0 0 3"});
    EXPECT_EQ(brain.m_bPortalBuyPending, 1);
    EXPECT_EQ(Step(), 26);
    brain.ProcessAutoTownPortal();
    EXPECT_EQ(Step(), 26);
    // A shop refusal ends it.
    brain.NoteShopPurchaseMessage(71);
    brain.m_nAutoMsgTime = 0;
    brain.ProcessAutoTownPortal();
    EXPECT_TRUE(Posted("Cua hang tu choi mua them phu; dung voi so hien co va di tiep."));
    EXPECT_EQ(brain.m_bPortalBuyPending, 0);
    EXPECT_EQ(Step(), 27);
}

// A text that comes too early is dropped, not kept for later: "two" never shows up. A gap of
// exactly 10000 ms is enough for the next one.
TEST_F(AutoShopTest, WaitingTextsAreThrottled) {
    brain.NotifyAutoMedicineWait("one");
    brain.NotifyAutoMedicineWait("two");
    Advance(10000);
    brain.NotifyAutoMedicineWait("three");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"AUTO: one", "AUTO: three"}));
    // Codes outside 70..78 are not shop results.
    brain.NoteShopPurchaseMessage(69);
    brain.NoteShopPurchaseMessage(79);
    EXPECT_EQ(brain.m_nShopMessageCode, 0);
}

} // namespace

namespace {

// The same purchase as above, but run through Active(), which picks the work from the step. After
// life potions it passes mana and repairs without sending anything, as neither is switched on.
TEST_F(AutoShopTest, TheServiceTickBuysThenMovesOn) {
    brain.m_Set.m_bBuyLifePotion = 1;
    brain.m_Set.m_byLifePotionBuyCount = 5;
    Goods(LIFE_COLUMN).m_nMaxStack = 100;
    Me().m_cAI.m_nQuestRoute = 1;
    Me().m_cAI.m_btTownStep = 16;
    // Just over a second passes before each call, so that every Active() here does a round of town
    // work.
    const auto tick = [&] {
        Advance(1001);
        brain.Active();
        return Step();
    };
    EXPECT_EQ(tick(), 16);
    ASSERT_EQ(Buys(), std::vector<std::string>{"SendClientCmdBuy 0 8 5"});
    EXPECT_EQ(tick(), 16); // the potions have not shown up yet: a bag sort follows
    Me().m_ItemList.ResetInventorySort();
    // Puts the purchase back to waiting, as if the sort were done, so that the stack added next is
    // taken as its delivery.
    brain.m_nMedicineState = 1;
    Bag(Potion(LIFE_COLUMN, 5), 0, 0);
    EXPECT_EQ(tick(), 17);
    EXPECT_EQ(tick(), 18); // no mana wanted
    EXPECT_EQ(tick(), 19); // no repairs wanted
    // The wait and the sort in between must not have sent the purchase a second time.
    EXPECT_EQ(Buys().size(), 1u);
}

} // namespace
