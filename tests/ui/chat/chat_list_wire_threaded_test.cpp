// Incoming chat end to end: the loopback game server answers channel ids, then sends another
// player's world line, the echoes of the player's own and a private line; the chat strip shows
// their rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat_scene_road.h"
#include "base/code_page.h"
#include "core/player/player.h"
#include "net/world_server.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "scene/game_world.h"
#include "support/chat_channel_writer.h"
#include "support/chat_msg_writer.h"
#include "support/chat_strip.h"
#include "support/scene_harness.h"
#include "ui/chat/chat_list.h"

namespace {

std::string Tcvn(const char *utf8) {
    return g_Utf8ToTcvn(utf8);
}

// The texts of a row: prefix and line, as drawn (UTF-8).
std::string RowText(KuiChatList *list, size_t i) {
    const auto &items = list->list()->items();
    if (i >= items.size() || items[i]->children().empty())
        return "";
    auto *rt = dynamic_cast<eng::RichText *>(items[i]->children()[0]);
    std::string out;
    for (int k = 0; rt && k < rt->elementCount(); ++k)
        if (auto *t = dynamic_cast<eng::RichElementText *>(rt->elementAt(k)))
            out += t->text();
    return out;
}

TEST(ChatListRoad, ChannelLinesAndEchoesBecomeRows) {
    testsupport::SceneHarness h;
    GameWorld *w = chattest::BuildChatScene(h);
    ASSERT_NE(w, nullptr);
    h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
    KuiChatList *list = w->m_pChatList;
    ASSERT_NE(list, nullptr);
    {
        const std::vector<testsupport::Bytes> frames = {
            testsupport::WriteChatChannelId("WORLD", 0x21, 5, 2),
            testsupport::WriteChatChannel(Tcvn("Lan Anh"), 0x21, Tcvn("Xin chào cả nhà")),
            testsupport::WriteChatEcho(0, 0x21, "", "own line"),
            // A refused line of the player's own: the system line only.
            testsupport::WriteChatEcho(1, 0x21, "", "refused"),
            // A line on a channel that was never announced: nothing.
            testsupport::WriteChatChannel("Lan", 0x55, "lost"),
        };
        nettest::WorldServer s(frames);
        ASSERT_TRUE(s.ok);
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_TRUE(s.PumpFrame()) << i;
    }
    ASSERT_EQ(list->list()->items().size(), 3u);
    EXPECT_EQ(RowText(list, 0), "Lan Anh: Xin chào cả nhà");
    EXPECT_EQ(RowText(list, 1).rfind("own line"), RowText(list, 1).size() - 8);
    EXPECT_EQ(RowText(list, 2), "Hệ thống: Xin thử lại! Tần số vẫn chưa mở, không thể chuyển tin tức!");

    // A private line from another player: one row with the stranger's picture and name.
    {
        const std::vector<testsupport::Bytes> frames = {testsupport::WriteChatPrivate(Tcvn("Lan Anh"), Tcvn("Chào em"))};
        nettest::WorldServer s(frames);
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(s.PumpFrame());
    }
    const std::vector<std::string> rows = testsupport::StripRows(list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], "ui/chat/ch_default.png|Hệ thống: |Xin thử lại! Tần số vẫn chưa mở, không thể chuyển tin tức!");
    EXPECT_EQ(rows[2], "ui/chat/ch_stranger.png|Lan Anh: |Chào em");
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
}

} // namespace
