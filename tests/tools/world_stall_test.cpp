#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/code_page.h"
#include "core/world/client_protocol.h"
#include "game_test_helpers.h"
#include "game_world_fixture.h"
#include "support/chat_msg_writer.h"
#include "support/holder_msg_writer.h"
#include "support/item_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "support/world_msg_writer.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

using namespace toolstest;
using devserver::World;

namespace {

// Kiếm Khách (1) keeps a stall of its two potions; Lan Anh (2), who picked up the 50 in money
// at the entry, views and buys.
class GameStall : public ::testing::Test {
protected:
    GameStall() : events(""), desc(GameTestWorld()) {
        g_InitProtocol();
        world.reset(new World(desc, events));
        world->Join(1, "tester", desc.accounts[0].roles[0]);
        for (const Bytes &m : Take())
            if (m[0] == S2C_SYNC_ITEM)
                potions.push_back(U32At(m, 5));
        world->Join(2, "tester", desc.accounts[0].roles[1]);
        world->Step();
        Take();
        Take(2);
        Send(PickUpCmd(world->Objects()[1], 3, 0, 0), 2);
        Take(2);
        Take();
        a = world->PlayerNpcId(1);
        b = world->PlayerNpcId(2);
    }
    std::vector<Bytes> Take(int conn = 1) { return Walk(world->TakeFrames(conn)); }
    void Send(const Bytes &m, int conn = 1) { world->Receive(conn, m.data(), m.size()); }
    static Bytes Price(uint32_t item, int32_t price) {
        Bytes m = Le32(C2S_SET_PRICE, item);
        Append32(m, uint32_t(price));
        return m;
    }
    static Bytes Text(uint8_t kind, const char *pUtf8) {
        Bytes m(34, 0);
        m[0] = C2S_TEXT_CMD;
        m[1] = kind;
        const std::string t = g_Utf8ToTcvn(pUtf8);
        std::copy(t.begin(), t.end(), m.begin() + 2);
        return m;
    }
    static Bytes Switch() { return Text(TEXT_CMD_STALL_SWITCH, "Hàng tốt"); }
    static Bytes Buy(uint32_t owner, int32_t value, uint32_t item) {
        Bytes m = Le32(C2S_BUY_STORE, owner);
        Append32(m, uint32_t(value));
        Append32(m, item);
        Append32(m, 1);
        m.insert(m.end(), {0, 0});
        return m;
    }
    bool Recorded(const std::string &line) { return events.All().find(line + "\n") != std::string::npos; }

