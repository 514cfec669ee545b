// The town services on the real main scene against the game server on loopback: the server
// opens the storage box and the shop with its own messages, the scene shows the real panels,
// and the brain reads them there.

#include <gtest/gtest.h>

#include <memory>

#include "autoplay/player_ai_brain.h"
#include "core/player/buy_sell.h"
#include "core/world/core_time.h"
#include "core/world/sub_world.h"
#include "support/dialog_layouts.h"
#include "support/holder_msg_writer.h"
#include "support/item_msg_writer.h"
#include "support/chat_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "tests/autoplay/loopback_game.h"
#include "tests/autoplay/potion_shop.h"
#include "tests/ui/items/item_window_fixture.h"

// Declared beside the script actions, whose header clashes with the protocol table's names.
extern int g_bUISelIntelActiveWithServer;

namespace {

using testsupport::Bytes;

uint32_t U32(const Bytes &p, size_t at) {
    return p[at] | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}
int32_t I32(const Bytes &p, size_t at) {
    return static_cast<int32_t>(U32(p, at));
}

class TownScene : public itemtest::ItemWindowTest {
protected:
    enum { CITY = 1, KEEPER = 300 };

    void BeforeBuild() override { testsupport::MergeLayouts(h.layout, testsupport::DialogLayouts()); }
    void SetUp() override {
        ItemWindowTest::SetUp();
        m_nMap = SubWorld[0].m_SubWorldID;
        SubWorld[0].m_SubWorldID = CITY;
        KNpc &me = Npc[Me().m_nIndex];
        me.m_FightMode = 0;
        me.m_CurrentLife = me.m_CurrentLifeMax = 100;
        me.m_Doing = do_stand;
        int x = 0, y = 0;
        me.GetMpsPos(&x, &y);
        KNpc &keeper = h.world.AddNpc(KEEPER, 3, 0, x + 40, y);
        keeper.m_TemplateIndex = KPlayerAIBrain::STORAGE_KEEPER;
        brain.Register();
        brain.Init(CLIENT_PLAYER_INDEX);
        testsupport::ItemSpec charm;
        charm.nGenre = 5;
        charm.nDetail = 2;
        m_nCharm = Place(charm, ITEM_PLACE_BAG, 4, 0);
        Me().m_cAI.m_nQuestRoute = 1;
        brain.PlayerAIBeginAutoInventorySnapshot();
        brain.CompleteAutoInventorySnapshot();
        brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
        g_bUISelIntelActiveWithServer = 0;
        server = std::make_unique<LoopbackGame>();
        ASSERT_TRUE(server->ok);
    }
    void TearDown() override {
        server->Close(&h.world.net);
        server.reset();
        g_bUISelIntelActiveWithServer = 0;
        brain.Unregister();
        BuySell.Init(); // the shop tables of a test go with its folder
        SubWorld[0].m_SubWorldID = m_nMap;
        ItemWindowTest::TearDown();
    }
    // One service tick: the core clock a second on.
    int Tick() {
        h.clock.advance(1001000);
        IR_UpdateTime();
        brain.Active();
        return Me().m_cAI.m_btTownStep;
    }

