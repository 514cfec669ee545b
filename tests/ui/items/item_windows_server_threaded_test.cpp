// The item windows against a loopback game server through the real game connection: the
// server's messages reach the windows through the scene's pump, and the client's commands
// arrive at the server byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/net_client.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "net/protocol_size.h"
#include "platform/engine/button.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/widget_layer.h"
#include "support/chat_msg_writer.h"
#include "support/desc_layouts.h"
#include "support/holder_msg_writer.h"
#include "support/item_msg_writer.h"
#include "support/login_servers.h"
#include "support/picture_writers.h"
#include "support/solid_sprite.h"
#include "tests/net/net_test_helpers.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/items/desc.h"
#include "ui/items/shop.h"
#include "ui/items/treasure_chest.h"
#include "ui/trade/trade_confirm.h"

namespace {

using namespace itemtest;
using testsupport::Bytes;

// Puts a real game client, connected to a server inside the test, in place of the world's
// recording network. Messages the test sends as the server are handled while frames are stepped,
// and the client's commands are read back from the server's side.
class ItemWindowsServerTest : public ItemWindowTest {
protected:
    void SetUp() override {
        ItemWindowTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so it has to be
        // looked for here before the world is used.
        if (HasFatalFailure())
            return;
        g_InitProtocol();
        client.reset(nettest::NewClient(1));
        ASSERT_TRUE(client->ConnectTo("127.0.0.1", game.port()) && client->Startup() == 1);
        // The global client is set before the network link is installed, and the connection is
        // already up by then.
        g_pClient = client.get();
        g_InstallNetClient();
        // The draw's watchdog leaves the connection alone while the test runs.
        h.clock.setWallSeconds(1800000000);
        // One hour past the clock value set just above.
        w->m_Reconnect.m_nNetDeadline = 1800000000 + 3600;
    }
    void TearDown() override {
        // The base fixture does not unwind the modal count. The null checks here and below cover a
        // SetUp that stopped early.
        while (w && w->m_nModalCount > 0)
            w->EnableTouch(true);
        // The world's own network goes back in and the global pointer is cleared before the client
        // shuts down, so neither still refers to a client that is going away.
        g_SetNetClient(&h.world.net);
        g_pClient = nullptr;
        if (client)
            client->Cleanup(0);
        ItemWindowTest::TearDown();
    }
    // Frames until the condition holds (bounded), the socket thread given time between them.
    bool StepUntil(const std::function<bool()> &done) {
        // At most 2000 rounds of a 1 ms sleep and one frame, so a failure takes at least two
        // seconds. The condition is tested before the first frame and once more after the last.
        for (int i = 0; i < 2000; ++i) {
            if (done())
                return true;
            usleep(1000);
            h.step();
        }
        return done();
    }
    // The next client payload that is not a ping or a position sync of the idle player.
    Bytes NextOf(uint8_t id) {
        Bytes b;
        for (int i = 0; i < 20; ++i) {
            // Payloads with another id are dropped, up to 20 of them. A timeout gives an empty
            // result, which fails a comparison but must be checked for size before it is indexed.
            if (!game.nextPayload(b, 3000))
                return {};
            if (!b.empty() && b[0] == id)
                return b;
        }
        return {};
    }

