/*
 * Plays two whole town trips between the client's brain and a loopback game server. Each Tick
 * moves the clock and runs the brain once, Next takes a message the client sent, and Serve feeds a
 * server message into the client's handlers. The trips are state machines on m_btTownStep, so the
 * order of ticks and replies is part of what is tested. One trip deposits money at the storage
 * keeper, the other picks a training map through the travel-charm menus.
 */
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "support/auto_play_scene_recorder.h"
#include "support/holder_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "tests/autoplay/brain_world.h"
#include "tests/autoplay/loopback_game.h"

// Declared beside the script actions, whose header clashes with the protocol table's names.
extern int g_bUISelIntelActiveWithServer;

namespace {

using testsupport::Bytes;

// Reads four bytes with the lowest first. The upper bytes are widened to unsigned before the
// shift, since a top byte of 128 or more would not fit a signed int. The caller must make sure
// that at + 3 is inside the message, so the tests assert the size first.
uint32_t U32(const Bytes &p, size_t at) {
    return p[at] | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// The town services against the game server on loopback: the server reads each client message
// and plays the dialogs and the money replies, which the client walks into its real handlers.
class TownWire : public BrainWorld, public LoopbackGame {
public:
    enum { CITY = 1, KEEPER = 300 };

    // Sets up what the trips rely on: a player in the city outside fight mode, a travel charm in
    // the bag and a storage keeper 40 units away. Bag returns the index into Item, which the
    // deposit test uses to compare the charm's ID with the one sent.
    TownWire() {
        world.World().m_SubWorldID = world.World().m_nMapID = CITY;
        MyNpc().m_FightMode = 0;
        Me().m_cAI.m_nQuestRoute = 1;
        testsupport::ItemSpec charm;
        charm.nGenre = 5;
        charm.nDetail = 2;
        m_nCharm = Bag(charm, 4, 0);
        KNpc &keeper = world.AddNpc(KEEPER, 3, 0, X + 40, Y);
        keeper.m_TemplateIndex = KPlayerAIBrain::STORAGE_KEEPER;
        Ready();
        g_bUISelIntelActiveWithServer = 0;
    }
    ~TownWire() override {
        g_bUISelIntelActiveWithServer = 0;
        Close(&world.net);
    }
    // Returns the step after the brain has run, so a test can state the expected state change and
    // the tick that causes it on one line.
    int Tick() {
        Advance(1001);
        brain.Active();
        return Me().m_cAI.m_btTownStep;
    }

    testsupport::AutoPlaySceneRecorder scene;
    int m_nCharm = 0;
};

TEST_F(TownWire, DepositTripPlayedByTheServer) {
    ASSERT_TRUE(ok);
    // 5000 in the bag and 1000 in the box. The whole bag amount is to be deposited, which should
    // end as 0 and 6000.
    Me().m_ItemList.SetMoney(5000, 1000, 0);
    EXPECT_EQ(Tick(), 2);
    EXPECT_EQ(Tick(), 19);
    EXPECT_EQ(Tick(), 27);
    EXPECT_EQ(Tick(), 28);
    EXPECT_EQ(Tick(), 29);
    Bytes use = Next(C2S_USE_ITEM);
    ASSERT_EQ(use.size(), 9u);
    EXPECT_EQ(use[0], C2S_USE_ITEM);
    EXPECT_EQ(U32(use, 1), Item[m_nCharm].GetID());
    // The travel-charm menu.
    testsupport::ScriptAction menu;
    menu.nCount = 10, menu.bRes = 1, menu.bWait = 1;
    menu.field = testsupport::NumberField(10195, "|a|b|c|d|e|f|g|h|i|j");
    ASSERT_TRUE(Serve(testsupport::ScriptActionMsg(menu)));
    // The step changes from 29 to 30 inside the message handler, with no tick. The answer itself
    // goes out on the next tick.
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 30);
    EXPECT_EQ(Tick(), 31);
    Bytes answer = Next(C2S_SELECT_FROM_UI);
    ASSERT_EQ(answer.size(), 9u);
    EXPECT_EQ(answer[0], C2S_SELECT_FROM_UI);
    EXPECT_EQ(U32(answer, 1), uint32_t(KPlayerAIBrain::CHARM_STORAGE));
    EXPECT_EQ(U32(answer, 5), 1u);
    EXPECT_EQ(Tick(), 32);
    Bytes talk = Next(C2S_DIALOG_NPC);
    ASSERT_EQ(talk.size(), 5u);
    EXPECT_EQ(talk[0], C2S_DIALOG_NPC);
    EXPECT_EQ(U32(talk, 1), Npc[KEEPER].m_dwID);
    // The storage box opens: the query, the server's references, the submit, the done reply.
    scene.storageBox = 1;
    // The step stays at 32 over several ticks while query, reply and submit go back and forth.
    // Progress in this part shows in the brain's money fields rather than in the step.
    EXPECT_EQ(Tick(), 32);
    Bytes query = Next(C2S_NOTIFY);
    ASSERT_GE(query.size(), 6u);
    EXPECT_EQ(query[0], C2S_NOTIFY);
    EXPECT_EQ(query[1], CLIENT_NOTIFY_AUTO_MONEY);
    EXPECT_EQ(U32(query, 2), 1u);
    testsupport::AutoMoneyReply r;
    // The references and the token are arbitrary but different, so each can be recognised when the
    // client sends it back in the submit message.
    r.refA = 7, r.refB = 9, r.token = 55, r.request = 1, r.money = 5000, r.store = 1000;
    ASSERT_TRUE(Serve(testsupport::AutoMoneyReplyMessage(r)));
    EXPECT_EQ(brain.m_nMoneyToken, 55);
    EXPECT_EQ(Tick(), 32);
    Bytes submit = Next(KPlayerAIBrain::MONEY_MSG);
    ASSERT_EQ(submit.size(), 20u);
    // After the four leading bytes come refA 7, refB 9, the token 55 and the amount, each in four
    // bytes with the lowest first: 0x88, 0x13 is 0x1388, or 5000.
    EXPECT_EQ(submit, (Bytes{249, 1, 1, 0, 7, 0, 0, 0, 9, 0, 0, 0, 55, 0, 0, 0, 0x88, 0x13, 0, 0}));
    // A reply of another amount is ignored and leaves the money alone.
    r.step = KPlayerAIBrain::MONEY_REPLY_DONE, r.request = 55, r.token = 56, r.amount = 4999;
    r.money = 0, r.store = 6000;
    ASSERT_TRUE(Serve(testsupport::AutoMoneyReplyMessage(r)));
    EXPECT_EQ(brain.m_bMoneyDone, 0);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_BAG), 5000);
    r.amount = 5000;
    ASSERT_TRUE(Serve(testsupport::AutoMoneyReplyMessage(r)));
    EXPECT_EQ(brain.m_bMoneyDone, 1);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_BAG), 0);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_BOX), 6000);
    // The step reaches 42 only on the tick after the accepted reply, and m_bTownDone is set by
    // then.
    EXPECT_EQ(Tick(), 42);
    EXPECT_EQ(brain.m_bTownDone, 1);
}

