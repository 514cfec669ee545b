// Channel chat end to end: the client asks for its channels, the loopback game server answers
// ids, the client subscribes, and a typed world line reaches the server after the next frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "chat_scene_road.h"
#include "core/player/player.h"
#include "net/world_server.h"
#include "scene/game_world.h"
#include "support/chat_channel_writer.h"
#include "support/chat_msg_writer.h"
#include "support/scene_harness.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/player_fun.h"

namespace {

// The next chat message the server decoded; other traffic of the scene is passed over.
testsupport::Bytes NextChat(nettest::WorldServer &s) {
    for (int i = 0; i < 200; ++i) {
        testsupport::Bytes b = s.Next();
        if (b == testsupport::Bytes{0xEE, 0xEE} || (b.size() >= 4 && b[0] == C2S_EXTEND_CHAT))
            return b;
    }
    return {};
}

TEST(ChatWireRoad, QueriesAnswersSubscriptionsAndALine) {
    testsupport::SceneHarness h;
    GameWorld *w = chattest::BuildChatScene(h);
    ASSERT_NE(w, nullptr);
    h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
    {
        nettest::WorldServer s({testsupport::WriteChatChannelId("WORLD", 0x21, 5, 2),
                                testsupport::WriteChatChannelId("\\S", 0x22, 0, 0),
                                testsupport::WriteChatChannelId("CITY", 0x23, 1, 0)},
                               true);
        ASSERT_TRUE(s.ok);
        h.UseRealFacade();
        w->m_Reconnect.m_nNetDeadline = 0x7FFFFFFF;
        w->QueryAllChannel();
        std::vector<std::string> queries;
        for (int i = 0; i < 6; ++i) {
            const testsupport::Bytes b = NextChat(s);
            ASSERT_GE(b.size(), 36u) << i;
            EXPECT_EQ(b[0], 251);
            EXPECT_EQ(b[3], CHAT_EXT_QUERY_CHANNEL);
            queries.push_back(reinterpret_cast<const char *>(b.data() + 4));
        }
        // No team or faction here: those two have no name to ask for.
        EXPECT_EQ(queries, (std::vector<std::string>{"\\S", "WORLD", "GM", "CITY", "MISSION", "JABBER"}));
        // The answers come in through the frame loop; each channel is subscribed once.
        KChatChannels &ch = w->m_pPlayerFun->channels();
        for (int i = 0; i < 2000 && ch.FindActivateChannelIndex(0x23u) < 0; ++i) {
            usleep(1000);
            h.step();
        }
        ASSERT_GE(ch.FindActivateChannelIndex(0x21u), 0);
        ASSERT_GE(ch.FindActivateChannelIndex(0x22u), 0);
        ASSERT_GE(ch.FindActivateChannelIndex(0x23u), 0);
        std::multiset<uint32_t> subscribed;
        for (int i = 0; i < 3; ++i) {
            const testsupport::Bytes b = NextChat(s);
            ASSERT_EQ(b.size(), 12u);
            EXPECT_EQ(b[3], CHAT_EXT_SUBSCRIBE);
            subscribed.insert(b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<uint32_t>(b[7]) << 24));
        }
        EXPECT_EQ(subscribed, (std::multiset<uint32_t>{0x21, 0x22, 0x23}));

        w->OnSendChannelMessage(0x21, "hello", 5);
        h.StepThroughHudRefresh();
        EXPECT_EQ(NextChat(s), (testsupport::Bytes{0xFB, 0x15, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x21, 0,
                                                   0,    0,    0x05, 0x06, 0x02, 0x12, 'h',  'e',  'l',  'l',  'o'}));
        h.UseRecordingFacade();
    }
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
}

} // namespace
