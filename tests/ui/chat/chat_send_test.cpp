/*
 * Follows outgoing chat lines from the input calls of the main scene to the bytes handed to the
 * core facade. SendShell takes the facade's place and records what it is given, so the tests can
 * compare whole messages. A typed line waits in its channel's queue and leaves from the draw step
 * when its time has come, while a direct send goes out at once. The harness clock is moved by hand
 * in microseconds, which makes the waiting times exact. The fixture opens the world channel first,
 * since a line needs an open channel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/player.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/utf8.h"
#include "scene/game_world.h"
#include "support/chat_strip.h"
#include "support/chat_channel_writer.h"
#include "support/core_shell_fake.h"
#include "support/scene_harness.h"
#include "ui/base/game_globals.h"
#include "ui/chat/chat_catalogue.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/emoji.h"
#include "ui/chat/player_fun.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SendShell : public testsupport::FakeCoreShell {
public:
    void SendNewDataToServer(void *pData, int nLength) override {
        // The bytes are copied, so the record stays valid after the caller's buffer is gone.
        sent.emplace_back(static_cast<uint8_t *>(pData), static_cast<uint8_t *>(pData) + nLength);
    }
    int TongOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) override {
        // The text arrives as an address and a length. Taking the length, not a terminator, keeps
        // control bytes and whatever follows them in the record.
        tong.push_back(std::to_string(uOper) + " " + std::string(reinterpret_cast<const char *>(uParam), nParam));
        return 1;
    }
    std::vector<Bytes> sent;
    std::vector<std::string> tong;
};

std::string U8(uint32_t cp) {
    std::string s;
    eng::utf8Append(s, cp);
    return s;
}

// The main scene with the channel file, a facade that keeps what is sent, and the world channel open.
class ChatSendScene : public ::testing::Test {
public:
    testsupport::SceneHarness h;
    SendShell shell;
    GameWorld *w = nullptr;
    KChatChannels *ch = nullptr;

    // The channel table and the catalogue must be in the pak before the scene is built. The facade
    // is replaced after the build, and the record is cleared once the world channel is open, so
    // the tests count their own messages alone.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        h.pak.AddFile(testsupport::ChatChannelWriter::GbkPath(), testsupport::ChatChannelWriter().Bytes());
        chattest::AddCatalogue(h.pak, chattest::FixedCatalogue());
        ASSERT_NE(h.Build(), nullptr);
        Emoji::unloadEmoji();
        Emoji::getEmojList();
        w = testsupport::SceneHarness::game();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->m_pPlayerFun, nullptr);
        ch = &w->m_pPlayerFun->channels();
        ASSERT_EQ(ch->GetChannelResourceCount(), 9);
        // The draw step runs with the player's character in the world.
        h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        g_pCoreShell = &shell;
        w->NotifyChannelID("WORLD", 0x21, 5, 2);
        ASSERT_GE(ch->FindActivateChannelIndex(0x21u), 0);
        shell.sent.clear();
    }
    void TearDown() override {
        // The global facade pointer must stop pointing at shell before that member is destroyed
        // with the fixture.
        h.UseRecordingFacade();
        Emoji::unloadEmoji();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }
    void Draw() { h.StepThroughHudRefresh(); }
    // The rows of the chat strip (UTF-8).
    std::vector<std::string> SystemLines() { return testsupport::StripRows(w->m_pChatList); }
    // A system row as the strip shows it: the channel's picture, the speaker and the text, joined
    // by bars.
    static std::string Line(const std::string &text) { return "ui/chat/ch_default.png|Hệ thống: |" + text; }
};

TEST_F(ChatSendScene, TypedLinesWaitForTheirTurnAndGoOutFromTheDrawStep) {
    w->OnSendChannelMessage(0x21, "hello", 5);
    EXPECT_TRUE(SystemLines().empty());
    Draw();
    ASSERT_EQ(shell.sent.size(), 1u);
    // 0x15 is 21, the number of bytes after the first one. The channel id 0x21 takes four bytes,
    // low byte first. The 5 and the 2 given when the channel was opened stand on either side of
    // 0x06, which is the text length: the leading 0x12 plus the five letters.
    EXPECT_EQ(shell.sent[0], (Bytes{0xFB, 0x15, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x21, 0,
                                    0,    0,    0x05, 0x06, 0x02, 0x12, 'h',  'e',  'l',  'l',  'o'}));
    // 20 s of a 60 s interval have passed, so "again" has to wait 60 - 20 = 40 s, as the notice
    // says. "third" is refused because a line is already waiting.
    h.clock.advance(20 * 1000000LL);
    w->OnSendChannelMessage(0x21, "again", 5);
    w->OnSendChannelMessage(0x21, "third", 5);
    EXPECT_EQ(SystemLines(), (std::vector<std::string>{
                                 Line("Tin nhắn sẽ được gửi đi sau 40 giây"),
                                 Line("Không thể sử dụng thiên lý truyền âm liên tục, xin Bạn phải vận khí trước")}));
    Draw();
    EXPECT_EQ(shell.sent.size(), 1u);
    // Due 40 s on (the queue's own timing is tested without the scene).
    h.clock.advance(40 * 1000000LL);
    uint32_t id = 0;
    uint8_t cost = 0, kind = 0;
    const char *p = nullptr;
    int n = 0;
    // Reads the queue directly, since the line is due by now, then pops it so that it does not go
    // out later.
    ASSERT_EQ(ch->GetChannelData(id, cost, kind, p, n), 1);
    EXPECT_EQ(std::string(p, n), "again");
    ch->PopChannelData(id);
    // An emoji travels as its short code; nothing for id -1 or empty texts.
    h.clock.advance(60 * 1000000LL);
    shell.sent.clear();
    const std::string smile = "a" + U8(0x1F642);
    w->OnDirectSendChannelMessage(0x21, 5, 2, smile.c_str(), static_cast<int>(smile.size()));
    w->OnDirectSendChannelMessage(-1, 5, 2, "x", 1);
    w->OnDirectSendChannelMessage(0x21, 5, 2, "x", 0);
    ASSERT_EQ(shell.sent.size(), 1u);
    // The text begins at byte 16 with its 0x12 marker. The literal is split because the "a" after
    // \x12 is a hex digit and would become part of the escape.
    EXPECT_EQ(std::string(shell.sent[0].begin() + 16, shell.sent[0].end()), "\x12"
                                                                            "a:)");
}

TEST_F(ChatSendScene, GuildLinesGoThroughTheGuildAndVoiceMarkersSendNothing) {
    w->m_strAttachment = "1,2,3,";
    w->OnDirectSendChannelMessage(CHAT_CHANNEL_TONG_LOCAL, 0, 0, "bang", 4);
    EXPECT_TRUE(shell.sent.empty());
    // A guild line uses TongOperation and not the normal message path. The attachment follows the
    // text after a 0x11 byte and is cleared once used, so it cannot stick to the next line.
    EXPECT_EQ(shell.tong, std::vector<std::string>{std::to_string(CORE_TONG_SEND_TEXT) + " \x12"
                                                                                         "bang\x11"
                                                                                         "1,2,3,"});
    EXPECT_TRUE(w->m_strAttachment.empty());
    shell.tong.clear();
    const std::string longText(300, 'g');
    w->OnDirectSendChannelMessage(CHAT_CHANNEL_TONG_LOCAL, 0, 0, longText.c_str(), 300);
    ASSERT_EQ(shell.tong.size(), 1u);
    // The record starts with the operation number and a space, which are not text, so they are
    // taken off before a 300 character line is held against the limit.
    EXPECT_LE(shell.tong[0].size() - 3, static_cast<size_t>(CHAT_TONG_TEXT_MAX));
    // This attachment value marks a voice message: the line is dropped, and the marker is cleared
    // all the same.
    w->m_strAttachment = "audiomessage";
    w->OnDirectSendChannelMessage(0x21, 5, 2, "voice", 5);
    EXPECT_TRUE(shell.sent.empty());
    EXPECT_TRUE(w->m_strAttachment.empty());
}

TEST_F(ChatSendScene, APendingChannelSendsTheWaitingLineOnceItOpens) {
    KChatChannels &c = *ch;
    // With the channels closed, the line typed for the world channel has to wait until the
    // server's notice opens it again.
    c.ReleaseActivateChannelAll();
    std::snprintf(w->m_szPendingChannel, sizeof(w->m_szPendingChannel), "CH_WORLD");
    std::snprintf(w->m_szPendingText, sizeof(w->m_szPendingText), "xin chào");
    ASSERT_NE(w->m_pChatInput, nullptr);
    w->m_pChatInput->setText("xin chào");
    w->NotifyChannelID("WORLD", 0x21, 5, 2);
    const int nWorld = c.FindActivateChannelIndex(0x21u);
    EXPECT_EQ(w->m_nCurChannel, nWorld);
    // Clearing both pending fields is what makes a second notice harmless: it finds nothing to
    // send, and the queue keeps its size.
    EXPECT_EQ(w->m_szPendingChannel[0], 0);
    EXPECT_EQ(w->m_szPendingText[0], 0);
    // The waiting line goes out (into the world channel's queue), and the world channel stays chosen.
    const int nQueued = c.QueuedBytes(nWorld);
    EXPECT_GT(nQueued, 0);
    EXPECT_EQ(w->m_pChatInput->text(), "");
    w->NotifyChannelID("WORLD", 0x21, 5, 2);
    EXPECT_EQ(c.QueuedBytes(nWorld), nQueued); // once

    // The box changed meanwhile: nothing is sent again.
    c.ReleaseActivateChannelAll();
    w->m_nCurChannel = -1;
    std::snprintf(w->m_szPendingChannel, sizeof(w->m_szPendingChannel), "CH_WORLD");
    std::snprintf(w->m_szPendingText, sizeof(w->m_szPendingText), "xin chào");
    w->m_pChatInput->setText("khác");
    w->NotifyChannelID("WORLD", 0x21, 5, 2);
    // The pending text is held against what the box contains now. They differ, so nothing is
    // queued and the player's new text is left alone.
    EXPECT_EQ(c.QueuedBytes(c.FindActivateChannelIndex(0x21u)), 0);
    EXPECT_EQ(w->m_pChatInput->text(), "khác");

    // No pending name and no current channel: the nearby channel is chosen.
    w->m_nCurChannel = -1;
    w->NotifyChannelID("\\S", 0x22, 0, 0);
    EXPECT_EQ(w->m_nCurChannel, c.FindActivateChannelIndex(0x22u));
}

TEST_F(ChatSendScene, QueryingAgainDropsWaitingLines) {
    h.clock.advance(1000000);
    ASSERT_EQ(ch->PushChannelData(0x21, "wait", 4), 0);
    // Asking for the channels again closes the open ones and drops the lines waiting in them; the
    // world channel cannot be found until a new notice arrives.
    w->QueryAllChannel();
    h.step();
    for (const Bytes &b : shell.sent)
        EXPECT_NE(b[3], CHAT_EXT_CHANNEL);
    EXPECT_EQ(ch->FindActivateChannelIndex(0x21u), -1);
    EXPECT_GE(shell.sent.size(), 5u); // the queries
}

} // namespace