    devserver::EventLog events;
    world::WorldDesc desc;
    std::unique_ptr<World> world;
    std::vector<uint32_t> potions;
    uint32_t a = 0, b = 0;
};

// A stall as the server keeps it: a price shown on the own item, the stall opened with it, its
// item shown to the viewer with the price, and a sale that moves the item and the money whole.
TEST_F(GameStall, PricedOpenedViewedAndBought) {
    ASSERT_EQ(potions.size(), 2u);
    Send(Price(potions[1], 30));
    std::vector<Bytes> m = Take();
    ASSERT_EQ(m.size(), 1u);
    testsupport::SyncItemFields f;
    ASSERT_TRUE(testsupport::ReadSyncItem(m[0].data(), m[0].size(), &f));
    EXPECT_EQ(f.uMode, 2u);
    EXPECT_EQ(f.uId, potions[1]);
    EXPECT_EQ(f.nServerValue, 30);
    // Nothing to view before the stall opens; an advertisement is needed to open it.
    Send(Le32(C2S_VIEW_STORE, a), 2);
    EXPECT_EQ(Take(2), std::vector<Bytes>{testsupport::BuyStoreItemMsg(0, 0, 0)});
    Send(Text(TEXT_CMD_STALL_SWITCH, ""));
    Send(Switch());
    EXPECT_TRUE(Recorded("stall-open role=Kiếm Khách items=1"));
    // Open, its prices hold.
    Send(Price(potions[0], 5));
    EXPECT_TRUE(Take().empty());

    Send(Le32(C2S_VIEW_STORE, a), 2);
    m = Take(2);
    ASSERT_EQ(Ids(m), (std::vector<int>{S2C_SYNC_STORE_ITEM, S2C_VIEW_STORE_ITEM}));
    EXPECT_EQ(U32At(m[0], 1), potions[1]);
    EXPECT_EQ(m[0][17], 0);
    EXPECT_EQ(m[0][18], 0);
    EXPECT_EQ(I32At(m[0], 141), 30);
    EXPECT_EQ(m[1], testsupport::ViewStoreItemMsg(a));

    Send(Buy(a, 30, potions[1]), 2);
    m = Take(2);
    ASSERT_EQ(Ids(m), (std::vector<int>{S2C_BUY_STORE_ITEM, S2C_SYNC_ITEM, S2C_SYNC_MONEY}));
    EXPECT_EQ(m[0], testsupport::BuyStoreItemMsg(int32_t(a), 0, 0));
    ASSERT_TRUE(testsupport::ReadSyncItem(m[1].data(), m[1].size(), &f));
    EXPECT_EQ(f.uId, potions[1]);
    EXPECT_EQ(f.nPlace, 3);
    EXPECT_EQ(I32At(m[2], 1), 20);
    m = Take();
    ASSERT_EQ(Ids(m), (std::vector<int>{S2C_REMOVE_ITEM, S2C_SYNC_MONEY}));
    EXPECT_EQ(U32At(m[0], 1), potions[1]);
    EXPECT_EQ(I32At(m[1], 1), 130);
    EXPECT_TRUE(Recorded("stall-buy buyer=Lan Anh seller=Kiếm Khách item=potion price=30"));
    EXPECT_TRUE(Recorded("bag role=Lan Anh money=20 items=potion"));
    EXPECT_TRUE(Recorded("bag role=Kiếm Khách money=130 items=potion"));
    // Its last item sold, the stall is over: the same purchase again is told the stall is gone.
    EXPECT_TRUE(Recorded("stall-close role=Kiếm Khách why=sold"));
    Send(Buy(a, 30, potions[1]), 2);
    EXPECT_EQ(Take(2), std::vector<Bytes>{testsupport::BuyStoreItemMsg(0, 0, 0)});
}

// A purchase that does not hold moves nothing: the buyer is answered (its item lock frees) and
// the stall keeps its item for a purchase that holds.
TEST_F(GameStall, RefusedPurchasesMoveNothing) {
    Send(Price(potions[0], 30));
    Send(Price(potions[1], 80));
    Send(Switch());
    Take();
    const auto trade = [this](bool open) {
        if (open) {
            Bytes ask = Le32(C2S_TRADE_APPLY_START, a);
            Append32(ask, 0);
            Send(ask, 2);
            Bytes reply{C2S_TRADE_REPLY_INVITE, 1};
            Append32(reply, b);
            Append32(reply, 0);
            Send(reply);
        } else {
            Send(Bytes{C2S_TRADE_DECISION, 0, 0}, 2);
        }
        Take();
        Take(2);
    };
    const Bytes money = testsupport::SyncMoneyMessage(50, 0, 0), gone = testsupport::BuyStoreItemMsg(0, 0, 0);
    struct Case {
        const char *why;
        int conn;
        uint32_t owner;
        int32_t value;
        int item;
        bool trading;
        const Bytes &answer;
    };
    const Case cases[] = {
        {"own", 1, a, 30, 0, false, money},     {"price", 2, a, 20, 0, false, money},
        {"money", 2, a, 80, 1, false, money},   {"gone", 2, a, 30, -1, false, money},
        {"closed", 2, 999, 30, 0, false, gone}, {"busy", 2, a, 30, 0, true, money},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.trading)
            trade(true);
        Send(Buy(c.owner, c.value, c.item < 0 ? 12345 : potions[size_t(c.item)]), c.conn);
        const std::vector<Bytes> m = Take(c.conn);
        ASSERT_EQ(m.size(), 1u);
        if (c.conn == 2) {
            EXPECT_EQ(m[0], c.answer);
        }
        EXPECT_TRUE(Take(3 - c.conn).empty());
        EXPECT_TRUE(
            Recorded(std::string("stall-refuse buyer=") + (c.conn == 1 ? "Kiếm Khách" : "Lan Anh") + " why=" + c.why));
        if (c.trading)
            trade(false);
    }
    EXPECT_EQ(events.All().find("stall-buy"), std::string::npos);
    Send(Buy(a, 30, potions[0]), 2);
    EXPECT_EQ(Count(Take(2), S2C_SYNC_ITEM), 1);
    EXPECT_TRUE(Recorded("bag role=Lan Anh money=20 items=potion"));
    EXPECT_TRUE(Recorded("bag role=Kiếm Khách money=130 items=potion"));
}

// Other players learn of an open stall from the system channel: its line carries the owner's
// advertisement as text, and a command link that views the stall.
TEST_F(GameStall, TheOpenStallIsAnnouncedWithALinkThatViewsIt) {
    Send(QueryChannelCmd("GM"), 2);
    const std::vector<Bytes> ids = Take(2);
    ASSERT_EQ(ids.size(), 1u);
    Send(Price(potions[0], 30));
    Take();
    Send(Text(TEXT_CMD_STALL_SWITCH, "Hàng <tốt>"));
    const std::string link = "stall " + std::to_string(a);
    const std::string line = g_Utf8ToTcvn("Kiếm Khách: Hàng tốt <cb=Xem hàng,") + link + ">";
    EXPECT_EQ(Take(2), std::vector<Bytes>{Bytes(testsupport::WriteChatChannel(g_Utf8ToTcvn("Hệ Thống"), 1, line))});
    EXPECT_TRUE(Take().empty()) << "the owner is not told of its own stall";
    Send(Text(TEXT_CMD_CHAT_LINK, link.c_str()), 2);
    EXPECT_EQ(Ids(Take(2)), (std::vector<int>{S2C_SYNC_STORE_ITEM, S2C_VIEW_STORE_ITEM}));
    EXPECT_TRUE(Recorded("stall-view by=Lan Anh of=Kiếm Khách items=1"));
}

// The stall ends with its owner's switch or its leaving, and nobody buys from it after.
TEST_F(GameStall, SwitchOrLeavingEndsTheStall) {
    Send(Price(potions[0], 30));
    Send(Switch());
    Send(Switch());
    EXPECT_TRUE(Recorded("stall-close role=Kiếm Khách why=owner"));
    Send(Switch());
    world->Leave(1);
    EXPECT_TRUE(Recorded("stall-close role=Kiếm Khách why=drop"));
    Take(2);
    Send(Le32(C2S_VIEW_STORE, a), 2);
    Send(Buy(a, 30, potions[0]), 2);
    const Bytes gone = testsupport::BuyStoreItemMsg(0, 0, 0);
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gone, gone}));
    EXPECT_EQ(events.All().find("stall-buy"), std::string::npos);
    // Back in the world the owner finds its stall closed and its items where they were.
    world->Join(1, "tester", desc.accounts[0].roles[0]);
    EXPECT_EQ(Count(Take(), S2C_SYNC_ITEM), 2);
}

} // namespace
