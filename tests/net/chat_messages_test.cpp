/*
 * Sends built server messages through the chat, friend, ladder, notice and system-text handling
 * and compares what the client does with the expected effects. ChatWorld supplies a recording
 * scene, notification log and network; Send delivers one message, and the tests then look at the
 * logs or at fields of the player, its NPC and the team table. Rows of a case table share one
 * fixture, so state set by an earlier row is still there for a later one, while Clear empties the
 * logs in between. The final test checks the message size table.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/player/player.h"
#include "net/chat_messages.h"
#include "net/chat_msg_fixture.h"
#include "net/message_check.h"
#include "support/net_messages.h"

using namespace testsupport;
using chattest::T;
using Calls = std::vector<std::string>;

namespace {

// GoogleTest builds a new fixture for each TEST_F, so the logs start over there; Player, Npc and
// g_Team are globals and outlive the object.
class ChatMessages : public ::testing::Test {
protected:
    chattest::ChatWorld w;
    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    KNpc &MyNpc() { return Npc[chattest::ChatWorld::OWN]; }
    // Holds notifications, system texts and other calls in one sequence, so comparing it also
    // checks their order. Scene calls such as MSNMessageArrival are compared through w.world.calls
    // instead.
    const Calls &All() { return w.stand.calls; }
    // Empties these logs only. Player and NPC fields keep their values, and so do w.notes.index
    // and w.notes.ranks, which is why LadderList clears index by hand.
    void Clear() {
        w.stand.calls.clear();
        w.world.calls.clear();
        w.notes.notes.clear();
        w.net.notifies.clear();
    }
};

} // namespace

// Sends one notice per sub-number and value, first those that show up as notifications or
// commands, then those that set fields. Sub 13 has several cases: 123400000 raises 60 with 1234,
// 123400001 is answered with command 14 instead, 10 gives 0, and -5 is passed on as it is.
TEST_F(ChatMessages, NotifyClientTable) {
    struct Case {
        uint8_t sub;
        int32_t value;
        Calls expect; // notifications and calls, in order
    } cases[] = {
        {0, 0, {"22 0"}},
        {4, 1, {}},
        {21, 1, {}},
        {255, 1, {}},
        {6, 9, {"9 9"}},
        {7, 0, {"59 0"}},
        {10, 0, {"51 0"}},
        {9, 40, {"58 40"}},
        {11, 0xFF0000, {"63 16711680"}},
        {13, 123400000, {"60 1234"}},
        {13, 123400001, {"SendClientCmdNotify 14 1"}},
        {13, 10, {"60 0"}},
        {13, -5, {"60 -5"}},
        {13, 1000000000, {"SendClientCmdNotify 14 1"}},
        {18, 0, {"SendClientCmdNotify 15 0"}},
    };
    for (const Case &c : cases) {
        Clear();
        w.Send(WriteNotifyClient(c.sub, c.value));
        EXPECT_EQ(All(), c.expect) << "sub " << int(c.sub) << " value " << c.value;
    }
    w.Send(WriteNotifyClient(1, 3));
    w.Send(WriteNotifyClient(2, 3));
    w.Send(WriteNotifyClient(3, 1));
    w.Send(WriteNotifyClient(8, 2));
    w.Send(WriteNotifyClient(5, 7));
    w.Send(WriteNotifyClient(12, 5));
    EXPECT_EQ(Me().m_btEquipExpand, 3);
    EXPECT_EQ(Me().m_btExpandBox, 3);
    EXPECT_EQ(Me().m_nLockState, 1);
    EXPECT_EQ(Me().m_nEnchaseMode, 2);
    EXPECT_EQ(Me().m_nAttributePoint, 7);
    // No message after the table sends 9: it is left from the row {6, 9}, which raised
    // notification 9 and stored the value as well. Changing that row changes this line too.
    EXPECT_EQ(Me().m_nSkillPoint, 9);
    EXPECT_EQ(MyNpc().m_BattleGroup, 5);

    // Subs 14 and 15 add and remove a forbidden skill, 16 and 17 do the same in the separate set
    // of allowed ones.
    w.Send(WriteNotifyClient(14, 8));
    EXPECT_TRUE(MyNpc().m_ForbiddenSkills.count(8));
    w.Send(WriteNotifyClient(15, 8));
    EXPECT_FALSE(MyNpc().m_ForbiddenSkills.count(8));
    w.Send(WriteNotifyClient(16, 8));
    EXPECT_TRUE(MyNpc().m_AllowedSkills.count(8));
    w.Send(WriteNotifyClient(17, 8));
    EXPECT_FALSE(MyNpc().m_AllowedSkills.count(8));

    const int64_t now = std::time(nullptr);
    w.Send(WriteNotifyClient(19, static_cast<int32_t>(now + 60)));
    // The offset is 60, or 59 if the clock moves on one second between reading now and handling
    // the message.
    EXPECT_GE(g_nServerTimeOffset, 59);
    EXPECT_LE(g_nServerTimeOffset, 60);

    Clear();
    w.Send({153});
    EXPECT_EQ(All(), Calls{"2 0"});
}

TEST_F(ChatMessages, NotifyAnswersGoOutAsNotifyCommands) {
    w.Send(WriteNotifyClient(18, 0));
    w.Send(WriteNotifyClient(13, 123400001));
    EXPECT_EQ(w.net.notifies, (std::vector<std::pair<int, int>>{{15, 0}, {14, 1}}));
}

TEST_F(ChatMessages, ChatLines) {
    // Byte 0x11 separates the line from its attachment: hi, 0x11, att arrives as the text hi of
    // length 2 and att apart. Without it the attachment is logged as -.
    const std::string att = std::string("hi") + '\x11' + "att";
    const std::string name32(32, 'N');
    // In the echo rows id -1 means a private line from Toi, while 5 is a channel. The last logged
    // number depends on the mode: mode 1 gives 0 in both, while mode 2 for a private line and mode
    // 0 for a channel give 1.
    struct Case {
        const char *what;
        Bytes msg;
        Calls expect;
    } cases[] = {
        {"length field 2", WithLengthField(WriteChatPrivate("A", "hello"), 2), {}},
        {"channel id", WriteChatChannelId("Kenh", 7, 1, 2), {"NotifyChannelID Kenh|7|1|2"}},
        {"channel name of 32", WriteChatChannelId(name32, 7, 1, 2), {"NotifyChannelID " + name32 + "|7|1|2"}},
        {"private", WriteChatPrivate("A", "hello"), {"MSNMessageArrival A|Toi|hello|5|-|1"}},
        {"private, n past the end", WithLengthField(WriteChatPrivate("A", "hello"), 44), {}},
        {"channel with attachment", WriteChatChannel("S", 3, att), {"ChannelMessageArrival 3|S|hi|2|att|0|1"}},
        {"sender of 32", WriteChatChannel(name32, 3, "x"), {"ChannelMessageArrival 3|" + name32 + "|x|1|-|0|1"}},
        {"echo private mode 1", WriteChatEcho(1, -1, "B", "yo"), {"MSNMessageArrival Toi|B|yo|2|-|0"}},
        {"echo private mode 2", WriteChatEcho(2, -1, "B", "yo"), {"MSNMessageArrival Toi|B|yo|2|-|1"}},
        {"echo channel mode 1", WriteChatEcho(1, 5, "", "yo"), {"ChannelMessageArrival 5|Toi|yo|2|-|0|0"}},
        {"echo channel mode 0", WriteChatEcho(0, 5, "", "yo"), {"ChannelMessageArrival 5|Toi|yo|2|-|0|1"}},
        {"echo length field 12", WithLengthField(WriteChatEcho(0, 5, "", ""), 12), {}},
        {"echo private below 45", WithLengthField(WriteChatEcho(0, -1, "B", "yo"), 44), {}},
        {"channel id below 41", WithLengthField(WriteChatChannelId("K", 1, 0, 0), 40), {}},
        {"other sub", WithLengthField(Bytes{251, 0, 0, 5, 1, 2, 3}, 6), {}},
    };
    for (const Case &c : cases) {
        Clear();
        Bytes m = c.msg;
        // A shortened length field: the message is cut there too, so nothing past it can be read.
        m.resize(std::min<size_t>(m.size(), (m[1] | (m[2] << 8)) + 1u));
        w.Send(m);
        EXPECT_EQ(w.world.calls, c.expect) << c.what;
    }
    // The sub-7 boundary: n = length field - 40 fits, one more does not.
    Bytes m = WriteChatPrivate("A", "hello");
    // Byte 40 holds n. The row with length field 44 breaks the same rule from the other side: 44 -
    // 40 = 4 bytes fit, and hello has 5. Here the field stays and n grows to length - 39.
    m[40] = static_cast<uint8_t>((m[1] | (m[2] << 8)) - 39);
    Clear();
    w.Send(m);
    EXPECT_TRUE(w.world.calls.empty());
}

TEST_F(ChatMessages, ChatNeedsTheSceneAndThePlayerNpc) {
    // Index 0 stands for a player without an NPC. OWN is restored below before the scene pointer
    // is taken away, so that one condition is missing at a time.
    Me().m_nIndex = 0;
    w.Send(WriteChatPrivate("A", "hello"));
    w.Send(WriteChatEcho(0, 5, "", "yo"));
    EXPECT_TRUE(w.world.calls.empty()) << "own NPC index 0: chat lines ignored";
    w.Send(WriteChatChannelId("Kenh", 7, 1, 2));
    EXPECT_EQ(w.world.calls, Calls{"NotifyChannelID Kenh|7|1|2"}) << "a channel id needs no player NPC";
    Me().m_nIndex = chattest::ChatWorld::OWN;
    g_pGameWorld = nullptr;
    w.Send(WriteChatPrivate("A", "hello"));
    w.Send(WriteFriendName(0, 0, "Lan"));
    // Put back before the check so that later code finds the scene again. The one call counted is
    // still the channel id from above, since nothing was cleared.
    g_pGameWorld = &w.world;
    EXPECT_EQ(w.world.calls.size(), 1u) << "no main scene: nothing";
}

TEST_F(ChatMessages, FriendMessages) {
    const std::string spouseGroup = T("Phối ngẫu");
    // Emptied so that the Mai found at the end can come only from the spouse row, the last one.
    Me().m_szFriendName[0] = 0;
    // The list row traced: 01 opens the group G with data d after the line feed 0A, 02 opens an
    // entry with status 01, the name An and the 32-bit value 5, and the last 00 ends the list. An
    // entry before a group makes the whole list drop, without even FinishFriendList.
    struct Case {
        const char *what;
        Bytes msg;
        Calls expect;
    } cases[] = {
        {"invite", WriteFriendName(0, 0, "Lan"), {"FriendInvite Lan"}},
        {"answer", WriteFriendName(1, 2, "Lan"), {"AddFriend Lan|2"}},
        {"list",
         HexBytes("FC 13 00 04 00 01 47 0A 64 00 02 01 41 6E 00 05 00 00 00 00"),
         {"FriendInfo An|G|d|1|5", "FinishFriendList"}},
        {"list starting with an entry", HexBytes("FC 0E 00 04 00 02 01 41 6E 00 05 00 00 00 00"), {}},
        {"entry without its status byte (mended check)", HexBytes("FC 0E 00 04 00 01 47 00 02 00 41 42 43 44 00"), {}},
        {"refused", WriteFriendRelation(0, -1, "Lan"), {"AddFriend Lan|2"}},
        {"friend added", WriteFriendRelation(1, 1, "Lan"), {"AddFriend Lan|1"}},
        {"relative", WriteFriendRelation(2, 5, "Lan"), {"AddPeople " + T("Thân nhân") + "|Lan|5"}},
        {"friend with a value", WriteFriendRelation(1, 3, "Lan"), {"AddPeople " + T("Hảo hữu") + "|Lan|3"}},
        {"enemy", WriteFriendRelation(4, 6, "Lan"), {"AddPeople " + T("Cừu nhân") + "|Lan|6"}},
        {"kind 5", WriteFriendRelation(5, 6, "Lan"), {}},
        {"status", WriteFriendStatus(1, {"a", "b", ""}), {"FriendStatus a|1", "FriendStatus b|1"}},
        {"status without its end", WithLengthField(WriteFriendStatus(1, {"a", "b"}), 8), {}},
        {"group", WriteFriendGroupNames("G", {"a", ""}), {"AddPeople G|a|-1"}},
        {"spouse", WriteFriendRelation(3, 9, "Mai"), {"FriendInfo Mai|" + spouseGroup + "||1|9"}},
    };
    // For relation messages kind and value decide together: kind 0 with -1 and kind 1 with 1 go to
    // AddFriend, kind 1 with 3 to AddPeople in the friends group, kinds 2 and 4 to the relatives
    // and enemies, and kind 5 does nothing.
    for (const Case &c : cases) {
        Clear();
        w.Send(c.msg);
        EXPECT_EQ(w.world.calls, c.expect) << c.what;
    }
    EXPECT_STREQ(Me().m_szFriendName, "Mai");
}

TEST_F(ChatMessages, FriendListSpouseGroupAndRelationTexts) {
    const std::string spouse = T("Phối ngẫu");
    // Shows that T yields the client's one-byte encoding, in which the third letter is E8. If the
    // conversion failed, the spouse group would not be recognised, so the test stops here.
    ASSERT_EQ(spouse.substr(0, 4), std::string("\x50\x68\xE8\x69"));
    // Mai stands in the spouse group, so besides being listed the name is stored in
    // m_szFriendName. The removal below depends on this.
    w.Send(WriteFriendList({{"G\nd", {{1, "An", 5}}}, {spouse + "\nx", {{0, "Mai", 7}}}}));
    EXPECT_EQ(w.world.calls,
              (Calls{"FriendInfo An|G|d|1|5", "FriendInfo Mai|" + spouse + "|x|0|7", "FinishFriendList"}));
    EXPECT_STREQ(Me().m_szFriendName, "Mai");

    Clear();
    // Kind 0 with 1 removes a person. Mai equals the stored spouse name and gets the divorce text;
    // Lan gets the one for friends. Kind 2 with 1 adds Lan, and its text carries a 48-byte
    // parameter.
    w.Send(WriteFriendRelation(0, 1, "Mai"));
    w.Send(WriteFriendRelation(0, 1, "Lan"));
    w.Send(WriteFriendRelation(2, 1, "Lan"));
    EXPECT_EQ(w.notes.notes, (Calls{"SYS Mai đã hủy quan hệ phu thê với bạn!|4/1/1/0",
                                    "SYS Lan đã cắt quan hệ hảo hữu với bạn!|4/1/1/0",
                                    "SYS Thêm Lan vào danh sách bằng hữu thành công|4/11/2/48 {Lan,0,-1,0,0}"}));
    EXPECT_EQ(w.world.calls, (Calls{"RemovePeople Mai", "RemovePeople Lan", "AddFriend Lan|1"}));
}

TEST_F(ChatMessages, FriendListReaderStopsAtItsEnd) {
    // Passes the check; the reader must not read the value past the message.
    Bytes m = WriteFriendList({{"G\nd", {{1, "An", 5}}}});
    m.resize(m.size() - 1); // drop the end marker
    // The field is lowered with the size, so the two agree and the list is refused for its missing
    // end marker, not for a wrong length.
    m = WithLengthField(m, static_cast<int>(m.size()) - 1);
    EXPECT_FALSE(IsFriendExtensionWellFormed(m.data()));
    w.Send(m);
    EXPECT_TRUE(w.world.calls.empty());
    const Bytes ok = WriteFriendList({{"\n", {}}, {"plain", {{2, "B", 1}}}});
    EXPECT_TRUE(IsFriendExtensionWellFormed(ok.data()));
    Clear();
    w.Send(ok);
    EXPECT_EQ(w.world.calls, (Calls{"FriendInfo B||plain|2|1", "FinishFriendList"}))
        << "no line feed: data is the line";
}

// Ids are kept in 16 bits, so 70000 comes out as 70000 - 65536 = 4464. A count of 1000 in a
// message cut to 11 bytes yields the one id that is there; a count of 0 or -1 raises nothing.
TEST_F(ChatMessages, LadderList) {
    struct Case {
        const char *what;
        Bytes msg;
        std::vector<int> ids; // empty: nothing raised
    } cases[] = {
        {"three", WriteLadderList(3, {1, 2, 70000}), {1, 2, 4464}},
        {"n 0", WriteLadderList(0, {1}), {}},
        {"n -1", WriteLadderList(-1, {1}), {}},
        {"n beyond the message", WithLengthField(WriteLadderList(1000, {9, 8}), 10), {9}},
        {"length field 5", WithLengthField(WriteLadderList(1, {}), 5), {}},
    };
    for (const Case &c : cases) {
        Clear();
        w.notes.index.clear();
        Bytes m = c.msg;
        // The length field counts the bytes after the id, hence + 1. min keeps a field larger than
        // the message from making resize append zeros.
        m.resize(std::min<size_t>(m.size(), (m[1] | (m[2] << 8)) + 1u));
        w.Send(m);
        if (c.ids.empty()) {
            EXPECT_TRUE(w.notes.notes.empty()) << c.what;
            continue;
        }
        // Notification 40 carries the number of ids read, not the number claimed.
        ASSERT_EQ(w.notes.notes, Calls{"40 " + std::to_string(c.ids.size())}) << c.what;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(w.notes.index[i].bValueAppened, 1);
            EXPECT_EQ(w.notes.index[i].bSortFlag, 1);
            EXPECT_EQ(w.notes.index[i].usIndexId, c.ids[i]) << c.what;
        }
    }
}

TEST_F(ChatMessages, LadderResult) {
    struct Case {
        int ladder;
        uint8_t kind1, kind2;
        int kind;
    } cases[] = {{2, 20, 3, 3}, {2, 7, 3, 7}, {7, 5, 9, 9}, {54, 13, 1, 13}, {55, 1, 2, 2}};
    for (const Case &c : cases) {
        w.Send(WriteLadderResult(c.ladder, {{"a", c.kind1, c.kind2, 42}}));
        ASSERT_EQ(w.notes.ranks.size(), 10u);
        EXPECT_EQ(w.notes.ranks[0].cSortFlag, c.kind) << "ladder " << c.ladder;
        EXPECT_EQ(w.notes.ranks[0].nValueAppend, 42);
    }
    Clear();
    w.Send(WriteLadderResult(3, {{std::string(64, 'x'), 0, 0, 1}}));
    // Notification 41 packs the ladder into the high 16 bits and the ten rows into the low ones: 3
    // * 65536 + 10 = 196618.
    EXPECT_EQ(w.notes.notes, Calls{"41 " + std::to_string(3 * 65536 + 10)});
    EXPECT_EQ(std::string(w.notes.ranks[0].szMsg), std::string(64, 'x'));
    EXPECT_EQ(w.notes.ranks[0].usMsgLen, 64);

    // Starts from 7 to show that a ladder 1 without the player's name resets the mark to 0. With
    // Toi in rows 5 and 6 the first match counts, giving 5.
    MyNpc().m_LadderOneRank = 7;
    w.Send(WriteLadderResult(1, {{"a"}, {"b"}}));
    EXPECT_EQ(MyNpc().m_LadderOneRank, 0);
    w.Send(WriteLadderResult(1, {{"a"}, {"b"}, {"c"}, {"d"}, {"Toi"}, {"Toi"}}));
    EXPECT_EQ(MyNpc().m_LadderOneRank, 5);
    w.Send(WriteLadderResult(2, {}));
    EXPECT_EQ(MyNpc().m_LadderOneRank, 5) << "only ladder 1 moves the mark";
}

// Ladders 1..6, 10..13, 15, 16 and 25..54 take the first kind byte when it is 13 or less; every
// other ladder the second. Both sides of each range end, and of the 13.
TEST_F(ChatMessages, LadderKindRanges) {
    const std::set<int> firstKind = {1,  2,  3,  4,  5,  6,  10, 11, 12, 13, 15, 16, 25, 26,
                                     27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
                                     41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};
    // Running from -1 to 60 passes both ends of the span 1 to 54 and the gaps inside it at 7 to 9,
    // 14 and 17 to 24.
    for (int ladder = -1; ladder <= 60; ++ladder) {
        w.Send(WriteLadderResult(ladder, {{"a", 5, 9, 1}}));
        ASSERT_EQ(w.notes.ranks.size(), 10u);
        EXPECT_EQ(w.notes.ranks[0].cSortFlag, firstKind.count(ladder) ? 5 : 9) << "ladder " << ladder;
    }
    // On a first-kind ladder 13 is still taken and 14 gives way to 9. 255 does too, so the byte is
    // compared unsigned; read as -1 it would pass the test for 13 or less.
    struct Case {
        uint8_t kind1;
        int kind;
    } cases[] = {{0, 0}, {13, 13}, {14, 9}, {255, 9}};
    for (const Case &c : cases) {
        w.Send(WriteLadderResult(25, {{"a", c.kind1, 9, 1}}));
        EXPECT_EQ(w.notes.ranks[0].cSortFlag, c.kind) << int(c.kind1);
    }
}

// Numbers 3, 4 and 10 are silent because the player has no team here; SystemTextsOfTheTeam sends
// the same three inside one. Number 18 finds a name for id 900, which is in view, but not for 901.
TEST_F(ChatMessages, SystemTexts) {
    Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFlag = 0;
    w.SetNpc(9, 900, "Lan");
    const std::string master = T("Chủ");
    std::memcpy(Me().m_cTong.m_szMasterName, master.c_str(), master.size() + 1);
    // The partner's name as a full field without its NUL: 31 characters are shown.
    std::memset(Me().m_cTrade.m_cName, 'P', sizeof(Me().m_cTrade.m_cName));
    // Names inserted into a text are cut at 31 characters and the free argument of number 19 at
    // 127. SYS entries are logged as UTF-8, so the name sent as 4C B8 6E is compared as Lán, while
    // TONG entries keep the client's bytes and need T. Number 13 without its argument counts as 0.
    struct Case {
        const char *what;
        Bytes msg;
        Calls expect; // after the automatic-play note
    } cases[] = {
        {"number 13, no argument", WithLengthField(WriteShowMsg(13), 4), {"SYS Bạn bị mất 0 lượng bạc|0/0/0/0"}},
        {"number 13, param", WriteShowMsgParam(13, 250), {"SYS Bạn bị mất 250 lượng bạc|0/0/0/0"}},
        {"number 19, two bytes", WriteShowMsg(19, {'a', 'b'}), {"SYS Bạn nhận được ab|0/0/0/0"}},
        {"number 19, long",
         WriteShowMsgText(19, std::string(200, 'z')),
         {"SYS Bạn nhận được " + std::string(127, 'z') + "|0/0/0/0"}},
        {"number 5, long name",
         WriteShowMsgText(5, std::string(40, 'n')),
         {"SYS Người chơi " + std::string(31, 'n') + " từ chối lời gia nhập tổ đội của nhóm bạn|0/0/0/0"}},
        {"number 2, own", WriteShowMsgText(2, "Toi"), {"SYS Bạn bị khai trừ khỏi nhóm|3/1/1/0"}},
        {"number 2, other", WriteShowMsgText(2, "\x4C\xB8\x6E"), {"SYS Lán bị khai trừ khỏi nhóm|0/0/0/0"}},
        {"number 3, no team", WriteShowMsg(3), {}},
        {"number 4, no team", WriteShowMsgParam(4, 700), {}},
        {"number 10, not a member", WriteShowMsgParam(10, 5), {}},
        {"number 18, in view", WriteShowMsgParam(18, 900), {"SYS Lan cự tuyệt giao dịch với Bạn!|0/0/0/0"}},
        {"number 18, not in view", WriteShowMsgParam(18, 901), {}},
        {"number 46", WriteShowMsg(46), {"SYS Bạn đã bị trọng thương(3)|2/3/0/0"}},
        {"number 47",
         WriteShowMsg(47),
         {"SYS Bạn đã bị trọng thương, có muốn dùng Thế Thân phù hồi sinh?(15)|2/4/0/0"}},
        {"number 50", WriteShowMsg(50), {"SYS Bạn bị trục xuất ra khỏi bang|0/0/0/0", "TONG Toi||0|0|0|1", "2 0"}},
        {"number 54",
         WriteShowMsg(54),
         {"SYS Bạn bây giờ đảm nhận chức vị Bang chủ|0/0/0/0", "TONG " + T("Chủ") + "||2|0|0|1"}},
        {"number 55",
         WriteShowMsg(55),
         {"SYS Bây giờ bạn trở thành thành viên bình thường|0/0/0/0", "TONG " + T("Chủ") + "||2|0|0|1"}},
        {"number 15",
         WriteShowMsg(15),
         {"SYS " + std::string(31, 'P') + " khoảng trống trong túi không đủ!|0/0/0/0"}},
        {"number 17", WriteShowMsg(17), {"SYS Tiền của " + std::string(31, 'P') + " vượt quá giới hạn!|0/0/0/0"}},
        {"number 67",
         WriteShowMsg(67),
         {"Trace 4 67 0 0", "SYS Trạng thái không được bảo vệ không thể thực hiện|0/0/0/0"}},
        {"number 72", WriteShowMsg(72), {"SYS Bạn không có đủ Xu|1/1/0/0"}},
        {"number 73", WriteShowMsg(73), {"SYS Bạn không có đủ Xu|1/1/0/0"}},
        {"number 97", WriteShowMsg(97), {"SYS Thao tác thành công!|2/17/0/0", "62 0"}},
        {"number 28", WriteShowMsg(28), {}},
        {"number 0", WriteShowMsg(0), {}},
        {"number 102", WriteShowMsg(102), {}},
        {"number 65535", WriteShowMsg(65535), {}},
    };
    for (const Case &c : cases) {
        Clear();
        Bytes m = c.msg;
        m.resize(std::min<size_t>(m.size(), (m[1] | (m[2] << 8)) + 1u));
        w.Send(m);
        // The number sits in bytes 3 and 4, low byte first. Its note comes before the text and is
        // logged even for numbers with no text, such as 0, 28 and 65535.
        Calls expect{"Note " + std::to_string(m[3] | (m[4] << 8))};
        expect.insert(expect.end(), c.expect.begin(), c.expect.end());
        EXPECT_EQ(All(), expect) << c.what;
    }
    Clear();
    w.Send(WithLengthField(WriteShowMsg(13), 3));
    EXPECT_TRUE(All().empty()) << "length field 3: nothing, not even the note";
}

// Every numbered text that needs no record of the player, typed as listed with its control bytes;
// the numbers that take a parameter get 250.
TEST_F(ChatMessages, EveryFixedSystemText) {
    struct Row {
        int number;
        bool param;
        const char *text; // text|type/sub-type/third/parameter size
    } const rows[] = {
        {1, false, "Bạn đã đạt giới hạn cấp không thể nhận kinh nghiệm|0/0/0/0"},
        {6, false, "Nhóm mà bạn vừa tương tác không tồn tại|0/0/0/0"},
        {7, false, "Nhóm mà bạn vừa đồng ý gia nhập đã đủ thành viên|0/0/0/0"},
        {9, false, "Bạn không thể tham gia nhóm của người chơi mới|0/0/3/0"},
        {11, false, "Bạn không thể lấy vật phẩm của người khác|0/0/0/0"},
        {12, false, "Vật phẩm quá xa không thể lấy|0/0/0/0"},
        {13, true, "Bạn bị mất 250 lượng bạc|0/0/0/0"},
        {14, false, "Khoảng trống trong túi của Bạn không đủ!|1/1/1/0"},
        {16, false, "Tiền của Bạn vượt quá giới hạn!|1/1/1/0"},
        {20, false, "Bạn không thể lấy tiền của người khác|0/0/0/0"},
        {21, false, "Bạn hiện giờ không thể lập nhóm!|0/0/0/0"},
        {22, false, "Nhóm mà bạn xin phép gia nhập đã đủ thành viên|0/0/0/0"},
        {23, false, "Nhóm mà bạn xin phép gia nhập không cùng phe với bạn|0/0/0/0"},
        {24, false, "Nhóm của bạn hiện tại đã đủ số lượng|0/0/0/0"},
        {25, false, "Đối phương hiện giờ không cùng phe với bạn!|0/0/0/0"},
        {26, false, "Đối phương hiện giờ không thể lập nhóm!|0/0/0/0"},
        {29, true, "Hiện giờ PK của bạn >= 250, trước khi PK xin hãy hủy bỏ trạng thái khóa bảo hiểm|0/0/0/0"},
        {30, false, "Trạng thái PK này chưa mở|0/0/0/0"},
        {31, false, "Bạn hiện giờ đang ở trong trạng thái phi chiến đấu!|0/0/0/0"},
        {32, false, "Người mới không thể giết thù!|0/0/0/0"},
        {33, false, "Bạn đang cùng với người khác trao đổi ý kiến!|0/0/0/0"},
        {34, false, "Bạn đang cùng với người khác giết thù!|0/0/0/0"},
        {35, false, "Bạn không thể giết người mới!|0/0/0/0"},
        {36, false, "Đối phương đang ở trong trạng thái phi chiến đấu!|0/0/0/0"},
        {37, false, "Đối phương đang cùng với người khác giết thù!|0/0/0/0"},
        {38, false, "Bạn hiện giờ không thể cừu sát!|0/0/0/0"},
        {39, false, "Người này đang trong trạng thái đóng cừu sát|0/0/0/0"},
        {40, false, "Đổi trạng thái PK cần phải đợi 1 phút|0/0/0/0"},
        {41, false, "Trạng thái đặc biệt không thể chuyển kiểu chiến đấu|0/0/0/0"},
        {42, false, "Chế đội PK nhóm không thể tự ý chuyển trạng thái chiến đấu|0/0/0/0"},
        {43, false, "Điểm PK của bạn quá nhiều, không thể hạ thủ được!|0/0/0/0"},
        {44, false, "Điểm kinh nghiệm âm của bạn quá nhiều, không thể hạ thủ được!|0/0/0/0"},
        {45, false, "Bạn chưa gia nhập Bang không thể chuyển trạng thái bang chiến!|0/0/0/0"},
        {46, false, "Bạn đã bị trọng thương(3)|2/3/0/0"},
        {47, false, "Bạn đã bị trọng thương, có muốn dùng Thế Thân phù hồi sinh?(15)|2/4/0/0"},
        {52, false, "Rời khỏi bang hội thất bại|0/0/0/0"},
        {53, false, "Bạn không có đủ ngân lượng không thể tự ý rời khỏi|0/0/0/0"},
        {57, false, "Thành viên bang hội không thể gia nhập bang hội khác|0/0/0/0"},
        {58, false, "Bạn phải là sát thủ mới có thể gia nhập bang hội|0/0/0/0"},
        {59, false, "Bạn phải rời khỏi tổ đội mới có thể gia nhập bang hội|0/0/0/0"},
        {60, false, "Bạn vừa chủ động rời khỏi bang hội, đang trong thời gian ước thúc không thể gửi yêu cầu|0/0/0/0"},
        {61, false, "Bang hội mà bạn xin gia nhập đã đóng chức năng chiêu mộ đệ tử|0/0/0/0"},
        {62, false, "Bang hội đã đóng chức năng chiêu mộ đệ tử|0/0/0/0"},
        {63, false, "Bạn vừa rời khỏi bang hội chưa thể gia nhập bây giờ|0/0/0/0"},
        {64, false, "Người này vừa rời khỏi bang hội chưa thể gia nhập bây giờ|0/0/0/0"},
        {65, false, "Bang hội mà bạn xin gia nhập đã đủ thành viên|0/0/0/0"},
        {66, false, "Bang hội của bạn đã đủ thành viên không thể chiêu mộ thêm|0/0/0/0"},
        {70, false, "Khoảng trống trong túi không đủ|1/1/0/0"},
        {71, false, "Bạn không có đủ ngân lượng|1/1/0/0"},
        {72, false, "Bạn không có đủ Xu|1/1/0/0"},
        {73, false, "Bạn không có đủ Xu|1/1/0/0"},
        {74, false, "Bạn không có đủ phúc duyên|1/1/0/0"},
        {75, false, "Bạn không có đủ danh vọng|1/1/0/0"},
        {76, false, "Bạn không có đủ tích lũy|1/1/0/0"},
        {77, false, "Bạn không có đủ vinh dự|1/1/0/0"},
        {78, false, "Bạn không có đủ uy danh|1/1/0/0"},
        {79, false, "Xin lỗi, công năng này tạm thời đã bị đóng!|0/0/0/0"},
        {81, false, "Nhằm bảo vệ tài sản cho bạn vật phẩm này không được tùy ý vứt bỏ|0/0/0/0"},
        {82, false, "Nhằm bảo vệ tài sản cho bạn vật phẩm này không thể thao tác|0/0/0/0"},
        {83, false, "Không thể sử dụng thổ địa phù ở đây|1/1/0/0"},
        {84, false, "Trang bị đã hư hỏng hoàn toàn không thể sửa chữa bằng phương pháp bình thường|0/0/0/0"},
        {85, false, "Hiện đã có vật phẩm đồng loại rồi|0/0/0/0"},
        {86, false, "Thanh phím tắt không thể đặt vào vật phẩm này!|0/0/0/0"},
        {87, false, "Bạn phải đợi một lát mới có thể lên hoặc xuống ngựa|0/0/0/0"},
        {88, false, "Bạn đang thiền tọa không thể lên ngựa|0/0/0/0"},
        {89, false, "Nguyên liệu xung huyệt không đủ!|0/0/0/0"},
        {90, false, "Xung huyệt thành công!|0/0/0/0"},
        {91, false, "Xung huyệt thất bại!|0/0/0/0"},
        {92, false, "Thao tác thành công!|0/0/0/0"},
        {93, false, "Thao tác thất bại, xin đừng nản chí!|0/0/0/0"},
        {94, false, "Tiền của bạn không đủ! Thao tác thất bại!|0/0/0/0"},
        {95, false, "Bạn còn thiếu hoặc đã đặt sai vật liệu! Xin kiểm tra lại!|0/0/0/0"},
        {96, false,
         "Trang bị và khoáng thạch của bạn có sự khác biệt thuộc tính, không thể thực hiện thao tác!|0/0/0/0"},
        {98, false, "Vật phẩm không đúng!|2/17/0/0"},
        {99, false, "Bạn không thể mua vật phẩm của bản thân!|2/17/0/0"},
        {100, false, "Đối phương không còn bán vật phẩm này nữa!|2/17/0/0"},
        {101, false, "Hành trang đối phương không đủ ô trống hoặc ngân lượng đã đạt tối đa!|2/17/0/0"},
    };
    for (const Row &r : rows) {
        Clear();
        const uint16_t n = static_cast<uint16_t>(r.number);
        w.Send(r.param ? WriteShowMsgParam(n, 250) : WriteShowMsg(n));
        Calls expect{"Note " + std::to_string(r.number), std::string("SYS ") + r.text};
        // The whole log is compared, so a text that also raised a notification, as 97 does, would
        // not pass here.
        EXPECT_EQ(All(), expect) << "number " << r.number;
    }
}

TEST_F(ChatMessages, SystemTextsOfTheTeam) {
    KPlayerTeam &team = Player[CLIENT_PLAYER_INDEX].m_cTeam;
    // m_nFlag 1 puts the player in a team and m_nFigure 0 makes it the captain; 1 further down
    // makes it a member.
    team.m_nFlag = 1;
    team.m_nFigure = 0;
    g_Team[0].CreateTeam(700, "Toi", 1);
    g_Team[0].m_nMember[2] = 812;
    // Names are shifted by one against ids: m_sMember[0] is the captain, so the member whose id is
    // in m_nMember[2] has its name in m_sMember[3].
    std::strcpy(g_Team[0].m_sMember[3].Name, T("Lán").c_str());
    // Number 4 with the player's own id 700 says that you left, with a member's id it names the
    // member, and with an unknown one it stays silent. Number 10 accepts a member but not the
    // captain, and gives two texts.
    struct Case {
        const char *what;
        Bytes msg;
        Calls expect;
    } cases[] = {
        {"number 3, captain", WriteShowMsg(3), {"SYS Bạn đã giải tán nhóm của mình|3/1/1/0"}},
        {"number 4, own id", WriteShowMsgParam(4, 700), {"SYS Bạn đã rời khỏi nhóm của Toi|0/0/0/0"}},
        {"number 4, slot 2", WriteShowMsgParam(4, 812), {"SYS Lán rời khỏi nhóm|0/0/0/0"}},
        {"number 4, no match", WriteShowMsgParam(4, 1), {}},
        {"number 10, a member",
         WriteShowMsgParam(10, 812),
         {"SYS Đảm nhận nhóm trưởng thất bại!|0/0/0/0",
          "SYS Không thể giao chức vụ đội trưởng cho người mới chơi|0/0/0/0"}},
        {"number 10, the captain", WriteShowMsgParam(10, 700), {}},
        {"number 8", WriteShowMsg(8), {"SYS Bạn đã tham gia nhóm của Toi|3/10/3/0"}},
    };
    for (const Case &c : cases) {
        Clear();
        w.Send(c.msg);
        Calls expect{"Note " + std::to_string(c.msg[3] | (c.msg[4] << 8))};
        expect.insert(expect.end(), c.expect.begin(), c.expect.end());
        EXPECT_EQ(All(), expect) << c.what;
    }
    // A member hears the captain's name; a captain's name that fills its field is cut at 31.
    team.m_nFigure = 1;
    std::memset(g_Team[0].m_sMember[0].Name, 'C', sizeof(g_Team[0].m_sMember[0].Name));
    Clear();
    w.Send(WriteShowMsg(3));
    EXPECT_EQ(All(), (Calls{"Note 3", "SYS " + std::string(31, 'C') + " giải tán nhóm!|3/1/1/0"}));
    // g_Team and Player are globals, so the team is given up here; later tests in the same process
    // would otherwise find the player in a team.
    g_Team[0].Release();
    team.m_nFlag = 0;
}

TEST(ChatMessageLayout, SizesOfTheFamily) {
    // This test has no fixture, so it sets up the protocol table itself before asking for sizes.
    g_InitProtocol();
    const int fixed[][2] = {{94, 37}, {95, 293},  {96, 1},    {97, 5},   {98, 2},  {99, 3},    {100, 5}, {101, 38},
                            {102, 5}, {103, 13},  {114, 265}, {115, 10}, {117, 5}, {118, 2},   {120, 6}, {132, 13},
                            {137, 2}, {145, 745}, {148, 5},   {152, 6},  {153, 1}, {154, 141}, {155, 6}, {162, 385}};
    for (const auto &f : fixed)
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(f[0])), f[1]) << "id " << f[0];
    // -1 marks ids without a fixed size; 251 and 252, the chat and friend messages, carry their
    // own length in bytes 1 and 2.
    for (int id : {119, 127, 146, 251, 252})
        EXPECT_EQ(g_GetProtocolSize(static_cast<uint8_t>(id)), -1) << "id " << id;
    EXPECT_EQ(WriteNotifyClient(0, 0).size(), 6u);
    EXPECT_EQ(WriteLadderResult(1, {}).size(), 745u);
}
