// The chat input against the loopback game server: a line for the world channel waits for the
// server's id and goes out once; private lines and the automatic reply reach the server; an
// undelivered private line is told in the chat list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chat_scene_road.h"
#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "net/world_server.h"
#include "platform/engine/edit_box.h"
#include "scene/game_world.h"
#include "support/chat_strip.h"
#include "support/chat_channel_writer.h"
#include "support/chat_msg_writer.h"
#include "support/scene_harness.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/player_fun.h"

namespace {

using testsupport::Bytes;

// Every chat message the server decoded up to a marker sent after them.
std::vector<Bytes> ChatUntilNow(nettest::WorldServer &s) {
    SendClientCmdRide();
    std::vector<Bytes> out;
    for (int i = 0; i < 400; ++i) {
        Bytes b = s.Next();
        if (b == Bytes{0x76} || b == Bytes{0xEE, 0xEE})
            break;
        if (b.size() >= 4 && b[0] == C2S_EXTEND_CHAT)
            out.push_back(std::move(b));
    }
    return out;
}

std::vector<Bytes> OfSub(const std::vector<Bytes> &all, int nSub) {
    std::vector<Bytes> out;
    for (const Bytes &b : all)
        if (b[3] == nSub)
            out.push_back(b);
    return out;
}

TEST(ChatInputRoad, AWaitingWorldLinePrivateLinesAndTheReply) {
    testsupport::SceneHarness h;
    GameWorld *w = chattest::BuildChatScene(h);
    ASSERT_NE(w, nullptr);
    KNpc &own =
        h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
    std::snprintf(own.m_Name, sizeof(own.m_Name), "%s", "Minh");
    {
        nettest::WorldServer s(
            {testsupport::WriteChatChannelId("\\S", 0x22, 0, 0), testsupport::WriteChatChannelId("WORLD", 0x21, 5, 2),
             testsupport::WriteChatPrivate("Lan", "chao ban"), testsupport::WriteChatEcho(1, -1, "Hoa", "hi")},
            true);
        ASSERT_TRUE(s.ok);
        h.UseRealFacade();
        w->m_Reconnect.m_nNetDeadline = 0x7FFFFFFF;
        KChatChannels &ch = w->m_pPlayerFun->channels();
        ASSERT_LT(ch.FindActivateChannelIndex(0x21u), 0);

        // Before any answer: a private line, the reply switched on, then a world line that
        // waits while the channels are asked for.
        w->m_pChatInput->setText("/AutoReply vắng");
        w->onsendCallback(nullptr);
        ASSERT_TRUE(w->IsAutoReplyOn());
        w->m_pChatInput->setText("/Lan chào");
        w->onsendCallback(nullptr);
        w->SetChatCurChannel("CH_WORLD");
        w->m_pChatInput->setText("hello");
        w->onsendCallback(nullptr);
        EXPECT_STREQ(w->m_szPendingText, "hello");

        for (int i = 0; i < 2000 && ch.FindActivateChannelIndex(0x21u) < 0; ++i) {
            usleep(1000);
            h.step();
        }
        ASSERT_GE(ch.FindActivateChannelIndex(0x21u), 0);
        // The private line and the undelivered echo come after the ids, and the waiting line
        // goes out once its channel is known, from the channel's queue at a HUD refresh. The
        // loop ends as soon as all that is done: the server stops reading after 5 s without a
        // message, which a slow build's frames would otherwise reach.
        const int nWorld = ch.FindActivateChannelIndex(0x21u);
        // Every row the chat strip showed, taken as it shows (the strip keeps three).
        std::vector<std::string> rows;
        auto take = [&] {
            for (const std::string &r : testsupport::StripRows(w->m_pChatList))
                rows.push_back(r);
            w->m_pChatList->list()->removeAllItems();
        };
        auto arrived = [&] {
            take();
            int nStranger = 0, nSorry = 0;
            for (const std::string &r : rows) {
                nStranger += r == "ui/chat/ch_stranger.png|Lan: |chao ban";
                nSorry += r.find("Xin thông cảm, Hoa hiện không trực tuyến") != std::string::npos;
            }
            return nStranger > 0 && nSorry > 0;
        };
        for (int i = 0; i < 20000 && (w->m_szPendingText[0] || ch.QueuedBytes(nWorld) > 0 || !arrived()); ++i) {
            usleep(1000);
            h.StepThroughHudRefresh();
        }
        h.StepThroughHudRefresh();
        h.StepThroughHudRefresh();

        const std::vector<Bytes> chat = ChatUntilNow(s);
        EXPECT_FALSE(OfSub(chat, CHAT_EXT_QUERY_CHANNEL).empty());
        EXPECT_EQ(OfSub(chat, CHAT_EXT_CHANNEL),
                  (std::vector<Bytes>{{0xFB, 0x15, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x21, 0,
                                       0,    0,    0x05, 0x06, 0x02, 0x12, 'h',  'e',  'l',  'l',  'o'}}));
        // The typed private line, then one automatic reply to the stranger who wrote.
        EXPECT_EQ(OfSub(chat, CHAT_EXT_PRIVATE),
                  (std::vector<Bytes>{testsupport::WriteClientChatPrivate("Lan", "chào"),
                                      testsupport::WriteClientChatPrivate("Lan", "vắng[/AutoReply]")}));
        EXPECT_EQ(w->m_szPendingText[0], 0);

        take();
        int nStranger = 0, nSorry = 0;
        for (const std::string &r : rows) {
            nStranger += r == "ui/chat/ch_stranger.png|Lan: |chao ban";
            nSorry +=
                r.find("Xin thông cảm, Hoa hiện không trực tuyến, tin tức không thể gửi đến!") != std::string::npos;
        }
        EXPECT_EQ(nStranger, 1);
        EXPECT_EQ(nSorry, 1);
        h.UseRecordingFacade();
    }
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
}

} // namespace
