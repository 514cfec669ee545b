/*
 * Presses the main scene's buttons by calling their handlers directly and checks what follows: a
 * panel under its tag, a changed node, or a request to the core. The harness's shell stands in for
 * the core. It records every call as text and answers with values or hooks that the tests set, so
 * most checks compare recorded lines. The second fixture adds a player with another character
 * selected and tests the context menu, whose buttons depend on who is selected and what the shell
 * answers. The tests also write to global game state, which TearDown puts back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "autoplay/auto_play_panel.h"
#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/player/ime_item.h"
#include "core/player/player.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sub_world.h"
#include "core/world/ui_records.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/widget_layer.h"
#include "scene/big_map.h"
#include "scene/game_world.h"
#include "scene/system_message_node.h"
#include "support/chat_strip.h"
#include "support/common_dialog_layouts.h"
#include "support/dialog_layouts.h"
#include "support/files.h"
#include "support/guild_kit.h"
#include "support/item_window_layouts.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"
#include "support/task_kit.h"
#include "ui/chat/chat_centre.h"
#include "ui/base/layout.h"
#include "ui/base/options_panel.h"
#include "ui/character/information.h"
#include "ui/character/role_state.h"
#include "ui/chat/chat_list.h"
#include "ui/items/item_panel.h"
#include "ui/social/task_info.h"
#include "ui/social/tong_info.h"

namespace {

using testsupport::SceneHarness;

// World coordinates inside the centre region: a region is 512 wide and 1024 high, and the
// character stands 100 and 200 in from its corner.
constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512 + 100;
constexpr int kY = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;
constexpr int kTarget = 7;

// Writes a request the way the shell records it, so that an expected call can be compared as a
// string.
std::string Op(int nOper, long long uParam, long long nParam) {
    return "OperationRequest " + std::to_string(nOper) + " " + std::to_string(uParam) + " " + std::to_string(nParam);
}

// Builds the scene with the layouts and pictures of the panels its buttons open. A panel without
// these could not be made, and a test would then see a missing node where it expects a panel.
class GameWorldButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        // The map number is global and the campaign test changes it; it is kept here for TearDown.
        m_nMap = SubWorld[0].m_nMapID;
        // The panels the control bar opens, with what they need to be made.
        for (const auto *t : {&testsupport::ItemWindowLayouts(), &testsupport::CommonDialogLayouts(),
                              &testsupport::DialogLayouts(), &testsupport::TaskLayouts(), &testsupport::GuildLayouts()})
            testsupport::MergeLayouts(h.layout, *t);
        ASSERT_TRUE(testsupport::WriteTaskAssets(h.pak.dir().path(), h.pak));
        ASSERT_TRUE(testsupport::WriteGuildAssets(h.pak.dir().path(), h.pak));
        testsupport::Picture sheet;
        sheet.width = 400;
        sheet.height = 500;
        // One plain sheet serves as both the male and the female picture; only its size matters
        // for making the role panel.
        sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 180);
        for (const char *p : {"ui/male-state.png", "ui/female-state.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(p), testsupport::EncodePng(sheet)));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
    }
    // The globals outlive the test, so they are put back. The hooks are dropped because some of
    // them refer to local variables of a test body that has ended by now.
    void TearDown() override {
        SubWorld[0].m_nMapID = m_nMap;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        g_cImeItem.Clear();
        std::memset(&m_CampaignInfo, 0, sizeof m_CampaignInfo);
        h.shell.onFindSpecialNpc = nullptr;
        h.shell.onOperation = nullptr;
        h.shell.onGameData = nullptr;
        h.shell.taskValues.clear();
    }
    eng::Node *At(int nTag) const { return w->childByTag(nTag); }
    std::string Name(int nTag) const { return At(nTag) ? At(nTag)->name() : ""; }
    // Calls the handler with the real button and no touch dispatch, so a hidden or covered button
    // can be pressed as well. Ended is the default because it is the event that acts.
    void Control(int nTag, eng::TouchEventType e = eng::TouchEventType::Ended) {
        w->controlTouchEvent(w->m_pControlButtons[nTag], e);
    }
    // The newest row of the chat strip (UTF-8).
    std::string LastChat() const {
        // An empty string means that the strip has no row.
        const std::vector<std::string> rows = testsupport::StripRows(w->m_pChatList);
        return rows.empty() ? "" : rows.back();
    }
    // The operation requests but the panels' opening sounds.
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        // Tests for the beginning of the line, so only sound requests with both arguments 0 are
        // left out; a sound with another argument would stay in the result.
        for (const auto &r : h.shell.Named("OperationRequest"))
            if (r.rfind(Op(CORE_OP_PLAY_SOUND, 0, 0), 0) != 0)
                out.push_back(r);
        return out;
    }
    // Reads places from the same file as the scene, so the expected positions follow the fixture
    // layout and are not written out twice.
    static eng::Vec2 Layout(const char *pSection) { return KuiLayout::Position(GameWorld::kLayoutFile, pSection); }

    SceneHarness h;
    GameWorld *w = nullptr;
    int m_nMap = 0;
};

TEST_F(GameWorldButtonsTest, ControlBarUnderTheShopOnlyOpensTheRoleAndTheMarket) {
    // The shop is only pretended: the count and the open flag are set by hand and no shop panel
    // exists. Both are set back by hand at the end for the same reason.
    w->m_nModalCount = 1;
    w->SetPanelOpen(GW_TAG_NPC_SHOP, true);
    h.shell.calls.clear();
    for (int i = 0; i < GW_CONTROL_COUNT; ++i)
        Control(i);
    // Of all the buttons pressed only two act: one makes the role panel, the other sends the
    // market request. The loop then shows that the rest added no panel.
    EXPECT_NE(dynamic_cast<KuiRoleState *>(At(GW_TAG_ROLE_STATE)), nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_ROLE_STATE));
    for (int tag : {GW_TAG_ITEM, GW_TAG_SKILL, GW_TAG_TASK_INFO, GW_TAG_TEAM, GW_TAG_TONG_INFO, GW_TAG_OPTIONS})
        EXPECT_EQ(At(tag), nullptr) << tag;
    EXPECT_EQ(Requests(), (std::vector<std::string>{Op(CORE_OP_OPEN_MARKET, 0, 0)}));
    w->SetPanelOpen(GW_TAG_NPC_SHOP, false);
    w->m_nModalCount = 0;
}

TEST_F(GameWorldButtonsTest, ControlBarButtons) {
    // A press that begins, moves or is cancelled must open nothing; only its end counts.
    for (auto e : {eng::TouchEventType::Began, eng::TouchEventType::Moved, eng::TouchEventType::Canceled})
        Control(GW_CONTROL_ITEM_BOX, e);
    EXPECT_EQ(At(GW_TAG_ITEM), nullptr);
    Control(GW_CONTROL_ITEM_BOX);
    EXPECT_NE(dynamic_cast<KuiItem *>(At(GW_TAG_ITEM)), nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_ITEM));

    // Emptied first, so that the last row can only be the message of this press.
    w->m_pChatList->list()->removeAllItems();
    Control(GW_CONTROL_TONG);
    // A row reads as picture, channel name and text with bars between. Here the player has no
    // guild, so a message takes the place of the panel.
    EXPECT_EQ(LastChat(), "ui/chat/ch_default.png|Hệ thống: |Bạn chưa gia nhập Bang hội!");
    EXPECT_EQ(At(GW_TAG_TONG_INFO), nullptr);
    // From here on the shell answers the guild query with 1, and the same button opens the panel.
    h.shell.Set("TongOperation", 1);
    // The guild panel closes at once for a player it cannot name.
    h.shell.onGameData = [](unsigned id, uintptr_t p, intptr_t) {
        if (id == CORE_DATA_NPC_INFO && p)
            std::strcpy(reinterpret_cast<KUiNpcSummary *>(p)->Name, "Ta");
    };
    h.shell.Set("FindSpecialNPC", 1);
    Control(GW_CONTROL_TONG);
    EXPECT_NE(dynamic_cast<KuiTongInfo *>(At(GW_TAG_TONG_INFO)), nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TONG_INFO));

    h.shell.calls.clear();
    Control(GW_CONTROL_TASK);
    ASSERT_NE(dynamic_cast<KuiTaskInfo *>(At(GW_TAG_TASK_INFO)), nullptr);
    // The task list is asked for when the panel is first made. The next two presses only hide and
    // show that same panel, so the count below stays at 1.
    EXPECT_EQ(Requests(), (std::vector<std::string>{Op(CORE_OP_QUERY_TASK_INDEX, 0, 0)}));
    Control(GW_CONTROL_TASK);
    EXPECT_FALSE(At(GW_TAG_TASK_INFO)->isVisible());
    Control(GW_CONTROL_TASK);
    EXPECT_TRUE(At(GW_TAG_TASK_INFO)->isVisible());
    EXPECT_EQ(Requests().size(), 1u);

    Control(GW_CONTROL_OPTION);
    EXPECT_NE(dynamic_cast<KuiOptions *>(At(GW_TAG_OPTIONS)), nullptr);
    // The options panel raises the modal count, and while it is above zero the skill button does
    // nothing.
    EXPECT_EQ(w->m_nModalCount, 1);
    // Modal now: the others wait.
    Control(GW_CONTROL_SKILL);
    EXPECT_EQ(At(GW_TAG_SKILL), nullptr);
    w->EnableTouch(true);
}

TEST_F(GameWorldButtonsTest, ToolsAndQuickItemsAskTheFacade) {
    // Quick slot 2 holds item 321; both numbers have to turn up in the request below.
    g_cImeItem.SetItem(2, 321);
    KUiObjAtContRegion seen = {};
    // The request passes a pointer to a record, so the hook copies the record during the call and
    // does not keep the pointer.
    h.shell.onOperation = [&seen](unsigned op, uintptr_t p, intptr_t) {
        if (op == CORE_OP_USE_ITEM && p)
            seen = *reinterpret_cast<const KUiObjAtContRegion *>(p);
    };
    eng::Node slot;
    // The handler takes the slot from its sender's tag, so a bare node with a tag is enough to
    // stand for the button.
    slot.setTag(2);
    h.shell.calls.clear();
    w->mainImmediaCallback(&slot);
    EXPECT_EQ(seen.nKind, UI_OBJ_ITEM);
    EXPECT_EQ(seen.nIndex, 321);
    EXPECT_EQ(seen.nX, 2);
    EXPECT_EQ(seen.nY, 0);
    EXPECT_EQ(seen.nContainer, ITEM_UI_CONTAINER_QUICK);
    w->mainRunCallback(nullptr);
    w->mainSitCallback(nullptr);
    w->mainInteractiveCallback(nullptr);
    w->mainHorseCallback(nullptr);
    w->ladderCallBackFunc(nullptr);
    const auto ops = h.shell.Named("OperationRequest");
    // One item use and five tool requests. The first line is left out of the comparison because
    // its argument is the record's address, which differs from run to run.
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(ops.begin() + 1, ops.end()),
              (std::vector<std::string>{Op(CORE_OP_PLAYER_ACTION, 1, 0), Op(CORE_OP_PLAYER_ACTION, 2, 0),
                                        Op(CORE_OP_PLAYER_ACTION, 5, 0), Op(CORE_OP_PLAYER_ACTION, 4, 0),
                                        Op(CORE_OP_OPEN_LADDER, 0, 0)}));
    // With a modal panel up the run button sends nothing, so the count stays at six.
    w->m_nModalCount = 1;
    w->mainRunCallback(nullptr);
    EXPECT_EQ(h.shell.Named("OperationRequest").size(), 6u);
    w->m_nModalCount = 0;
}

// Two kinds of toggle: the PK menu, which also closes when a mode is picked, and the item that
// hides the control bar.
TEST_F(GameWorldButtonsTest, PkMenuAndHideToggles) {
    eng::Node sender;
    w->mainPkCallback(&sender);
    EXPECT_TRUE(w->m_pPkMenu->isVisible());
    EXPECT_EQ(w->m_pPkMenu->position(), Layout("PK_Menu_Show"));
    auto *murder = dynamic_cast<eng::Button *>(w->m_pPkMenu->widgetByTag(2));
    ASSERT_NE(murder, nullptr);
    h.shell.calls.clear();
    w->pktouchEvent(murder, eng::TouchEventType::Began);
    // Yellow while pressed; the end of the press brings the title's own colour back.
    EXPECT_EQ(murder->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    w->pktouchEvent(murder, eng::TouchEventType::Ended);
    EXPECT_EQ(murder->titleRenderer()->color(), eng::Color3B(125, 255, 216));
    // The button's tag, 2, goes out as the second argument, so the tags of this menu are the mode
    // numbers sent to the core.
    EXPECT_EQ(h.shell.Named("OperationRequest"), (std::vector<std::string>{Op(CORE_OP_SET_PK_MODE, 0, 2)}));
    EXPECT_FALSE(w->m_pPkMenu->isVisible());
    EXPECT_EQ(w->m_pPkMenu->position(), Layout("PK_Menu_Hide"));
    // The first call shows the menu and the second hides it again, without a mode being picked.
    w->mainPkCallback(&sender);
    w->mainPkCallback(&sender);
    EXPECT_FALSE(w->m_pPkMenu->isVisible());

    eng::MenuItem *hide = eng::MenuItem::create();
    ASSERT_NE(hide, nullptr);
    // The item is never added to a parent, so nothing else keeps it alive through the calls; the
    // release at the end balances this.
    hide->retain();
    // Hiding does three things together: the bar is made invisible, moved to its hidden place and
    // the item marked as selected. The second call undoes all three.
    w->hidecontrolCallback(hide);
    EXPECT_FALSE(w->m_pControlBar->isVisible());
    EXPECT_EQ(w->m_pControlBar->position(), Layout("Control_Layer_Hide"));
    EXPECT_TRUE(hide->isSelected());
    w->hidecontrolCallback(hide);
    EXPECT_TRUE(w->m_pControlBar->isVisible());
    EXPECT_EQ(w->m_pControlBar->position(), Layout("Control_Layer"));
    EXPECT_FALSE(hide->isSelected());
    hide->release();
}

TEST_F(GameWorldButtonsTest, MapCampaignAutoAndNoticeButtons) {
    // While the mini-map shows no picture there is nothing to enlarge, so the large map must not
    // open.
    w->m_MapDraw.miniMap.bPictureShown = false;
    w->maxmapCallBackFunc(nullptr);
    EXPECT_EQ(At(GW_TAG_MAX_MAP), nullptr);
    w->m_MapDraw.miniMap.bPictureShown = true;
    w->maxmapCallBackFunc(nullptr);
    EXPECT_NE(dynamic_cast<KuiMaxMap *>(At(GW_TAG_MAX_MAP)), nullptr);
    // The same button closes the map again by taking its node away.
    w->maxmapCallBackFunc(nullptr);
    EXPECT_EQ(At(GW_TAG_MAX_MAP), nullptr);
    w->worldmapCallback(nullptr);
    EXPECT_NE(At(GW_TAG_WORLD_MAP), nullptr);
    w->worldmapCallback(nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_WORLD_MAP));

    // Map 11 opens no campaign report, while map 324 sets the report's picture. The map number
    // alone decides this here.
    SubWorld[0].m_nMapID = 11;
    w->campaignCallback(nullptr);
    EXPECT_EQ(At(GW_TAG_CAMPAIGN), nullptr);
    SubWorld[0].m_nMapID = 324;
    w->campaignCallback(nullptr);
    EXPECT_STREQ(m_CampaignInfo.szText, "\\spr\\ui3\\campaign\\battlereport.spr");
    // No report picture in the fixture: the panel cannot be made and nothing is added.
    EXPECT_EQ(At(GW_TAG_CAMPAIGN), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_CAMPAIGN));

    // Any automatic play panel already there is removed, so that the next call has to make a new
    // one.
    w->removeChildByTag(GW_TAG_AUTO_PLAY, true);
    w->autoCallback(nullptr);
    ASSERT_NE(At(GW_TAG_AUTO_PLAY), nullptr);
    // Making the panel leaves the modal count alone, unlike showing it again, which raises the
    // count to 1 below.
    EXPECT_EQ(w->m_nModalCount, 0);
    // Put away as its close button does: off screen (where the layout puts it), its touch off.
    auto *pAuto = dynamic_cast<KuiAutoPlay *>(At(GW_TAG_AUTO_PLAY));
    ASSERT_NE(pAuto, nullptr);
    pAuto->_removeDelegate(false);
    pAuto->setVisible(false);
    ASSERT_FALSE(pAuto->topGroup()->isTouchEnabled());
    // Showing it again has to undo everything that putting it away did: visibility, place, and the
    // touch of both the top group and the current page.
    w->autoCallback(nullptr);
    EXPECT_TRUE(pAuto->isVisible());
    EXPECT_EQ(pAuto->background()->position().x, 0.0f);
    EXPECT_EQ(pAuto->background()->position().y, 0.0f);
    EXPECT_TRUE(pAuto->topGroup()->isTouchEnabled());
    EXPECT_TRUE(pAuto->pageGroup(pAuto->currentPage())->isTouchEnabled());
    EXPECT_EQ(w->m_nModalCount, 1);
    // Set to zero by hand so that the next press is not held back by the modal count; that press
    // must leave the count at zero.
    w->m_nModalCount = 0;
    w->autoCallback(nullptr);
    EXPECT_EQ(w->m_nModalCount, 0);

    // Three messages are added at the tail. One press shows the last one added and takes it off
    // the list, which leaves two.
    for (const char *text : {"one", "two", "three"}) {
        auto *n = new KSystemMessageNode();
        std::strcpy(n->m_Message.szMessage, text);
        w->m_SystemMessageList.AddTail(n);
    }
    eng::Node sender;
    w->noticeCallback(&sender);
    auto *info = dynamic_cast<KuiInformation *>(At(GW_TAG_INFORMATION));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), "three");
    EXPECT_EQ(w->m_SystemMessageList.GetNodeCount(), 2);
}

// Adds the player "Hero" and the character "Other" 40 units beside it, already selected, so a test
// can open the context menu at once. The shell's answers about "Other" come from the members
// below.
class ContextMenuTest : public GameWorldButtonsTest {
protected:
    void SetUp() override {
        GameWorldButtonsTest::SetUp();
        KNpc &own = h.world.AddPlayer(kX, kY);
        std::strcpy(own.m_Name, "Hero");
        KNpc &t = h.world.AddNpc(kTarget, 1, -1, kX + 40, kY);
        std::strcpy(t.m_Name, "Other");
        own.m_SelectedNpc = kTarget;
        // Reads the members each time it is called, so a test can change the menu state after
        // SetUp and the next menu sees it.
        h.shell.onFindSpecialNpc = [this](void *p) {
            auto *r = static_cast<KUiPlayerItem *>(p);
            std::strcpy(r->Name, "Other");
            r->uId = m_uServerId;
            r->nIndex = kTarget;
            r->nData = m_nMenuState;
            // The selected character's team number. The friends test answers with 5 for the same
            // team and 9 for another.
            r->nGroupValue = 5;
        };
        h.shell.Set("FindSpecialNPC", 1);
    }
    KNpc &Own() { return Npc[testsupport::NpcWorld::PLAYER_NPC]; }
    // The menu is the child with tag 1 of the control layer; null means that it is closed.
    eng::WidgetLayer *Menu() const { return dynamic_cast<eng::WidgetLayer *>(w->m_pControlLayer->childByTag(1)); }
    // The buttons' tags from top to bottom of the list. Children that are no buttons are passed
    // over, and a closed menu gives an empty list.
    std::vector<int> Tags() const {
        std::vector<int> out;
        if (eng::WidgetLayer *m = Menu())
            for (eng::Node *c : m->children())
                if (dynamic_cast<eng::Button *>(c))
                    out.push_back(c->tag());
        return out;
    }
    eng::Button *ButtonOf(int nTag) const {
        eng::WidgetLayer *m = Menu();
        return m ? dynamic_cast<eng::Button *>(m->widgetByTag(nTag)) : nullptr;
    }
    uint32_t m_uServerId = 7;
    int m_nMenuState = 0;
};

// The same call opens the menu and closes it again, so every check sits between a pair of calls.
// Without the closing call the next one would only close the old menu.
TEST_F(ContextMenuTest, ActionsFollowTheFacts) {
    h.shell.Set("GetGameData", 1); // a stall
    w->actionlistCallback(nullptr);
    EXPECT_EQ(Tags(), (std::vector<int>{0, 1, 7, 8, 13, 15}));
    w->actionlistCallback(nullptr);
    EXPECT_EQ(Menu(), nullptr);

    h.shell.Set("GetGameData", 0);
    // The stall is gone and the menu state is 1, which gives eleven buttons, enough for a second
    // column.
    m_nMenuState = 1;
    w->actionlistCallback(nullptr);
    EXPECT_EQ(Tags(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15}));
    // Two columns: the first seven at the left, the rest from the top again.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ButtonOf(Tags()[i])->position(), eng::Vec2(-130, -30.0f * i)) << i;
    for (size_t i = 7; i < Tags().size(); ++i)
        EXPECT_EQ(ButtonOf(Tags()[i])->position(), eng::Vec2(0, -30.0f * (i - 7))) << i;
    w->actionlistCallback(nullptr);

    // The player has selected himself. With task value 239 at 1 the menu comes down to two
    // buttons.
    Own().m_SelectedNpc = testsupport::NpcWorld::PLAYER_NPC;
    h.shell.taskValues = {{239, 1}};
    w->actionlistCallback(nullptr);
    EXPECT_EQ(Tags(), (std::vector<int>{14, 15}));
    w->actionlistCallback(nullptr);
}

TEST_F(ContextMenuTest, FriendsAndTheBlackListShapeTheMenu) {
    auto *centre = KuiChatCentre::create(nullptr, nullptr);
    ASSERT_NE(centre, nullptr);
    // The scene finds the chat centre by this tag, so the lists changed below are the ones the
    // menu asks.
    w->addChild(centre, GameWorld::HUD_Z, GW_TAG_CHAT_CENTRE);
    using A = GameWorld;
    // The four facts that shape the menu for one round, then the actions expected in order.
    struct Row {
        bool bFriend, bListed, bOtherTeam, bStall;
        std::vector<int> want;
    };
    // A friend loses the friend button, a listed name the black-list button, and a member of the
    // same team the invitation. A stall cuts the menu further: trade, wager, invitation, follow
    // and enmity go and the stall view comes, even when the team differs.
    const Row rows[] = {
        {false, false, true, false,
         {A::ACTION_CHAT, A::ACTION_FRIEND, A::ACTION_TRADE, A::ACTION_WAGER, A::ACTION_INVITE_TEAM, A::ACTION_FOLLOW,
          A::ACTION_VIEW_EQUIP, A::ACTION_BLACK_LIST, A::ACTION_ENMITY, A::ACTION_CLOSE}},
        {true, false, true, false,
         {A::ACTION_CHAT, A::ACTION_TRADE, A::ACTION_WAGER, A::ACTION_INVITE_TEAM, A::ACTION_FOLLOW,
          A::ACTION_VIEW_EQUIP, A::ACTION_BLACK_LIST, A::ACTION_ENMITY, A::ACTION_CLOSE}},
        {false, true, true, false,
         {A::ACTION_CHAT, A::ACTION_FRIEND, A::ACTION_TRADE, A::ACTION_WAGER, A::ACTION_INVITE_TEAM, A::ACTION_FOLLOW,
          A::ACTION_VIEW_EQUIP, A::ACTION_ENMITY, A::ACTION_CLOSE}},
        {true, false, false, false,
         {A::ACTION_CHAT, A::ACTION_TRADE, A::ACTION_WAGER, A::ACTION_FOLLOW, A::ACTION_VIEW_EQUIP,
          A::ACTION_BLACK_LIST, A::ACTION_ENMITY, A::ACTION_CLOSE}},
        {false, true, false, true, {A::ACTION_CHAT, A::ACTION_FRIEND, A::ACTION_VIEW_EQUIP, A::ACTION_VIEW_STALL, A::ACTION_CLOSE}},
        {true, false, true, true, {A::ACTION_CHAT, A::ACTION_VIEW_EQUIP, A::ACTION_BLACK_LIST, A::ACTION_VIEW_STALL, A::ACTION_CLOSE}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.bFriend) + std::to_string(r.bListed) + std::to_string(r.bOtherTeam) +
                     std::to_string(r.bStall));
        // The rows share one chat centre, so whatever the last row put on either list is removed
        // first.
        centre->RemoveBlackList("Other");
        centre->DeleteFriend(KFriendGroups::GROUP_FRIENDS, "Other", false);
        if (r.bFriend)
            centre->AddFriendInfo(KFriendGroups::GROUP_FRIENDS, "Other", "");
        if (r.bListed)
            centre->AddBlackList("Other", "");
        // Makes sure the lists are as the row says, so that a wrong menu below cannot come from a
        // wrong set-up.
        ASSERT_EQ(centre->IsMyFriend("Other"), r.bFriend);
        ASSERT_EQ(centre->IsInBlackName("Other"), r.bListed);
        h.shell.Set("GetGameData", r.bStall ? 1 : 0);
        // Answers only the query for the player's own team, and 0 to any other. It refers to the
        // loop's row, so it is taken away after the loop.
        h.shell.answerTeam = [&r](unsigned int uOper, uintptr_t uParam, intptr_t) {
            if (uOper != CORE_TEAM_GET_INFO)
                return 0;
            reinterpret_cast<KUiPlayerTeam *>(uParam)->nTeamValue = r.bOtherTeam ? 9 : 5;
            return 1;
        };
        w->actionlistCallback(nullptr);
        EXPECT_EQ(Tags(), r.want);
        w->actionlistCallback(nullptr);
        ASSERT_EQ(Menu(), nullptr);
    }
    h.shell.answerTeam = nullptr;
    h.shell.Set("GetGameData", 0);

    // The black-list button puts the name on the list; a friend is not asked for again.
    centre->RemoveBlackList("Other");
    centre->AddFriendInfo(KFriendGroups::GROUP_FRIENDS, "Other", "");
    w->actionlistCallback(nullptr);
    eng::Button *black = ButtonOf(GameWorld::ACTION_BLACK_LIST);
    ASSERT_NE(black, nullptr);
    w->actionTouchEvent(black, eng::TouchEventType::Ended);
    EXPECT_TRUE(centre->IsInBlackName("Other"));
    EXPECT_EQ(Menu(), nullptr);
    h.shell.calls.clear();
    // Both lists are set again, so the next part does not depend on what the black-list button did
    // to the friend entry.
    centre->RemoveBlackList("Other");
    centre->AddFriendInfo(KFriendGroups::GROUP_FRIENDS, "Other", "");
    // Made by hand, because the menu offers a friend no such button. The handler goes by the tag,
    // so this reaches its own check.
    eng::Button *pFriend = eng::Button::create();
    pFriend->setTag(GameWorld::ACTION_FRIEND);
    // Pressed twice: the first time "Other" is a friend and nothing may be sent, the second time
    // the entry is deleted and one request goes out.
    w->actionTouchEvent(pFriend, eng::TouchEventType::Ended);
    centre->DeleteFriend(KFriendGroups::GROUP_FRIENDS, "Other", false);
    w->actionTouchEvent(pFriend, eng::TouchEventType::Ended);
    // The blank at the end keeps a longer number that begins with the same digits from matching.
    // The arguments after it are not compared.
    const std::string request = "OperationRequest " + std::to_string(CORE_OP_FRIEND_REQUEST) + " ";
    int nRequests = 0;
    for (const std::string &c : h.shell.Named("OperationRequest"))
        nRequests += c.rfind(request, 0) == 0;
    EXPECT_EQ(nRequests, 1);
    centre->removeFromParent(true);
}

TEST_F(ContextMenuTest, TargetsThatAreNoPlayerDropTheSelection) {
    // Two targets that are no player: an existing character whose kind is set to 0, and index
    // 5000, where the test put no character.
    for (int nTarget : {kTarget, 5000}) {
        Npc[kTarget].m_Kind = 0;
        Own().m_SelectedNpc = nTarget;
        // Shown by hand, so that the check below sees it being hidden.
        w->m_pSelNpcButton->setVisible(true);
        w->actionlistCallback(nullptr);
        // Opening fails in the same way for both: the selection is cleared, the NPC button hidden
        // and moved to its hidden place, and no menu comes up.
        EXPECT_EQ(Own().m_SelectedNpc, 0) << nTarget;
        EXPECT_FALSE(w->m_pSelNpcButton->isVisible());
        EXPECT_EQ(w->m_pSelNpcButton->position(), Layout("MiniMap_SelectNpc_Hide"));
        EXPECT_EQ(Menu(), nullptr);
    }
}

TEST_F(ContextMenuTest, TeamInviteAndClose) {
    w->actionlistCallback(nullptr);
    eng::Button *team = ButtonOf(GameWorld::ACTION_INVITE_TEAM);
    ASSERT_NE(team, nullptr);
    h.shell.calls.clear();
    // The beginning of the press changes only the title's colour; the requests follow at its end.
    w->actionTouchEvent(team, eng::TouchEventType::Began);
    EXPECT_EQ(team->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    w->actionTouchEvent(team, eng::TouchEventType::Ended);
    std::vector<std::string> seen;
    // Keeps just the two kinds of call that belong to an invitation. Their order is compared as
    // well: the team operation has to come before the invitation itself.
    for (const std::string &c : h.shell.calls)
        if (c.rfind("TeamOperation 6", 0) == 0 || c.rfind("__ApplyInviteTeam", 0) == 0)
            seen.push_back(c);
    EXPECT_EQ(seen, (std::vector<std::string>{"TeamOperation 6 0 0", "__ApplyInviteTeam 7"}));
    EXPECT_EQ(Menu(), nullptr);

    w->actionlistCallback(nullptr);
    eng::Button *close = ButtonOf(GameWorld::ACTION_CLOSE);
    ASSERT_NE(close, nullptr);
    // The press takes down the menu that owns this button, so the test keeps its own hold on it
    // until the checks are done.
    close->retain();
    w->m_pSelNpcButton->setVisible(true);
    w->actionTouchEvent(close, eng::TouchEventType::Ended);
    // The close button ends more than the menu: the selection is dropped and the NPC button goes
    // with it.
    EXPECT_EQ(Own().m_SelectedNpc, 0);
    EXPECT_FALSE(w->m_pSelNpcButton->isVisible());
    EXPECT_EQ(Menu(), nullptr);
    close->release();
}

} // namespace
