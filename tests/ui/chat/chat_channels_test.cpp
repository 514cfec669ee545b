/*
 * Checks the chat channel table, the activated channels with their send queue, and the byte layout
 * of outgoing chat frames. A fixture writes a channel file into a pak, loads it into a
 * KChatChannels and replaces two globals, the core shell and the wall clock, with ones the test
 * controls. Calls on the channels then leave frames in the shell's list, which are compared byte
 * by byte. Waiting times are tested by moving the clock by hand. The frame builders at the end are
 * called directly and need no fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/wall_clock.h"
#include "core/world/core_shell_ids.h"
#include "core/world/ui_records.h"
#include "platform/engine/message_box.h"
#include "support/chat_channel_writer.h"
#include "support/core_shell_fake.h"
#include "support/sprite_pak.h"
#include "ui/base/game_globals.h"
#include "ui/chat/chat_channels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The recording facade that keeps the bytes sent and answers the team and faction queries.
class WireShell : public testsupport::FakeCoreShell {
public:
    // The bytes are copied at once, because the sender's buffer need not outlive the call. One
    // element of sent is one frame.
    void SendNewDataToServer(void *pData, int nLength) override {
        sent.emplace_back(static_cast<uint8_t *>(pData), static_cast<uint8_t *>(pData) + nLength);
    }
    // Answers only the team information query. A negative team means the player has none, and the
    // 0 returned then leaves the caller's record untouched.
    int TeamOperation(unsigned int uOper, uintptr_t uParam, intptr_t) override {
        if (uOper != CORE_TEAM_GET_INFO || !uParam || team < 0)
            return 0;
        reinterpret_cast<KUiPlayerTeam *>(uParam)->nTeamValue = team;
        return 1;
    }
    // Works like the team query: a negative faction answers 0, otherwise the number is written
    // into the caller's record.
    unsigned int GetGameData(unsigned int uDataId, uintptr_t uParam, intptr_t) override {
        if (uDataId != CORE_DATA_NPC_INFO || !uParam || faction < 0)
            return 0;
        reinterpret_cast<KUiNpcSummary *>(uParam)->nFaction = faction;
        return 1;
    }
    int TongOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) override {
        tong.push_back(std::to_string(uOper) + " " + std::string(reinterpret_cast<const char *>(uParam), nParam));
        return 1;
    }
    std::vector<Bytes> sent;
    std::vector<std::string> tong;
    int team = -1;
    int faction = -1;
};

// The time is shared by all tests of this file, so SetUp puts it back to the start value. It
// counts in the unit of the channels' send intervals.
int64_t s_nNow = 1000000;
int64_t Clock() {
    return s_nNow;
}

class ChatChannelTest : public ::testing::Test {
public:
    testsupport::SpritePak pak;
    WireShell shell;
    KChatChannels ch;

    void SetUp() override {
        g_pCoreShell = &shell;
        g_SetWallClockSource(&Clock);
        s_nNow = 1000000;
        eng::clearMessageBoxes();
    }
    // The shell is a member of the fixture and dies with it, so the global pointer must be cleared
    // here. The clock source is taken out for the same reason: later tests must not read this
    // file's time.
    void TearDown() override {
        g_pCoreShell = nullptr;
        g_SetWallClockSource(nullptr);
        eng::clearMessageBoxes();
    }
    // The order is fixed: the file goes into the pak, the pak is opened, and only then is the
    // table read. A false result means the pak did not open, and the table was not loaded.
    bool Load(const testsupport::ChatChannelWriter &w) {
        pak.AddFile(testsupport::ChatChannelWriter::GbkPath(), w.Bytes());
        if (!pak.Open())
            return false;
        ch.LoadChannelTable();
        return true;
    }
    // Activates the resource's channel with an id answer.
    int Open(const char *name, uint32_t id, uint8_t cost = 0, uint8_t kind = 0) {
        ch.OpenChannel(name, id, cost, kind);
        // The index is looked up by id afterwards because OpenChannel may refuse the channel. The
        // callers check for a value of at least 0 where they depend on it.
        return ch.FindActivateChannelIndex(id);
    }
};

TEST_F(ChatChannelTest, TableKeepsNinePositionsWithFixedIntervals) {
    testsupport::ChatChannelWriter w;
    // The file announces 12 channels but only nine positions are kept. The default channel is
    // given by name and comes back as its position, 1 for CH_TEAM.
    w.Count(12).SetChannels("DefaultChannel", "CH_TEAM");
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(ch.GetChannelResourceCount(), 9);
    const int intervals[9] = {2, 1, 60, 10, 0, 20, 10, 2, 2};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ch.GetChannelResource(i)->nSendMsgInterval, intervals[i]) << i;
        EXPECT_EQ(ch.GetChannelResource(i)->nSendMsgNum, 1) << i;
    }
    EXPECT_STREQ(ch.GetChannelResource(2)->cName, "CH_WORLD");
    EXPECT_EQ(ch.GetDefaultChannelResource(), 1);
    EXPECT_EQ(ch.GetChannelResource(0)->uTextColor, 0x02FFFFFFu);
    EXPECT_EQ(ch.GetChannelResource(0)->uTextBorderColor, 0x04000000u);
    // The text for deactivating falls back to the normal menu text when the file gives none of its
    // own.
    EXPECT_STREQ(ch.GetChannelResource(1)->cMenuDeactivateText, ch.GetChannelResource(1)->cMenuText);
    EXPECT_TRUE(eng::takeMessageBoxes().empty());
}

TEST_F(ChatChannelTest, AMissingKeyEndsTheTable) {
    testsupport::ChatChannelWriter w;
    // With four channels described, index 4 is the first one past the end and answers null. The
    // default name matches none of them, which gives -1 and not position 0.
    w.Count(4).SetChannels("DefaultChannel", "CH_NOPE");
    ASSERT_TRUE(Load(w));
    EXPECT_EQ(ch.GetChannelResourceCount(), 4);
    EXPECT_EQ(ch.GetChannelResource(4), nullptr);
    EXPECT_EQ(ch.GetDefaultChannelResource(), -1);
}

TEST(ChatChannelTable, NoFileShowsTheBoxAndAnswersNothing) {
    testsupport::SpritePak pak;
    // An unrelated file lets the pak open normally, so the missing channel file is the only thing
    // that can fail.
    pak.AddFile("\\settings\\other.ini", {'[', 'a', ']', '\n'});
    ASSERT_TRUE(pak.Open());
    eng::clearMessageBoxes();
    KChatChannels ch;
    ch.LoadChannelTable();
    const std::vector<eng::MessageBoxEntry> boxes = eng::takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Không thể thiết lập hệ thống tán gẫu");
    EXPECT_EQ(boxes[0].title, "Nhac nho");
    EXPECT_EQ(ch.GetChannelResourceCount(), 0);
    EXPECT_EQ(ch.FindChannelResourceIndex("CH_WORLD"), -1);
    EXPECT_EQ(ch.GetChannelIndex("CH_WORLD"), -1);
    EXPECT_EQ(ch.GetChannelID(0), -1);
    EXPECT_EQ(ch.GetChannelTitle(0), nullptr);
    // An unknown channel costs 255, the largest value of the cost byte, and not 0, which would
    // read as free.
    EXPECT_EQ(ch.FindActivateChannelCost(5), 255);
    EXPECT_EQ(ch.PushChannelData(5, "x", 1), -1);
    ch.OpenChannel("WORLD", 5, 0, 2);
    EXPECT_EQ(ch.GetChannelCount(), 0);
}

TEST_F(ChatChannelTest, NamesFieldsAndTypes) {
    ASSERT_TRUE(Load(testsupport::ChatChannelWriter()));
    char out[32];
    // The short name, the second short name and the full title all resolve to the same title. A
    // name the table does not know is copied unchanged, as "zz" shows below.
    for (const char *s : {"WORLD", "tg", "CH_WORLD"}) {
        ch.ReplaceChannelName(out, sizeof(out), s);
        EXPECT_STREQ(out, "CH_WORLD") << s;
    }
    ch.ReplaceChannelName(out, sizeof(out), "zz");
    EXPECT_STREQ(out, "zz");
    // With team still at -1 even "<Team#>" fails. The same field succeeds once the shell has a
    // team number, and text around the field is kept: "T<Team#>" becomes "T7".
    for (const char *f : {"<Tong#>", "<GM>", "<Foo>", "<Team#>"})
        EXPECT_FALSE(ch.ReplaceSpecialField(out, f)) << f;
    shell.team = 7;
    ASSERT_TRUE(ch.ReplaceSpecialField(out, "T<Team#>"));
    EXPECT_STREQ(out, "T7");
    shell.faction = 3;
    ASSERT_TRUE(ch.ReplaceSpecialField(out, "<Faction#>"));
    EXPECT_STREQ(out, "3");
    ASSERT_TRUE(ch.ReplaceSpecialField(out, ""));
    EXPECT_STREQ(out, "");

    // The queries: "\S" and "WORLD" by position, team and faction expanded, guild and GM never.
    ch.QueryAllChannel();
    std::vector<std::string> names;
    for (const Bytes &b : shell.sent) {
        // A query frame is four bytes of head and a zero-padded name field of 32 bytes. The size
        // is asserted first so that reading the name from byte 4 stays inside the frame.
        ASSERT_EQ(b.size(), 36u);
        names.push_back(reinterpret_cast<const char *>(b.data() + 4));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"\\S", "7", "WORLD", "3", "GM", "CITY", "MISSION", "JABBER"}));
    // The two bytes after the first hold the length without that first byte, low byte first: 0x23
    // is 35 for a frame of 36 bytes. 0x5C 0x53 is the name "\S".
    EXPECT_EQ(shell.sent[0], (Bytes{0xFB, 0x23, 0x00, 0x02, 0x5C, 0x53, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The local guild channel joined.
    EXPECT_GE(ch.FindActivateChannelIndexById(CHAT_CHANNEL_TONG_LOCAL), 0);

    // Nearby by kind byte; the first channel with a key answers its type.
    const int nCity = Open("CITY", 55, 0, 1);
    EXPECT_EQ(ch.GetChannelTitle(nCity), std::string("CH_NEARBY"));
    const int nSys1 = Open("GM", 60);
    ASSERT_GE(nSys1, 0);
    EXPECT_TRUE(ch.IsChannelType(nSys1, SELF_CHANNEL_GM));
    EXPECT_FALSE(ch.IsChannelType(nCity, SELF_CHANNEL_GM));
    EXPECT_TRUE(ch.IsChannelType(nCity, SELF_CHANNEL_NEARBY));
    EXPECT_FALSE(ch.IsChannelType(nCity, 5));
    EXPECT_FALSE(ch.IsChannelType(99, SELF_CHANNEL_NEARBY));
}

TEST_F(ChatChannelTest, ActivationAndSubscriptions) {
    ASSERT_TRUE(Load(testsupport::ChatChannelWriter()));
    ch.OpenChannel("NOBODY", 9, 0, 0);
    EXPECT_EQ(ch.GetChannelCount(), 0);
    EXPECT_TRUE(shell.sent.empty());
    // Opening the same id twice keeps one channel but subscribes both times. The frame carries the
    // id 0x21 and then the flag 1, each as four bytes with the low byte first.
    ch.OpenChannel("WORLD", 0x21, 3, 2);
    ch.OpenChannel("WORLD", 0x21, 3, 2);
    EXPECT_EQ(ch.GetChannelCount(), 1);
    const Bytes sub{0xFB, 0x0B, 0x00, 0x06, 0x21, 0, 0, 0, 0x01, 0, 0, 0};
    EXPECT_EQ(shell.sent, (std::vector<Bytes>{sub, sub}));
    ch.OpenChannel("\\S", 0x22, 0, 0);
    const int nNear = ch.FindActivateChannelIndex(0x22u);
    EXPECT_EQ(ch.GetChannelTitle(nNear), std::string("CH_NEARBY"));
    EXPECT_TRUE(ch.IsChannelType(nNear, SELF_CHANNEL_NEARBY));
    // An id of -1 is no channel, so the count stays at the two opened before.
    ch.OpenChannel("X", static_cast<uint32_t>(-1), 0, 2);
    EXPECT_EQ(ch.GetChannelCount(), 2);

    shell.sent.clear();
    EXPECT_EQ(ch.SwitchChannelSubscribe(nNear, false), 0); // never closes
    EXPECT_TRUE(shell.sent.empty());
    const int nWorld = ch.FindActivateChannelIndex(0x21u);
    // Closing twice answers 1 both times, yet only two frames follow in all, one off and one on: a
    // frame is sent only when the state changes.
    EXPECT_EQ(ch.SwitchChannelSubscribe(nWorld, false), 1);
    EXPECT_EQ(ch.SwitchChannelSubscribe(nWorld, false), 1);
    EXPECT_EQ(ch.SwitchChannelSubscribe(nWorld, true), 1);
    EXPECT_EQ(shell.sent, (std::vector<Bytes>{{0xFB, 0x0B, 0x00, 0x06, 0x21, 0, 0, 0, 0, 0, 0, 0},
                                              {0xFB, 0x0B, 0x00, 0x06, 0x21, 0, 0, 0, 1, 0, 0, 0}}));
    EXPECT_EQ(ch.GetChannelSubscribe(nWorld), 1);
}

TEST_F(ChatChannelTest, QueuesSpaceLinesByTheirChannelsInterval) {
    ASSERT_TRUE(Load(testsupport::ChatChannelWriter()));
    ch.OpenChannel("WORLD", 0x21, 0, 2);
    ch.OpenChannel("JABBER", 0x30, 0, 0);
    const int nWorld = ch.FindActivateChannelIndex(0x21u);
    ASSERT_GE(nWorld, 0);
    ASSERT_GE(ch.FindActivateChannelIndex(0x30u), 0);
    uint32_t id = 0;
    uint8_t cost = 0, kind = 0;
    const char *p = nullptr;
    int n = 0;
    // The world channel's interval is 60. The return value is the time still to wait, so the first
    // line gets 0. GetChannelData only shows the line that is due, and PopChannelData removes it
    // and starts the interval.
    EXPECT_EQ(ch.PushChannelData(0x21, "one", 3), 0);
    ASSERT_EQ(ch.GetChannelData(id, cost, kind, p, n), 1);
    EXPECT_EQ(id, 0x21u);
    EXPECT_EQ(std::string(p, n), "one");
    EXPECT_EQ(ch.PopChannelData(0x21), 1);
    s_nNow += 20;
    // 20 of the 60 have passed since the last send, which leaves 40. While "two" waits, a further
    // line for the same channel is refused with -1.
    EXPECT_EQ(ch.PushChannelData(0x21, "two", 3), 40);
    EXPECT_EQ(ch.PushChannelData(0x21, "three", 5), -1);
    // One unit before the end, at 59, nothing is due. At exactly 60 the line comes out.
    s_nNow += 39;
    EXPECT_EQ(ch.GetChannelData(id, cost, kind, p, n), 0);
    s_nNow += 1;
    ASSERT_EQ(ch.GetChannelData(id, cost, kind, p, n), 1);
    EXPECT_EQ(std::string(p, n), "two");
    ch.PopChannelData(0x21);
    EXPECT_EQ(ch.QueuedBytes(nWorld), 0);
    // Exactly the interval after the send: no wait; a clock set back: no wait either.
    s_nNow += 60;
    EXPECT_EQ(ch.PushChannelData(0x21, "x", 1), 0);
    ch.PopChannelData(0x21);
    s_nNow -= 100;
    EXPECT_EQ(ch.PushChannelData(0x21, "y", 1), 0);
    // Two channels due at once: lower index first.
    EXPECT_EQ(ch.PushChannelData(0x30, "j", 1), 0);
    ASSERT_EQ(ch.GetChannelData(id, cost, kind, p, n), 1);
    EXPECT_EQ(id, 0x21u);
    ch.PopChannelData(id);
    ASSERT_EQ(ch.GetChannelData(id, cost, kind, p, n), 1);
    EXPECT_EQ(id, 0x30u);
    ch.PopChannelData(id);
    // Unknown ids, empty texts, and a line that does not fit the queue are refused.
    EXPECT_EQ(ch.PushChannelData(0x99, "x", 1), -1);
    EXPECT_EQ(ch.PushChannelData(0x21, nullptr, 1), -1);
    EXPECT_EQ(ch.PushChannelData(0x21, "x", 0), -1);
    const std::string huge(CHAT_QUEUE_SIZE, 'a');
    EXPECT_EQ(ch.PushChannelData(0x21, huge.c_str(), static_cast<int>(huge.size())), -1);
    // Dropping every channel drops the waiting lines with them.
    EXPECT_EQ(ch.PushChannelData(0x21, "z", 1), 60);
    EXPECT_EQ(ch.ReleaseActivateChannelAll(), 2);
    EXPECT_EQ(ch.GetChannelData(id, cost, kind, p, n), 0);
}

TEST(ChatWire, FramesOfTheClient) {
    const Bytes hello = g_ChatChannelMsg(0x01020304, 5, 2, "\x12hello", "");
    // The text starts at byte 16 and byte 14 holds its length, here 6. The length in bytes 1 and 2
    // is 0x15 = 21, one less than the 22 bytes of the frame.
    EXPECT_EQ(hello, (Bytes{0xFB, 0x15, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x04, 0x03, 0x02, 0x01, 0x05, 0x06,
                            0x02, 0x12, 0x68, 0x65, 0x6C, 0x6C, 0x6F}));
    const Bytes withAtt = g_ChatChannelMsg(0x01020304, 5, 2, "\x12hello", std::string(30, 'a'));
    // 16 bytes of head, 6 of text, the separator 0x11 and 30 of attachment make 53. Byte 14 counts
    // all but the head: 6 + 1 + 30 = 37.
    ASSERT_EQ(withAtt.size(), 53u);
    EXPECT_EQ(withAtt[14], 37);
    EXPECT_EQ(withAtt[22], 0x11);
    EXPECT_EQ(withAtt[1] | (withAtt[2] << 8), 52);

    const Bytes pm = g_ChatPrivateMsg("Lan", "hi", "");
    // The private head is 41 bytes: the receiver's name fills bytes 8 to 39 and is padded with
    // zeros, and byte 40 holds the text length.
    ASSERT_EQ(pm.size(), 43u);
    EXPECT_EQ(pm[3], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(pm.data() + 8)), "Lan");
    for (int i = 11; i < 40; ++i)
        EXPECT_EQ(pm[i], 0) << i;
    EXPECT_EQ(pm[40], 2);
    EXPECT_EQ(pm[41], 'h');

    // Too long for the one length byte: the text is cut first, then the attachment after a ",".
    std::string item;
    while (item.size() < 400)
        item += std::to_string(item.size() * 7) + ",";
    const Bytes cut = g_ChatChannelMsg(1, 0, 0, "\x12" + std::string(250, 'b'), item);
    EXPECT_LE(cut[14], 255);
    EXPECT_EQ(cut.size(), 16u + cut[14]);
    EXPECT_EQ(static_cast<size_t>(cut[1] | (cut[2] << 8)), cut.size() - 1);
    const Bytes cut2 = g_ChatChannelMsg(1, 0, 0, "\x12" + std::string(100, 'b'), item);
    // The text of 101 bytes stays whole, so the separator stands at 16 + 101. That leaves 255 -
    // 102 = 153 bytes for the attachment, which is cut back to its last complete number.
    ASSERT_EQ(cut2.size(), 16u + cut2[14]);
    EXPECT_EQ(cut2.back(), ',');
    EXPECT_EQ(cut2[16 + 101], 0x11);
    std::string vi;
    // This letter takes three bytes in UTF-8, so a result that is no multiple of three would end
    // inside a letter.
    while (vi.size() < 300)
        vi += "ạ";
    std::string none;
    g_FitChatText(vi, none, 255);
    EXPECT_LE(vi.size(), 255u);
    EXPECT_EQ(vi.size() % 3, 0u); // whole characters
}

} // namespace
