/*
 * Follows the exchange that moves money between bag and storage box during the town steps. The
 * brain first asks for references with a notify, then submits a transfer carrying them, and goes
 * on to the next step once a matching done reply has come in. ProcessAutoMoney stands for one tick
 * and does the sending; NoteAutoMoneyReply records an answer, which the next tick acts on. The
 * clock moves only by Advance, so the waits of 3 and 15 seconds are checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/auto_play_scene_recorder.h"
#include "support/player_skill_msg_writer.h"
#include "tests/autoplay/brain_world.h"

namespace {

using testsupport::AutoMoneyReply;
using testsupport::AutoMoneyReplyMessage;
using testsupport::Bytes;

// Reads four bytes with the lowest first: E0 93 04 00 gives 300000. The casts to uint32_t keep the
// shift by 24 out of the sign bit of int.
uint32_t U32(const std::vector<unsigned char> &p, size_t at) {
    return p[at] | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

class MoneyTest : public BrainWorld {
public:
    MoneyTest() {
        world.World().m_SubWorldID = world.World().m_nMapID = 1;
        MyNpc().m_FightMode = 0;
        // Scrolls to buy: the withdrawal has a purpose.
        brain.m_Set.m_bBuyPortalScroll = 1;
        brain.m_Set.m_byPortalScrollCount = 1;
        Ready();
        scene.storageBox = 1;
        // Clears what the setup itself may have sent, so that the tests count from zero.
        ClearSent();
    }
    // The server's references for this map.
    void References(int a = 7, int b = 9, int token = 55) {
        brain.m_nMoneyRefA = a;
        brain.m_nMoneyRefB = b;
        brain.m_nMoneyToken = token;
        brain.m_nMoneyMap = brain.CurrentMap();
    }
    // Submits and questions about a result share the first byte, so both are returned; byte 2
    // tells them apart.
    std::vector<std::vector<unsigned char>> Transfers() const {
        std::vector<std::vector<unsigned char>> out;
        for (const auto &p : world.net.packets)
            if (!p.empty() && p[0] == KPlayerAIBrain::MONEY_MSG)
                out.push_back(p);
        return out;
    }
    std::vector<std::string> Queries() const { return world.Named("SendClientCmdNotify"); }
    int Step() { return Me().m_cAI.m_btTownStep; }
    std::string Wait() const { return brain.m_szWaitMsg; }
    int Reply(const AutoMoneyReply &r) {
        const Bytes b = AutoMoneyReplyMessage(r);
        return brain.NoteAutoMoneyReply(b.data(), static_cast<int>(b.size()));
    }
    // The reply that matches the pending transfer.
    AutoMoneyReply Matching(uint8_t nStep) const {
        AutoMoneyReply r;
        r.step = nStep;
        r.direction = static_cast<uint8_t>(brain.m_nMoneyDirection);
        r.refA = brain.m_nMoneyRefA;
        r.refB = brain.m_nMoneyRefB;
        r.request = brain.m_nMoneyRequest;
        r.token = brain.m_nMoneyRequest + 1;
        r.amount = brain.m_nMoneyAmount;
        return r;
    }

    testsupport::AutoPlaySceneRecorder scene;
};

TEST_F(MoneyTest, AmountsOfWithdrawalAndDeposit) {
    // Step 7 fills the bag up to 5,000,000: with 4,990,000 in it, 10,000 of the 300,000 are moved.
    // Step 32 fills the box up to 1,000,000,000: at 999,999,000 there is room for 1,000 of the
    // 5,000. With nothing to move the step goes on, 7 to 19 and 32 to 42. A box balance one above
    // the limit is taken as not valid, and the step waits.
    struct Case {
        int nCash, nBox, nStep;
        int nDir, nAmount; // -1: nothing sent
        int nNextStep;
        const char *pText;
        int bWanted = 1; // something to buy in town
    } cases[] = {
        {4000000, 300000, 7, KPlayerAIBrain::MONEY_TO_BAG, 300000, 7, nullptr},
        {4990000, 300000, 7, KPlayerAIBrain::MONEY_TO_BAG, 10000, 7, nullptr},
        {5000000, 10000, 7, -1, 0, 19, nullptr},
        {1000, 0, 7, -1, 0, 19, nullptr},
        // Nothing to buy: straight on to step 19, no money taken out.
        {4000000, 300000, 7, -1, 0, 19, nullptr, 0},
        {5000, 999999000, 32, KPlayerAIBrain::MONEY_TO_BOX, 1000, 32, nullptr},
        {5000, 1000, 32, KPlayerAIBrain::MONEY_TO_BOX, 5000, 32, nullptr},
        {5000, 1000000000, 32, -1, 0, 42, "Ruong da day bac; bo qua buoc gui bac."},
        {0, 0, 32, -1, 0, 42, nullptr},
        {5000, 1000000001, 32, -1, 0, 32, "So du bac chua hop le; dang cho du lieu may chu."},
    };
    for (const Case &c : cases) {
        const std::string name = std::to_string(c.nCash) + "/" + std::to_string(c.nBox);
        // The reset has to come before References, because it clears the token as well as the
        // pending transfer.
        brain.ResetAutoTownTransactions();
        brain.m_szWaitMsg[0] = 0;
        ClearSent();
        References();
        Me().m_ItemList.SetMoney(c.nCash, c.nBox, 0);
        Me().m_cAI.m_btTownStep = static_cast<uint8_t>(c.nStep);
        brain.m_Set.m_bBuyPortalScroll = c.bWanted;
        EXPECT_EQ(brain.ProcessAutoMoney(c.nStep), 1);
        const auto sent = Transfers();
        if (c.nDir < 0) {
            EXPECT_TRUE(sent.empty()) << name;
            EXPECT_EQ(brain.m_bMoneyPending, 0) << name;
        } else {
            ASSERT_EQ(sent.size(), 1u) << name;
            const auto &m = sent[0];
            // Four single bytes are followed by four numbers of four bytes: both references, the
            // token and the amount, at 4, 8, 12 and 16. The size is asserted first so that U32
            // cannot read past the end.
            ASSERT_EQ(m.size(), 20u);
            EXPECT_EQ(m[1], KPlayerAIBrain::MONEY_MSG_KIND);
            EXPECT_EQ(m[2], KPlayerAIBrain::MONEY_OP_SUBMIT);
            EXPECT_EQ(m[3], c.nDir) << name;
            EXPECT_EQ(U32(m, 4), 7u);
            EXPECT_EQ(U32(m, 8), 9u);
            EXPECT_EQ(U32(m, 12), 55u);
            EXPECT_EQ(U32(m, 16), uint32_t(c.nAmount)) << name;
            EXPECT_EQ(brain.m_bMoneyPending, 1);
        }
        // A transfer that was just sent leaves the step where it is; it moves on after the reply.
        EXPECT_EQ(Step(), c.nNextStep) << name;
        if (c.pText) {
            EXPECT_NE(Wait().find(c.pText), std::string::npos) << name;
        }
    }
    // Nothing to buy and no references yet: no query either.
    brain.ResetAutoTownTransactions();
    brain.m_Set.m_bBuyPortalScroll = 0;
    Me().m_cAI.m_btTownStep = 7;
    ClearSent();
    brain.ProcessAutoMoney(7);
    EXPECT_EQ(Step(), 19);
    // Whether there is anything to buy is settled before references are asked for, so the step
    // moves on without a word to the server.
    EXPECT_TRUE(Queries().empty());
}

TEST_F(MoneyTest, QueryThenSubmitThenDone) {
    Me().m_ItemList.SetMoney(4000000, 300000, 0);
    Me().m_cAI.m_btTownStep = 7;
    // Without references: notify 99 with id 1, repeated with the same id after 3,000 ms.
    brain.ProcessAutoMoney(7);
    EXPECT_EQ(Queries(), (std::vector<std::string>{"SendClientCmdNotify 99 1"}));
    EXPECT_NE(Wait().find("Dang cho may chu ho tro xac nhan giao dich bac va gui so du moi."), std::string::npos);
    Advance(2999);
    brain.ProcessAutoMoney(7);
    EXPECT_EQ(Queries().size(), 1u);
    Advance(1);
    brain.ProcessAutoMoney(7);
    EXPECT_EQ(Queries(), (std::vector<std::string>{"SendClientCmdNotify 99 1", "SendClientCmdNotify 99 1"}));
    // The step-0 answer gives the references; the next tick submits.
    AutoMoneyReply answer;
    // The request has to repeat the id of the open query, here 1, or the answer is refused.
    answer.refA = 7, answer.refB = 9, answer.token = 55, answer.request = 1;
    answer.money = 4000000, answer.store = 300000;
    EXPECT_EQ(Reply(answer), 1);
    EXPECT_EQ(brain.m_nMoneyQueryId, 0);
    EXPECT_EQ(Reply(answer), 0); // the query is closed
    brain.ProcessAutoMoney(7);
    ASSERT_EQ(Transfers().size(), 1u);
    EXPECT_EQ(U32(Transfers()[0], 16), 300000u);
    EXPECT_EQ(brain.m_nMoneyReplyStep, KPlayerAIBrain::MONEY_REPLY_SUBMITTED);
    // A step-0 answer while the transfer is pending is refused.
    answer.request = 2;
    // Opens a query by hand with the id the answer carries, so that the pending transfer is the
    // one reason left to refuse it.
    brain.m_nMoneyQueryId = 2;
    EXPECT_EQ(Reply(answer), 0);
    brain.m_nMoneyQueryId = 0;
    // The done reply with the same fields: the step machine goes on.
    EXPECT_EQ(Reply(Matching(KPlayerAIBrain::MONEY_REPLY_DONE)), 1);
    EXPECT_EQ(Reply(Matching(KPlayerAIBrain::MONEY_REPLY_DONE)), 0); // already done
    brain.ProcessAutoMoney(7);
    EXPECT_EQ(brain.m_bMoneyPending, 0);
    EXPECT_EQ(Step(), 19);
}

TEST_F(MoneyTest, MismatchRetryRefusalAndReconnect) {
    Me().m_ItemList.SetMoney(5000, 1000, 0);
    Me().m_cAI.m_btTownStep = 32;
    References();
    // The bag holds 5,000 and the box has room, so the whole 5,000 is pending and the altered
    // reply names 5,001.
    brain.ProcessAutoMoney(32);
    ASSERT_EQ(Transfers().size(), 1u);
    // Another amount is ignored; the result is asked after 15 s (op 2).
    AutoMoneyReply other = Matching(KPlayerAIBrain::MONEY_REPLY_DONE);
    other.amount += 1;
    EXPECT_EQ(Reply(other), 0);
    Advance(14999);
    brain.ProcessAutoMoney(32);
    EXPECT_EQ(Transfers().size(), 1u);
    EXPECT_NE(Wait().find("Dang hoi may chu ket qua giao dich chuyen bac."), std::string::npos);
    Advance(1);
    brain.ProcessAutoMoney(32);
    ASSERT_EQ(Transfers().size(), 2u);
    EXPECT_EQ(Transfers()[1][2], KPlayerAIBrain::MONEY_OP_ASK);
    // An in-between reply: step 4 resubmits when everything is ready.
    EXPECT_EQ(Reply(Matching(KPlayerAIBrain::MONEY_REPLY_RESUBMIT)), 1);
    // The reply alone sends nothing. Another 15,000 ms go by, and then the tick submits again
    // where it would otherwise have asked.
    Advance(15000);
    brain.ProcessAutoMoney(32);
    ASSERT_EQ(Transfers().size(), 3u);
    EXPECT_EQ(Transfers()[2][2], KPlayerAIBrain::MONEY_OP_SUBMIT);
    // A refusal with code 9: its text, dropped after 3,000 ms, then asked anew.
    AutoMoneyReply refused = Matching(KPlayerAIBrain::MONEY_REPLY_REFUSED);
    refused.code = 9;
    EXPECT_EQ(Reply(refused), 1);
    EXPECT_EQ(Reply(Matching(KPlayerAIBrain::MONEY_REPLY_DONE)), 0); // refused stays refused
    Advance(1000);
    brain.ProcessAutoMoney(32);
    EXPECT_NE(Wait().find("Chuyen bac bi tu choi: so du thuc te khong du."), std::string::npos);
    EXPECT_EQ(brain.m_bMoneyPending, 1);
    // With the 1,000 ms before, this makes 3,000 since the refusal. Until then the transfer stays
    // pending so that its text can be shown.
    Advance(2000);
    brain.ProcessAutoMoney(32);
    EXPECT_EQ(brain.m_bMoneyPending, 0);
    ClearSent();
    brain.ProcessAutoMoney(32);
    // A fresh query shows that the references of the refused transfer are not used a second time.
    EXPECT_EQ(Queries().size(), 1u);
    // A reconnect with a transfer pending: the next tick asks at once.
    References(3, 4, 66);
    brain.ProcessAutoMoney(32);
    ASSERT_EQ(brain.m_bMoneyPending, 1);
    ClearSent();
    // No time passes between the submit and the next tick, so the question sent there comes from
    // the reconnect and not from the 15 second wait.
    brain.PlayerAIOnAutoMoneyReconnect();
    brain.ProcessAutoMoney(32);
    ASSERT_EQ(Transfers().size(), 1u);
    EXPECT_EQ(Transfers()[0][2], KPlayerAIBrain::MONEY_OP_ASK);
    // A failed send drops the transfer at once.
    world.net.connected = false;
    // Goes past the 15 seconds, so that a question is due and its sending fails.
    Advance(20000);
    brain.ProcessAutoMoney(32);
    EXPECT_EQ(brain.m_bMoneyPending, 0);
}

TEST_F(MoneyTest, RejectedRepliesChangeNothing) {
    Me().m_ItemList.SetMoney(5000, 1000, 0);
    References();
    brain.ProcessAutoMoney(32);
    ASSERT_EQ(brain.m_bMoneyPending, 1);
    // Each case spoils a reply that would otherwise be accepted. The balance is one above the
    // limit of 1,000,000,000, and the step 0 case also clears the amount so that the amount cannot
    // be the reason for the refusal.
    struct Case {
        const char *name;
        void (*spoil)(AutoMoneyReply &);
    } cases[] = {
        {"kind 2", [](AutoMoneyReply &r) { r.kind = 2; }},
        {"step 9", [](AutoMoneyReply &r) { r.step = 9; }},
        {"code 12", [](AutoMoneyReply &r) { r.code = 12; }},
        {"direction 2", [](AutoMoneyReply &r) { r.direction = 2; }},
        {"byte 6", [](AutoMoneyReply &r) { r.reserved[1] = 1; }},
        {"balance", [](AutoMoneyReply &r) { r.trade = 1000000001; }},
        {"another request", [](AutoMoneyReply &r) { r.request += 1; }},
        {"another reference", [](AutoMoneyReply &r) { r.refB += 1; }},
        {"another direction", [](AutoMoneyReply &r) { r.direction ^= 1; }},
        {"step 0 while pending", [](AutoMoneyReply &r) { r.step = 0, r.amount = 0; }},
    };
    // Kept to show that a refused reply leaves no trace, neither in the progress of the transfer
    // nor in the token.
    const int nReplyStep = brain.m_nMoneyReplyStep, nToken = brain.m_nMoneyToken;
    for (const Case &c : cases) {
        AutoMoneyReply r = Matching(KPlayerAIBrain::MONEY_REPLY_DONE);
        c.spoil(r);
        EXPECT_EQ(Reply(r), 0) << c.name;
        EXPECT_EQ(brain.m_bMoneyDone, 0) << c.name;
        EXPECT_EQ(brain.m_nMoneyReplyStep, nReplyStep) << c.name;
        EXPECT_EQ(brain.m_nMoneyToken, nToken) << c.name;
    }
    // Step 0 without a pending transfer but with token 0, without references, or with an amount.
    brain.ResetAutoTownTransactions();
    // Opens a query with id 5. An answer with references 7 and 9, token 55, amount 0 and request 5
    // would fit it, and each row below departs from that in one respect.
    brain.m_nMoneyQueryId = 5;
    struct Answer {
        const char *name;
        uint32_t refA, refB, token, amount, request;
    } answers[] = {{"token 0", 7, 9, 0, 0, 5},
                   {"no references", 0, 0, 55, 0, 5},
                   {"an amount", 7, 9, 55, 1, 5},
                   {"another query", 7, 9, 55, 0, 6}};
    for (const Answer &a : answers) {
        AutoMoneyReply r;
        r.refA = a.refA, r.refB = a.refB, r.token = a.token, r.amount = a.amount, r.request = a.request;
        EXPECT_EQ(Reply(r), 0) << a.name;
        EXPECT_EQ(brain.m_nMoneyToken, 0) << a.name;
        // The query stays open after a bad answer, so a proper one can still be taken.
        EXPECT_EQ(brain.m_nMoneyQueryId, 5) << a.name;
    }
    // A short reply is refused outright.
    const Bytes b = AutoMoneyReplyMessage(AutoMoneyReply{});
    // One byte less than the 40 given with the null pointer below; neither call may read the data.
    EXPECT_EQ(brain.NoteAutoMoneyReply(b.data(), 39), 0);
    EXPECT_EQ(brain.NoteAutoMoneyReply(nullptr, 40), 0);
}

} // namespace