    // The description and the count confirmation, for the road of a purchase.
    void BeforeBuild() override {
        testsupport::MergeLayouts(h.layout, testsupport::DescLayouts());
        for (const char *pPath :
             {KuiTradeConfirm::kRoot, KuiTradeConfirm::kBackBuy, KuiTradeConfirm::kOk, KuiTradeConfirm::kCancel}) {
            std::string path = utf2gbk(pPath);
            for (char &c : path)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            // The dialog's root picture is 300 x 150 and the other three are 60 x 30, large enough
            // to be laid out and hit.
            const uint16_t width = std::string(pPath) == KuiTradeConfirm::kRoot ? 300 : 60;
            const uint16_t height = std::string(pPath) == KuiTradeConfirm::kRoot ? 150 : 30;
            // Two frames of the same size that differ in their grey, 40 and 80. They must be added
            // here because the pak is opened by the build that follows.
            h.pak.AddWhole(
                path, testsupport::SolidFrameSprite(width, height, 0, 0,
                                                    {{{40, 40, 40}, width, height}, {{80, 80, 80}, width, height}}));
        }
        testsupport::Picture button;
        button.width = 80, button.height = 30;
        // Four bytes for each of the 80 x 30 pixels, 9600 in all. The one picture serves both
        // button states and is written as a loose file beside the pak.
        button.rgba.assign(80 * 30 * 4, 200);
        for (const char *pPicture : {KuiDesc::kButtonNormal, KuiDesc::kButtonPressed})
            testsupport::WriteFile(h.pak.dir().file(pPicture), testsupport::EncodePng(button));
    }
    static void TapNode(const eng::Node *p) {
        // The middle of the node in its own coordinates, turned into the screen point that a touch
        // needs.
        const eng::Vec2 at = p->convertToWorldSpace(eng::Vec2(p->contentSize().width / 2, p->contentSize().height / 2));
        testsupport::Tap(at.x, at.y);
    }

    // Declared before the client, so it is destroyed after it and the server outlives the
    // connection.
    testsupport::GameServer game;
    std::unique_ptr<CGameClient> client;
};

TEST_F(ItemWindowsServerTest, BagMoveThroughTheServer) {
    const int a = Place(testsupport::Potion(2, 5), ITEM_PLACE_BAG, 0, 0);
    w->OpenInventory();
    h.step();
    const eng::Vec2 from = BagCell(0, 0), to = BagCell(2, 3);
    testsupport::Drag(from.x, from.y, to.x, to.y);
    // 92 is 0x5C. The rest is the source place 0x0B with cell (0, 0) and the target place 0x0B
    // with cell (2, 3).
    EXPECT_EQ(NextOf(92), (Bytes{0x5C, 0x0B, 0x00, 0x00, 0x0B, 0x02, 0x03}));
    // The server moves it: the cell of A is drawn at (2, 3).
    game.sendFrame(Bytes{112, 1, 0, 0, 1, 2, 3});
    eng::Node *bg = Bag()->background();
    // The node is looked up again on every round because the move replaces the cell's nodes. Cells
    // are 44 apart, so two columns add 88 and three rows take off 132: (51, 325) becomes (139,
    // 193).
    ASSERT_TRUE(StepUntil([&] {
        eng::Node *p = Cell(bg, a);
        return p && p->position() == eng::Vec2(51 + 88, 325 - 132);
    }));
    EXPECT_EQ(Cell(bg, a, "_color")->position(), eng::Vec2(33 + 88, 307 - 132));
    // A lookup by name would be content with the first match, so the children are counted. The
    // exact name leaves out the suffixed tint, border and stack nodes.
    int pictures = 0;
    for (eng::Node *c : bg->children())
        pictures += c->name() == Key(a);
    EXPECT_EQ(pictures, 1) << "the old nodes are gone";
}

TEST_F(ItemWindowsServerTest, ShopOpenedByTheServerBuysThroughTheConnection) {
    WriteShop(6);
    // Equipment, so that the potion limit does not count, and money for three.
    for (int g = 0; g < 6; ++g)
        BuySell.GetItem(g)->m_wGenre = 0;
    List().SetMoney(100000, 0, 0);
    testsupport::SaleBoxFields sale;
    // The shop row that WriteShop fills, counted from 0; the rows before it are empty.
    sale.nShop = 2;
    sale.nMode = 0;
    sale.nPriceRate = 100;
    game.sendFrame(testsupport::OpenSaleBoxMessage(sale));
    ASSERT_TRUE(StepUntil([&] { return w->childByTag(GW_TAG_NPC_SHOP) != nullptr; }));
    auto *shop = dynamic_cast<KuiShop *>(w->childByTag(GW_TAG_NPC_SHOP));
    ASSERT_NE(shop, nullptr);
    // The shop brings the bag with it, yet the modal count rises by one, not two.
    EXPECT_NE(Bag(), nullptr);
    EXPECT_EQ(w->m_nModalCount, 1);
    // Tint names count from 1 and the record's index from 0, so "color_5" is item 4.
    eng::Node *tint = shop->itemNode()->childByName("color_5");
    ASSERT_NE(tint, nullptr);
    const eng::Rect r = shop->getRect(tint, 0);
    testsupport::Tap(r.origin.x + 10, r.origin.y + 10);
    const KItemDescRequest &d = g_LastItemDescRequest();
    EXPECT_EQ(d.nCode, DESC_SOURCE_NPC_SHOP);
    EXPECT_EQ(d.record.nIndex, 4);
    // The description offers "Mua"; it opens the count confirmation, which buys 3.
    h.step();
    auto *desc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->container(), DESC_SOURCE_NPC_SHOP);
    ASSERT_NE(desc->buttonGroup(), nullptr);
    auto *buy = dynamic_cast<eng::Button *>(desc->buttonGroup()->widgetByTag(DESC_ACTION_BUY));
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->titleText(), "Mua");
    TapNode(buy);
    h.step();
    auto *confirm = dynamic_cast<KuiTradeConfirm *>(desc->childByTag(KuiDesc::CHILD_CONFIRM));
    ASSERT_NE(confirm, nullptr);
    confirm->editBox()->setText("3");
    // The change callback is called by hand with the same text, so the dialog learns the count
    // without a keyboard.
    confirm->editBoxTextChanged(confirm->editBox(), "3");
    eng::Node *sender = eng::Node::create();
    // A plain node stands in for the button. The reference held around the call keeps it alive
    // until the handler returns.
    sender->retain();
    confirm->confirmCallBackFunc(sender);
    sender->release();
    // After the id come three 32-bit numbers, lowest byte first: shop 2, item 4, count 3.
    EXPECT_EQ(NextOf(0x5E), (Bytes{0x5E, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}));
    shop->closeCallBackFunc(nullptr);
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_NPC_SHOP));
}

