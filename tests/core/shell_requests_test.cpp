/*
 * Drives the client core through its single request entry point and checks what leaves it. Each
 * test prepares the global pools, issues requests, then compares two separate outputs: named
 * client commands logged by the recorder, and raw byte packets captured by the fake network
 * client. A request that must be refused is mostly recognised by both outputs staying empty, since
 * the return value is often 1 either way. Much of the state is global and carries over from one
 * request to the next, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/player/store_item.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/ui_records.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/holder_msg_writer.h"

namespace {

using Calls = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// Index of the NPC that stands for the local player. The fixture stores it in the player's
// m_nIndex, which is why tests prepare skills and read follow results through Npc[kMe].
const int kMe = 10;

// Collects the system messages the core raises and ignores every other notification. A test can
// then assert that a refused request stayed silent.
class StallMessages final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t) override {
        if (uDataId != CORE_NOTIFY_SYSTEM_MESSAGE)
            return;
        // The parameter is an integer that carries a pointer for this notification id only, so the
        // cast must stay behind the check above.
        auto *m = reinterpret_cast<KSystemMessage *>(uParam);
        texts.push_back(tcvn2utf8(m->szMessage, 1));
        flags.push_back({m->eType, m->byConfirmType, m->byPriority, m->byParamSize});
    }
    // Filled in step with flags: entry i of both vectors belongs to the same message.
    std::vector<std::string> texts;
    std::vector<std::vector<int>> flags;
};

// Shared fixture that binds the player to its NPC and registers the message collector. m_Rec must
// stay declared before m_Net, because members are constructed in declaration order and m_Net
// receives its address.
class Requests : public ::testing::Test {
protected:
    Requests() : m_Net(&m_Rec) {
        Player[CLIENT_PLAYER_INDEX].m_nIndex = kMe;
        Player[CLIENT_PLAYER_INDEX].m_ItemList.Init(CLIENT_PLAYER_INDEX);
        g_CoreShell.SetCallDataChangedNofify(&m_Msgs);
    }
    // The shell is global and outlives the fixture, so the callback is unhooked before m_Msgs is
    // destroyed; otherwise it would keep a dangling pointer.
    ~Requests() override { g_CoreShell.SetCallDataChangedNofify(nullptr); }

    int Op(unsigned op, uintptr_t p1 = 0, intptr_t p2 = 0) { return g_CoreShell.OperationRequest(op, p1, p2); }
    // Lets tests pass a typed pointer or an array without a cast. A bare nullptr cannot deduce T,
    // so a null argument needs a typed cast, as in the trade test.
    template <class T> int Op(unsigned op, T *p1, intptr_t p2 = 0) {
        return Op(op, reinterpret_cast<uintptr_t>(p1), p2);
    }
    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    static void MakeItem(int n, int w = 1, int h = 1) {
        KItem &it = Item[n];
        // The ID differs from the pool index on purpose: item 7 gets 9007, so an expected command
        // shows whether the index was translated into the ID.
        it.SetID(static_cast<uint32_t>(9000 + n));
        it.m_wGenre = 1;
        it.m_btWidth = static_cast<uint8_t>(w);
        it.m_btHeight = static_cast<uint8_t>(h);
        it.m_nMaxStack = 1;
        it.m_nStackNum = 1;
    }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
    testsupport::FakeNetClient m_Net;
    StallMessages m_Msgs;
};

// A message of n bytes that starts with the given bytes and is zero after them.
Bytes Padded(Bytes head, size_t n) {
    // Resizing also cuts a head longer than n. For example, four bytes padded to 33 gain 29 zeros.
    head.resize(n, 0);
    return head;
}

TEST_F(Requests, NotifiesAndSimpleCommands) {
    MakeItem(7);
    KUiObjAtRegion item{UI_OBJ_ITEM, 7, 2, 3, 1, 1};
    KUiObjAtRegion goods{UI_OBJ_SHOP_GOODS, 14, 0, 0, 1, 1};
    Me().m_nBuySellShop = 5;
    // Skill 30 is learned at level 1 with points to spend; NPC 12 is the stall to view.
    Npc[kMe].m_SkillList.m_Skills[1] = KSkillListItem{30, 1, 0, 1, 0, 0, 0, 0};
    Me().m_nSkillPoint = 5;
    Npc[12].m_dwID = 0x1234;
    // One row per request, run in order on the same state. Multi-byte numbers in packets are
    // little-endian: NPC 12 has ID 0x1234, sent as 0x34, 0x12, 0, 0. Rows with both lists empty
    // expect no output, such as asking for 6 skill levels with 5 points, or buying a count of 0.
    // Task value 0x10005 goes out as 5, so its upper bits are dropped.
    struct {
        unsigned op;
        uintptr_t p1;
        intptr_t p2;
        Calls want; // the client commands
        Bytes sent; // the one message built elsewhere in the core, if any
    } cases[] = {
        {CORE_OP_6, 0, 0, {}, {}},
        {CORE_OP_13, 0, 0, {}, {}},
        {CORE_OP_20, 0, 0, {}, {}},
        {CORE_OP_21, 0, 0, {}, {}},
        {CORE_OP_27, 0, 0, {}, {}},
        {CORE_OP_ADD_SKILL_LEVEL, 30, 2, {}, {89, 30, 0, 0, 0, 2, 0, 0, 0}},
        {CORE_OP_ADD_SKILL_LEVEL, 30, 6, {}, {}},
        {CORE_OP_ADD_BASE_ATTRIBUTE, 1, 0, {}, {}},
        {CORE_OP_ADD_BASE_ATTRIBUTE, 1, 3, {}, {88, 1, 3, 0, 0, 0}},
        {CORE_OP_BUY, reinterpret_cast<uintptr_t>(&goods), 3, {"SendClientCmdBuy 5 14 3"}, {}},
        {CORE_OP_BUY, reinterpret_cast<uintptr_t>(&goods), 0, {}, {}},
        {CORE_OP_BUY, reinterpret_cast<uintptr_t>(&item), 3, {}, {}},
        {CORE_OP_QUERY_LADDER, 4, 0, {"SendClientCmdQueryLadder 4"}, {}},
        {CORE_OP_QUERY_TASK_INDEX, 0, 0, {"SendClientCmdNotify 24 0"}, {}},
        {CORE_OP_QUERY_TASK_INFO, 77, 0, {"SendClientCmdNotify 25 77"}, {}},
        {CORE_OP_QUERY_TASK_TRACK, 0, 0, {"SendClientCmdNotify 26 0"}, {}},
        {CORE_OP_VIEW_EQUIP, reinterpret_cast<uintptr_t>("Anh"), 0, {}, Padded({0x73, 'A', 'n', 'h'}, 33)},
        {CORE_OP_VIEW_EQUIP, 0, 0, {}, {}},
        {CORE_OP_GIVE_ITEM, reinterpret_cast<uintptr_t>(&item), 0, {"SendClientCmdNotify 11 9007"}, {}},
        {CORE_OP_GIVE_ITEM, reinterpret_cast<uintptr_t>(&goods), 0, {}, {}},
        {CORE_OP_TEXT_REPLY, reinterpret_cast<uintptr_t>("ok"), 0, {}, Padded({120, 0, 'o', 'k'}, 34)},
        {CORE_OP_OPEN_MARKET, 0, 0, {"SendClientCmdNotify 4 0"}, {}},
        {CORE_OP_SET_STALL_PRICE, reinterpret_cast<uintptr_t>(&item), -1, {"SendClientCmdSetPrice 9007 -1"}, {}},
        {CORE_OP_40, 0, 2, {"SendClientCmdNotify 5 2"}, {}},
        {CORE_OP_OPEN_LADDER, 0, 0, {"SendClientCmdNotify 12 0"}, {}},
        {CORE_OP_STALL_SWITCH, reinterpret_cast<uintptr_t>("1"), 0, {}, Padded({120, 4, '1'}, 34)},
        {CORE_OP_VIEW_STALL, 0, 12, {}, {0x7E, 0x34, 0x12, 0, 0}},
        {CORE_OP_CLEAR_STALL_VIEW, 0, 0, {}, {}},
        {CORE_OP_ATTACH_ITEM, reinterpret_cast<uintptr_t>(&item), 1, {"SendClientCmdBind 9007 1"}, {}},
        {CORE_OP_ATTACH_ITEM, 0, 1, {}, {}},
        {CORE_OP_GM_COMMAND, reinterpret_cast<uintptr_t>("Ba"), 0, {}, Padded({120, 5, 'B', 'a'}, 34)},
        {CORE_OP_QUERY_TITLES, 2, 0, {"SendClientCmdNotify 10 2"}, {}},
        {CORE_OP_TREASURE_CHEST_RESULT, 0, 0, {"SendClientCmdNotify 9 0"}, {}},
        {CORE_OP_CLEAR_TEXT_ITEMS, 0, 0, {}, {}},
        {CORE_OP_ENCHASE, 3, 0, {"SendClientCmdNotify 0 3"}, {}},
        {CORE_OP_ENCHASE_STATE, 1, 0, {"SendClientCmdNotify 6 1"}, {}},
        {CORE_OP_OPEN_ACUPOINT, 0, 4, {"SendClientCmdNotify 7 4"}, {}},
        {CORE_OP_OPEN_ACUPOINT, 1, 4, {"SendClientCmdNotify 19 4"}, {}},
        {CORE_OP_MERIDIAN_BREATH, 2, 0, {"SendClientCmdNotify 20 2"}, {}},
        {CORE_OP_SET_TASK_VALUE, 0x10005, 9, {"SendClientCmdSetTask 5 9"}, {}},
        {CORE_OP_REFINE_ITEM, 0, 0, {"SendClientCmdNotify 16 0"}, {}},
        {CORE_OP_CLEAR_MARKET, 0, 0, {}, {}},
        {CORE_OP_QUERY_MARKET_TIME, 0, 0, {"SendClientCmdNotify 17 0"}, {}},
        {CORE_OP_QUERY_CAMPAIGN, 0, 0, {"SendClientCmdNotify 3 0"}, {}},
        {CORE_OP_SELECT_COLOR, 0, 6, {"SendClientCmdNotify 13 6"}, {}},
        {CORE_OP_SET_STALL_NAME, reinterpret_cast<uintptr_t>("Sap"), 0, {}, Padded({120, 9, 'S', 'a', 'p'}, 34)},
    };
    for (auto &c : cases) {
        // Both logs are emptied for each row, so output from an earlier request cannot satisfy or
        // spoil a later one.
        m_Rec.calls.clear();
        m_Net.packets.clear();
        // The result is 1 for every row, including those that send nothing, so the two comparisons
        // below do the real checking.
        EXPECT_EQ(Op(c.op, c.p1, c.p2), 1) << c.op;
        Calls commands;
        for (auto &call : m_Rec.calls)
            if (call.rfind("SendClientCmd", 0) == 0)
                commands.push_back(call);
        EXPECT_EQ(commands, c.want) << c.op;
        // An empty sent list means no packet at all, not one empty packet; otherwise exactly one
        // packet is expected.
        EXPECT_EQ(m_Net.packets, c.sent.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.sent}) << c.op;
    }
}

TEST_F(Requests, TradeRequests) {
    KUiPlayerItem inviter{};
    inviter.nIndex = 33;
    Op(CORE_OP_TRADE_INVITE_REPLY, &inviter, 1);
    Op(CORE_OP_GAME_INVITE_REPLY, &inviter, 0);
    Op(CORE_OP_TRADE_INVITE_REPLY, static_cast<KUiPlayerItem *>(nullptr), 1);
    // Three calls yield two packets because the null inviter is dropped. The second byte is the
    // answer, then comes index 33, and the last number tells a trade reply (0) from a game reply
    // (1).
    EXPECT_EQ(m_Net.packets,
              (std::vector<Bytes>{{112, 1, 33, 0, 0, 0, 0, 0, 0, 0}, {112, 0, 33, 0, 0, 0, 1, 0, 0, 0}}));

    // Not trading: money, lock, decide and cancel send nothing.
    int money[2] = {1, 500}, other[2] = {0, 500};
    Me().m_ItemList.SetRoomMoney(ITEM_ROOM_BAG, 1000);
    m_Net.packets.clear();
    Op(CORE_OP_TRADE_MOVE_MONEY, money);
    Op(CORE_OP_TRADE_LOCK);
    Op(CORE_OP_TRADE_DECIDE, 0, 1);
    Op(CORE_OP_TRADE_CANCEL);
    EXPECT_TRUE(m_Net.packets.empty());

    Me().m_cMenuState.m_nState = 3; // trading
    Op(CORE_OP_TRADE_MOVE_MONEY, money);
    Op(CORE_OP_TRADE_MOVE_MONEY, other);
    // Only the array starting with 1 produces a packet; 500 is 0x01F4, hence 0xF4, 0x01. The one
    // starting with 0 sends nothing.
    EXPECT_EQ(m_Net.packets, (std::vector<Bytes>{{101, 0xF4, 0x01, 0, 0}}));

    // The decision needs both offers locked and no own decision yet.
    struct {
        int ownLocked, ownDecided, peerLocked;
        std::vector<Bytes> want;
    } cases[] = {{1, 0, 1, {{102, 1, 7}}}, {0, 0, 1, {}}, {1, 1, 1, {}}, {1, 0, 0, {}}};
    for (auto &c : cases) {
        Me().m_cTrade.m_nTradeLock = c.ownLocked;
        Me().m_cTrade.m_nTradeState = c.ownDecided;
        Me().m_cTrade.m_nTradeDestLock = c.peerLocked;
        m_Net.packets.clear();
        EXPECT_EQ(Op(CORE_OP_TRADE_DECIDE, 0, 7), 1);
        EXPECT_EQ(m_Net.packets, c.want) << c.ownLocked << c.ownDecided << c.peerLocked;
    }
    m_Net.packets.clear();
    Op(CORE_OP_TRADE_LOCK);
    Op(CORE_OP_TRADE_CANCEL);
    EXPECT_EQ(m_Net.packets, (std::vector<Bytes>{{102, 2, 0}, {102, 0, 0xFF}}));
}

TEST_F(Requests, DialogAnswersGoOnlyWhileTheServerWaits) {
    Op(CORE_OP_DIALOG_SPEAK_DONE);
    Op(CORE_OP_DIALOG_SELECT, 0, 2);
    EXPECT_TRUE(m_Net.packets.empty());

    g_bUISpeakActiveWithServer = 1;
    g_bUISelIntelActiveWithServer = 1;
    Op(CORE_OP_DIALOG_SPEAK_DONE);
    Op(CORE_OP_DIALOG_SELECT, 0, 2); // the last question had no choices
    g_bUISelLastSelCount = 3;
    Op(CORE_OP_DIALOG_SELECT, 0, 2);
    // Four requests since the flags were set would give more than two packets if the choice count
    // were ignored: the selection made while it was 0 is missing here.
    EXPECT_EQ(m_Net.packets, (std::vector<Bytes>{{96, 0, 0, 0, 0, 0, 0, 0, 0}, {96, 2, 0, 0, 0, 1, 0, 0, 0}}));
    // These globals outlive the fixture, so they are reset by hand. EXPECT checks do not end the
    // test, so this runs even after a mismatch.
    g_bUISpeakActiveWithServer = g_bUISelIntelActiveWithServer = g_bUISelLastSelCount = 0;
}

TEST_F(Requests, FollowTakesAnNpcIndexInRange) {
    Op(CORE_OP_FOLLOW, 0, 44);
    EXPECT_EQ(Npc[kMe].m_LockedNpc, 44);
    EXPECT_EQ(Npc[kMe].m_FollowNpc, 44);
    // Both 1024 and 0 are refused, and the earlier target 44 stays in place instead of being
    // cleared.
    Op(CORE_OP_FOLLOW, 0, 1024);
    Op(CORE_OP_FOLLOW, 0, 0);
    EXPECT_EQ(Npc[kMe].m_FollowNpc, 44);
}

TEST_F(Requests, BuyFromStallNeedsRoomInTheBag) {
    MakeItem(20, 2, 2);
    Item[20].m_nMaxStack = 10;
    Item[20].m_nStackNum = 4;
    // Loads a stall whose owner is 0x55, which appears as 85 in the purchase command.
    auto owner = testsupport::ViewStoreItemMsg(0x55);
    g_cStoreItem.GetData(owner.data(), static_cast<int>(owner.size()));
    KUiObjAtRegion r{UI_OBJ_ITEM, 20, 3, 1, 2, 2};
    EXPECT_EQ(Op(CORE_OP_BUY_FROM_STALL, &r, 800), 1);
    // After the owner come the price 800, the item ID 9020, the whole stack of 4 and the bag
    // position 3, 1 taken from the region.
    EXPECT_EQ(m_Rec.Named("SendClientCmdBuyStore"), (Calls{"SendClientCmdBuyStore 85 800 9020 4 3 1"}));

    KUiObjAtRegion goods{UI_OBJ_SHOP_GOODS, 20, 0, 0, 2, 2};
    EXPECT_EQ(Op(CORE_OP_BUY_FROM_STALL, &goods, 800), 1) << "other kinds do nothing";
    KUiObjAtRegion bad{UI_OBJ_ITEM, 512, 0, 0, 1, 1};
    // A wrong kind is ignored with 1, whereas an item index of 512 is rejected with 0.
    EXPECT_EQ(Op(CORE_OP_BUY_FROM_STALL, &bad, 800), 0);

    // A bag without room: nothing sent.
    Item[20].m_btWidth = 40;
    m_Rec.calls.clear();
    EXPECT_EQ(Op(CORE_OP_BUY_FROM_STALL, &r, 800), 0);
    EXPECT_TRUE(m_Rec.Named("SendClientCmdBuyStore").empty());
    EXPECT_TRUE(m_Msgs.texts.empty());
    // The stall store is global too, so it is closed last, after the checks on commands and
    // messages.
    g_cStoreItem.FinishBuy(testsupport::BuyStoreItemMsg(0, 0, 0).data(), 7); // the stall closes
}

} // namespace
