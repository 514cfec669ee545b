// The information popup's answers end to end: the real facade and network client send them to
// a loopback game server, which decodes the client's frames.

#include <gtest/gtest.h>

#include <cstring>

#include "core/world/client_callback.h"
#include "core/world/client_protocol.h"
#include "core/world/net_client.h"
#include "net/net_client_link.h"
#include "platform/engine/button.h"
#include "platform/engine/menu_item.h"
#include "scene/game_world.h"
#include "scene/system_message_route.h"
#include "support/chat_strip.h"
#include "support/scene_harness.h"
#include "support/scene_servers.h"
#include "ui/base/panel_tags.h"
#include "ui/character/information.h"
#include "ui/chat/chat_list.h"

namespace {

using testsupport::SceneHarness;

// Each test raises a system message through CoreDataChanged, presses a button on the popup and
// compares the bytes the server receives. The scene has to exist before the real facade replaces
// the recording one, and the client is installed before ConnectGame.
class InformationServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        h.UseRealFacade();
        g_InstallNetClient();
        ASSERT_TRUE(net.ConnectGame());
    }
    void TearDown() override {
        // The client is taken out first, and only then does the recording facade return.
        g_SetNetClient(nullptr);
        h.UseRecordingFacade();
    }
    KuiInformation *Popup() const { return dynamic_cast<KuiInformation *>(w->childByTag(GW_TAG_INFORMATION)); }
    // The next client frame of that id, or {0xEE} after 3 s.
    testsupport::Bytes NextOf(uint8_t id) {
        testsupport::Bytes b;
        // Frames with other ids are read and dropped, so a frame skipped here cannot be asked for
        // later. The 3000 ms limit applies to each wait, and at most 32 frames are looked at.
        for (int n = 0; n < 32 && net.game.nextPayload(b, 3000); ++n)
            if (!b.empty() && b[0] == id)
                return b;
        return {0xEE};
    }

    SceneHarness h;
    testsupport::SceneConnections net;
    GameWorld *w = nullptr;
};

TEST_F(InformationServerTest, ReviveReachesTheServer) {
    // The death as the core raises it, through its dispatcher.
    KSystemMessage death{};
    std::strcpy(death.szMessage, "You died");
    death.eType = SMT_PLAYER;
    death.byConfirmType = SMCT_DEATH;
    // The message travels as an integer holding the address of a local, so the local must live
    // through the call. A death opens its popup at once, without the notice button.
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&death), 0);
    KuiInformation *p = Popup();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->kind(), INFORMATION_KIND_REVIVE_HOME);
    p->touchEvent(p->button(KuiInformation::kAccept), static_cast<int>(eng::TouchEventType::Ended));
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(NextOf(C2S_REVIVE), (testsupport::Bytes{C2S_REVIVE, 1, 0, 0, 0}));
}

TEST_F(InformationServerTest, AFriendRequestAnswerCarriesTheRequestersName) {
    KSystemMessage request{};
    std::strcpy(request.szMessage, "Lan wants to be your friend");
    request.eType = SMT_FRIEND;
    request.byConfirmType = SMCT_FRIEND_REQUEST;
    request.byPriority = 3;
    // States the size of the record passed as the last argument, here the requester's
    // KUiPlayerItem.
    request.byParamSize = sizeof(KUiPlayerItem);
    KUiPlayerItem lan{};
    std::strcpy(lan.Name, "Lan");
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&request),
                    reinterpret_cast<intptr_t>(&lan));
    // Unlike a death, a request is queued first. The popup appears only after the notice button's
    // callback has run.
    ASSERT_EQ(w->SystemMessageCount(), 1);
    w->noticeCallback(w->m_pNoticeButton);
    KuiInformation *p = Popup();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->kind(), INFORMATION_KIND_FRIEND_REQUEST);
    // Empties the chat strip, so the check at the end sees only texts caused by accepting.
    testsupport::TakeStripTexts(w->m_pChatList);
    // The frame this sends holds a length of 12, low byte first, which counts everything after the
    // id: 2 bytes for the length itself, 5 up to the name's length, then 1 + 3 + 1 for the name.
    p->touchEvent(p->button(KuiInformation::kAccept), static_cast<int>(eng::TouchEventType::Ended));
    // Answer (1), accepted (1), then the name with its length and a terminator.
    EXPECT_EQ(NextOf(C2S_EXTEND_FRIEND),
              (testsupport::Bytes{C2S_EXTEND_FRIEND, 12, 0, 1, 1, 0, 0, 0, 3, 'L', 'a', 'n', 0}));
    EXPECT_TRUE(testsupport::TakeStripTexts(w->m_pChatList).empty());
}

TEST_F(InformationServerTest, TeamAndTradeAnswersNameTheInviter) {
    // key picks the button to press. want is the complete expected frame, and its first byte
    // doubles as the id to wait for.
    struct Row {
        int type, kind;
        const char *key;
        testsupport::Bytes want;
    } rows[] = {
        // Team invitation refused: the captain's id, answer 0.
        {SMT_TEAM, SMCT_TEAM_INVITE, KuiInformation::kRefuse, {C2S_TEAM_REPLY_INVITE, 0x34, 0x12, 0, 0, 0}},
        {SMT_TEAM, SMCT_TEAM_INVITE, KuiInformation::kAccept, {C2S_TEAM_REPLY_INVITE, 0x34, 0x12, 0, 0, 1}},
        // Trade invitation accepted: accept, the inviter's id, the trade kind 0.
        {SMT_NORMAL,
         SMCT_TRADE_INVITE,
         KuiInformation::kAccept,
         {C2S_TRADE_REPLY_INVITE, 1, 0x34, 0x12, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row &r : rows) {
        KSystemMessage request{};
        std::strcpy(request.szMessage, "Lan asks");
        request.eType = static_cast<uint8_t>(r.type);
        request.byConfirmType = static_cast<uint8_t>(r.kind);
        request.byPriority = 3;
        request.byParamSize = sizeof(KUiPlayerItem);
        KUiPlayerItem lan{};
        std::strcpy(lan.Name, "Lan");
        // Here the answer identifies the inviter by number, not by name. 0x1234 is sent low byte
        // first as 0x34, 0x12, 0, 0, so a swapped byte order would show.
        lan.nIndex = 0x1234;
        CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&request),
                        reinterpret_cast<intptr_t>(&lan));
        w->noticeCallback(w->m_pNoticeButton);
        KuiInformation *p = Popup();
        ASSERT_NE(p, nullptr) << r.kind;
        p->touchEvent(p->button(r.key), static_cast<int>(eng::TouchEventType::Ended));
        EXPECT_EQ(NextOf(r.want[0]), r.want) << r.kind << " " << r.key;
        // The popup must be gone before the next row, or Popup() could find this one instead of
        // the new request's.
        EXPECT_EQ(Popup(), nullptr);
    }
}

} // namespace
