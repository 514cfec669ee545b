/*
 * Calls the real main scene's entry points directly, without a server, and checks how it starts
 * the game, syncs the world, walks across maps, closes its panels and quits. What the scene asks
 * of the core goes to a recording facade, h.shell, whose list of text lines the tests compare with
 * the expected calls, their order included. The fixture builds a new scene for each test and puts
 * back the globals that scenes share, such as the map id and the player's index. Most tests clear
 * the recorded calls just before the step they look at, because building the scene already makes
 * some.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "autoplay/auto_play_panel.h"
#include "autoplay/player_ai_brain.h"
#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/player/ime_item.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sub_world.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "scene/game_world.h"
#include "scene/joystick.h"
#include "scene/system_message_node.h"
#include "support/core_fakes.h"
#include "support/refused_panel.h"
#include "support/scene_harness.h"
#include "support/scene_opens.h"
#include "ui/base/get_string.h"
#include "ui/base/scene_table.h"
#include "ui/base/trans_scene.h"
#include "ui/character/team2.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/friend_groups.h"
#include "ui/chat/static_guage.h"

namespace {

using testsupport::SceneHarness;


// Spells a request the way the recording facade writes it, so the two can be compared as text:
// Op(32, 0, 0) gives "OperationRequest 32 0 0".
std::string Op(int nOper, long long uParam, long long nParam) {
    return "OperationRequest " + std::to_string(nOper) + " " + std::to_string(uParam) + " " + std::to_string(nParam);
}

// One built scene per test over the recording facade. w is borrowed from the harness, so a test
// that lets the scene go while still reading it must retain it first.
class GameWorldEnterTest : public ::testing::Test {
protected:
    // The map id and the player's index are saved before the scene is built, so TearDown restores
    // the values from before it.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        m_nMapId = SubWorld[0].m_nMapID;
        m_nPlayerNpc = Player[CLIENT_PLAYER_INDEX].m_nIndex;
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
    }
    // Runs after a failed assertion too, and before the harness member is destroyed, so the facade
    // the global pointer is set to is still alive here.
    void TearDown() override {
        g_pCoreShell = &h.shell;
        h.shell.taskValues.clear();
        SubWorld[0].m_nMapID = m_nMapId;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = m_nPlayerNpc;
        g_cImeItem.Clear();
    }
    // A touch state of the scene: its count, and whether the layer, the joystick and the chat
    // input take touches.
    std::string Touch() const {
        // "1 off off off" is one open lock with the layer, the joystick and the chat input all
        // refusing touches. One string lets a single comparison show which of the four went wrong.
        return std::to_string(w->m_nModalCount) + (w->isTouchEnabled() ? " on" : " off") +
               (w->getJoyStick()->isActive() ? " on" : " off") +
               (w->m_pChatInput->isTouchEnabled() ? " on" : " off");
    }
    // Counts direct children only; each comparison adds 1 or 0.
    int ChildrenAtZ(int z) const {
        int n = 0;
        for (const eng::Node *c : w->children())
            n += c->zOrder() == z;
        return n;
    }

    SceneHarness h;
    GameWorld *w = nullptr;
    int m_nMapId = 0;
    int m_nPlayerNpc = 0;
};

TEST_F(GameWorldEnterTest, ModalCounterLocksTouchAndUnlocksAtZero) {
    ASSERT_NE(w->m_pChatInput, nullptr);
    EXPECT_EQ(Touch(), "0 on on on");
    // Each false adds a lock and each true takes one off. Touches come back only when the count
    // reaches 0, so the first of the two unlocks changes nothing but the number.
    w->EnableTouch(false);
    w->EnableTouch(false);
    EXPECT_EQ(Touch(), "2 off off off");
    w->EnableTouch(true);
    EXPECT_EQ(Touch(), "1 off off off");
    w->EnableTouch(true);
    EXPECT_EQ(Touch(), "0 on on on");
    // Unbalanced unlocks never go below 0.
    w->EnableTouch(true);
    EXPECT_EQ(Touch(), "0 on on on");

    // The loading screen's close resets the count whatever was open.
    w->EnableTouch(false);
    // Two locks and the one the world change adds make 3. The close puts the count to 0 and not
    // back to 2, and accepts null for the screen.
    w->EnableTouch(false);
    w->NotifyToChangeWorld();
    EXPECT_EQ(Touch(), "3 off off off");
    w->closeTransSceneCallback(nullptr);
    EXPECT_EQ(Touch(), "0 on on on");
}

TEST_F(GameWorldEnterTest, TaskValuesRebuildTheBars) {
    testsupport::FakeCoreShell &shell = h.shell;
    // The last digit is cut off to get the skill id: 530 gives skill 53 and 1232 gives skill 123.
    // The -5 leads to no request, neither a skill nor a clearing.
    shell.taskValues = {{260, 530}, {262, 1232}, {263, -5}, {272, 1002003}, {273, 4}};
    shell.calls.clear(); // the side panel's task-track query at construction
    // The quick bar's item is a global, so one left from before would change which requests
    // follow.
    g_cImeItem.Clear();
    w->LoadTaskSetting();
    // No skill table here: skill 123 is refused and its value cleared (the bar's own cases are
    // the skill bar's tests).
    std::vector<std::string> want = {Op(CORE_OP_SET_SKILL, 0, 53), Op(CORE_OP_SET_TASK_VALUE, 262, 0)};
    // The quick bar's item is made only where the item tables are loaded; a failure clears both values.
    if (g_cImeItem.GetItem(1) == 0) {
        want.push_back(Op(CORE_OP_SET_TASK_VALUE, 272, 0));
        want.push_back(Op(CORE_OP_SET_TASK_VALUE, 273, 0));
    }
    EXPECT_EQ(shell.Named("OperationRequest"), want);

    // A value outside nine digits comes back whole as the skill id, which no bar takes.
    shell.calls.clear();
    // Ten digits, one more than is taken apart. Assigning the map also drops the earlier values,
    // so skill 53 is not set again and the clearing of 261 is the only request.
    shell.taskValues = {{261, 2000000000}};
    w->LoadTaskSetting();
    EXPECT_EQ(shell.Named("OperationRequest"), std::vector<std::string>{Op(CORE_OP_SET_TASK_VALUE, 261, 0)});
}

TEST_F(GameWorldEnterTest, PrivateSettingsLoadAndSaveInOrder) {
    // Both texts are longer than the scene's buffers, 300 and 40 characters, so the load has to
    // cut them to 255 and 31.
    const std::string text = "[AutoReply]\nText=" + std::string(300, 'r') + "\n[Player]\nAdvStr=" +
                             std::string(40, 'a') + "\n[BlackList]\nCount=1\n0=Ban\n";
    KIniFile file;
    ASSERT_TRUE(file.LoadFromBuffer(text.data(), text.size()));
    ASSERT_EQ(w->childByTag(GW_TAG_AUTO_PLAY), nullptr);
    KAutoPlayMarks *pMarks = dynamic_cast<KAutoPlayMarks *>(g_pAutoPlay);
    ASSERT_NE(pMarks, nullptr);
    // With the mark at 0 the load hands the file's settings to the panel; the second load further
    // down runs with 1.
    pMarks->m_bSettingsLoaded = 0;
    // The panel's settings are the client's brain's, bound to the player.
    g_PlayerAIBrain.Init(CLIENT_PLAYER_INDEX);
    // The brain is a global, so it must be unbound even when an assertion leaves the test early; a
    // destructor runs on that way out too.
    struct Unbind {
        ~Unbind() { g_PlayerAIBrain.Init(-1); }
    } unbind;

    // A null file is accepted and makes no panel.
    w->LoadPrivateSetting(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_AUTO_PLAY), nullptr);
    w->LoadPrivateSetting(&file);
    auto *pAuto = dynamic_cast<KuiAutoPlay *>(w->childByTag(GW_TAG_AUTO_PLAY));
    auto *pCentre = dynamic_cast<KuiChatCentre *>(w->childByTag(GW_TAG_CHAT_CENTRE));
    ASSERT_NE(pAuto, nullptr);
    ASSERT_NE(pCentre, nullptr);
    EXPECT_EQ(pAuto->zOrder(), GameWorld::HUD_Z);
    EXPECT_EQ(pCentre->zOrder(), GameWorld::HUD_Z);
    EXPECT_FALSE(pAuto->isShown());
    // The friends panel read its black list and waits hidden, touch off.
    EXPECT_TRUE(pCentre->IsInBlackName("Ban"));
    EXPECT_FALSE(pCentre->isTouchEnabled());
    EXPECT_FALSE(pAuto->isVisible());
    EXPECT_FALSE(pCentre->isVisible());
    // The conversion to a string stops at the terminator, so this also proves that the cut text is
    // terminated inside its buffer.
    EXPECT_EQ(std::string(w->m_szAutoReply), std::string(255, 'r'));
    EXPECT_EQ(std::string(w->m_szAdvStr), std::string(31, 'a'));
    EXPECT_TRUE(w->IsAutoPlayPanelReady()); // built, its pages there and the settings loaded

    // The player AI has its settings: the panel keeps what it has; both panels are reused.
    pMarks->m_bSettingsLoaded = 1;
    // The first load left the panel hidden. Showing it now reveals whether the second load sets it
    // up again.
    pAuto->setVisible(true);
    w->LoadPrivateSetting(&file);
    EXPECT_TRUE(pAuto->isVisible());
    pAuto->setVisible(false);
    EXPECT_EQ(w->childByTag(GW_TAG_AUTO_PLAY), pAuto);
    pMarks->m_bSettingsLoaded = 0;

    KIniFile saved;
    // Saving to null does nothing. The second save then writes to an empty file, so every section
    // found below comes from the scene.
    w->SavePrivateSetting(nullptr);
    w->SavePrivateSetting(&saved);
    std::string out;
    saved.SaveToText(out);
    const size_t a = out.find("[AutoConfig]"), b = out.find("[BlackList]"), c = out.find("[AutoReply]"),
                 d = out.find("[Player]");
    ASSERT_NE(a, std::string::npos);
    // npos is the largest size_t, so a missing section in the middle fails the comparison after
    // it. Only the last one needs a check of its own.
    EXPECT_TRUE(a < b && b < c && c < d && d != std::string::npos) << out;
    EXPECT_NE(out.find("Text=" + std::string(255, 'r')), std::string::npos);
    EXPECT_NE(out.find("AdvStr=" + std::string(31, 'a')), std::string::npos);
}

// The automatic-play panel is the first step of the load. When it can't be made, the load ends
// there: no friends panel, and the reply text stays empty although the file has one.
TEST_F(GameWorldEnterTest, NoAutoPlayPanelStopsTheLoad) {
    testsupport::RefusedPanel<KuiAutoPlay> refuse;
    const std::string text = "[AutoReply]\nText=x\n";
    KIniFile file;
    ASSERT_TRUE(file.LoadFromBuffer(text.data(), text.size()));
    w->LoadPrivateSetting(&file);
    EXPECT_EQ(w->childByTag(GW_TAG_AUTO_PLAY), nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_CHAT_CENTRE), nullptr);
    EXPECT_EQ(w->m_szAutoReply[0], 0);
}

TEST_F(GameWorldEnterTest, StartGameRunsAtEverySyncEnd) {
    testsupport::FakeCoreShell &shell = h.shell;
    shell.taskValues = {{260, 530}};
    g_StoreChoiceAccount("acc");
    std::strcpy(m_ClientChoices.szRoleName, "role");
    // The second round repeats the first on the same scene and must send the same requests, so
    // nothing may be kept back as already done.
    for (int i = 0; i < 2; ++i) {
        shell.calls.clear();
        w->NotifyToStartGame();
        EXPECT_EQ(shell.Named("OperationRequest"), (std::vector<std::string>{Op(CORE_OP_SET_SKILL, 0, 53)}));
        auto *pCentre = dynamic_cast<KuiChatCentre *>(w->childByTag(GW_TAG_CHAT_CENTRE));
        ASSERT_NE(pCentre, nullptr) << i;
        // The friends panel starts over and asks the server for its groups (the one message of
        // that size here).
        const std::string query = "SendNewDataToServer 1 " + std::to_string(g_FriendGroupQueryMsg().size());
        const std::vector<std::string> sent = shell.Named("SendNewDataToServer");
        EXPECT_EQ(std::count(sent.begin(), sent.end(), query), 1) << i;
    }
}

// The role choice can read the world's whole sync before it hands over: the scene built after it
// still starts the game, with the friends panel asking for its groups.
TEST(GameWorldStartTest, ASyncEndedBeforeTheSceneStartsTheGameWhenItIsBuilt) {
    // The flag has to be set before the scene is built, which the fixture would do too early. Each
    // round therefore has its own harness, and the 0 or 1 of the flag is also the number of
    // queries expected.
    for (const int inGame : {0, 1}) {
        SCOPED_TRACE(inGame);
        SceneHarness h;
        ASSERT_TRUE(h.ok());
        g_StoreChoiceAccount("acc");
        std::strcpy(m_ClientChoices.szRoleName, "role");
        m_bIsPlayerInGame = inGame;
        ASSERT_NE(h.Build(), nullptr);
        GameWorld *w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->childByTag(GW_TAG_CHAT_CENTRE) != nullptr, inGame == 1);
        const std::string query = "SendNewDataToServer 1 " + std::to_string(g_FriendGroupQueryMsg().size());
        const std::vector<std::string> sent = h.shell.Named("SendNewDataToServer");
        EXPECT_EQ(std::count(sent.begin(), sent.end(), query), inGame);
        // A global that outlives the harness; left at 1 it would start the game in the next scene
        // built.
        m_bIsPlayerInGame = 0;
    }
}

TEST_F(GameWorldEnterTest, WorldSyncShowsOneLoadingScreen) {
    // A countdown in progress, so that the sync has something to clear.
    w->m_nCountdownEnd = 5;
    w->m_nCountdownShown = 3;
    w->m_pCountdownLabel->setString("3");
    const int nBefore = ChildrenAtZ(8);
    // The second round runs with the first loading screen still up, and the count must stay at one
    // more than before: syncs in a row don't pile up screens.
    for (int i = 0; i < 2; ++i) {
        // A gauge lives in two places, its record in the list and its label in the layer. The sync
        // has to empty both.
        auto *g = new KStaticGuage;
        g->m_pLabel = eng::Label::create("g", "", 12);
        w->m_pStaticGuageLayer->addChild(g->m_pLabel);
        w->m_StaticGuageList.AddTail(g);
        w->NotifyToCloseIfVisible();
        w->NotifyToSyncWorld();
        EXPECT_EQ(ChildrenAtZ(8), nBefore + 1) << i;
        EXPECT_EQ(w->m_nCountdownEnd, 0);
        EXPECT_EQ(w->m_nCountdownShown, 0);
        EXPECT_EQ(w->m_pCountdownLabel->string(), "");
        EXPECT_TRUE(w->m_StaticGuageList.IsEmpty());
        EXPECT_TRUE(w->m_pStaticGuageLayer->children().empty());
    }
    auto *pTeam2 = dynamic_cast<KuiTeam2 *>(w->childByTag(GW_TAG_TEAM2));
    ASSERT_NE(pTeam2, nullptr);
    // The world sync resets the gauge text and asks for the task track again.
    EXPECT_EQ(pTeam2->gaugeLabel()->string(), "");
    EXPECT_FALSE(h.shell.Named("OperationRequest").empty());
    EXPECT_EQ(h.shell.Named("OperationRequest").back(), "OperationRequest 32 0 0");

    // The screen sees the player placed, then closes itself: the scene takes touches again.
    w->NotifyToChangeWorld();
    EXPECT_EQ(Touch(), "1 off off off");
    // Goes over a copy, because closing a screen can take it out of the list of children during
    // the loop.
    for (eng::Node *c : std::vector<eng::Node *>(w->children()))
        if (auto *t = dynamic_cast<KuiTransScene *>(c))
            w->closeTransSceneCallback(t);
    EXPECT_EQ(Touch(), "0 on on on");
}

TEST_F(GameWorldEnterTest, CrossMapWalk) {
    testsupport::StandInRecorder log;
    testsupport::FakeScenePlace place(&log);
    // Index 0 stands for no character, so the test falls back to 1 to have one that can walk.
    const int nNpc = Player[CLIENT_PLAYER_INDEX].m_nIndex > 0 ? Player[CLIENT_PLAYER_INDEX].m_nIndex : 1;
    Player[CLIENT_PLAYER_INDEX].m_nIndex = nNpc;
    const int nRegion = Npc[nNpc].m_RegionIndex;
    // Region 0 counts as placed on the map and -1 as not yet; the old value goes back at the end
    // because the table is global.
    Npc[nNpc].m_RegionIndex = 0;
    ASSERT_EQ(g_pClient, nullptr);

    // Links the walk refuses: nothing stored.
    struct Bad {
        int map, x, y;
    };
    // Refused are map 0, a negative x, either coordinate above 65535, and a y of 0. A waiting map
    // id of -1 means that no walk is stored.
    for (const Bad &b : {Bad{0, 5, 5}, Bad{11, -1, 5}, Bad{11, 70000, 5}, Bad{11, 5, 65536}, Bad{11, 5, 0}}) {
        w->RequestCrossMapPath(b.map, b.x, b.y);
        EXPECT_EQ(w->m_nCrossMapId, -1) << b.map << " " << b.x << " " << b.y;
    }

    SubWorld[0].m_nMapID = 11;
    // Already on the target map, so the walk starts at once and nothing is stored. x is doubled on
    // the way and y is not: 100, 200 becomes 200 200.
    w->RequestCrossMapPath(11, 100, 200);
    EXPECT_EQ(log.Named("KScenePlaceC::SetPathFinder"), (std::vector<std::string>{"KScenePlaceC::SetPathFinder 200 200"}));
    EXPECT_EQ(w->m_nCrossMapId, -1);

    // Another map without a connection: the target waits for the arrival.
    log.calls.clear();
    SubWorld[0].m_nMapID = 5;
    // 65535 is the largest coordinate taken; doubled it gives the 131070 expected below.
    w->RequestCrossMapPath(11, 65535, 7);
    EXPECT_EQ(w->m_nCrossMapId, 11);
    // Still on map 5, so the attempt does nothing and keeps the target for later.
    w->TryResumeCrossMapPath();
    EXPECT_EQ(w->m_nCrossMapId, 11);
    SubWorld[0].m_nMapID = 11;
    // On the right map but in no region yet: the walk must go on waiting, since the character
    // isn't placed.
    Npc[nNpc].m_RegionIndex = -1;
    w->TryResumeCrossMapPath();
    EXPECT_TRUE(log.Named("KScenePlaceC::SetPathFinder").empty());
    Npc[nNpc].m_RegionIndex = 0;
    // This time the frame itself resumes the walk, without a direct call. The target is then
    // cleared, so the walk starts once only.
    h.step();
    EXPECT_EQ(log.Named("KScenePlaceC::SetPathFinder"),
              (std::vector<std::string>{"KScenePlaceC::SetPathFinder 131070 7"}));
    EXPECT_EQ(w->m_nCrossMapId, -1);
    Npc[nNpc].m_RegionIndex = nRegion;
}

// The quit comes from inside the core's breath, in the middle of the scene's update. The rest of
// that update must not touch the world that the quit has just closed.
TEST_F(GameWorldEnterTest, QuitFromInsideThePumpStopsTheFrame) {
    g_RegisterSceneFactory(SceneNames::kStart, [] { return eng::Scene::create(); });
    KAutoPlayMarks *pMarks = dynamic_cast<KAutoPlayMarks *>(g_pAutoPlay);
    ASSERT_NE(pMarks, nullptr);
    pMarks->m_bActive = 1;
    pMarks->m_ActivingSources.clear();
    // Planted values, to show that the quit puts both back to the default.
    nPlaceId = nNativePlaceId = 20;
    testsupport::StandInRecorder log;
    testsupport::FakeScenePlace place(&log);
    // The quit opens another scene, which can let this one go, and the checks below still read it.
    w->retain();
    int nBreaths = 0;
    // Quits at the first breath only, and counts any that follow.
    h.shell.onBreathe = [&] {
        if (nBreaths++ == 0)
            g_pGameWorld->NotifyToQuitGame();
    };
    // Half a second makes more than one logic frame due. A single breath shows that the remaining
    // ones were dropped.
    h.step(1, 500000);
    // The callback refers to a local counter, so it must be gone before the test ends.
    h.shell.onBreathe = nullptr;
    EXPECT_EQ(nBreaths, 1);
    EXPECT_TRUE(w->IsLeaving());
    EXPECT_EQ(pMarks->m_ActivingSources, (std::vector<int>{iAutoPlay::ACTIVING_SOURCE_LEAVE}));
    pMarks->m_bActive = 0;
    EXPECT_EQ(g_pClient, nullptr);
    EXPECT_EQ(g_pAcclient, nullptr);
    EXPECT_EQ(m_bIsPlayerInGame.load(), 0);
    EXPECT_EQ(m_bIsGameSevConnecting.load(), 0);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    EXPECT_EQ(nPlaceId, NATIVE_PLACE_DEFAULT);
    EXPECT_EQ(nNativePlaceId, NATIVE_PLACE_DEFAULT);
    EXPECT_FALSE(log.Named("KScenePlaceC::ClosePlace").empty());
    EXPECT_TRUE(log.Named("KScenePlaceC::Breathe").empty());
    ASSERT_FALSE(testsupport::OpenedSceneNames().empty());
    EXPECT_EQ(testsupport::OpenedSceneNames().back(), SceneNames::kStart);
    // Lets the change of scene run its course while the old scene is still held, before the
    // reference is given up.
    h.step();
    w->release();
    g_RegisterSceneFactory(SceneNames::kStart, nullptr);
}

} // namespace

namespace {

// A panel that writes its removal into the facade's call list, between the facade's own calls.
class RemovalRecorder : public eng::Layer {
public:
    // The list is borrowed and must outlive the panel. The panel is autoreleased, so it lives on
    // only through the parent it is added to.
    static RemovalRecorder *make(std::vector<std::string> *pLog) {
        auto *p = new RemovalRecorder();
        p->init();
        p->m_pLog = pLog;
        p->autorelease();
        return p;
    }
    // Called when the panel leaves the running scene, which is the moment of removal that the
    // order is about.
    void onExit() override {
        m_pLog->push_back("remove " + std::to_string(tag()));
        eng::Layer::onExit();
    }

private:
    std::vector<std::string> *m_pLog = nullptr;
};

TEST_F(GameWorldEnterTest, CloseAllInItsOrder) {
    const int kTags[] = {15, 5,  12, 13, 16, 18, 19, 21, 22, 53, 54, 38, 33, 36, 40, 42,
                         43, 34, 44, 45, 41, 35, 46, 47, 48, 49, 50, 26, 20, 31, 39};
    for (int nTag : kTags) {
        // A real panel under the same tag goes first, so that each tag finds exactly one child,
        // the recorder.
        w->removeChildByTag(nTag, true);
        w->addChild(RemovalRecorder::make(&h.shell.calls), GameWorld::HUD_Z, nTag);
        w->SetPanelOpen(nTag, true);
    }
    // A stale flag: its panel went without calling back.
    w->SetPanelOpen(GW_TAG_TEAM, true);
    w->removeChildByTag(GW_TAG_TEAM, true);
    w->m_SystemMessageList.AddTail(new KSystemMessageNode);
    // The set-up has itself written removals into the list; only what the closing does may remain.
    h.shell.calls.clear();
    // High enough for all twelve unlocks: 20 - 12 = 8. From a start below 12 the floor at 0 would
    // hide how many there were.
    w->m_nModalCount = 20;
    w->NotifyToCloseIfVisible();

    const auto op = [](int n) { return Op(n, 0, 0); };
    // Requests stand between the removals where the closing makes them, such as the cancelled
    // trade after panel 41. Moving one in the scene breaks this comparison even if the set of
    // calls stays the same.
    const std::vector<std::string> want = {
        "remove 15", "remove 5", "remove 12", "remove 13", "remove 16", "remove 19", op(CORE_OP_CLEAR_TEXT_ITEMS),
        "remove 21", "remove 22", "remove 53", "remove 54", "remove 38", "remove 33", "remove 36", "remove 40",
        "remove 42", "remove 43", op(CORE_OP_CLEAR_STALL_VIEW), "remove 34", "remove 44",
        op(CORE_OP_CLEAR_TEXT_ITEMS), "remove 45", "remove 41", op(CORE_OP_TRADE_CANCEL), "remove 35",
        op(CORE_OP_ENCHASE_STATE), "remove 46", "remove 47", op(CORE_OP_CLEAR_MARKET), "remove 48", "remove 49",
        "remove 50"};
    EXPECT_EQ(h.shell.calls, want);
    // Eleven closings and the automatic-play panel's hiding unlock one level each.
    EXPECT_EQ(w->m_nModalCount, 8);
    EXPECT_TRUE(w->m_SystemMessageList.IsEmpty());
    // The closing goes by the panels present and not by the flags, so a flag without its panel is
    // left as it was.
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TEAM));
    for (int nTag : {26, 20, 31, 39})
        ASSERT_NE(w->childByTag(nTag), nullptr) << nTag;
    // Of the four panels that stay, this one is still shown; the other three are kept but hidden,
    // with touch off.
    EXPECT_TRUE(w->childByTag(GW_TAG_INFORMATION)->isVisible());
    for (int nTag : {20, 31, 39}) {
        EXPECT_FALSE(w->childByTag(nTag)->isVisible()) << nTag;
        EXPECT_FALSE(static_cast<eng::Layer *>(w->childByTag(nTag))->isTouchEnabled()) << nTag;
    }
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_ITEM));
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_SEL_COLOR));
    // The recorders left over also write when they go, so they are removed while their list is
    // still alive, and the lines they add are dropped.
    for (int nTag : {26, 20, 31, 39})
        w->removeChildByTag(nTag, true);
    h.shell.calls.clear();
}

} // namespace

namespace {

// A bag stand-in: the inventory panel the core reaches under tag 5.
class BagStandIn : public eng::Layer, public iInventoryPanel {
public:
    static BagStandIn *make() {
        auto *p = new BagStandIn();
        p->init();
        p->autorelease();
        return p;
    }
    void UpdateItem(KUiObjAtContRegion *, int) override {}
    void RemoveConfirmedItem(uint32_t uServerId) override { removed.push_back(uServerId); }
    std::vector<uint32_t> removed;
};

TEST_F(GameWorldEnterTest, ReconnectPopupIsReplacedAndClosed) {
    // A second message replaces the popup and doesn't add one, which the count by tag below
    // proves.
    w->m_Reconnect.showReconnectMsg("a", CAutoReconnect::INFOR_PROGRESS);
    auto *p = dynamic_cast<KuiInformation *>(w->childByTag(GW_TAG_INFORMATION));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text(), "a");
    EXPECT_EQ(p->zOrder(), GameWorld::HUD_Z);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_INFORMATION));
    w->m_Reconnect.showReconnectMsg("b", CAutoReconnect::INFOR_COUNTDOWN);
    int nPopups = 0;
    for (const eng::Node *c : w->children())
        nPopups += c->tag() == GW_TAG_INFORMATION;
    EXPECT_EQ(nPopups, 1);
    p = dynamic_cast<KuiInformation *>(w->childByTag(GW_TAG_INFORMATION));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text(), "b");
    EXPECT_EQ(p->kind(), CAutoReconnect::INFOR_COUNTDOWN);
    // Closing takes the popup out of the scene, so a reference keeps it alive until its own call
    // has returned.
    p->retain();
    p->closeSelf();
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_INFORMATION));
    p->release();
    w->m_Reconnect.showReconnectMsg("c", CAutoReconnect::INFOR_PROGRESS);
    // An empty text only closes the popup that is up.
    w->m_Reconnect.showReconnectMsg("", 0);
    EXPECT_EQ(w->childByTag(GW_TAG_INFORMATION), nullptr);
}

TEST_F(GameWorldEnterTest, InventoryPanelOnlyWhileTheBagIsThere) {
    EXPECT_EQ(w->GetInventoryPanel(), nullptr);
    BagStandIn *pBag = BagStandIn::make();
    w->addChild(pBag, GameWorld::HUD_Z, GW_TAG_ITEM);
    // The interface is the second base, so its address can differ from the node's; the cast makes
    // both sides the same kind of pointer.
    ASSERT_EQ(w->GetInventoryPanel(), static_cast<iInventoryPanel *>(pBag));
    w->GetInventoryPanel()->RemoveConfirmedItem(77);
    EXPECT_EQ(pBag->removed, (std::vector<uint32_t>{77}));
    w->removeChildByTag(GW_TAG_ITEM, true);
    // The panel is looked up at each call, so none is handed out after the bag is gone.
    EXPECT_EQ(w->GetInventoryPanel(), nullptr);
}

TEST_F(GameWorldEnterTest, TextReplyIsSentAsTypedAndCut) {
    std::vector<std::string> replies;
    // The parameter carries a pointer to the text, which is copied at once so that nothing depends
    // on how long the sender keeps it.
    h.shell.onOperation = [&](unsigned int uOper, uintptr_t uParam, intptr_t) {
        if (uOper == CORE_OP_TEXT_REPLY)
            replies.push_back(reinterpret_cast<const char *>(uParam));
    };
    struct Case {
        std::string typed;
        int nTag;
        std::vector<std::string> want;
    };
    // Percent signs must arrive as typed and not be read as a format, 40 characters are cut to 32,
    // and a cancelled box sends nothing.
    const Case cases[] = {
        {"50%d%s", KuiGetString::TAG_CONFIRMED, {"50%d%s"}},
        {std::string(40, 'x'), KuiGetString::TAG_CONFIRMED, {std::string(32, 'x')}},
        {"no", KuiGetString::TAG_CANCELLED, {}},
    };
    for (const Case &c : cases) {
        replies.clear();
        // Sets up by hand what an open input box leaves behind, one lock and its flag. The
        // callback must clear both, whether the text was confirmed or cancelled.
        w->m_nModalCount = 1;
        w->SetPanelOpen(GW_TAG_GET_STRING, true);
        eng::EditBox *pEdit = eng::EditBox::create(eng::Size(100, 20));
        ASSERT_NE(pEdit, nullptr);
        pEdit->setText(c.typed);
        // The tag of the edit box tells the callback how the box was closed.
        pEdit->setTag(c.nTag);
        w->closeGetStringPadCallback(pEdit);
        EXPECT_EQ(replies, c.want) << c.typed;
        EXPECT_FALSE(w->IsPanelOpen(GW_TAG_GET_STRING));
        EXPECT_EQ(Touch(), "0 on on on");
    }
    h.shell.onOperation = nullptr;
}

TEST_F(GameWorldEnterTest, ColourPreviewOnlyThroughAnOpenChooser) {
    // A tag-50 child that is not the chooser, with its flag: nothing to forward to, no crash.
    w->addChild(eng::Layer::create(), GameWorld::HUD_Z, GW_TAG_SEL_COLOR);
    w->SetPanelOpen(GW_TAG_SEL_COLOR, true);
    w->DrawPrimitives_Custom(0, 1, nullptr, 0, 0, 0, 0);
    w->DrawPrimitives_Custom(1, 1, nullptr, 0, 0, 0, 0);
    w->removeChildByTag(GW_TAG_SEL_COLOR, true);
    // Mend: a stale flag is dropped by the next opening.
    w->OpenSelColor(123456789);
    // Whether the chooser can be made here isn't fixed, so the check is that the flag agrees with
    // the panel either way.
    if (!w->childByTag(GW_TAG_SEL_COLOR))
        EXPECT_FALSE(w->IsPanelOpen(GW_TAG_SEL_COLOR));
    else
        EXPECT_TRUE(w->IsPanelOpen(GW_TAG_SEL_COLOR));
}

} // namespace

namespace {

TEST_F(GameWorldEnterTest, TaskTrackGoesToTheSidePanel) {
    auto *pTeam2 = dynamic_cast<KuiTeam2 *>(w->childByTag(GW_TAG_TEAM2));
    ASSERT_NE(pTeam2, nullptr);
    // A null text adds no row; the next call shows that a real one adds exactly one.
    w->UpdateTaskTrack(nullptr);
    EXPECT_TRUE(pTeam2->list()->items().empty());
    w->UpdateTaskTrack("t");
    EXPECT_EQ(pTeam2->list()->items().size(), 1u);
    h.shell.calls.clear();
    // The reload empties the list and asks the core for the tasks again, so the rows come back
    // only with the answer.
    w->ReloadAllTask();
    EXPECT_TRUE(pTeam2->list()->items().empty());
    EXPECT_EQ(h.shell.Named("OperationRequest"), std::vector<std::string>{"OperationRequest 32 0 0"});
    // Without the side panel both calls must do nothing and not crash, so there is nothing to
    // check after them.
    w->removeChildByTag(GW_TAG_TEAM2, true);
    w->UpdateTaskTrack("t");
    w->ReloadAllTask();
}

} // namespace
