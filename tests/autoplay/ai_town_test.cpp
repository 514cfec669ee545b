/*
 * Walks the auto-play brain through its town round step by step: travel charm, storage keeper,
 * deposit and the trip back. A test lets service ticks pass and answers as the server would, by
 * feeding menu messages, money replies and position syncs into the normal handlers. Some steps
 * move on at a tick and others at the arrival of a menu, so ticks and menus have to come in the
 * order the round expects. Results are read from the packets sent, the waiting text, the trace and
 * the step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/script_action.h"
#include "support/auto_play_scene_recorder.h"
#include "support/holder_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "tests/autoplay/brain_world.h"

namespace {

using testsupport::AutoMoneyReply;
using testsupport::Bytes;
using testsupport::NumberField;
using testsupport::ScriptAction;

// Menu titles are written here in UTF-8 and have to be converted to the game's code page, in which
// the messages carry them.
std::string Tcvn(const char *p) {
    return g_Utf8ToTcvn(p);
}

// Reads four bytes, lowest first: 0x88 0x13 0 0 gives 5000. The casts come before the shifts so
// that a high byte of 128 or more does not overflow a signed int. The caller must make sure that
// at + 3 is inside the packet.
uint32_t U32(const std::vector<unsigned char> &p, size_t at) {
    return p[at] | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// The town services on a city map, out of fight mode, with the travel charm on and in the bag.
class TownTest : public BrainWorld {
public:
    enum { CITY = 1, KEEPER = 300, SELLER = 301, GROCER = 302 };

    // The charm's pool index is kept, because tests compare its id with the packet sent and take
    // it away. ClearSent() comes last, so the packet checks see just what the test causes.
    TownTest() {
        City(CITY);
        MyNpc().m_FightMode = 0;
        MyNpc().m_Level = 35;
        Me().m_cAI.m_nQuestRoute = 1;
        charm = Bag(Scroll(2), 4, 0);
        Npcs();
        Ready();
        g_bUISelIntelActiveWithServer = 0;
        ClearSent();
    }
    // The flag is global, so it is put back for the next test.
    ~TownTest() override { g_bUISelIntelActiveWithServer = 0; }

    void City(int nMap) { world.World().m_SubWorldID = world.World().m_nMapID = nMap; }
    static testsupport::ItemSpec Scroll(int nDetail) {
        testsupport::ItemSpec s;
        s.nGenre = 5;
        s.nDetail = nDetail;
        return s;
    }
    // The setting array runs parallel to KEEPER, SELLER and GROCER. They stand 40, 50 and 60 units
    // from X, near enough for a search limited to NPC_NEAR.
    void Npcs() {
        const int setting[] = {KPlayerAIBrain::STORAGE_KEEPER, KPlayerAIBrain::MEDICINE_SELLER, 216};
        for (int i = 0; i < 3; ++i) {
            KNpc &n = world.AddNpc(KEEPER + i, 3, 0, X + 40 + 10 * i, Y);
            n.m_TemplateIndex = setting[i];
        }
    }
    // One service tick.
    int Tick() {
        Advance(1001);
        brain.Active();
        return Step();
    }
    int Step() { return Me().m_cAI.m_btTownStep; }
    // Goes through the player's own message handler, so a menu can change the step at once,
    // without a tick.
    void Run(const ScriptAction &a) {
        const Bytes msg = testsupport::ScriptActionMsg(a);
        Me().OnScriptAction(msg.data(), static_cast<int>(msg.size()));
    }
    // Builds a menu that waits for an answer. bRes is 1 when the title is sent as a number, as in
    // CharmMenu, and 0 when the field holds the text itself.
    static ScriptAction Question(const std::string &field, int nCount, int bRes) {
        ScriptAction a;
        a.nKind = 0, a.nCount = nCount, a.bRes = bRes, a.bWait = 1, a.field = field;
        return a;
    }
    // Makes n answers split by '|', with the first or last replaced if given: Join(3, "x") is
    // "x|a1|a2". With n = 1 and both given, the last one wins.
    static std::string Join(int n, const std::string &first = "", const std::string &last = "") {
        std::string s;
        for (int i = 0; i < n; ++i) {
            std::string a = "a" + std::to_string(i);
            if (i == 0 && !first.empty())
                a = first;
            if (i + 1 == n && !last.empty())
                a = last;
            s += (i ? "|" : "") + a;
        }
        return s;
    }
    void CharmMenu() { Run(Question(NumberField(10195, "|" + Join(10)), 10, 1)); }
    // The leave entry is the first answer here but the last one in BandList, so the places in a
    // band start at index 0.
    void PlaceList() {
        Run(Question(Tcvn("Thần hành phù, đi đến nơi ngươi muốn") + "|" + Join(8, Tcvn("Rời khỏi")), 8, 0));
    }
    void BandList(int nCount) {
        Run(Question(Tcvn("Hãy lựa chọn nơi cần đến") + "|" + Join(nCount, "", Tcvn("Rời khỏi")), nCount, 0));
    }
    // The first byte of a packet is its message id. Copies are returned, so they stay valid after
    // ClearSent().
    std::vector<std::vector<unsigned char>> Of(int nId) const {
        std::vector<std::vector<unsigned char>> out;
        for (const auto &p : world.net.packets)
            if (!p.empty() && p[0] == nId)
                out.push_back(p);
        return out;
    }
    // The answers sent (message 96 with mark 1).
    std::vector<int> Answers() const {
        std::vector<int> out;
        for (const auto &p : Of(C2S_SELECT_FROM_UI)) {
            EXPECT_EQ(p.size(), 9u);
            EXPECT_EQ(U32(p, 5), 1u);
            out.push_back(static_cast<int>(U32(p, 1)));
        }
        return out;
    }
    std::string Wait() const { return brain.m_szWaitMsg; }
    // Hands the reply straight to the brain and gives back its verdict, which is 1 when the reply
    // is accepted.
    int Reply(const AutoMoneyReply &r) {
        const Bytes b = testsupport::AutoMoneyReplyMessage(r);
        return brain.NoteAutoMoneyReply(b.data(), static_cast<int>(b.size()));
    }

    testsupport::AutoPlaySceneRecorder scene;
    int charm = 0;
};

// With no service switched on, the round skips the shops (2, 19, 27), but carried money still
// sends it to the storage keeper. The charm is used at step 28, its menu moves 29 to 30, the
// answer goes out at 30 and the keeper is spoken to at 31.
TEST_F(TownTest, NothingToDoButMoneyGoesToTheDeposit) {
    Me().m_ItemList.SetMoney(5000, 1000, 0);
    std::vector<int> steps;
    steps.push_back(Step());
    for (int i = 0; i < 4; ++i)
        steps.push_back(Tick());
    EXPECT_EQ(steps, (std::vector<int>{0, 2, 19, 27, 28}));
    EXPECT_EQ(Tick(), 29);
    ASSERT_EQ(Of(C2S_USE_ITEM).size(), 1u); // the travel charm
    EXPECT_EQ(U32(Of(C2S_USE_ITEM)[0], 1), Item[charm].GetID());
    CharmMenu();
    EXPECT_EQ(Step(), 30);
    EXPECT_EQ(Tick(), 31);
    EXPECT_EQ(Answers(), (std::vector<int>{KPlayerAIBrain::CHARM_STORAGE}));
    EXPECT_EQ(Tick(), 32);
    ASSERT_EQ(Of(C2S_DIALOG_NPC).size(), 1u);
    EXPECT_EQ(Of(C2S_DIALOG_NPC)[0].size(), 5u);
    EXPECT_EQ(U32(Of(C2S_DIALOG_NPC)[0], 1), Npc[KEEPER].m_dwID);
    EXPECT_EQ(Me().m_nTalkNpc, int(KEEPER));
    // The storage box opens; query, answer, submit, done.
    scene.storageBox = 1;
    Tick();
    EXPECT_EQ(world.Named("SendClientCmdNotify"), (std::vector<std::string>{"SendClientCmdNotify 99 1"}));
    AutoMoneyReply r;
    // The request is 1, the number the query carried.
    r.refA = 7, r.refB = 9, r.token = 55, r.request = 1;
    ASSERT_EQ(Reply(r), 1);
    Tick();
    ASSERT_EQ(Of(KPlayerAIBrain::MONEY_MSG).size(), 1u);
    // All 5000 carried are deposited. The amount sits at offset 16 of the packet.
    EXPECT_EQ(U32(Of(KPlayerAIBrain::MONEY_MSG)[0], 16), 5000u);
    // The closing reply names the first reply's token, 55, as its request and brings a new token.
    r.step = KPlayerAIBrain::MONEY_REPLY_DONE, r.request = 55, r.token = 56, r.amount = 5000;
    ASSERT_EQ(Reply(r), 1);
    EXPECT_EQ(Tick(), 42);
    EXPECT_EQ(brain.m_bTownDone, 1);
    EXPECT_EQ(brain.m_nTownDoneMap, int(CITY));
}

// Map 2 is no service map, so the first tick jumps to the end. The map is noted with the done
// flag, and further ticks there must send nothing.
TEST_F(TownTest, OutsideTheCitiesTheCycleIsSkipped) {
    City(2);
    EXPECT_EQ(Tick(), 42);
    EXPECT_NE(Wait().find("Dich vu ve thanh chi ho tro 7 thanh chinh; bo qua mua ban/sua chua o map nay."),
              std::string::npos);
    EXPECT_EQ(brain.m_bTownDone, 1);
    EXPECT_EQ(brain.m_nTownDoneMap, 2);
    ClearSent();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Tick(), 42);
    EXPECT_TRUE(world.net.packets.empty());
}

// Repair is switched on so that there is work in town and the charm is used at all. It is used at
// the second tick. After 14 ticks without a menu the step is still 3, and the 15th closes the
// panels and returns to 2 for another try.
TEST_F(TownTest, ASilentCharmIsUsedAgainAfterFifteenTicks) {
    brain.m_Set.m_bRepair = 1;
    Tick();
    EXPECT_EQ(Tick(), 3);
    EXPECT_EQ(Of(C2S_USE_ITEM).size(), 1u);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(Tick(), 3) << i;
    EXPECT_EQ(Tick(), 2);
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"CloseAllPanels"}));
    EXPECT_EQ(Tick(), 3);
    EXPECT_EQ(Of(C2S_USE_ITEM).size(), 2u);
    // Without a charm it waits with its text.
    Me().m_ItemList.Remove(charm);
    Me().m_cAI.m_btTownStep = 2;
    EXPECT_EQ(Tick(), 2);
    EXPECT_NE(Wait().find("Chua gui duoc lenh Than Hanh Phu; dang cho dieu kien su dung."), std::string::npos);
}

// The server can send the same menu again before the answer has gone. The trace must show two
// advances to step 4, but a single answer, as a second one would be meant for a menu that is
// already gone.
TEST_F(TownTest, AMenuArrivingTwiceIsRecognisedAgain) {
    Me().m_cAI.m_btTownStep = 3;
    CharmMenu();
    EXPECT_EQ(Step(), 4);
    CharmMenu(); // before the answer: back to 3, then 4 again
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(trace.Count(towntrace::EV_ADVANCE, 10195, 10, 4), 2u) << trace.All();
    EXPECT_EQ(Tick(), 5);
    EXPECT_EQ(Answers(), (std::vector<int>{KPlayerAIBrain::CHARM_STORAGE}));
    EXPECT_EQ(trace.Count(towntrace::EV_ANSWER, 2, 1, 1), 1u) << trace.All();
}

TEST_F(TownTest, AnItemIsStoredAndConfirmedInTheChest) {
    brain.m_Set.m_bKeepMagicEquip = 1;
    // The filter asks for attribute 85 with 20, and the item's 30 meets it, so this piece is
    // picked for storing.
    brain.m_Set.m_MagicFilter[0][0] = 85;
    brain.m_Set.m_MagicFilter[0][1] = 20;
    const int nItem = Bag(testsupport::Equipment(0), 2, 1);
    Item[nItem].m_aryMagicAttrib[0] = KMagicAttrib{85, {30, 0, 0}, 0};
    ASSERT_EQ(brain.GetFilterItem(KPlayerAIBrain::FILTER_STORE), nItem);
    Me().m_ItemList.SetMoney(5000000, 0, 0);
    Tick();
    EXPECT_EQ(Tick(), 3);
    CharmMenu();
    EXPECT_EQ(Tick(), 5);
    EXPECT_EQ(Tick(), 6);
    // Not open yet: it waits; then the box opens and the item goes.
    EXPECT_EQ(Tick(), 6);
    scene.storageBox = 1;
    ClearSent();
    EXPECT_EQ(Tick(), 6);
    const auto uses = Of(C2S_USE_ITEM);
    ASSERT_EQ(uses.size(), 1u);
    ASSERT_EQ(uses[0].size(), 9u);
    // After the item id come the source place, the target place and the cell in the bag, 2 and 1,
    // where the item was put above.
    EXPECT_EQ(std::vector<unsigned char>(uses[0].begin() + 5, uses[0].end()),
              (std::vector<unsigned char>{ITEM_PLACE_BAG, ITEM_PLACE_BOX, 2, 1}));
    EXPECT_EQ(U32(uses[0], 1), Item[nItem].GetID());
    // The brain remembers the pool index, while the packet carries the item's id. The two must not
    // be mixed up.
    EXPECT_EQ(brain.m_nStoreItemId, nItem);
    EXPECT_EQ(Tick(), 6);
    EXPECT_NE(Wait().find("Dang cho may chu xac nhan cat vat pham vao ruong."), std::string::npos);
    EXPECT_EQ(Of(C2S_USE_ITEM).size(), 1u);
    // The server moves it into the chest.
    Me().m_ItemList.Remove(nItem);
    Me().m_ItemList.Add(nItem, ITEM_PLACE_BOX, 0, 0);
    EXPECT_EQ(Tick(), 7);
    EXPECT_EQ(brain.m_nStoreItemId, 0);
    // Nothing to buy: no withdrawal, no question to the server about it.
    EXPECT_EQ(Tick(), 19);
    EXPECT_TRUE(world.Named("SendClientCmdNotify").empty());
}

// A locked character can't go on, so the saved code is sent and the step stays at 2. The code goes
// out once per cycle and is not repeated at every tick, while a text asks for the unlocking.
TEST_F(TownTest, ALockedCharacterSendsItsCodeAndWaits) {
    Me().SetLockState(1);
    std::strcpy(brain.m_szSavePw, "1234");
    EXPECT_EQ(Tick(), 2);
    const auto cmds = Of(C2S_TEXT_CMD);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0][1], TEXT_CMD_UNLOCK);
    // The text starts at offset 2, behind the message id and the command byte, and ends with a
    // zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cmds[0].data()) + 2), "1234");
    // Cleared so that the count below is made of waits that come after the code was sent.
    trace.Clear();
    EXPECT_EQ(Tick(), 2);
    EXPECT_EQ(Tick(), 2);
    EXPECT_EQ(Of(C2S_TEXT_CMD).size(), 1u); // once per cycle
    EXPECT_NE(Wait().find("Nhan vat dang khoa bao ve; mo khoa de AUTO tiep tuc thao tac."), std::string::npos);
    EXPECT_GE(trace.Count(towntrace::EV_WAIT, 2, 0, 0), 1u) << trace.All();
    // The code never reaches the trace or the texts.
    EXPECT_EQ(trace.All().find("1234"), std::string::npos);
    EXPECT_EQ(Wait().find("1234"), std::string::npos);
    Me().SetLockState(0);
    brain.m_szSavePw[0] = 0;
}

// The map the scroll was read on is the target of the way back. The answer at step 36 arms the
// return, and arrival needs two signs: a position sync on the target map and fight mode. Then the
// armed flag and the remembered map are cleared, so the next round doesn't travel there again.
TEST_F(TownTest, BackToTheOldPlace) {
    brain.m_nPortalFromMap = 5;
    Me().m_cAI.m_btTownStep = 33;
    EXPECT_EQ(Tick(), 34);
    EXPECT_EQ(Tick(), 35);
    CharmMenu();
    EXPECT_EQ(Step(), 36);
    EXPECT_EQ(Tick(), 41);
    EXPECT_EQ(Answers(), (std::vector<int>{KPlayerAIBrain::CHARM_BACK}));
    EXPECT_EQ(brain.m_bReturnArmed, 1);
    EXPECT_EQ(brain.m_nReturnKind, int(KPlayerAIBrain::RETURN_BACK));
    EXPECT_EQ(brain.m_nReturnTargetMap, 5);
    EXPECT_EQ(brain.m_nReturnStartMap, int(CITY));
    // Arrival: a position sync on the old map, then fight mode.
    brain.NoteAutoReturnPositionSync(CITY, X, Y); // the start map does not count
    EXPECT_EQ(brain.m_bReturnSynced, 0);
    City(5);
    brain.NoteAutoReturnPositionSync(5, X, Y);
    EXPECT_EQ(brain.m_bReturnSynced, 1);
    // The sync alone is not enough: the character has to be in fight mode before the trip counts
    // as finished.
    MyNpc().m_FightMode = 1;
    EXPECT_EQ(Tick(), 42);
    EXPECT_EQ(brain.m_bReturnArmed, 0);
    EXPECT_EQ(brain.m_nPortalFromMap, 0);
}

// A scroll read in the wilds of the town's own map: the way back changes no map, so fight mode
// on that map ends the trip; a trip to another map still waits for its map.
TEST_F(TownTest, BackToTheOldPlaceOnTheTownMap) {
    struct Case {
        const char *name;
        int nFromMap;
        int nStepInFight;
    } cases[] = {
        {"read on the town map", CITY, 42},
        {"read on another map", 5, 41},
    };
    for (const Case &c : cases) {
        // The second case starts right after a finished trip, so the armed return and its target
        // have to go first, and the character has to be at peace again.
        brain.ResetAutoTownTransactions();
        ClearSent();
        MyNpc().m_FightMode = 0;
        brain.m_nPortalFromMap = c.nFromMap;
        Me().m_cAI.m_btTownStep = 35;
        CharmMenu();
        EXPECT_EQ(Tick(), 41) << c.name;
        EXPECT_EQ(Answers(), (std::vector<int>{KPlayerAIBrain::CHARM_BACK})) << c.name;
        // Still in the town's peace: the answer has not moved the character yet.
        EXPECT_EQ(Tick(), 41) << c.name;
        EXPECT_EQ(brain.m_bReturnArmed, 1) << c.name;
        // The same sign is read in two ways. With CITY as the target, fight mode alone shows the
        // arrival. With map 5 as the target the character is still on the wrong map, so the return
        // stays armed.
        MyNpc().m_FightMode = 1;
        EXPECT_EQ(Tick(), c.nStepInFight) << c.name;
        EXPECT_EQ(brain.m_bReturnArmed, c.nStepInFight == 41 ? 1 : 0) << c.name;
    }
}

// The trip takes three menus, and each answer is sent at the tick after its menu. The chosen place
// counts from 1 and the answer from 0, so place 3 gives index 2. At level 60 the menu has 8
// answers, 7 places and the leave entry, so place 10 does not exist there and the first place is
// taken, with a text.
TEST_F(TownTest, TrainingPlaces) {
    struct Case {
        const char *name;
        int nChosenPlace, nLevel, nBandAnswers;
        int nIndex, nMap;
        bool bText;
    } cases[] = {
        {"place 3 at level 35", 3, 35, 6, 2, 4, false},
        {"place 10 at level 60", 10, 60, 8, 0, 79, true},
    };
    for (const Case &c : cases) {
        brain.ResetAutoTownTransactions();
        ClearSent();
        // The waiting text outlives a trip, so it is emptied to tie the text check to its own
        // case.
        brain.m_szWaitMsg[0] = 0;
        brain.m_Set.m_byTrainPlace = static_cast<uint8_t>(c.nChosenPlace);
        MyNpc().m_Level = c.nLevel;
        Me().m_cAI.m_btTownStep = 35;
        CharmMenu();
        EXPECT_EQ(Tick(), 37) << c.name;
        PlaceList();
        EXPECT_EQ(Step(), 38) << c.name;
        EXPECT_EQ(Tick(), 39) << c.name;
        BandList(c.nBandAnswers);
        EXPECT_EQ(Step(), 40) << c.name;
        EXPECT_EQ(Tick(), 41) << c.name;
        EXPECT_EQ(Answers(),
                  (std::vector<int>{KPlayerAIBrain::CHARM_PLACES, KPlayerAIBrain::PLACES_TRAINING, c.nIndex}))
            << c.name;
        EXPECT_EQ(brain.m_nReturnKind, int(KPlayerAIBrain::RETURN_TRAINING)) << c.name;
        EXPECT_EQ(brain.m_nReturnChoice, c.nIndex) << c.name;
        EXPECT_EQ(brain.m_nReturnTargetMap, c.nMap) << c.name;
        EXPECT_EQ(Wait().find("Map luyen cong da chon khong thuoc cap hien tai; dung map dau danh sach.") !=
                      std::string::npos,
                  c.bText)
            << c.name;
    }
    EXPECT_EQ(KPlayerAIBrain::TrainPlaceCount(19), 5);
    // Places run from 1 up to the count of the level's band. At level 80 the 11th is the last, and
    // both 12 and 0 give map 0, meaning no place.
    EXPECT_EQ(KPlayerAIBrain::TrainPlaceMap(80, 11), 144);
    EXPECT_EQ(KPlayerAIBrain::TrainPlaceMap(80, 12), 0);
    EXPECT_EQ(KPlayerAIBrain::TrainPlaceMap(20, 0), 0);
}

TEST_F(TownTest, FindDialogerNearSearchesTheRegionThenItsNeighbours) {
    EXPECT_EQ(brain.FindDialogerNear(KPlayerAIBrain::STORAGE_KEEPER, KPlayerAIBrain::NPC_NEAR), int(KEEPER));
    // Another template hides the near keeper, and 0 is the answer for not found.
    Npc[KEEPER].m_TemplateIndex = 9999;
    EXPECT_EQ(brain.FindDialogerNear(KPlayerAIBrain::STORAGE_KEEPER, KPlayerAIBrain::NPC_NEAR), 0);
    // A keeper in the next region, beyond 128 units but found at any distance.
    KNpc &far = world.AddNpc(310, 3, 0, X + 600, Y);
    far.m_TemplateIndex = KPlayerAIBrain::STORAGE_KEEPER;
    EXPECT_EQ(brain.FindDialogerNear(KPlayerAIBrain::STORAGE_KEEPER, KPlayerAIBrain::NPC_NEAR), 0);
    // A distance of 0 lifts the limit, so the keeper 600 units away in the neighbouring region is
    // found.
    EXPECT_EQ(brain.FindDialogerNear(KPlayerAIBrain::STORAGE_KEEPER, 0), 310);
    // These are the seven cities with town services. Maps 2 and 5, refused below, are the ones the
    // tests above use as places outside them.
    for (int m : {1, 11, 37, 78, 80, 162, 176})
        EXPECT_EQ(KPlayerAIBrain::IsAutoTownServiceMap(m), 1);
    for (int m : {0, 2, 5, 177})
        EXPECT_EQ(KPlayerAIBrain::IsAutoTownServiceMap(m), 0);
}

} // namespace
