/*
 * Exercises the brain's quest runner and its fishing in a city map. Quest state is fed in through
 * the player's task values and the runner is moved by repeated AutoQuest calls, each acting on
 * m_nQuestStep and leaving the step for the next call. Planning helpers such as GetQuestNextPlan
 * and GetQuestValidItem are also called directly. Outcomes are read from the recorded notes, scene
 * calls, client commands and sent messages. Tasks, the lock, the item pool and the stall view are
 * shared globals, so they are reset between tests or cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/store_item.h"
#include "support/auto_play_scene_recorder.h"
#include "support/holder_msg_writer.h"
#include "tests/autoplay/brain_world.h"

namespace {

using testsupport::ItemSpec;

// Recorded messages are in TCVN3 while these literals are UTF-8, so expected text must pass
// through here before it is compared.
std::string Tcvn(const char *p) {
    return g_Utf8ToTcvn(p);
}

// The quest runner and fishing in a city, out of fight mode.
class QuestTest : public BrainWorld {
public:
    enum { CITY = 1 };

    QuestTest() {
        world.World().m_SubWorldID = world.World().m_nMapID = CITY;
        MyNpc().m_FightMode = 0;
        // A row is one quest kind: plan numbers as digits, a switch digit for each position (2 on,
        // 1 off), and the buying limit. In the first row, plan 8 is fifth and the fifth switch
        // digit is 1, so that plan is skipped.
        const int rows[6][3] = {{356789111, 222212111, 1}, {235678911, 222221211, 1}, {345678911, 222221211, 1},
                                {435678911, 222221211, 1}, {435678911, 222221211, 1}, {435678911, 222221211, 1}};
        std::memcpy(brain.m_Set.m_QuestOrder, rows, sizeof(rows));
        brain.m_Set.m_nQuestItemSources = 221111111;
        brain.m_Set.m_bAutoQuest = 1;
        Ready();
        // Starting the fixture may already send messages or leave notes; both are emptied so that
        // the tests can compare exact counts and texts.
        ClearSent();
        world.notes.messages.clear();
    }
    ~QuestTest() override {
        // Saved task values stay with the global player, so a quest set by one test would
        // otherwise still be active in the next.
        for (int id : {10, 11, 13, 14, 15, 16, 29})
            Me().m_cTask.SetSaveVal(id, 0);
        Me().SetLockState(0);
    }

    void Task(int nId, int nValue) { Me().m_cTask.SetSaveVal(nId, nValue); }
    // The runner's last status message.
    std::string LastStatus() const {
        const std::string head = Tcvn("[Đang làm Dã Tẩu]");
        for (auto it = world.notes.messages.rbegin(); it != world.notes.messages.rend(); ++it)
            if (it->compare(0, head.size(), head) == 0)
                return it->substr(0, it->rfind('|')); // without the recorder's "|type/kind/priority"
        return std::string();
    }
    bool Said(const char *pUtf8) const {
        const std::string t = Tcvn(pUtf8);
        for (const auto &m : world.notes.messages)
            if (m.find(t) != std::string::npos)
                return true;
        return false;
    }
    // Plans in turn until 0 or 9.
    std::vector<int> Plans() {
        std::vector<int> out;
        // GetQuestNextPlan moves this position on by itself, so it is set to the start once and
        // not inside the loop. An order word has nine digits, so 12 rounds are enough, and the
        // bound stops a planner that never ends.
        brain.m_byPlanIndex = 0;
        for (int i = 0; i < 12; ++i) {
            const int n = brain.GetQuestNextPlan();
            out.push_back(n);
            if (n == 0 || n == 9)
                break;
        }
        return out;
    }

    testsupport::AutoPlaySceneRecorder scene;
};

TEST_F(QuestTest, CompletionPlans) {
    // With 100 in money and task 10 at 0, plans 5 and 7 drop out and 3 and 9 remain. Turning on
    // the fifth position adds plan 8. In 211111111 the digit after the 2 ends the list, giving 2
    // and then 0.
    struct Case {
        int nOrder, nEnable, nMoney, nTask10;
        std::vector<int> plans;
    } cases[] = {
        {356789111, 222212111, 6000000, 150, {3, 5, 7, 9}},
        {356789111, 222212111, 100, 0, {3, 9}},
        {356789111, 222222222, 6000000, 150, {3, 5, 7, 8, 9}},
        {211111111, 222222222, 0, 0, {2, 0}},
        {1234567890, 222222222, 0, 0, {0}}, // a word beyond nine digits has no digits
    };
    Task(16, 100000060); // a map-chart quest: row 404
    for (const Case &c : cases) {
        brain.m_Set.m_QuestOrder[KPlayerAIBrain::ORDER_MAP_CHART][0] = c.nOrder;
        brain.m_Set.m_QuestOrder[KPlayerAIBrain::ORDER_MAP_CHART][1] = c.nEnable;
        brain.m_Set.m_QuestOrder[KPlayerAIBrain::ORDER_MAP_CHART][2] = 7;
        Me().m_ItemList.SetMoney(c.nMoney / 2, c.nMoney - c.nMoney / 2, 0);
        Task(10, c.nTask10);
        // Cleared so that the 7 checked below must come from this round, where choosing plan 3
        // copies the row's third value.
        brain.m_nQuestBuyLimit = 0;
        EXPECT_EQ(Plans(), c.plans) << c.nOrder << " " << c.nEnable << " " << c.nMoney;
        if (c.plans[0] == 3) {
            EXPECT_EQ(brain.m_nQuestBuyLimit, 7);
        }
    }
}

TEST_F(QuestTest, AMoneyQuestAlreadyCarriedGoesStraightToTheReward) {
    Task(16, 100000050);
    Task(15, 1000);
    // The bag's 2000 already covers the 1000 asked for, so the 5000 in the chest must stay there
    // although a storage keeper stands 40 away.
    Me().m_ItemList.SetMoney(2000, 5000, 0);
    KNpc &keeper = world.AddNpc(300, 3, 0, X + 40, Y);
    keeper.m_TemplateIndex = KPlayerAIBrain::STORAGE_KEEPER;
    brain.AutoQuest();
    EXPECT_EQ(brain.m_nQuestStep, 20000);
    EXPECT_EQ(LastStatus(), Tcvn("[Đang làm Dã Tẩu]|Bắt đầu nhận thưởng"));
    EXPECT_TRUE(Said("[Đang làm Dã Tẩu]"));
    // Neither a talk nor a withdrawal took place, which shows that the visit to the keeper was
    // skipped and not just finished early.
    EXPECT_EQ(Me().m_nTalkNpc, 0);
    EXPECT_TRUE(world.Named("SendClientCmdStoreMoney").empty());
}

// Every quest done: the runner goes off and the stop action follows; "Đi luyện công" switches
// the travel charm on, so the next tick starts the town trip.
TEST_F(QuestTest, StopActionsOnceEveryQuestIsDone) {
    Task(29, 20000000);
    struct Case {
        int nAction;
        std::vector<std::string> sceneCalls;
        int bTravelCharm, nStepAfterTick;
    } cases[] = {
        {KPlayerAIBrain::QUEST_STOP_NONE, {}, 0, KPlayerAIBrain::TOWN_STEP_IDLE},
        {KPlayerAIBrain::QUEST_STOP_LEAVE, {"LeaveGame"}, 0, KPlayerAIBrain::TOWN_STEP_IDLE},
        {KPlayerAIBrain::QUEST_STOP_TRAIN, {}, 1, 2},
    };
    for (const Case &c : cases) {
        // AutoQuest switches itself off in each case, so the switch has to be set again, and the
        // trip state goes back to idle so that a step of 2 can only come from this round.
        brain.m_Set.m_bAutoQuest = 1;
        brain.m_Set.m_nQuestStopAction = c.nAction;
        Me().m_cAI.m_nQuestRoute = 0;
        Me().m_cAI.m_btTownStep = KPlayerAIBrain::TOWN_STEP_IDLE;
        brain.m_bTownDone = 0;
        scene.calls.clear();
        world.notes.messages.clear();
        brain.AutoQuest();
        EXPECT_TRUE(Said("Tắt tự động làm nhiệm vụ vì da hoan thanh tat ca nhiem vu")) << c.nAction;
        EXPECT_EQ(brain.m_Set.m_bAutoQuest, 0) << c.nAction;
        EXPECT_EQ(scene.calls, c.sceneCalls) << c.nAction;
        EXPECT_EQ(Me().m_cAI.m_nQuestRoute, c.bTravelCharm) << c.nAction;
        EXPECT_EQ(brain.m_Set.m_bGotoTrainMap, 0) << c.nAction;
        Advance(1001);
        // The stop action only sets the charm switch; it is this following tick that reads it and
        // moves the town trip to step 2.
        brain.Active();
        EXPECT_EQ(Me().m_cAI.m_btTownStep, c.nStepAfterTick) << c.nAction;
    }
}

TEST_F(QuestTest, ALockThatDoesNotOpenSwitchesTheRunnerOff) {
    Me().SetLockState(1);
    std::strcpy(brain.m_szSavePw, "4321");
    // Each call with the chest locked sends one unlock command. Nine leave the runner on; the
    // tenth is still sent, and the same call then gives up.
    for (int i = 0; i < 9; ++i)
        brain.AutoQuest();
    EXPECT_EQ(Sent(C2S_TEXT_CMD), 9);
    EXPECT_EQ(brain.m_Set.m_bAutoQuest, 1);
    brain.AutoQuest();
    EXPECT_EQ(Sent(C2S_TEXT_CMD), 10);
    EXPECT_EQ(brain.m_Set.m_bAutoQuest, 0);
    EXPECT_TRUE(Said("Tắt tự động làm nhiệm vụ vì không thể mở khóa rương"));
    brain.m_szSavePw[0] = 0;
}

TEST_F(QuestTest, AStepThatDoesNotMoveRestarts) {
    Task(16, 100000060);
    Task(15, 5); // five map pieces wanted, none yet
    brain.m_nQuestStep = 8008; // the town services make the trip; the runner only waits
    brain.m_byPlanIndex = 1;
    EXPECT_EQ(brain.GetQuestOutDoor(), 1);
    // The step may stay the same for 19 calls; the twentieth makes the runner plan again and leave
    // step 8008.
    for (int i = 0; i < 19; ++i)
        brain.AutoQuest();
    EXPECT_EQ(brain.m_nQuestStep, 8008);
    brain.AutoQuest();
    EXPECT_NE(brain.m_nQuestStep, 8008);
    EXPECT_EQ(brain.m_byPlanIndex, 1); // planned afresh from the first position
    Task(16, 100000040);
    // The step is put back because the restart changed it. The answers 1, 2 and 0 then come from
    // three different quest words at the same step.
    brain.m_nQuestStep = 8008;
    EXPECT_EQ(brain.GetQuestOutDoor(), 2);
    Task(16, 110000060);
    EXPECT_EQ(brain.GetQuestOutDoor(), 0);
}

TEST_F(QuestTest, StallItemsWithinTheLimitAreBought) {
    // An item quest for row 51 ("Lam Thủy Tinh", genre 4 detail 238).
    Task(16, 110000012);
    ASSERT_NE(KPlayerAIBrain::QuestItemRow(51), nullptr);
    EXPECT_STREQ(KPlayerAIBrain::QuestItemRow(51)->szName, Tcvn("Lam Thủy Tinh").c_str());
    // The table's name ends in a space and is compared byte for byte, so the space in this literal
    // has to stay.
    EXPECT_STREQ(KPlayerAIBrain::QuestItemRow(30)->szName, Tcvn("Dương Chỉ Bạch Ngọc ").c_str());
    // Rows are counted from 1: both 0 and 83 give a null pointer, so a caller has to check before
    // reading a name.
    EXPECT_EQ(KPlayerAIBrain::QuestItemRow(0), nullptr);
    EXPECT_EQ(KPlayerAIBrain::QuestItemRow(83), nullptr);
    Me().m_ItemList.SetMoney(1000000, 0, 0);
    brain.m_nQuestBuyLimit = 2;
    ItemSpec s;
    s.nGenre = 4;
    s.nDetail = 238;
    const int nItem = testsupport::MakePoolItem(s);
    // The limit counts in units of 10,000: a limit of 2 allows a price of 20000 but not 20001. A
    // price of 0 is refused as well, so an item without a price is never bought.
    Item[nItem].m_nServerValue = 20001;
    EXPECT_EQ(brain.GetQuestValidItem(nItem), 0);
    Item[nItem].m_nServerValue = 20000;
    EXPECT_EQ(brain.GetQuestValidItem(nItem), 1);
    Item[nItem].m_nServerValue = 0;
    EXPECT_EQ(brain.GetQuestValidItem(nItem), 0);
    Item[nItem].m_nServerValue = 20000;
    // The price is acceptable again here, so the changed detail alone causes the refusal; it is
    // put back for the stall purchase below.
    Item[nItem].m_nDetailType = 239;
    EXPECT_EQ(brain.GetQuestValidItem(nItem), 0);
    Item[nItem].m_nDetailType = 238;
    EXPECT_EQ(brain.GetQuestValidItem(0), 0);
    EXPECT_EQ(brain.GetQuestValidItem(MAX_ITEM), 0);
    // A row outside the table matches nothing.
    Task(16, 110000992);
    EXPECT_EQ(brain.GetQuestValidItem(nItem), 0);
    Task(16, 110000012);
    // The stall view holds it at page 2, slot 3: bought there.
    KNpc &seller = world.AddNpc(300, 1, -1, X + 100, Y);
    std::strcpy(seller.m_StallName, "stall");
    std::strcpy(seller.m_Name, "Ann");
    // The runner enters the purchase at step 13000 with the seller's index and the step to return
    // to already set, as if it had just found the stall.
    brain.m_nStallOwner = 300;
    brain.m_nQuestReturnStep = 7003;
    brain.m_nQuestStep = 13000;
    // The first call only asks to see the stall and moves to 13001; buying has to wait until the
    // stall's contents have arrived.
    brain.AutoQuest();
    EXPECT_EQ(brain.m_nQuestStep, 13001);
    EXPECT_NE(LastStatus().find(Tcvn("|Xem bày bán của ") + "Ann"), std::string::npos);
    // The server's stall messages: the item at page 2, cell 3, then the owner.
    testsupport::StoreRecord r;
    r.dwID = 4242, r.nGenre = 4, r.nDetail = 238, r.nPage = 2, r.nCell = 3, r.nServerValue = 20000;
    const auto item = testsupport::StoreItemMsg(r);
    g_cStoreItem.GetItem(item.data(), static_cast<int>(item.size()));
    const auto owner = testsupport::ViewStoreItemMsg(seller.m_dwID);
    g_cStoreItem.GetData(owner.data(), static_cast<int>(owner.size()));
    // Cells of the pages are interleaved: the position is the cell times the number of pages, plus
    // the page, so page 2, cell 3 is 3 * STORE_PAGES + 2.
    const int nStall = g_cStoreItem.GetCell(3 * STORE_PAGES + 2);
    ASSERT_GT(nStall, 0);
    ASSERT_EQ(Item[nStall].m_nServerValue, 20000);
    Item[nStall].m_wGenre = 4; // the fixture has no table for genre 4
    ClearSent();
    brain.AutoQuest();
    // The command carries the seller's id, the price and the item's server id 4242, and ends with
    // page 2 and cell 3, so the purchase names the exact place that was viewed.
    EXPECT_EQ(world.Named("SendClientCmdBuyStore"),
              std::vector<std::string>{"SendClientCmdBuyStore " + std::to_string(seller.m_dwID) + " 20000 " +
                                       "4242 1 2 3"});
    EXPECT_EQ(brain.m_nQuestStep, 13002);
    // The stall view is global, and its item would otherwise remain for later tests.
    g_cStoreItem.Clear();
}

TEST_F(QuestTest, PlanFourShowsItsLabel) {
    Task(16, 100000020); // a fortune quest: row 408, plan 4 first
    Task(13, 5);
    Task(15, 10);
    brain.AutoQuest();
    EXPECT_NE(LastStatus().find(Tcvn("(Sử dụng vật phẩm)")), std::string::npos);
    EXPECT_EQ(brain.m_nQuestStep, 14000);
}

TEST_F(QuestTest, NoQuestTravelsToTheGiver) {
    // The first call finds no quest, so it only sets the travel step 10000 and notes step 1 as the
    // place to resume; the journey is tried on the next call.
    brain.AutoQuest();
    EXPECT_EQ(LastStatus(), Tcvn("[Đang làm Dã Tẩu]|Chưa nhận nhiệm vụ. Di chuyển đến Dã Tẩu"));
    EXPECT_EQ(brain.m_nQuestStep, 10000);
    EXPECT_EQ(brain.m_nQuestReturnStep, 1);
    // No giver near and no travel charm: off.
    brain.AutoQuest();
    EXPECT_EQ(brain.m_Set.m_bAutoQuest, 0);
    EXPECT_NE(LastStatus().find(Tcvn("|Tắt tự động làm nhiệm vụ vì không có Thần Hành Phù trong hành trang")),
              std::string::npos);
}

TEST_F(QuestTest, Fishing) {
    // Each failing case breaks one condition (map, fight mode or bait) and meets the others, so
    // its message can be matched to that cause.
    struct Case {
        const char *name;
        int nMap, nFight, bRod, bBait;
        const char *pText;
        int bStaysOn;
    } cases[] = {
        {"map 78", 78, 0, 1, 1,
         "Bạn chỉ có thể tiến hành câu cá tại thành Dương Châu. Tắt tự động câu cá!", 0},
        {"fight mode", 80, 1, 1, 1,
         "Bạn chỉ có thể tiến hành câu cá trong trạng thái phi chiến đấu. Tắt tự động câu cá!", 0},
        {"no bait", 80, 0, 1, 0, "Bạn không có cần hoặc mồi câu. Tắt tự động câu cá!", 0},
        {"rod and bait", 80, 0, 1, 1, "Bắt đầu câu cá", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Me().m_ItemList.RemoveAll();
        // Bag, list and pool are all reset so that a rod or bait from the case before cannot
        // satisfy the check in this one.
        Me().m_ItemList.Init(CLIENT_PLAYER_INDEX);
        ItemSet.Init();
        world.notes.messages.clear();
        ClearSent();
        brain.m_nFishTime = 0;
        // This field counts casts that led to no fishing, so it is cleared together with the cast
        // time; otherwise an earlier case would bring the limit closer.
        Me().m_cAI.m_nTownStepTimer = 0;
        world.World().m_SubWorldID = c.nMap;
        MyNpc().m_FightMode = c.nFight;
        brain.m_Set.m_bAutoFishing = 1;
        ItemSpec s;
        s.nGenre = KPlayerAIBrain::GENRE_QUEST_TOOL;
        if (c.bRod) {
            s.nDetail = KPlayerAIBrain::DETAIL_FISHING_ROD;
            const int n = Bag(s, 0, 0);
            std::strcpy(Item[n].m_szName, Tcvn("Cần câu").c_str());
        }
        if (c.bBait) {
            s.nDetail = KPlayerAIBrain::DETAIL_BAIT_1;
            Bag(s, 1, 0);
        }
        EXPECT_EQ(brain.AutoFishing(), c.bStaysOn);
        EXPECT_TRUE(Said(c.pText));
        EXPECT_EQ(brain.m_Set.m_bAutoFishing, c.bStaysOn);
        // A successful start casts once by using one item; a refusal sends nothing, so the
        // expected count equals the flag.
        EXPECT_EQ(Sent(C2S_USE_ITEM), c.bStaysOn);
    }
    // Not again within 5 s; five casts without fishing end it.
    Advance(4999);
    brain.AutoFishing();
    EXPECT_EQ(Sent(C2S_USE_ITEM), 1);
    // Four more casts make five in a row. The call after them switches fishing off without sending
    // a sixth.
    for (int i = 0; i < 4; ++i) {
        Advance(5000);
        EXPECT_EQ(brain.AutoFishing(), 1);
    }
    EXPECT_EQ(Sent(C2S_USE_ITEM), 5);
    Advance(5000);
    EXPECT_EQ(brain.AutoFishing(), 0);
    EXPECT_TRUE(Said("Câu cá liên tiếp thất bại. Tắt tự động câu cá!"));
    EXPECT_EQ(brain.m_Set.m_bAutoFishing, 0);
    // Fishing in progress keeps it on and the count at 0.
    brain.m_Set.m_bAutoFishing = 1;
    // Three failed casts are set up and the scene reports fishing, so the drop to 0 shows that one
    // success wipes out the earlier failures.
    Me().m_cAI.m_nTownStepTimer = 3;
    scene.fishing = 1;
    EXPECT_EQ(brain.AutoFishing(), 1);
    EXPECT_EQ(Me().m_cAI.m_nTownStepTimer, 0);
}

} // namespace
