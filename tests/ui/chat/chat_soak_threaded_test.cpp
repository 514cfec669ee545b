// A long chat session against the loopback game server: channel lines, private lines and system
// messages in a steady mix. Once the chat strip (three rows) and the channel panel's pages (fifty
// rows each) are full, every new row replaces an old one, so the live heap stays where it was
// after the first thousand messages, give or take the rows' differing lengths.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "chat_scene_road.h"
#include "base/code_page.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "net/world_server.h"
#include "platform/engine/list_view.h"
#include "platform/engine/ref.h"
#include "scene/game_world.h"
#include "support/chat_channel_writer.h"
#include "support/chat_msg_writer.h"
#include "support/chat_strip.h"
#include "support/scene_harness.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/player_fun.h"

namespace {

// The bound on what the heap may gain after the first thousand messages: the allocator's and the
// GL driver's pools settle once (under a megabyte here, and no more over twice the session), while a
// text kept for each message would take several megabytes.
constexpr size_t kHeapBound = 2 * 1024 * 1024;

enum { CHANNEL_LINES = 20000, PRIVATE_LINES = 2000, SYSTEM_MESSAGES = 5000, FIRST = 1000 };

// Message i of the mix: of every 27, 20 channel lines, 2 private lines and 5 system messages.
testsupport::Bytes Message(int i) {
    const int k = i % 27;
    const std::string n = std::to_string(i % 1000);
    if (k < 20)
        return testsupport::WriteChatChannel(k % 2 ? "Lan" : "Minh", 0x21, "line " + n);
    if (k < 22)
        return testsupport::WriteChatPrivate("Lan", "private " + n);
    return testsupport::WriteShowMsgParam(13, i % 1000);
}

// The live heap of the client: the test's own stand-in facade keeps a text for every call, so
// its record is emptied first.
size_t LiveHeap(testsupport::SceneHarness &h) {
    h.shell.calls.clear();
    h.shell.calls.shrink_to_fit();
    eng::drainAutoreleasePool();
    return mallinfo2().uordblks;
}

// The frames walked into the handlers, each followed by the end of a frame (the nodes of the rows
// that went are freed); the stand-in facade's record is emptied as it goes.
void Play(testsupport::SceneHarness &h, const std::vector<testsupport::Bytes> &frames) {
    nettest::WorldServer s(frames);
    ASSERT_TRUE(s.ok);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(s.PumpFrame()) << i;
        eng::drainAutoreleasePool();
        h.shell.calls.clear();
    }
}

TEST(ChatSoak, TheHeapStaysFlatOverALongSession) {
    testsupport::SceneHarness h;
    GameWorld *w = chattest::BuildChatScene(h);
    ASSERT_NE(w, nullptr);
    h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
    // The core's notifications (the system messages) reach the scene as in the running client.
    IClientCallback *pOldNotify = l_pDataChangedNotifyFunc;
    l_pDataChangedNotifyFunc = &g_ClientCallback;
    const int nTotal = CHANNEL_LINES + PRIVATE_LINES + SYSTEM_MESSAGES;
    static_assert((CHANNEL_LINES + PRIVATE_LINES + SYSTEM_MESSAGES) % 27 == 0, "whole rounds of the mix");

    std::vector<testsupport::Bytes> first = {testsupport::WriteChatChannelId("WORLD", 0x21, 5, 2)};
    for (int i = 0; i < FIRST; ++i)
        first.push_back(Message(i));
    Play(h, first);
    first = {};
    const size_t nAfterFirst = LiveHeap(h);
    // Every list is full by now.
    EXPECT_EQ(w->m_pChatList->list()->items().size(), static_cast<size_t>(KuiChatList::ROWS_KEPT));
    for (int nPage : {0, 1, 4})
        EXPECT_EQ(w->m_pPlayerFun->pageList(nPage)->items().size(), static_cast<size_t>(KuiPlayerFun::PAGE_ROWS_MAX))
            << nPage;

    std::vector<testsupport::Bytes> rest;
    for (int i = FIRST; i < nTotal; ++i)
        rest.push_back(Message(i));
    Play(h, rest);
    rest = {};
    const size_t nAfterAll = LiveHeap(h);
    EXPECT_LE(nAfterAll, nAfterFirst + kHeapBound) << nAfterFirst << " -> " << nAfterAll;

    // The last messages are the ones shown.
    const std::vector<std::string> rows = testsupport::StripRows(w->m_pChatList);
    ASSERT_EQ(rows.size(), static_cast<size_t>(KuiChatList::ROWS_KEPT));
    EXPECT_EQ(rows.back(), "ui/chat/ch_default.png|Hệ thống: |Bạn bị mất " + std::to_string((nTotal - 1) % 1000) +
                               " lượng bạc");
    l_pDataChangedNotifyFunc = pOldNotify;
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
}

} // namespace