TEST_F(ItemWindowsServerTest, CurrencyShopFromAScriptAction) {
    testsupport::ScriptAction act;
    act.nKind = 7; // the list action
    act.nCount = 3;
    act.nParam2 = 1; // list kind 1: the currency shop
    // The currency's name comes first, then one '|' record of ten numbers per item. The three
    // records must agree with nCount.
    act.field = g_Utf8ToTcvn("Điểm") + "|0,1,2,3,4,5,6,1,20,500|0,1,2,3,4,5,6,1,20,500|0,1,2,3,4,5,6,1,20,500";
    game.sendFrame(testsupport::ScriptActionMsg(act));
    ASSERT_TRUE(StepUntil([&] { return w->childByTag(GW_TAG_NPC_SHOP) != nullptr; }));
    auto *shop = dynamic_cast<KuiShop *>(w->childByTag(GW_TAG_NPC_SHOP));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->kind(), KuiShop::KIND_CURRENCY);
    ASSERT_EQ(shop->count(), 3);
    eng::Node *tint = shop->itemNode()->childByName("color_3");
    ASSERT_NE(tint, nullptr);
    auto *price = dynamic_cast<eng::Label *>(tint->childByName("Shop.SpecialItemPrice"));
    ASSERT_NE(price, nullptr);
    // The name was sent in TCVN and is found here in UTF-8, set off from the amount by a space.
    EXPECT_NE(price->string().find(" Điểm"), std::string::npos) << price->string();
    // Buying 2 of its third item through "Mua" and the confirmation: client notification 21
    // with 2 x 65536 + 2.
    const eng::Rect r = shop->getRect(tint, 0);
    testsupport::Tap(r.origin.x + 10, r.origin.y + 10);
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_CURRENCY_SHOP);
    h.step();
    auto *desc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    ASSERT_NE(desc, nullptr);
    ASSERT_NE(desc->buttonGroup(), nullptr);
    auto *buy = dynamic_cast<eng::Button *>(desc->buttonGroup()->widgetByTag(DESC_ACTION_BUY));
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->titleText(), "Mua");
    TapNode(buy);
    h.step();
    auto *confirm = dynamic_cast<KuiTradeConfirm *>(desc->childByTag(KuiDesc::CHILD_CONFIRM));
    ASSERT_NE(confirm, nullptr);
    confirm->editBox()->setText("2");
    confirm->editBoxTextChanged(confirm->editBox(), "2");
    eng::Node *sender = eng::Node::create();
    sender->retain();
    confirm->confirmCallBackFunc(sender);
    sender->release();
    const Bytes notify = NextOf(0x77);
    // Stops before the reads of bytes 1 to 5, which would run past an empty or short payload.
    ASSERT_GE(notify.size(), 6u);
    EXPECT_EQ(notify[1], 21);
    // Lowest byte first: 02 00 02 00 gives 131074. The top byte is made unsigned before the shift,
    // since a byte of 128 or more would not fit a signed int there.
    const uint32_t value = notify[2] | notify[3] << 8 | notify[4] << 16 | static_cast<uint32_t>(notify[5]) << 24;
    EXPECT_EQ(value, 2u * 65536u + 2u);
}

