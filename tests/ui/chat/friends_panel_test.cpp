/*
 * Drives the friends panel inside the main scene, from the settings load to what the player sees
 * and what goes out to the server. Input comes as server messages handed to the protocol handlers,
 * as direct calls on the scene, or as taps at world points; results are read from the panel's
 * buttons, the chat strip, the notice queue and the messages a fake core shell records. SetUp
 * loads settings once, which makes the panel, and then drops what that load recorded, so a test
 * sees its own effects. Stored names and messages are TCVN while button titles are UTF-8, which
 * decides where an expected text goes through T.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/player/player.h"
#include "core/world/core_shell_ids.h"
#include "net/protocol_process.h"
#include "platform/engine/button.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "scene/game_world.h"
#include "support/chat_msg_writer.h"
#include "support/chat_strip.h"
#include "support/friend_kit.h"
#include "support/label_look.h"
#include "support/scene_harness.h"
#include "ui/base/popup_layer.h"
#include "ui/chat/chat_centre.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::SceneHarness;

std::string T(const char *pUtf8) {
    return g_Utf8ToTcvn(pUtf8);
}

class SendShell : public testsupport::FakeCoreShell {
public:
    // Copies the bytes, so a test can still read the message after the sender's buffer is gone.
    void SendNewDataToServer(void *pData, int nLength) override {
        sent.emplace_back(static_cast<uint8_t *>(pData), static_cast<uint8_t *>(pData) + nLength);
    }
    std::vector<Bytes> sent;
};

// The main scene with the own character "Minh", the friends panel made by the settings load, and
// server messages walked through the protocol handlers.
class FriendsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::FriendLayouts());
        testsupport::AddFriendSprites(h.pak);
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // The own character needs its name before the settings load, because the load leaves the
        // own name out of the black list.
        KNpc &own = h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512, testsupport::NpcWorld::CENTRE_Y * 1024);
        std::snprintf(own.m_Name, sizeof(own.m_Name), "%s", "Minh");
        g_pCoreShell = &shell;
        Load("[BlackList]\nCount=0\n");
        // Load can't stop the test from inside its own ASSERT, so the panel is checked here before
        // anything uses it.
        ASSERT_NE(c, nullptr);
        shell.sent.clear();
        shell.calls.clear();
        Lines(); // the settings load's own lines
    }
    // Runs while the fixture's members still exist. The shell and player pointers are globals that
    // outlive the test, so the recording facade goes back in before shell is destroyed, and the
    // own player's index is cleared.
    void TearDown() override {
        h.UseRecordingFacade();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }
    void Load(const std::string &ini) {
        KIniFile f;
        ASSERT_TRUE(f.LoadFromBuffer(ini.data(), ini.size()));
        w->LoadPrivateSetting(&f);
        // Looked up again after every load, so c follows the panel the scene holds now; it is null
        // if there is none.
        c = dynamic_cast<KuiChatCentre *>(w->childByTag(GW_TAG_CHAT_CENTRE));
    }
    static void Deliver(const Bytes &m) {
        // The handler takes a pointer it may write through, so it gets a copy and the caller's
        // message stays const.
        Bytes copy(m);
        g_ProtocolProcess.ProcessNetMsg(copy.data());
    }
    // The system lines the chat strip showed since the last call (TCVN3), each with " 1" when it
    // also waits behind the notice button, else " 0". The strip is emptied for the next call.
    std::vector<std::string> Lines() {
        const std::vector<std::string> rows = testsupport::StripRows(w->m_pChatList);
        const long nQueued = w->m_SystemMessageList.GetNodeCount();
        // Relies on the queue not shrinking between two calls. The newest rows are taken as the
        // queued ones: with 3 rows and 1 new queue entry, i + 1 >= 3 holds just for the last row.
        const size_t nNew = static_cast<size_t>(nQueued - m_nQueued);
        m_nQueued = nQueued;
        std::vector<std::string> v;
        // The text is what follows the last bar of a row. Without a bar, rfind gives npos, and
        // adding 1 wraps to 0, so the whole row is kept.
        for (size_t i = 0; i < rows.size(); ++i)
            v.push_back(g_Utf8ToTcvn(rows[i].substr(rows[i].rfind('|') + 1).c_str()) +
                        (i + nNew >= rows.size() ? " 1" : " 0"));
        w->m_pChatList->list()->removeAllItems();
        return v;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> v;
        // Ends at the first index without a button, so the titles come in the order shown.
        for (int i = 0; c->MemberButton(i); ++i)
            v.push_back(c->MemberButton(i)->titleText());
        return v;
    }
    int Sounds(int nSound) {
        int n = 0;
        // Compares the whole recorded call, so other operations and other sounds don't count. The
        // count runs from the last time shell.calls was cleared, which is in SetUp.
        for (const std::string &op : shell.Named("OperationRequest"))
            n += op == "OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " 0 " + std::to_string(nSound);
        return n;
    }
    // A tap at a world point (the view's y runs down).
    void Tap(const eng::Vec2 &at) {
        h.engine.touchBegan(1, at.x, SceneHarness::kHeight - at.y);
        h.engine.touchEnded(1, at.x, SceneHarness::kHeight - at.y);
        h.step();
    }
    // Goes through the node's own transform, so the point is right just for where the node stands
    // now. Call Show first, since a hidden panel stands off screen.
    eng::Vec2 Centre(eng::Node *p) {
        const eng::Size s = p->contentSize();
        return p->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    }
    void Show() {
        c->_removeDelegate(true);
        c->setVisible(true);
        // The panel reaches its open place within this step, so button points may be taken
        // afterwards.
        h.step();
    }
    PopupLayer *Popup() { return dynamic_cast<PopupLayer *>(c->childByTag(KuiChatCentre::POPUP_TAG)); }
    // Calls the popup's callback with the button of that tag instead of tapping it. A missing
    // popup or button fails the test but returns only from here.
    void Answer(int nTag) {
        PopupLayer *p = Popup();
        ASSERT_NE(p, nullptr);
        eng::Node *item = p->getMenuButton() ? p->getMenuButton()->childByTag(nTag) : nullptr;
        ASSERT_NE(item, nullptr);
        p->buttonCallback(item);
        h.step();
    }

    SceneHarness h;
    SendShell shell;
    GameWorld *w = nullptr;
    // Not owned: the scene holds the panel, and the pointer must not be used once the panel has
    // been removed from it.
    KuiChatCentre *c = nullptr;
    long m_nQueued = 0;
};

TEST_F(FriendsPanelTest, TheSettingsLoadMakesItHiddenOffScreen) {
    EXPECT_FALSE(c->isVisible());
    // Hidden and also moved past the right edge; opening has to undo both.
    EXPECT_GT(c->background()->position().x, SceneHarness::kWidth);
    EXPECT_EQ(c->selectedGroup(), 0);
    EXPECT_EQ(c->GroupButton(0)->titleText(), "Hảo hữu");
    EXPECT_EQ(c->GroupButton(2)->titleText(), "Sổ đen");
    EXPECT_EQ(c->GroupButton(0)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(c->GroupButton(1)->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    Show();
    EXPECT_EQ(c->background()->position(), eng::Vec2(1060, 360));
    EXPECT_EQ(Sounds(KuiChatCentre::UI_SOUND_OPEN), 1);
}

TEST_F(FriendsPanelTest, RelationListsAndStatesFillTheGroups) {
    // A group text without a line break has an empty group name: its entries are friends.
    Deliver(testsupport::WriteFriendList(
        {{T("Hảo hữu") + "\nnhóm", {{0, "An", 1}, {0, "Lan", 2}}}, {"plain", {{0, "Binh", 3}}}}));
    // No states are known yet, so the three stand in plain byte order, with Binh from the unnamed
    // group among the friends.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"An", "Binh", "Lan"}));
    EXPECT_TRUE(c->IsMyFriend("Binh"));

    Deliver(testsupport::WriteFriendStatus(1, {"Lan", ""}));
    // One online state moves Lan ahead of An and Binh, who keep their order, and gives her title
    // the online colour.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Lan", "An", "Binh"}));
    EXPECT_EQ(c->MemberButton(0)->titleRenderer()->color(), eng::Color3B(255, 251, 107));
    EXPECT_EQ(c->MemberButton(1)->titleRenderer()->color(), eng::Color3B(0, 146, 156));
    EXPECT_EQ(Lines(), (std::vector<std::string>{T("Hảo hữu Lan lên mạng rồi!") + " 0"}));
    EXPECT_EQ(Sounds(KuiChatCentre::UI_SOUND_ONLINE), 1);

    // An enemy who ends the relation: the text of a group without a friend's relation.
    Deliver(testsupport::WriteFriendGroupNames(T("Cừu nhân"), {T("Hổ"), ""}));
    EXPECT_EQ(c->FindUnitIndexByRoleNameAtServerUnit(T("Hổ").c_str()), KFriendGroups::GROUP_ENEMIES);
    // Drops any lines so far, so the next check sees just the ended relation.
    Lines();
    Deliver(testsupport::WriteFriendStatus(5, {T("Hổ"), ""}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{T("Hổ đã hủy quan hệ với bạn!") + " 0"}));
    // State 5 shows its line and also removes the member. The text depends on the group, so the
    // group has to be found before the name leaves it.
    EXPECT_EQ(c->FindUnitIndexByRoleNameAtServerUnit(T("Hổ").c_str()), -1);

    Deliver(testsupport::WriteFriendStatus(5, {"Lan", ""}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{T("Lan đã cắt quan hệ hảo hữu với bạn!") + " 0"}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"An", "Binh"}));
    // Unknown names and groups change nothing.
    Deliver(testsupport::WriteFriendStatus(1, {"Nobody", ""}));
    Deliver(testsupport::WriteFriendGroupNames(T("Thân nhân"), {"Tam", ""}));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(c->FindUnitIndexByRoleNameAtServerUnit("Tam"), -1);
    // Relations ended by the other side are taken over locally; nothing is sent back.
    EXPECT_TRUE(shell.sent.empty());
}

TEST_F(FriendsPanelTest, AnswersToTheOwnRequestAndRequestsFromOthers) {
    w->SetChatBlackList("Hoa");
    ASSERT_TRUE(c->IsInBlackName("Hoa"));
    // An accepted request makes Hoa a friend and so takes her off the black list, both the list
    // and its group. She counts as online at once, with no line in the strip.
    Deliver(testsupport::WriteFriendName(1, 1, "Hoa"));
    EXPECT_FALSE(c->IsInBlackName("Hoa"));
    EXPECT_FALSE(c->groups().IsMember(KFriendGroups::GROUP_BLACK_LIST, "Hoa"));
    EXPECT_TRUE(c->IsMyFriend("Hoa"));
    EXPECT_EQ(c->groups().Group(0)->states.at("Hoa"), KFriendGroups::STATE_ONLINE);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Hoa"}));
    EXPECT_TRUE(Lines().empty());

    Deliver(testsupport::WriteFriendName(1, 2, "Hoa"));
    Deliver(testsupport::WriteFriendName(1, 0, "Hoa"));
    Deliver(testsupport::WriteFriendName(1, 9, "Hoa"));
    // Result 2 is the refusal and 0 the failure; the unknown result 9 leaves no line. Neither line
    // waits behind the notice button.
    EXPECT_EQ(Lines(), (std::vector<std::string>{T("Hoa từ chối yêu cầu kết bạn") + " 0",
                                                 T("Thêm Hoa vào danh sách bằng hữu thất bại") + " 0"}));

    Deliver(testsupport::WriteFriendName(0, 0, T("Tùng")));
    // Unlike the answers, a request waits behind the notice button, and nothing goes to the server
    // until the player decides.
    EXPECT_EQ(Lines(), (std::vector<std::string>{T("Tùng xin phép gia nhập bằng hữu") + " 1"}));
    EXPECT_TRUE(shell.sent.empty());
}

TEST_F(FriendsPanelTest, TheEntriesDoNothingWithoutAPanelOrAName) {
    w->FriendInfo("", "", "", 1, 0);
    w->AddPeople(T("Hảo hữu").c_str(), nullptr, 0);
    w->FriendStatus(nullptr, 1);
    EXPECT_EQ(c->groups().Group(0)->members.size(), 0u);
    // From here on c points to a removed panel, so the checks below go through the scene alone.
    w->removeChildByTag(GW_TAG_CHAT_CENTRE, true);
    for (int r : {0, 1, 2})
        w->AddFriend("Hoa", r);
    w->FriendInvite("Hoa");
    w->FriendInfo("Hoa", "", "", 1, 0);
    w->FriendStatus("Hoa", 1);
    w->RemovePeople("Hoa");
    w->RemoveBlackList("Hoa");
    EXPECT_FALSE(w->IsMyFriend("Hoa"));
    // Without a panel even refusals and requests, which otherwise show a line, stay silent.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FriendsPanelTest, ThePopupRemovesByTheStoredName) {
    const std::string hoang = T("Hoàng");
    w->FriendInfo("Lan", "", "", 1, 0);
    w->FriendInfo(hoang.c_str(), "", "", 0, 0);
    Show();
    // Hoàng comes before Lan in byte order, so this order shows that the online member is put
    // first.
    ASSERT_EQ(Titles(), (std::vector<std::string>{"Lan", "Hoàng"}));
    // The title is UTF-8 for drawing, while the tag keeps the stored TCVN bytes. Removal needs the
    // tag, as the title would match neither the stored name nor the server's.
    EXPECT_EQ(c->MemberButton(1)->stringTag(), hoang);

    // A tap on a member opens its popup, and the world behind gets nothing.
    w->m_TouchPoint = eng::Vec2(-1, -1);
    Tap(Centre(c->MemberButton(0)));
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(c->isPopupOpen());
    // The scene overwrites this point when a tap reaches it, so the old value shows that the panel
    // kept the tap.
    EXPECT_EQ(w->m_TouchPoint, eng::Vec2(-1, -1));
    EXPECT_EQ(Popup()->getLabelTitle()->string(), "Lan");
    Answer(KuiChatCentre::POPUP_REMOVE);
    EXPECT_FALSE(c->isPopupOpen());
    ASSERT_EQ(shell.sent.size(), 1u);
    EXPECT_EQ(shell.sent[0], (Bytes{0xFC, 0x0C, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x03, 0x4C, 0x61, 0x6E, 0x00}));
    EXPECT_FALSE(c->IsMyFriend("Lan"));

    // A Vietnamese name travels as its stored bytes.
    shell.sent.clear();
    // With Lan gone, Hoàng has moved up to button 0.
    Tap(Centre(c->MemberButton(0)));
    ASSERT_NE(Popup(), nullptr);
    Answer(KuiChatCentre::POPUP_REMOVE);
    ASSERT_EQ(shell.sent.size(), 1u);
    EXPECT_EQ(shell.sent[0], g_FriendEndRelationMsg(KFriendGroups::RELATION_FRIEND, hoang.c_str()));
    // Skips the nine bytes before the name and leaves out the closing zero.
    EXPECT_EQ(std::string(shell.sent[0].begin() + 9, shell.sent[0].end() - 1), hoang);
    EXPECT_FALSE(c->IsMyFriend(hoang.c_str()));
}

TEST_F(FriendsPanelTest, ThePopupWritesToAMemberAndTakesNamesOffTheBlackList) {
    w->SetChatBlackList(T("Hoàng").c_str());
    c->SelectGroup(KFriendGroups::GROUP_BLACK_LIST);
    Show();
    ASSERT_EQ(Titles(), (std::vector<std::string>{"Hoàng"}));
    Tap(Centre(c->MemberButton(0)));
    Answer(KuiChatCentre::POPUP_SEND);
    // The input line gets the UTF-8 name behind a slash and a space after it, ready for the text
    // of a private message.
    EXPECT_EQ(w->m_pChatInput->text(), "/Hoàng ");
    Tap(Centre(c->MemberButton(0)));
    Answer(KuiChatCentre::POPUP_REMOVE);
    // The black list is kept on the client, so taking a name off it sends nothing, unlike ending a
    // friendship.
    EXPECT_TRUE(shell.sent.empty());
    EXPECT_FALSE(c->IsInBlackName(T("Hoàng").c_str()));
    EXPECT_TRUE(Titles().empty());
}

TEST_F(FriendsPanelTest, AHiddenPanelLetsTheTapThrough) {
    w->FriendInfo("Lan", "", "", 1, 0);
    Show();
    // Taken while the panel is still open, because closing moves the button away. The tap then
    // lands where the button was.
    const eng::Vec2 at = Centre(c->MemberButton(0));
    c->closePopLayer(nullptr);
    EXPECT_FALSE(c->isVisible());
    h.step();
    w->m_TouchPoint = eng::Vec2(-1, -1);
    Tap(at);
    EXPECT_EQ(Popup(), nullptr);
    // The changed point shows that the world got the tap the hidden panel let through.
    EXPECT_FALSE(w->m_TouchPoint == eng::Vec2(-1, -1));
}

TEST_F(FriendsPanelTest, GroupButtonsAndTheCloseButtonAnswerTaps) {
    w->AddPeople(T("Cừu nhân").c_str(), T("Hổ").c_str(), 0);
    w->FriendInfo("Lan", "", "", 1, 0);
    Show();
    ASSERT_EQ(Titles(), (std::vector<std::string>{"Lan"}));
    Tap(Centre(c->GroupButton(KFriendGroups::GROUP_ENEMIES)));
    EXPECT_EQ(c->selectedGroup(), KFriendGroups::GROUP_ENEMIES);
    // The member list is rebuilt for the tapped group, so the friend Lan is no longer shown.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Hổ"}));
    EXPECT_EQ(c->GroupButton(1)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(c->GroupButton(0)->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    // The close button sits at (background width, 280) of the background.
    const eng::Vec2 close = c->background()->convertToWorldSpace(eng::Vec2(400, 280));
    Tap(close);
    EXPECT_FALSE(c->isVisible());
    // Closing hides the panel and moves it off screen but keeps it in the scene, together with its
    // groups.
    EXPECT_EQ(w->childByTag(GW_TAG_CHAT_CENTRE), c);
    EXPECT_GT(c->background()->position().x, SceneHarness::kWidth);
}

TEST_F(FriendsPanelTest, EveryGameStartQueriesTheGroupsOnce) {
    w->FriendInfo("Lan", "", "", 1, 0);
    // Runs twice to show that a second game start asks again instead of relying on the first
    // answer.
    for (int i = 0; i < 2; ++i) {
        shell.sent.clear();
        c->CreateSeverUnit();
        ASSERT_EQ(shell.sent.size(), 1u);
        EXPECT_EQ(shell.sent[0], (Bytes{0xFC, 0x05, 0x00, 0x03, 0xFF, 0x01}));
    }
    // The states and the shown list go; the members stay.
    EXPECT_TRUE(c->groups().Group(0)->states.empty());
    EXPECT_TRUE(c->IsMyFriend("Lan"));
    EXPECT_TRUE(c->memberList()->items().empty());
}

TEST_F(FriendsPanelTest, TheBlackListIsSavedWithTheCharacterSettings) {
    // Count 3 covers keys 0 to 2, so key 3 is not read. Key 1 is empty and key 2 is the own name,
    // which leaves Lan alone.
    Load("[BlackList]\nCount=3\n0=Lan\n1=\n2=Minh\n3=Hoa\n");
    EXPECT_TRUE(c->IsInBlackName("Lan"));
    EXPECT_FALSE(c->IsInBlackName("Minh"));
    EXPECT_FALSE(c->IsInBlackName("Hoa"));
    w->SetChatBlackList("Hoa");
    KIniFile out;
    w->SavePrivateSetting(&out);
    std::string text;
    // Goes through the text form and back, so the check covers what a saved file would hold.
    out.SaveToText(text);
    KIniFile back;
    ASSERT_TRUE(back.LoadFromBuffer(text.data(), text.size()));
    // Starts at -1, as does the default, so a missing Count can't pass for a saved one.
    int n = -1;
    back.GetInteger("BlackList", "Count", -1, &n);
    EXPECT_EQ(n, 2);
    char v[32] = {};
    back.GetString("BlackList", "0", "", v, sizeof(v));
    // Hoa was added after Lan but is saved first, since the names are written in byte order.
    EXPECT_STREQ(v, "Hoa");
    back.GetString("BlackList", "1", "", v, sizeof(v));
    EXPECT_STREQ(v, "Lan");
}

TEST_F(FriendsPanelTest, AVietnameseMemberIsDrawnFromItsUtf8Title) {
    const std::string dung = T("Hoàng Dung");
    w->FriendInfo(dung.c_str(), "", "", 1, 0);
    Show();
    ASSERT_NE(c->MemberButton(0), nullptr);
    // The same name is held in two encodings: UTF-8 in the title that is drawn, TCVN in the tag
    // used to find the member.
    EXPECT_EQ(c->MemberButton(0)->titleText(), "Hoàng Dung");
    EXPECT_EQ(c->MemberButton(0)->stringTag(), dung);
    EXPECT_TRUE(testsupport::DrawsLikeItsText(h, c->MemberButton(0)->titleRenderer(), "Hoàng Dung", "Hoang Dung"));
}

} // namespace
