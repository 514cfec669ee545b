/*
 * Drives the chat input of the game's main scene and checks where each line ends up. A base
 * fixture builds the scene with three activated channels, and its helpers put a line into the box
 * and press send. The result is then read from four places: frames caught by the shell, the
 * channel queue, the chat strip and the pages of the channel panel. Reading the queue or the rows
 * also empties them, so each look shows only what is new. Derived fixtures add button pictures, a
 * recording host with a silent sound engine, or leave one picture out before the scene is built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_option.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "platform/host/host.h"
#include "scene/game_world.h"
#include "support/chat_channel_writer.h"
#include "support/chat_strip.h"
#include "support/core_shell_fake.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/recording_host.h"
#include "support/scene_harness.h"
#include "support/touches.h"
#include "ui/base/game_globals.h"
#include "ui/base/panel_tags.h"
#include "ui/base/popup_layer.h"
#include "ui/base/popup_menu.h"
#include "ui/base/spr_frames.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/link_element_node.h"
#include "ui/chat/player_fun.h"
#include "ui/chat/voice_clip_store.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps a copy of each outgoing frame, while the base class goes on recording the other calls,
// which the sound checks read by name.
class SendShell : public testsupport::FakeCoreShell {
public:
    void SendNewDataToServer(void *pData, int nLength) override {
        sent.emplace_back(static_cast<uint8_t *>(pData), static_cast<uint8_t *>(pData) + nLength);
    }
    std::vector<Bytes> sent;
};

struct Private {
    std::string receiver, text;
};

// The private lines among the sent frames: receiver and text plus attachment.
std::vector<Private> PrivateLines(const std::vector<Bytes> &sent) {
    std::vector<Private> out;
    // The size is tested first, so the head bytes can be read without leaving a short frame.
    // Frames of other kinds are skipped.
    for (const Bytes &b : sent)
        if (b.size() >= CHAT_PRIVATE_HEAD && b[0] == C2S_EXTEND_CHAT && b[3] == CHAT_EXT_PRIVATE) {
            // The name field may be filled to its last byte without a terminating zero, so its
            // length is limited to CHAT_NAME_SIZE. Whatever follows the head is the text, with
            // separator and attachment if there are any.
            const char *p = reinterpret_cast<const char *>(b.data());
            out.push_back({std::string(p + 8, strnlen(p + 8, CHAT_NAME_SIZE)),
                           std::string(p + CHAT_PRIVATE_HEAD, b.size() - CHAT_PRIVATE_HEAD)});
        }
    return out;
}

int CountSub(const std::vector<Bytes> &sent, int nSub) {
    int n = 0;
    for (const Bytes &b : sent)
        n += b.size() > 3 && b[0] == C2S_EXTEND_CHAT && b[3] == nSub;
    return n;
}

// The main scene with the channel file, the own character "Minh", the nearby, world and GM channels,
// and a friends panel.
class ChatInputScene : public ::testing::Test {
public:
    // The order of the members matters: they are destroyed from the last to the first, so the
    // shell is gone before the harness with its scene. TearDown therefore has to move the global
    // facade away from the shell.
    testsupport::SceneHarness h;
    SendShell shell;
    GameWorld *w = nullptr;
    KChatChannels *ch = nullptr;
    KuiChatCentre *centre = nullptr;
    int nNearby = -1, nWorld = -1, nGm = -1;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        // The world channel's short name "W".
        h.pak.AddFile(testsupport::ChatChannelWriter::GbkPath(),
                      testsupport::ChatChannelWriter().Set(2, "ShortName1", "W").Bytes());
        ASSERT_NE(h.Build(), nullptr);
        w = testsupport::SceneHarness::game();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->m_pPlayerFun, nullptr);
        ASSERT_NE(w->m_pChatInput, nullptr);
        ASSERT_NE(w->m_pChatList, nullptr);
        // The own name decides much of what follows: lines to oneself are refused, and arrivals
        // sent by this name count as echoes.
        KNpc &own = h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512, testsupport::NpcWorld::CENTRE_Y * 1024);
        std::snprintf(own.m_Name, sizeof(own.m_Name), "%s", "Minh");
        // The shell is put in place after Build, so nothing sent while the scene was being made
        // reaches it.
        g_pCoreShell = &shell;
        ch = &w->m_pPlayerFun->channels();
        // These calls play the server's answers that give each channel its id. The order of
        // activation decides the indices, so they are looked up by id and not assumed.
        w->NotifyChannelID("\\S", 0x22, 0, 0);
        w->NotifyChannelID("WORLD", 0x21, 5, 2);
        w->NotifyChannelID("GM", 0x23, 0, 0);
        nNearby = ch->FindActivateChannelIndex(0x22u);
        nWorld = ch->FindActivateChannelIndex(0x21u);
        nGm = ch->FindActivateChannelIndex(0x23u);
        ASSERT_TRUE(nNearby >= 0 && nWorld >= 0 && nGm >= 0);
        ASSERT_TRUE(ch->IsChannelType(nGm, SELF_CHANNEL_GM));
        centre = dynamic_cast<KuiChatCentre *>(w->childByTag(GW_TAG_CHAT_CENTRE));
        // The friends panel may already hang in the scene. Only if it does not is one created,
        // under the tag by which the world finds it.
        if (!centre) {
            centre = KuiChatCentre::create(nullptr, nullptr);
            ASSERT_NE(centre, nullptr);
            w->addChild(centre, 1, GW_TAG_CHAT_CENTRE);
        }
        // The clip store is a single object for the whole process. Assigning a fresh one drops the
        // clips that an earlier test left.
        KVoiceClipStore::instance() = KVoiceClipStore();
        // Activating the channels has sent subscriptions, so the lists are emptied last and a test
        // starts with silence.
        shell.sent.clear();
        shell.calls.clear();
    }
    void TearDown() override {
        KVoiceClipStore::instance() = KVoiceClipStore();
        // Points the global away from this fixture's shell while the shell still exists.
        h.UseRecordingFacade();
        // The player table is global and outlives the scene, so the link to the character made in
        // SetUp is cut.
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }
    // Replaces the whole content of the box and calls the handler of the send button, without
    // touches or keyboard.
    void Type(const std::string &line) {
        w->m_pChatInput->setText(line);
        w->onsendCallback(nullptr);
    }
    // The first waiting text (of that channel when nIndex >= 0), or "" when nothing waits.
    std::string Queued(int nIndex) {
        uint32_t id = 0;
        uint8_t cost = 0, kind = 0;
        const char *p = nullptr;
        int n = 0;
        // The clock counts microseconds, so this moves it on by one hour. That is longer than any
        // channel's send interval, and a waiting line is due whatever was sent before. It also
        // frees the channel for the next line of the test.
        h.clock.advance(3600LL * 1000000);
        if (!ch->GetChannelData(id, cost, kind, p, n))
            return "";
        // The line of another channel is reported but stays in the queue, so a wrong route shows
        // up as a failed comparison.
        if (nIndex >= 0 && ch->GetChannelIndex(static_cast<int>(id)) != nIndex)
            return "(other channel)";
        // The text is copied before the pop, because p is a pointer handed out by the queue and n
        // its length.
        std::string s(p, static_cast<size_t>(n));
        ch->PopChannelData(id);
        return s;
    }
    // The chat strip's rows since the last look ("picture|prefix|text", UTF-8).
    std::vector<std::string> StripLines() {
        const std::vector<std::string> rows = testsupport::StripRows(w->m_pChatList);
        // Removing the rows after reading them is what limits the next call to new rows.
        w->m_pChatList->list()->removeAllItems();
        return rows;
    }
    // The channel panel's rows since the last look, as "page picture|prefix|text".
    std::vector<std::string> PanelRows() {
        std::vector<std::string> out;
        // The page number is put in front of each row, since one message can appear on several
        // pages. A page without a list is not cleared.
        for (int nPage = 0; nPage < KuiPlayerFun::PAGE_COUNT; ++nPage) {
            eng::ListView *pList = w->m_pPlayerFun->pageList(nPage);
            for (const std::string &r : testsupport::ListRows(pList))
                out.push_back(std::to_string(nPage) + " " + r);
            if (pList)
                pList->removeAllItems();
        }
        return out;
    }
    static std::string System(const std::string &text) { return "ui/chat/ch_default.png|Hệ thống: |" + text; }
};

TEST_F(ChatInputScene, PrivateLinesGoToTheNamedPlayerAndKeepThePartner) {
    Type("/Lan hello");
    const std::vector<Private> lines = PrivateLines(shell.sent);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].receiver, "Lan");
    EXPECT_EQ(lines[0].text, "hello");
    EXPECT_STREQ(w->m_szChatNames[0], "Lan");
    EXPECT_EQ(w->m_nChatNameCount, 1);
    // The prefix stays in the box after sending, so the next line goes to the same partner without
    // typing the name again.
    EXPECT_EQ(w->m_pChatInput->text(), "/Lan ");
    // Partners are numbered after the activated channels: the first one gets the index that equals
    // the channel count.
    EXPECT_EQ(w->GetChannelIndex("Lan"), ch->GetChannelCount());

    // No message part, or the own name: nothing goes out.
    shell.sent.clear();
    for (const char *line : {"/Lan", "/Minh hi", "/ hi"})
        Type(line);
    EXPECT_TRUE(shell.sent.empty());

    // A linked item whose marker was deleted from the box travels without its attachment.
    std::snprintf(w->m_szAttachMark, sizeof(w->m_szAttachMark), "%s", "<Kiếm>");
    w->m_nAttachMarkLen = static_cast<int>(std::strlen(w->m_szAttachMark));
    w->m_strAttachment = "1,2,3,";
    Type("/Lan no item");
    ASSERT_EQ(PrivateLines(shell.sent).size(), 1u);
    EXPECT_EQ(PrivateLines(shell.sent)[0].text, "no item");
    EXPECT_TRUE(w->m_strAttachment.empty());

    // Kept with its marker, the attachment follows byte 0x11 once and is cleared.
    shell.sent.clear();
    std::snprintf(w->m_szAttachMark, sizeof(w->m_szAttachMark), "%s", "<Kiếm>");
    w->m_nAttachMarkLen = static_cast<int>(std::strlen(w->m_szAttachMark));
    w->m_strAttachment = "1,2,3,";
    Type("/Lan xem <Kiếm>");
    ASSERT_EQ(PrivateLines(shell.sent).size(), 1u);
    // The literal is split because a hex escape takes every hex digit that follows, so the "1"
    // would otherwise become part of the byte.
    EXPECT_EQ(PrivateLines(shell.sent)[0].text, "xem <Kiếm>\x11"
                                                "1,2,3,");
    EXPECT_TRUE(w->m_strAttachment.empty());
}

TEST_F(ChatInputScene, RecentPartnersKeepTheLastTen) {
    const int nCount = ch->GetChannelCount();
    // A null or empty name and the player's own name are refused, so they never take one of the
    // ten slots.
    EXPECT_EQ(w->AddRecentPlayer(nullptr), -1);
    EXPECT_EQ(w->AddRecentPlayer(""), -1);
    EXPECT_EQ(w->AddRecentPlayer("Minh"), -1);
    for (int i = 0; i < 11; ++i) {
        const std::string name = "P" + std::to_string(i);
        // The first ten names fill the slots 0 to 9. The eleventh, P10, pushes P0 out and moves
        // the others down, so it gets slot 9 as well and P1 is now in slot 0.
        EXPECT_EQ(w->AddRecentPlayer(name.c_str()), nCount + std::min(i, 9)) << name;
    }
    EXPECT_STREQ(w->m_szChatNames[0], "P1");
    EXPECT_STREQ(w->m_szChatNames[9], "P10");
    EXPECT_EQ(w->m_nChatNameCount, 10);
    // A known name keeps its slot; a channel title is found as the channel.
    EXPECT_EQ(w->AddRecentPlayer("P5"), nCount + 4);
    EXPECT_EQ(w->GetChannelIndex("CH_WORLD"), nWorld);
    EXPECT_EQ(w->GetChannelIndex(nullptr), -1);
    // Choosing a partner's slot makes the jabber channel current (not activated here: -1).
    w->m_nCurChannel = nWorld;
    // A partner's slot is no channel of its own. The jabber channel stands for it, and as that one
    // is not activated in this scene the current channel becomes -1.
    w->InputCurrentChannel(nCount + 2);
    EXPECT_EQ(w->m_nCurChannel, w->GetChannelIndex("CH_JABBER"));
    EXPECT_EQ(w->m_nCurChannel, -1);
    w->InputCurrentChannel(nWorld);
    EXPECT_EQ(w->m_nCurChannel, nWorld);
}

TEST_F(ChatInputScene, ChannelLinesFollowTheCurrentOrTheNamedChannel) {
    struct Case {
        const char *line;
        int current;
        int expectChannel; // -1: nothing queued
        const char *expectText;
    };
    // A leading "&" and a short name, a name or a title picks the channel for the line. A "?gm"
    // followed by more text is held back outside the GM channel, in upper case too, while "?gm"
    // alone is ordinary text. Without a current channel the line goes to the nearby one.
    const Case cases[] = {
        {"xin chào", nNearby, nNearby, "xin chào"},
        {"&W hi", nNearby, nWorld, "hi"},
        {"&WORLD hi", nNearby, nWorld, "hi"},
        {"&CH_WORLD hi", nNearby, nWorld, "hi"},
        {"?gmx", nNearby, -1, ""},
        {"?GMx", nWorld, -1, ""},
        {"?gm", nNearby, nNearby, "?gm"},
        {"?gmx", nGm, nGm, "?gmx"},
        {"&NOSUCH hi", nNearby, -1, ""},
        {"hello", -1, nNearby, "hello"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        w->m_nCurChannel = c.current;
        // A channel still waiting for its id would take the next line, so each case starts without
        // one.
        w->m_szPendingChannel[0] = 0;
        Type(c.line);
        // A refused line must stay in the box for the player to correct. The argument -1 accepts a
        // line from any channel, so an empty result means the whole queue is empty.
        if (c.expectChannel < 0) {
            EXPECT_EQ(Queued(-1), "");
            EXPECT_EQ(w->m_pChatInput->text(), c.line);
        } else {
            EXPECT_EQ(Queued(c.expectChannel), c.expectText);
            EXPECT_EQ(w->m_pChatInput->text(), "");
            // Naming a channel in the line also makes it the current one for what is typed next.
            EXPECT_EQ(w->m_nCurChannel, c.expectChannel);
        }
    }
    // A closed channel is subscribed again before its line waits.
    ASSERT_EQ(ch->SwitchChannelSubscribe(nWorld, false), 1);
    shell.sent.clear();
    w->m_nCurChannel = nNearby;
    Type("&WORLD again");
    EXPECT_EQ(CountSub(shell.sent, CHAT_EXT_SUBSCRIBE), 1);
    EXPECT_TRUE(ch->GetChannelSubscribe(nWorld));
    EXPECT_EQ(Queued(nWorld), "again");
}

TEST_F(ChatInputScene, ALineForTheWorldWaitsForItsIdOnce) {
    // Without activated channels the world channel has no id yet. Choosing it can only note its
    // title as pending, and the line typed next is kept beside it.
    ch->ReleaseActivateChannelAll();
    w->SetChatCurChannel("CH_WORLD");
    EXPECT_STREQ(w->m_szPendingChannel, "CH_WORLD");
    EXPECT_EQ(w->m_nCurChannel, -1);
    shell.sent.clear();
    Type("hello");
    EXPECT_STREQ(w->m_szPendingText, "hello");
    // The channel ids are asked for again.
    bool bQueried = false;
    for (const Bytes &b : shell.sent)
        bQueried = bQueried || (b.size() > 3 && b[3] == CHAT_EXT_QUERY_CHANNEL);
    EXPECT_TRUE(bQueried);
    // The id arrives, and the waiting line goes to the new channel without another press of the
    // button. The second look below is empty, so it went only once.
    w->NotifyChannelID("WORLD", 0x21, 5, 2);
    const int nW = ch->FindActivateChannelIndex(0x21u);
    EXPECT_EQ(Queued(nW), "hello");
    EXPECT_EQ(Queued(nW), "");

    // Edited before the answer: the waiting text is not the box's, nothing goes.
    ch->ReleaseActivateChannelAll();
    w->SetChatCurChannel("CH_WORLD");
    Type("hello");
    // The box now differs from the text that waits, so the answer for the channel sends neither of
    // them.
    w->m_pChatInput->setText("khác");
    w->NotifyChannelID("WORLD", 0x21, 5, 2);
    EXPECT_EQ(Queued(ch->FindActivateChannelIndex(0x21u)), "");
}

TEST_F(ChatInputScene, TheAutomaticReplySwitchesFromTheBox) {
    // The stored reply carries the closing marker, and the marker is also what tells that the
    // reply is on. The command without a text switches it off.
    Type("/AutoReply đi vắng");
    EXPECT_STREQ(w->m_szAutoReply, "đi vắng[/AutoReply]");
    EXPECT_TRUE(w->IsAutoReplyOn());
    EXPECT_EQ(w->m_pChatInput->text(), "");
    Type("/AutoReply");
    EXPECT_FALSE(w->IsAutoReplyOn());
    EXPECT_EQ(StripLines(),
              (std::vector<std::string>{System("Bật chế độ tự động hồi âm"), System("Hủy chế độ tự động hồi âm")}));
    EXPECT_TRUE(shell.sent.empty());

    // At most 88 bytes of the text, never inside a letter.
    const std::string ascii(100, 'a');
    w->SetAutoReply(ascii.c_str(), static_cast<int>(ascii.size()));
    // The limit applies to the text alone, and the marker is added after it: 100 letters become 88
    // and then the marker.
    EXPECT_EQ(std::string(w->m_szAutoReply), std::string(88, 'a') + "[/AutoReply]");
    const std::string viet = std::string(87, 'b') + "ằ" + std::string(5, 'c'); // the letter spans 87..89
    ASSERT_EQ(viet.size(), 95u);
    w->SetAutoReply(viet.c_str(), static_cast<int>(viet.size()));
    // A cut at 88 bytes would keep one of the three bytes of the letter, so the cut moves back to
    // 87.
    EXPECT_EQ(std::string(w->m_szAutoReply), std::string(87, 'b') + "[/AutoReply]");
    // A settings value without the marker leaves it off.
    std::snprintf(w->m_szAutoReply, sizeof(w->m_szAutoReply), "%s", "đi vắng");
    EXPECT_FALSE(w->IsAutoReplyOn());
}

TEST_F(ChatInputScene, PrivateArrivalsAreShownAndAnsweredOnce) {
    // The reply is switched on before any arrival, so each case also shows whether one goes out.
    // Lan is made a friend and Tuan stays a stranger.
    w->SetAutoReply("vắng", static_cast<int>(std::strlen("vắng")));
    centre->AddFriendInfo(KFriendGroups::GROUP_FRIENDS, "Lan", "");
    struct Case {
        const char *sender, *receiver, *text;
        bool ok;
        int replies;
        int sounds;
        const char *listRow; // "" for none
    };
    // A text that ends in the marker is itself an automatic reply and gets none back, so two such
    // players cannot answer each other without end. Only the friend's lines make a sound. An echo
    // of an own line is shown under the receiver's name. The last case is a line that could not be
    // delivered.
    const Case cases[] = {
        {"Lan", "Minh", "chào", true, 1, 1, "ui/chat/ch_friend.png|Lan: |chào"},
        {"Lan", "Minh", "x[/AutoReply]", true, 0, 1, "ui/chat/ch_friend.png|Lan: |x[/AutoReply]"},
        {"Minh", "Hoa", "hi", true, 0, 0, "ui/chat/ch_self.png|Hoa: |hi"},
        {"Tuan", "Minh", "yo", true, 1, 0, "ui/chat/ch_stranger.png|Tuan: |yo"},
        {"Minh", "Hoa", "hi", false, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sender) + " " + c.text);
        // Frames, recorded calls and rows of the case before are thrown away, so the counts below
        // belong to this arrival alone.
        shell.sent.clear();
        shell.calls.clear();
        StripLines();
        PanelRows();
        w->MSNMessageArrival(c.sender, c.receiver, c.text, static_cast<int>(std::strlen(c.text)), "", c.ok);
        const std::vector<Private> replies = PrivateLines(shell.sent);
        ASSERT_EQ(static_cast<int>(replies.size()), c.replies);
        if (c.replies) {
            EXPECT_EQ(replies[0].receiver, c.sender);
            EXPECT_EQ(replies[0].text, "vắng[/AutoReply]");
        }
        int nSounds = 0;
        // The sound is recognised by the full text of the recorded call, so requests for other
        // operations or with other arguments are not counted.
        for (const std::string &op : shell.Named("OperationRequest"))
            nSounds += op == "OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " 0 6";
        EXPECT_EQ(nSounds, c.sounds);
        // A failed delivery shows one system line that names the receiver. It leaves no row in the
        // channel panel, so the checks for a shown message are skipped.
        if (!c.ok) {
            EXPECT_EQ(StripLines(), std::vector<std::string>{System(
                                        "Xin thông cảm, Hoa hiện không trực tuyến, tin tức không thể gửi đến!")});
            EXPECT_TRUE(PanelRows().empty());
            continue;
        }
        EXPECT_EQ(StripLines(), std::vector<std::string>{c.listRow});
        EXPECT_EQ(PanelRows().size(), 2u);
    }
    // The panel's pages: "Tất cả" and "Mật" with the friend's kinds.
    PanelRows();
    // The text is three bytes long with a line feed in the middle, which is removed before the
    // rows are made. The literal is split so that the "b" is not read as part of the hex escape.
    w->MSNMessageArrival("Lan", "Minh",
                         "a\x0A"
                         "b",
                         3, "", true);
    EXPECT_EQ(PanelRows(),
              (std::vector<std::string>{"0 ui/chat/ch_friend.png|Lan: |ab", "4 ui/chat/ch_friend.png|Lan: |ab"}));

    // A stranger's and the own echo's pages and kinds.
    const std::pair<const char *, std::vector<std::string>> pages[] = {
        {"Tuan", {"0 ui/chat/ch_stranger.png|Tuan: |yo", "4 ui/chat/ch_stranger.png|Tuan: |yo"}},
        {"Minh", {"0 ui/chat/ch_self.png|Hoa: |yo", "4 ui/chat/ch_self.png|Hoa: |yo"}},
    };
    for (const auto &pg : pages) {
        PanelRows();
        // For the own name the receiver has to be someone else, since this arrival is the echo of
        // a line that was sent.
        w->MSNMessageArrival(pg.first, std::string(pg.first) == "Minh" ? "Hoa" : "Minh", "yo", 2, "", true);
        EXPECT_EQ(PanelRows(), pg.second) << pg.first;
    }

    // A black-listed sender is not heard and not answered.
    centre->AddBlackList("Ban", "");
    shell.sent.clear();
    StripLines();
    PanelRows();
    // The automatic reply is still on here, so the empty list of frames shows that the black list
    // is asked before an answer is sent.
    w->MSNMessageArrival("Ban", "Minh", "spam", 4, "", true);
    EXPECT_TRUE(shell.sent.empty());
    EXPECT_TRUE(StripLines().empty());
    EXPECT_TRUE(PanelRows().empty());
}

TEST_F(ChatInputScene, PrivateVoiceClipsAreStoredAndShownAndNeverSent) {
    std::string clip(600, 'v');
    // The values i * 7 wrap around at 256 and run through all byte values, zero included. The clip
    // therefore tests binary data and not just text.
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<char>(i * 7);
    std::string text;
    BinaryStringEncode(reinterpret_cast<const unsigned char *>(clip.data()), clip.size(), text);
    // The attachment "audiomessage" marks the text as an encoded clip. Without it the same
    // characters would be an ordinary message.
    w->MSNMessageArrival("Tuan", "Minh", text.c_str(), static_cast<int>(text.size()), "audiomessage", true);
    // The row links the stored clip.
    const auto &items = w->m_pChatList->list()->items();
    ASSERT_EQ(items.size(), 1u);
    std::vector<std::string> clips;
    // The row's rich text is searched for links of the voice kind. Their data is the name under
    // which the store knows the clip.
    if (auto *rt = dynamic_cast<eng::RichText *>(items[0]->children().at(0)))
        for (int i = 0; i < rt->elementCount(); ++i)
            if (auto *l = dynamic_cast<LinkElementNode *>(rt->elementAt(i)); l && l->linkKind() == LINK_KIND_VOICE)
                clips.push_back(l->linkData());
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_TRUE(KVoiceClipStore::instance().IsClip(clips[0])) << clips[0];
    // One clip is the exact number only because SetUp emptied the store.
    EXPECT_EQ(KVoiceClipStore::instance().ClipCount(), 1u);
    EXPECT_EQ(StripLines(), std::vector<std::string>{"ui/chat/ch_stranger.png|Tuan: |(phone)"});
    // A text that does not decode is dropped silently.
    w->MSNMessageArrival("Tuan", "Minh", "garbage", 7, "audiomessage", true);
    EXPECT_TRUE(StripLines().empty());

    // The own voice marker sends nothing on the private route either.
    w->SetChatAudioMsg();
    EXPECT_EQ(w->m_strAttachment, "audiomessage");
    EXPECT_EQ(w->m_pChatInput->text(), "<Tin nhắn thoại>");
    shell.sent.clear();
    // The line matches the marker that SetChatAudioMsg put into the box, so the voice attachment
    // is still attached. The line is dropped whole, and the attachment is cleared so that it
    // cannot join the next one.
    Type("/Lan <Tin nhắn thoại>");
    EXPECT_TRUE(PrivateLines(shell.sent).empty());
    EXPECT_TRUE(w->m_strAttachment.empty());
}

TEST_F(ChatInputScene, ThePlayerNameAndTheBlackListFromOtherPanels) {
    w->SetChatInputText(0, "Lan");
    EXPECT_EQ(w->m_pChatInput->text(), "/Lan ");
    // An empty name is ignored, and the prefix written before it remains.
    w->SetChatInputText(0, "");
    EXPECT_EQ(w->m_pChatInput->text(), "/Lan ");
    w->SetChatBlackList("Ban");
    EXPECT_TRUE(centre->IsInBlackName("Ban"));
}

} // namespace

namespace {

// Walks the tree from the node downwards, parent before children, so the texts come in the order
// in which the children are stored.
void Labels(const eng::Node *n, std::vector<std::string> &out) {
    if (const auto *l = dynamic_cast<const eng::Label *>(n))
        out.push_back(l->string());
    for (const eng::Node *c : n->children())
        Labels(c, out);
}

// Looks only at the direct children of the world. When several fit, the last in child order is
// returned, and null means that no such popup is open.
template <class T> T *Opened(GameWorld *w) {
    T *found = nullptr;
    for (eng::Node *c : w->children())
        if (T *p = dynamic_cast<T *>(c))
            found = p;
    return found;
}

std::vector<std::string> ButtonTitles(PopupLayer *p) {
    std::vector<std::string> out;
    // A missing popup or one without buttons gives an empty list, so a comparison fails instead of
    // crashing.
    if (p && p->getMenuButton())
        for (const eng::Node *c : p->getMenuButton()->children())
            Labels(c, out);
    return out;
}

// A picture of one opaque grey, four bytes for each pixel. It only has to be a valid image with a
// size.
testsupport::Picture Solid(int w, int h) {
    testsupport::Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i)
        p.rgba.insert(p.rgba.end(), {40, 40, 40, 255});
    return p;
}

// The options popup and its menus, with the pictures of their buttons.
class ChatOptionsScene : public ChatInputScene {
public:
    // The pictures are written into the data folder before the base fixture builds the scene.
    void SetUp() override {
        for (const char *f : {"ui/attribute_btn_1.png", "ui/textbg2_1.png", "ui/textbg2_2.png", "ui/textbg_1.png",
                              "ui/textbg_2.png", "spr/uigiaodien/chatbar.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(f), testsupport::EncodePng(Solid(120, 40))));
        ChatInputScene::SetUp();
    }
    void Choose(PopupLayer *p, int nTag) {
        ASSERT_NE(p, nullptr);
        // Buttons are found by their tag, which is also what the popup's callback goes by. The
        // callback is called directly, without a touch.
        eng::Node *b = p->getMenuButton() ? p->getMenuButton()->childByTag(nTag) : nullptr;
        ASSERT_NE(b, nullptr) << nTag;
        // Choosing a button may take the popup out of the scene and drop its last reference. The
        // extra reference keeps it alive until the callback has returned.
        p->retain();
        p->buttonCallback(b);
        p->release();
    }
};

TEST_F(ChatOptionsScene, TheOptionsPopupListsWhatCanBeDone) {
    w->onchatOptionCallback(nullptr);
    PopupLayer *p = Opened<PopupLayer>(w);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getLabelTitle(), nullptr);
    EXPECT_EQ(p->getLabelTitle()->string(), "Thiết lập hội thoại");
    EXPECT_EQ(ButtonTitles(p), (std::vector<std::string>{"Tin vắn", "Biểu cảm", "Đóng hộp thoại", "Đóng"}));
    Choose(p, GameWorld::CHAT_OPTION_CLOSE);
    EXPECT_EQ(Opened<PopupLayer>(w), nullptr);

    // The entry for recent partners appears only once there is one, here between the phrases and
    // the emotes.
    w->AddRecentPlayer("Lan");
    w->onchatOptionCallback(nullptr);
    p = Opened<PopupLayer>(w);
    EXPECT_EQ(ButtonTitles(p), (std::vector<std::string>{"Tin vắn", "Gần đây", "Biểu cảm", "Đóng hộp thoại", "Đóng"}));
    Choose(p, GameWorld::CHAT_OPTION_CLOSE);

    // Not over a modal panel.
    w->EnableTouch(false);
    w->onchatOptionCallback(nullptr);
    EXPECT_EQ(Opened<PopupLayer>(w), nullptr);
    w->EnableTouch(true);
}

TEST_F(ChatOptionsScene, TheChatListHidesAndTheLabelMovesDown) {
    ASSERT_NE(w->m_pChatAboveText, nullptr);
    // The position is noted before the change, so the test does not depend on the layout. Hiding
    // the list moves the label down by 40, and showing it again must bring back exactly this
    // value.
    const float y = w->m_pChatAboveText->position().y;
    w->onchatOptionCallback(nullptr);
    Choose(Opened<PopupLayer>(w), GameWorld::CHAT_OPTION_CHAT_LIST);
    EXPECT_FALSE(w->m_pChatList->isVisible());
    EXPECT_FLOAT_EQ(w->m_pChatAboveText->position().y, y - 40);
    w->onchatOptionCallback(nullptr);
    PopupLayer *p = Opened<PopupLayer>(w);
    // The same button now offers to open the list, so its title follows the list's visibility.
    EXPECT_EQ(ButtonTitles(p), (std::vector<std::string>{"Tin vắn", "Biểu cảm", "Mở hộp thoại", "Đóng"}));
    Choose(p, GameWorld::CHAT_OPTION_CHAT_LIST);
    EXPECT_TRUE(w->m_pChatList->isVisible());
    EXPECT_FLOAT_EQ(w->m_pChatAboveText->position().y, y);
}

TEST_F(ChatOptionsScene, PhrasesAndEmotesGoToTheNearbyChannel) {
    w->onchatOptionCallback(nullptr);
    Choose(Opened<PopupLayer>(w), GameWorld::CHAT_OPTION_PHRASE);
    PopupMenu *m = Opened<PopupMenu>(w);
    ASSERT_NE(m, nullptr);
    std::vector<std::string> titles;
    Labels(m, titles);
    // Ten phrases and the close button.
    ASSERT_EQ(titles.size(), 11u);
    EXPECT_EQ(titles[0], "Các hạ ở đâu?:S");
    EXPECT_EQ(titles[10], "Đóng");
    // The handler takes the number of the phrase from the sender's tag, so a bare node with tag 0
    // is enough to choose the first one.
    eng::Node node;
    node.setTag(0);
    w->processPhrase(&node);
    EXPECT_EQ(Queued(nNearby), "Các hạ ở đâu?:S");

    w->onchatOptionCallback(nullptr);
    Choose(Opened<PopupLayer>(w), GameWorld::CHAT_OPTION_EMOTE);
    PopupLayer *p = Opened<PopupLayer>(w);
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> emotes = ButtonTitles(p);
    ASSERT_EQ(emotes.size(), 8u);
    EXPECT_EQ(emotes[0], "Đắc ý");
    EXPECT_EQ(emotes[7], "Tạm biệt");
    Choose(p, 3);
    // An emote travels as the byte 0x07 followed by its number, here the tag 3 of the chosen
    // button. The literal is split so that the digit is not taken into the escape.
    EXPECT_EQ(Queued(nNearby), "\x07"
                               "3");
}

} // namespace

namespace {

TEST_F(ChatInputScene, AnItemLinkWaitsInTheBoxAndTravelsAfterItsMarker) {
    ASSERT_NE(Item, nullptr);
    const int nIndex = 5;
    // The item table is global, so the entry is copied first and put back at the end of the test.
    KItem saved = Item[nIndex];
    // The item keeps its name in TCVN, while the box and the marker use UTF-8. The name is
    // converted here so that the test sees the way back.
    std::snprintf(Item[nIndex].m_szName, sizeof(Item[nIndex].m_szName), "%s", g_Utf8ToTcvn("Kiếm").c_str());
    Item[nIndex].m_btLevel = 7;
    char expect[GameWorld::ITEM_PROP_TEXT_SIZE] = {};
    // The expected attachment comes from the item itself, so the test does not fix the format of
    // the property text.
    Item[nIndex].GetPropString(expect, sizeof(expect));
    w->m_pChatInput->setText("xem ");
    w->SetChatItemMsg(nIndex);
    // The marker is added behind what was already typed, and its length is counted in bytes: the
    // "ế" takes three, which makes 8 in all.
    EXPECT_EQ(w->m_pChatInput->text(), "xem <Kiếm>");
    EXPECT_EQ(w->m_strAttachment, expect);
    EXPECT_EQ(w->m_nAttachMarkLen, static_cast<int>(std::strlen("<Kiếm>")));
    Type("/Lan " + w->m_pChatInput->text());
    const std::vector<Private> lines = PrivateLines(shell.sent);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, std::string("xem <Kiếm>\x11") + expect);
    // Out of range: nothing changes.
    w->m_pChatInput->setText("");
    // Index 0 is no item either, so it is refused like a negative one.
    w->SetChatItemMsg(0);
    w->SetChatItemMsg(-3);
    EXPECT_EQ(w->m_pChatInput->text(), "");
    Item[nIndex] = saved;
}

} // namespace

namespace {

// Replaces the host and the sound engine, so that the test can count calls to the recorder and
// read the volumes. The old sound engine and both volume options are put back afterwards, since
// they are global.
class RecordingPopupScene : public ChatOptionsScene {
public:
    testsupport::RecordingHost *host = nullptr;
    eng::SilentAudioEngine audio;
    eng::AudioEngine *savedSound = nullptr;
    int savedMusic = 0, savedEffects = 0;

    void SetUp() override {
        ChatOptionsScene::SetUp();
        auto rec = std::make_unique<testsupport::RecordingHost>();
        // The raw pointer is taken before the ownership moves to the host layer. It is valid until
        // TearDown sets another host.
        host = rec.get();
        host::setHost(std::move(rec));
        savedSound = g_pSound;
        g_pSound = &audio;
        savedMusic = GetCoreOption(CORE_OPTION_MUSIC_VOLUME);
        savedEffects = GetCoreOption(CORE_OPTION_EFFECT_VOLUME);
        SetCoreOption(CORE_OPTION_MUSIC_VOLUME, 40);
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 70);
        // The engine starts at full volume while the options say 40 and 70. A return to 0.4 and
        // 0.7 therefore proves that the volumes come from the options and not from what the engine
        // had before.
        audio.setMusicVolume(1.f);
        audio.setEffectsVolume(1.f);
    }
    void TearDown() override {
        SetCoreOption(CORE_OPTION_MUSIC_VOLUME, savedMusic);
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, savedEffects);
        // The silent engine is a member of this fixture, so the global must stop pointing at it
        // before the fixture is destroyed.
        g_pSound = savedSound;
        ChatOptionsScene::TearDown();
        host::setHost(nullptr);
    }
    // The recorder runs before the popup opens. While the popup is shown, both volumes must be
    // zero so that the game is not recorded with the voice.
    void Open() {
        AudioMessage::instance()->startRecord();
        w->OpenRecordingPopup();
        ASSERT_NE(Opened<PopupLayer>(w), nullptr);
        EXPECT_EQ(Opened<PopupLayer>(w)->getLabelTitle()->string(), "Đang ghi âm...");
        EXPECT_FLOAT_EQ(audio.musicVolume(), 0.f);
        EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.f);
    }
    void ExpectRestored() {
        EXPECT_EQ(Opened<PopupLayer>(w), nullptr);
        EXPECT_FLOAT_EQ(audio.musicVolume(), 0.4f);
        EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.7f);
        // The recorder must be stopped exactly once, whether the player ended the recording or the
        // time ran out.
        EXPECT_EQ(host->count("stopRecord"), 1);
    }
};

TEST_F(RecordingPopupScene, StoppingRestoresTheSoundAndStopsTheRecorderOnce) {
    Open();
    EXPECT_EQ(ButtonTitles(Opened<PopupLayer>(w)), std::vector<std::string>{"Dừng ghi âm"});
    Choose(Opened<PopupLayer>(w), GameWorld::RECORD_STOP_TAG);
    h.step();
    ExpectRestored();
}

TEST_F(RecordingPopupScene, TheRecordingEndsByItselfAfterTenSeconds) {
    Open();
    // Each turn moves the clock by one second and runs one step. The limit of 12 leaves a little
    // room beyond ten seconds. If the popup were still open after that, the check below would
    // fail, so the loop cannot hang.
    for (int i = 0; i < 12 && Opened<PopupLayer>(w); ++i) {
        h.clock.advance(1000000);
        h.step();
    }
    ExpectRestored();
}

} // namespace

namespace {

// The first frame is the look at rest and the second the pressed one. The tests compare texture
// pointers, so they rely on the loader giving the same textures for the same path.
std::vector<eng::Texture *> SelectorFrames(const char *pName) {
    return g_LoadSprFrames((std::string("\\Spr\\Ui3\\主界面\\") + pName + ".spr").c_str());
}

// Answers null for a button that is not made of sprites, as well as for one whose image has no
// texture.
eng::Texture *Look(eng::MenuItem *pButton, bool bPressed) {
    auto *p = dynamic_cast<eng::MenuItemSprite *>(pButton);
    if (!p)
        return nullptr;
    auto *s = dynamic_cast<eng::Sprite *>(bPressed ? p->selectedImage() : p->normalImage());
    return s ? s->texture() : nullptr;
}

TEST_F(ChatInputScene, TheChannelButtonShowsTheChosenChannel) {
    ASSERT_NE(w->m_pChannelButton, nullptr);
    struct Case {
        const char *channel;
        const char *picture;
    };
    const Case cases[] = {
        {"CH_NEARBY", "主界面按钮-附近频道选择"},
        {"CH_WORLD", "主界面按钮-世界频道选择"},
        {"CH_TEAM", "主界面按钮-队伍频道选择"},
        {"CH_CITY", "主界面按钮-城市频道选择"},
        {"CH_TONG", "帮会聊天频道选择"},
        {"CH_FACTION", "主界面按钮-门派频道选择"},
        {"CH_JABBER", "聊天频道选择按键"},
        {"CH_MISSION", "主界面按钮-任务频道选择"},
        {"CH_SYSTEM", "主界面按钮-GM频道选择"},
        {"CH_WORLD_NEW", "主界面按钮-世界频道选择"},
        // The first name of the table that it contains wins.
        {"CH_TEAM_CH_NEARBY", "主界面按钮-附近频道选择"},
    };
    // The texts are matched by what the title contains, so "CH_WORLD_NEW" still finds the world
    // selector. Each case checks both the resting and the pressed look.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        const std::vector<eng::Texture *> frames = SelectorFrames(c.picture);
        ASSERT_GE(frames.size(), 2u);
        w->SetChatCurChannel(c.channel);
        EXPECT_EQ(Look(w->m_pChannelButton, false), frames[0]);
        EXPECT_EQ(Look(w->m_pChannelButton, true), frames[1]);
    }
    // A name of no selector keeps the look.
    w->SetChatCurChannel("CH_OTHER");
    // The last case above chose the nearby selector, and an unknown title leaves it in place.
    EXPECT_EQ(Look(w->m_pChannelButton, false), SelectorFrames("主界面按钮-附近频道选择")[0]);
    // Sending on the world channel shows the world selector.
    w->m_nCurChannel = nNearby;
    Type("&WORLD hi");
    EXPECT_EQ(Look(w->m_pChannelButton, false), SelectorFrames("主界面按钮-世界频道选择")[0]);
}

class ChatInputSceneWithoutMission : public ChatInputScene {
public:
    void SetUp() override {
        // The file is left out under its GBK name, the form in which the pak knows it. It has to
        // be named before the scene is built.
        h.omitAssets.insert(utf2gbk("\\Spr\\Ui3\\主界面\\主界面按钮-任务频道选择.spr"));
        ChatInputScene::SetUp();
    }
};

TEST_F(ChatInputSceneWithoutMission, AChannelWithoutItsPictureKeepsTheLook) {
    w->SetChatCurChannel("CH_WORLD");
    eng::Texture *pBefore = Look(w->m_pChannelButton, false);
    ASSERT_NE(pBefore, nullptr);
    w->SetChatCurChannel("CH_MISSION");
    EXPECT_EQ(Look(w->m_pChannelButton, false), pBefore);
    // Only the picture stays behind; the choice of the channel itself is carried out.
    EXPECT_EQ(w->m_nCurChannel, w->GetChannelIndex("CH_MISSION"));
}

} // namespace

namespace {

// Like Labels, but collects the nodes themselves, since the drawing check needs their position,
// font and colour.
void LabelNodes(eng::Node *n, std::vector<eng::Label *> &out) {
    if (auto *l = dynamic_cast<eng::Label *>(n))
        out.push_back(l);
    for (eng::Node *c : n->children())
        LabelNodes(c, out);
}

// Differences of up to 2 in a colour are accepted as rounding of the drawing. Lists of different
// length are never equal, and transparency is not compared.
bool SamePixels(const std::vector<testsupport::Pixel> &u, const std::vector<testsupport::Pixel> &v) {
    if (u.size() != v.size())
        return false;
    for (size_t i = 0; i < u.size(); ++i)
        if (std::abs(u[i].r - v[i].r) > 2 || std::abs(u[i].g - v[i].g) > 2 || std::abs(u[i].b - v[i].b) > 2)
            return false;
    return true;
}

// The label's box as drawn, against a label of the given text the test paints in its place.
void ExpectDrawnAs(testsupport::SceneHarness &h, eng::Label *pShown, const std::string &utf8,
                   const std::string &plain) {
    ASSERT_NE(pShown, nullptr);
    EXPECT_EQ(pShown->string(), utf8);
    // Lets the scene run for some frames first, so that the picture read below shows the finished
    // popup.
    h.step(30);
    const eng::Size size = pShown->contentSize();
    // Two opposite corners are turned into world positions. The smaller of each coordinate is the
    // origin, whichever corner it came from, and one pixel is added to the size for the fractions
    // that were cut off.
    const eng::Vec2 a = pShown->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Vec2 b = pShown->convertToWorldSpace(eng::Vec2(size.width, size.height));
    const int x = static_cast<int>(std::min(a.x, b.x)), y = static_cast<int>(std::min(a.y, b.y));
    const int wPx = static_cast<int>(std::abs(b.x - a.x)) + 1, hPx = static_cast<int>(std::abs(b.y - a.y)) + 1;
    ASSERT_GT(wPx, 4);
    const std::vector<testsupport::Pixel> shown = h.engine.readPixels(x, y, wPx, hPx);
    // Paints a reference label in the same place, with the same font, scale, colour and depth and
    // over the same background. The shown label is hidden meanwhile and made visible again, so the
    // function can be used twice in a row.
    auto paint = [&](const std::string &text) {
        eng::Label *ref = eng::Label::create(text, pShown->fontName(), pShown->fontSize());
        ref->setAnchorPoint(pShown->anchorPoint());
        ref->setPosition(pShown->position());
        ref->setScaleX(pShown->scaleX());
        ref->setScaleY(pShown->scaleY());
        ref->setColor(pShown->color());
        pShown->setVisible(false);
        pShown->parent()->addChild(ref, pShown->zOrder());
        h.step();
        std::vector<testsupport::Pixel> px = h.engine.readPixels(x, y, wPx, hPx);
        ref->removeFromParent(true);
        pShown->setVisible(true);
        return px;
    };
    // Equality alone could also hold if the accents were never drawn. The second comparison, with
    // the text without accents, shows that the two really look different.
    EXPECT_TRUE(SamePixels(shown, paint(utf8))) << utf8;
    EXPECT_FALSE(SamePixels(shown, paint(plain))) << plain;
}

TEST_F(ChatOptionsScene, PhraseAndEmoteTitlesAreDrawnFromTheirTcvnBytes) {
    w->onchatOptionCallback(nullptr);
    Choose(Opened<PopupLayer>(w), GameWorld::CHAT_OPTION_PHRASE);
    PopupMenu *m = Opened<PopupMenu>(w);
    ASSERT_NE(m, nullptr);
    std::vector<eng::Label *> phrases;
    LabelNodes(m, phrases);
    ASSERT_FALSE(phrases.empty());
    ExpectDrawnAs(h, phrases[0], "Các hạ ở đâu?:S", "Cac ha o dau?:S");
    // The menu is taken away so that it neither covers the next popup nor is found in its place.
    m->removeFromParent(true);

    w->onchatOptionCallback(nullptr);
    Choose(Opened<PopupLayer>(w), GameWorld::CHAT_OPTION_EMOTE);
    PopupLayer *p = Opened<PopupLayer>(w);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getMenuButton(), nullptr);
    std::vector<eng::Label *> emotes;
    LabelNodes(p->getMenuButton(), emotes);
    ASSERT_EQ(emotes.size(), 8u);
    ExpectDrawnAs(h, emotes[0], "Đắc ý", "Dac y");
}

} // namespace

namespace {

// A touch needs a point in the world, so the middle of the node's own box is converted.
eng::Vec2 Centre(const eng::Node *n) {
    const eng::Size s = n->contentSize();
    return n->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
}

TEST_F(ChatInputScene, TypedIntoTheBoxAndSentWithTheButton) {
    ASSERT_NE(w->m_pChatMenu, nullptr);
    ASSERT_EQ(w->m_pChatMenu->children().size(), 3u);
    // The menu has three buttons and the second one sends. Its number is asserted above, before
    // the index is used.
    const eng::Node *pSend = w->m_pChatMenu->children()[1];
    const eng::Vec2 box = Centre(w->m_pChatInput), send = Centre(pSend);

    testsupport::Tap(box.x, box.y);
    ASSERT_TRUE(w->m_pChatInput->isEditing());
    testsupport::EngineHarness::typeText("/Lan hello");
    // Return ends the editing, and the text stays in the box until the button is tapped.
    testsupport::EngineHarness::pressReturn();
    h.step();
    testsupport::Tap(send.x, send.y);
    h.step();
    const std::vector<Private> lines = PrivateLines(shell.sent);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].receiver, "Lan");
    EXPECT_EQ(lines[0].text, "hello");
    EXPECT_EQ(w->m_pChatInput->text(), "/Lan ");

    // A channel line typed after the partner's name was cleared goes to the nearby channel.
    testsupport::Tap(box.x, box.y);
    // The box still holds "/Lan ", which is five characters, so five steps back empty it.
    for (int i = 0; i < 5; ++i)
        testsupport::EngineHarness::pressBackspace();
    testsupport::EngineHarness::typeText("xin chào");
    testsupport::EngineHarness::pressReturn();
    w->m_nCurChannel = nNearby;
    testsupport::Tap(send.x, send.y);
    h.step();
    EXPECT_EQ(w->m_pChatInput->text(), "");
    EXPECT_EQ(Queued(nNearby), "xin chào");
}

// Typing stops at 80 characters.
TEST_F(ChatInputScene, TheBoxTakesAtMostEightyCharacters) {
    const eng::Vec2 box = Centre(w->m_pChatInput);
    // One below the limit, the limit itself and one above: only the 81st character is lost.
    for (const auto &[nTyped, nKept] : {std::pair{79, 79}, {80, 80}, {81, 80}}) {
        SCOPED_TRACE(nTyped);
        w->m_pChatInput->setText("");
        testsupport::Tap(box.x, box.y);
        ASSERT_TRUE(w->m_pChatInput->isEditing());
        testsupport::EngineHarness::typeText(std::string(static_cast<size_t>(nTyped), 'c'));
        testsupport::EngineHarness::pressReturn();
        h.step();
        EXPECT_EQ(w->m_pChatInput->text(), std::string(static_cast<size_t>(nKept), 'c'));
    }
}

} // namespace

namespace {

// Text and attachment share the frame's one length byte, on the private route too.
TEST_F(ChatInputScene, ALongPrivateLineWithAnItemFitsItsLengthByte) {
    std::string att;
    // The text has 8 + 180 = 188 bytes and the attachment at least 150. With the separator that is
    // at least 339, more than the 255 one byte can count.
    while (att.size() < 150)
        att += std::to_string(att.size()) + ",";
    std::snprintf(w->m_szAttachMark, sizeof(w->m_szAttachMark), "%s", "<Kiếm>");
    w->m_nAttachMarkLen = static_cast<int>(std::strlen(w->m_szAttachMark));
    w->m_strAttachment = att;
    const std::string text = "<Kiếm>" + std::string(180, 'x');
    Type("/Lan " + text);
    ASSERT_EQ(shell.sent.size(), 1u);
    const Bytes &b = shell.sent[0];
    ASSERT_GT(b.size(), static_cast<size_t>(CHAT_PRIVATE_HEAD));
    // Byte 40 has to match the bytes that really follow the head, or the receiver would read the
    // frame wrongly.
    EXPECT_EQ(static_cast<size_t>(b[40]), b.size() - CHAT_PRIVATE_HEAD);
    const std::string body(b.begin() + CHAT_PRIVATE_HEAD, b.end());
    const size_t mark = body.find('\x11');
    // A search from the back limited to position 0 tests for a beginning: the sent text must be
    // the start of the typed one. The attachment is checked in the same way, and it must end
    // behind a comma so that no number is cut in two.
    EXPECT_EQ(text.rfind(body.substr(0, mark), 0), 0u);
    if (mark != std::string::npos) {
        const std::string sentAtt = body.substr(mark + 1);
        EXPECT_EQ(att.rfind(sentAtt, 0), 0u);
        EXPECT_EQ(sentAtt.back(), ',');
    }
}

} // namespace

namespace {

// The reply is stored as a typed private line travels: with its markup encoded.
TEST_F(ChatInputScene, TheAutomaticReplyKeepsItsTextEncoded) {
    const std::string part = "<enter=>vắng";
    std::vector<char> buf(part.begin(), part.end());
    // The encoding works in place and returns the new length, so the buffer is made larger than
    // the text.
    buf.resize(256, 0);
    const int n = TEncodeText(buf.data(), static_cast<int>(part.size()));
    ASSERT_GT(n, 0);
    const std::string encoded(buf.data(), static_cast<size_t>(n));
    // If the encoding left this text as it was, the comparison below could not tell the encoded
    // form from the typed one.
    ASSERT_NE(encoded, part);
    Type("/AutoReply " + part);
    EXPECT_EQ(std::string(w->m_szAutoReply), encoded + "[/AutoReply]");
    EXPECT_EQ(w->m_pChatInput->text(), "");
}

} // namespace
