#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "core/player/buy_sell.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "net/protocol_size.h"
#include "support/auto_play_scene_recorder.h"
#include "support/chat_msg_writer.h"
#include "support/login_servers.h"
#include "support/shop_writer.h"
#include "tests/autoplay/brain_world.h"
#include "tests/net/net_test_helpers.h"
#include "tests/net/world_msg_helpers.h"

namespace {

using testsupport::Bytes;

int32_t I32(const Bytes &p, size_t at) {
    return static_cast<int32_t>(p[at] | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                                uint32_t(p[at + 3]) << 24);
}

// The potion purchase and the repair at the medicine seller against the game server on loopback.
class ShopWire : public BrainWorld {
public:
    enum { CITY = 1, LIFE_COLUMN = 8 };

    ShopWire() {
        g_InitProtocol();
        world.World().m_SubWorldID = world.World().m_nMapID = CITY;
        MyNpc().m_FightMode = 0;
        std::vector<std::vector<std::string>> goods(LIFE_COLUMN + 1, std::vector<std::string>{"0", "1", "0"});
        std::vector<int> row;
        for (int k = 0; k <= LIFE_COLUMN; ++k)
            row.push_back(k + 1);
        EXPECT_TRUE(testsupport::WriteShopTables(world.dir.path(), goods, {row}));
        EXPECT_TRUE(BuySell.Init());
        KItem &g = *BuySell.GetItem(LIFE_COLUMN);
        g.m_btClass = 0, g.m_wGenre = 1, g.m_nDetailType = LIFE_COLUMN, g.m_nParticularType = 0;
        g.m_btLevel = 1, g.m_btWidth = g.m_btHeight = 1, g.m_nMaxStack = 100, g.m_nShopPrice = 10, g.m_nPrice = 0;
        Me().m_nBuySellShop = 0;
        Me().m_nBuySellWord = 0;
        Me().m_btPriceRate = 100;
        Me().m_ItemList.SetMoney(100000, 0, 0);
        scene.shop = 1;
        Ready();
        client.reset(nettest::NewClient(1));
        ok = game.listening() && client->ConnectTo("127.0.0.1", game.port()) && client->Startup() == 1;
        g_pClient = client.get();
        g_InstallNetClient();
        for (int i = 0; i < 500 && game.accepted() < 1; ++i)
            usleep(10000);
    }
    ~ShopWire() override {
        g_SetNetClient(&world.net);
        g_pClient = nullptr;
        client->Cleanup(0);
        BuySell.Init();
    }
    Bytes Next(int nId) {
        Bytes b;
        for (int i = 0; i < 20; ++i) {
            if (!game.nextPayload(b, 5000))
                break;
            if (!b.empty() && b[0] == nId)
                return b;
        }
        return {0xEE};
    }
    bool Serve(const Bytes &frame) {
        game.sendFrame(frame);
        for (int waited = 0; waited < 5000; ++waited) {
            unsigned int n = 0;
            const unsigned char *p = client->GetPackFromServer(n);
            if (!p)
                return false;
            if (n) {
                nettest::Play(Bytes(p, p + n));
                return true;
            }
            usleep(1000);
        }
        return false;
    }
    int Tick() {
        Advance(1001);
        brain.Active();
        return Me().m_cAI.m_btTownStep;
    }

    testsupport::AutoPlaySceneRecorder scene;
    testsupport::GameServer game;
    std::unique_ptr<CGameClient> client;
    bool ok = false;
};

TEST_F(ShopWire, AFullBagRefusalEndsTheLifePurchaseAndTheRepairIsSent) {
    ASSERT_TRUE(ok);
    brain.m_Set.m_bBuyLifePotion = 1;
    brain.m_Set.m_byLifePotionBuyCount = 12;
    brain.m_Set.m_bRepair = 1;
    testsupport::ItemSpec s = testsupport::Equipment(7); // the head slot
    s.nDur = 50;
    s.base = {{0, 31, 100}};
    const int nHelm = testsupport::MakePoolItem(s);
    Item[nHelm].m_nPrice = 1000;
    ASSERT_GT(Me().m_ItemList.Add(nHelm, ITEM_PLACE_EQUIP, EQUIP_SLOT_HEAD, 0), 0);
    Me().m_cAI.m_btTownStep = 16;
    EXPECT_EQ(Tick(), 16);
    const Bytes buy = Next(C2S_BUY);
    ASSERT_EQ(buy.size(), 13u);
    EXPECT_EQ((std::vector<int32_t>{I32(buy, 1), I32(buy, 5), I32(buy, 9)}), (std::vector<int32_t>{0, LIFE_COLUMN, 12}));
    // The shop answers that the bag is full.
    ASSERT_TRUE(Serve(testsupport::WriteShowMsg(KPlayerAIBrain::SHOP_RESULT_BAG_FULL)));
    EXPECT_EQ(brain.m_bMedicineShopMsg, 1);
    EXPECT_EQ(Tick(), 17);
    EXPECT_EQ(Tick(), 18); // no mana wanted
    EXPECT_EQ(Tick(), 18);
    const Bytes repair = Next(C2S_REPAIR);
    ASSERT_EQ(repair.size(), 5u);
    EXPECT_EQ(static_cast<uint32_t>(I32(repair, 1)), Item[nHelm].GetID());
    EXPECT_EQ(brain.m_bRepairPending, 1);
}

} // namespace