    KPlayerAIBrain brain;
    std::unique_ptr<LoopbackGame> server;
    int m_nCharm = 0, m_nMap = 0;
};

TEST_F(TownScene, DepositWaitsForTheRealStorageBox) {
    List().SetMoney(5000, 1000, 0);
    EXPECT_EQ(Tick(), 2);
    EXPECT_EQ(Tick(), 19);
    EXPECT_EQ(Tick(), 27);
    EXPECT_EQ(Tick(), 28);
    EXPECT_EQ(Tick(), 29);
    EXPECT_EQ(U32(server->Next(C2S_USE_ITEM), 1), Item[m_nCharm].GetID());
    testsupport::ScriptAction menu;
    menu.nCount = 10, menu.bRes = 1, menu.bWait = 1;
    menu.field = testsupport::NumberField(10195, "|a|b|c|d|e|f|g|h|i|j");
    ASSERT_TRUE(server->Serve(testsupport::ScriptActionMsg(menu)));
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 30);
    EXPECT_EQ(Tick(), 31);
    EXPECT_EQ(U32(server->Next(C2S_SELECT_FROM_UI), 1), uint32_t(KPlayerAIBrain::CHARM_STORAGE));
    EXPECT_EQ(Tick(), 32);
    EXPECT_EQ(U32(server->Next(C2S_DIALOG_NPC), 1), Npc[KEEPER].m_dwID);
    // No box on the scene yet: the deposit waits and asks nothing.
    EXPECT_EQ(Tick(), 32);
    EXPECT_EQ(w->childByTag(GW_TAG_STORE_BOX), nullptr);
    // The keeper's box opens on the scene; the query, the references, the submit, the done reply.
    ASSERT_TRUE(server->Serve(Bytes{S2C_OPEN_STORE_BOX, 0, 0, 0, 0}));
    ASSERT_NE(w->childByTag(GW_TAG_STORE_BOX), nullptr);
    EXPECT_EQ(Tick(), 32);
    const Bytes query = server->Next(C2S_NOTIFY);
    ASSERT_GE(query.size(), 6u);
    EXPECT_EQ(query[1], CLIENT_NOTIFY_AUTO_MONEY);
    testsupport::AutoMoneyReply r;
    r.refA = 7, r.refB = 9, r.token = 55, r.request = U32(query, 2), r.money = 5000, r.store = 1000;
    ASSERT_TRUE(server->Serve(testsupport::AutoMoneyReplyMessage(r)));
    EXPECT_EQ(Tick(), 32);
    const Bytes submit = server->Next(KPlayerAIBrain::MONEY_MSG);
    ASSERT_EQ(submit.size(), 20u);
    EXPECT_EQ(U32(submit, 16), 5000u);
    r.step = KPlayerAIBrain::MONEY_REPLY_DONE, r.request = 55, r.token = 56, r.amount = 5000;
    r.money = 0, r.store = 6000;
    ASSERT_TRUE(server->Serve(testsupport::AutoMoneyReplyMessage(r)));
    EXPECT_EQ(Tick(), 42);
    EXPECT_EQ(List().GetMoney(ITEM_ROOM_BOX), 6000);
    EXPECT_EQ(brain.m_bTownDone, 1);
}

// The medicine seller's shop: the server's sale-box message opens the real shop, and only then
// does the brain buy its potions there.
TEST_F(TownScene, PotionsAreBoughtOnceTheRealShopIsOpen) {
    enum { LIFE_COLUMN = 8 };
    ASSERT_TRUE(LoadPotionShop(h.pak.dir().path(), LIFE_COLUMN));
    List().SetMoney(100000, 0, 0);
    brain.m_Set.m_bBuyLifePotion = 1;
    brain.m_Set.m_byLifePotionBuyCount = 12;
    Me().m_cAI.m_btTownStep = 15;
    EXPECT_EQ(Tick(), 15);
    EXPECT_EQ(w->childByTag(GW_TAG_NPC_SHOP), nullptr);
    testsupport::SaleBoxFields box;
    ASSERT_TRUE(server->Serve(testsupport::OpenSaleBoxMessage(box)));
    ASSERT_NE(w->childByTag(GW_TAG_NPC_SHOP), nullptr);
    EXPECT_EQ(Tick(), 16);
    EXPECT_EQ(Tick(), 16);
    const Bytes buy = server->Next(C2S_BUY);
    ASSERT_EQ(buy.size(), 13u);
    EXPECT_EQ((std::vector<int32_t>{I32(buy, 1), I32(buy, 5), I32(buy, 9)}), (std::vector<int32_t>{0, LIFE_COLUMN, 12}));
    // The shop answers that the bag is full: the life potions are done with.
    ASSERT_TRUE(server->Serve(testsupport::WriteShowMsg(KPlayerAIBrain::SHOP_RESULT_BAG_FULL)));
    EXPECT_EQ(Tick(), 17);
}

} // namespace