TEST_F(TownWire, TrainingTripPlayedByTheServer) {
    ASSERT_TRUE(ok);
    MyNpc().m_Level = 35;
    brain.m_Set.m_byTrainPlace = 3;
    // Starts in the middle of the state machine, at the training part, so the deposit steps are
    // not needed.
    Me().m_cAI.m_btTownStep = 33;
    EXPECT_EQ(Tick(), 34);
    EXPECT_EQ(Tick(), 35);
    EXPECT_EQ(Next(C2S_USE_ITEM).size(), 9u);
    // Here bRes is 1 and the field starts with a number. The two later menus set bRes to 0 and
    // send their title as text.
    testsupport::ScriptAction q;
    q.nCount = 10, q.bRes = 1, q.bWait = 1;
    q.field = testsupport::NumberField(10195, "|a|b|c|d|e|f|g|h|i|j");
    ASSERT_TRUE(Serve(testsupport::ScriptActionMsg(q)));
    EXPECT_EQ(Tick(), 37);
    // The place list: "Rời khỏi" first, 8 answers; then the band of levels 30-39: 6 answers.
    const std::string leave = g_Utf8ToTcvn("Rời khỏi");
    q.nCount = 8, q.bRes = 0;
    q.field = g_Utf8ToTcvn("Thần hành phù, đi đến nơi ngươi muốn") + "|" + leave + "|b|c|d|e|f|g|h";
    ASSERT_TRUE(Serve(testsupport::ScriptActionMsg(q)));
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 38);
    EXPECT_EQ(Tick(), 39);
    // The leave entry is last in this menu but first in the one before, so the client can't rely
    // on a fixed place for it.
    q.nCount = 6;
    q.field = g_Utf8ToTcvn("Hãy lựa chọn nơi cần đến") + "|a|b|c|d|e|" + leave;
    ASSERT_TRUE(Serve(testsupport::ScriptActionMsg(q)));
    EXPECT_EQ(Me().m_cAI.m_btTownStep, 40);
    EXPECT_EQ(Tick(), 41);
    // The answers were sent on the ticks to steps 37, 39 and 41 and are read only now, in sending
    // order: 1 for the charm menu, 4 for the place list and 2 for the map list.
    std::vector<uint32_t> answers;
    for (int i = 0; i < 3; ++i) {
        const Bytes a = Next(C2S_SELECT_FROM_UI);
        ASSERT_EQ(a.size(), 9u);
        EXPECT_EQ(U32(a, 5), 1u);
        answers.push_back(U32(a, 1));
    }
    EXPECT_EQ(answers, (std::vector<uint32_t>{1, 4, 2}));
    EXPECT_EQ(brain.m_bReturnArmed, 1);
    EXPECT_EQ(brain.m_nReturnKind, int(KPlayerAIBrain::RETURN_TRAINING));
    EXPECT_EQ(brain.m_nReturnTargetMap, 4);
}

} // namespace