TEST_F(ItemWindowsServerTest, ChestAsksTheServerAndShowsItsAnswer) {
    testsupport::ScriptAction act;
    act.nKind = 7;
    act.nCount = 6;
    act.nParam2 = 0; // list kind 0: the treasure chest
    std::string prizes;
    for (int i = 0; i < 6; ++i)
        prizes += "|0,1,2,3,4,5,6,1,20,500";
    // The text before the first '|' holds the rates. It has no blank line, so the scan starts at
    // its beginning, and the sixth rate is rate(5).
    act.field = "Chances 1% 2% 3% 4% 5% 6%" + prizes;
    game.sendFrame(testsupport::ScriptActionMsg(act));
    ASSERT_TRUE(StepUntil([&] { return w->childByTag(GW_TAG_TREASURE_CHEST) != nullptr; }));
    auto *chest = dynamic_cast<KuiTreasureChest *>(w->childByTag(GW_TAG_TREASURE_CHEST));
    ASSERT_NE(chest, nullptr);
    EXPECT_NE(Bag(), nullptr);
    EXPECT_EQ(chest->rate(5), "6%");
    // The start button is a grandchild of the background, so each child is asked for the tag. The
    // loop stops at the first hit, so the button is pressed once.
    for (eng::Node *c : chest->background()->children())
        if (c->childByTag(KuiTreasureChest::BUTTON_START)) {
            chest->buttonCallBackFunc(c->childByTag(KuiTreasureChest::BUTTON_START));
            break;
        }
    ASSERT_EQ(chest->drawsLeft(), 1);
    // The press leaves a draw outstanding; these frames let the chest run on before its request is
    // awaited.
    h.step(90);
    // The same client notification as a currency purchase, here with code 9 and a 32-bit value of
    // 0.
    EXPECT_EQ(NextOf(0x77), (Bytes{0x77, 0x09, 0x00, 0x00, 0x00, 0x00}));
    game.sendFrame(testsupport::WriteNotifyClient(9, 2));
    ASSERT_TRUE(StepUntil([&] { return chest->isLit(2); }));
    // The six prizes were sent with identical fields, so the item index is what tells slot 2 from
    // the others.
    EXPECT_EQ(chest->centre().nIndex, chest->slot(2).nIndex);
    EXPECT_NE(chest->background()->childByName("treasure"), nullptr);
    EXPECT_NE(chest->background()->childByName("treasure_stack"), nullptr);

    // Closing takes the chest out of the scene. This reference keeps the object valid for the
    // question asked after the late answer.
    chest->retain();
    chest->closePopLayer(nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TREASURE_CHEST));
    game.sendFrame(testsupport::WriteNotifyClient(9, 4));
    // There is no change to wait for, so a fixed number of frames is run instead of a wait on a
    // condition.
    h.step(20);
    EXPECT_FALSE(chest->isLit(4)) << "a late answer changes nothing";
    chest->release();
}

} // namespace
