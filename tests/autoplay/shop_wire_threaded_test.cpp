/*
 * Runs the potion purchase and the repair over a real loopback connection and checks the bytes
 * that the client sends. The fixture joins the brain's test world with the loopback game: the
 * brain's requests are read with Next, and answers go back through the client's handlers with
 * Serve. The scene recorder reports the shop as open, so no shop window is needed. The test moves
 * the service from step 16 to 18, one tick at a time.
 */
#include <gtest/gtest.h>

#include "core/player/buy_sell.h"
#include "support/auto_play_scene_recorder.h"
#include "support/chat_msg_writer.h"
#include "tests/autoplay/brain_world.h"
#include "tests/autoplay/loopback_game.h"
#include "tests/autoplay/potion_shop.h"

namespace {

using testsupport::Bytes;

int32_t I32(const Bytes &p, size_t at) {
    return static_cast<int32_t>(p[at] | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                                uint32_t(p[at + 3]) << 24);
}

// The potion purchase and the repair at the medicine seller against the game server on loopback.
class ShopWire : public BrainWorld, public LoopbackGame {
public:
    enum { CITY = 1, LIFE_COLUMN = 8 };

    ShopWire() {
        world.World().m_SubWorldID = world.World().m_nMapID = CITY;
        MyNpc().m_FightMode = 0;
        EXPECT_TRUE(LoadPotionShop(world.dir.path(), LIFE_COLUMN));
        Me().m_nBuySellShop = 0;
        Me().m_nBuySellWord = 0;
        Me().m_btPriceRate = 100;
        // Far more than the purchase costs: 12 potions at 10 are 120, so money does not limit the
        // count.
        Me().m_ItemList.SetMoney(100000, 0, 0);
        scene.shop = 1;
        Ready();
    }
    ~ShopWire() override {
        // Puts the world's network client back while both bases still exist; the loopback client
        // is destroyed after this body.
        Close(&world.net);
        BuySell.Init();
    }
    int Tick() {
        // Just over 1000 ms, so each call makes one service step due.
        Advance(1001);
        brain.Active();
        return Me().m_cAI.m_btTownStep;
    }

    testsupport::AutoPlaySceneRecorder scene;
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
    // After the id byte come three numbers of four bytes, 1 + 12 = 13 in all: shop 0, column 8 and
    // 12 pieces.
    EXPECT_EQ((std::vector<int32_t>{I32(buy, 1), I32(buy, 5), I32(buy, 9)}), (std::vector<int32_t>{0, LIFE_COLUMN, 12}));
    // The shop answers that the bag is full.
    ASSERT_TRUE(Serve(testsupport::WriteShowMsg(KPlayerAIBrain::SHOP_RESULT_BAG_FULL)));
    EXPECT_EQ(brain.m_bMedicineShopMsg, 1);
    // The refusal is taken up at the next tick, which leaves the life potions and goes on to step
    // 17.
    EXPECT_EQ(Tick(), 17);
    EXPECT_EQ(Tick(), 18); // no mana wanted
    EXPECT_EQ(Tick(), 18);
    const Bytes repair = Next(C2S_REPAIR);
    ASSERT_EQ(repair.size(), 5u);
    EXPECT_EQ(static_cast<uint32_t>(I32(repair, 1)), Item[nHelm].GetID());
    EXPECT_EQ(brain.m_bRepairPending, 1);
}

} // namespace
