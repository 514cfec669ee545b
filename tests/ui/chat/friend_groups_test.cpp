/*
 * Checks the friend group model and the builders of its messages directly, with no scene or server
 * behind them. A test fills a KFriendGroups by hand or from settings text, then reads back groups,
 * states and the black list, or passes it to a message builder and compares the text and fields.
 * Expected Vietnamese texts are written in UTF-8 and turned into TCVN first, because names and
 * messages are compared as TCVN bytes. Every test makes its own KFriendGroups, so no state passes
 * from one to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "ui/chat/friend_groups.h"
#include "ui/chat/friend_messages.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string T(const char *pUtf8) {
    return g_Utf8ToTcvn(pUtf8);
}

// A failed ASSERT leaves only this helper, so the calling test still runs on, with whatever the
// file then holds.
void Ini(KIniFile &f, const std::string &text) {
    ASSERT_TRUE(f.LoadFromBuffer(text.data(), text.size()));
}

// A group's number is its index plus one, so index 0 carries number 1. Index lookups accept 0 to
// 2; the indexes on either side, -1 and 3, give a null name instead of reading past the groups.
TEST(FriendGroups, StartsWithTheThreeGroupsInTcvn) {
    KFriendGroups g;
    ASSERT_EQ(g.GroupCount(), KFriendGroups::GROUP_COUNT);
    const char *names[] = {"Hảo hữu", "Cừu nhân", "Sổ đen"};
    for (int i = 0; i < KFriendGroups::GROUP_COUNT; ++i) {
        EXPECT_EQ(g.Group(i)->name, T(names[i]));
        EXPECT_EQ(g.Group(i)->nNumber, i + 1);
        EXPECT_EQ(g.FindUnitIndex(T(names[i]).c_str()), i);
    }
    // This name has a relation of its own, as the relation test shows, but no group, so the lookup
    // fails with -1.
    EXPECT_EQ(g.FindUnitIndex(T("Thân nhân").c_str()), -1);
    EXPECT_EQ(g.QueryUnitNameByUnitIndex(3), nullptr);
    EXPECT_EQ(g.QueryUnitNameByUnitIndex(-1), nullptr);
}

TEST(FriendGroups, MembersKeepTheirFirstDataAndTheirStateAfterRemoval) {
    KFriendGroups g;
    bool bAdded = false;
    EXPECT_TRUE(g.AddFriendInfo(0, "Lan", "first", &bAdded));
    EXPECT_TRUE(bAdded);
    // Adding a name twice succeeds, but bAdded turns false and the stored data stays "first". The
    // return value alone can't tell a caller whether the member is new.
    EXPECT_TRUE(g.AddFriendInfo(0, "Lan", "second", &bAdded));
    EXPECT_FALSE(bAdded);
    EXPECT_EQ(g.Group(0)->members.at("Lan"), "first");
    EXPECT_FALSE(g.AddFriendInfo(0, "", "x"));
    EXPECT_FALSE(g.AddFriendInfo(0, nullptr, "x"));
    // Null data is refused while empty data is accepted, as the long name below shows. Index 3 on
    // the next line is one past the last group.
    EXPECT_FALSE(g.AddFriendInfo(0, "Hoa", nullptr));
    EXPECT_FALSE(g.AddFriendInfo(3, "Hoa", ""));
    EXPECT_TRUE(g.FriendStatus(0, "Lan", 1));
    EXPECT_EQ(g.FindUnitIndexByRoleNameAtServerUnit("Lan"), 0);
    EXPECT_TRUE(g.IsMyFriend("Lan"));
    EXPECT_TRUE(g.DeleteFriend(0, "Lan"));
    EXPECT_FALSE(g.DeleteFriend(0, "Lan"));
    // Removal takes the member but leaves its state entry, so a state can exist for a name that is
    // no longer in the group. ClearStates is what empties the states, and it leaves the members
    // alone.
    EXPECT_EQ(g.Group(0)->states.at("Lan"), 1);
    EXPECT_EQ(g.FindUnitIndexByRoleNameAtServerUnit("Lan"), -1);
    // Names longer than a role name are cut to one.
    const std::string longName(40, 'x');
    EXPECT_TRUE(g.AddFriendInfo(1, longName.c_str(), ""));
    // Of the 40 letters 31 are kept, so the member is found under the cut name.
    EXPECT_TRUE(g.IsMember(1, std::string(31, 'x').c_str()));
    g.ClearStates();
    EXPECT_TRUE(g.Group(0)->states.empty());
    EXPECT_EQ(g.Group(1)->members.size(), 1u);
}

TEST(FriendGroups, OnlineMembersComeFirstEachPartInByteOrder) {
    KFriendGroups g;
    for (const char *n : {"Tung", "An", "Minh", "Binh", "Yen"})
        g.AddFriendInfo(0, n, "");
    g.FriendStatus(0, "Yen", 1);
    g.FriendStatus(0, "Binh", 1);
    g.FriendStatus(0, "Minh", 0);
    int nOnline = 0;
    // Yen and Binh are online and come first, sorted between themselves. Minh has state 0 and An
    // and Tung have no state at all; the three count as offline alike and are sorted together, so
    // nOnline is 2.
    EXPECT_EQ(g.OrderedMembers(0, &nOnline), (std::vector<std::string>{"Binh", "Yen", "An", "Minh", "Tung"}));
    EXPECT_EQ(nOnline, 2);
}

TEST(FriendGroups, GroupNamesGiveTheirRelation) {
    const struct {
        const char *name;
        int relation;
    } cases[] = {
        {"Bạn", KFriendGroups::RELATION_FRIEND},
        {"Hảo hữu", KFriendGroups::RELATION_FRIEND},
        {"Thân nhân", KFriendGroups::RELATION_RELATIVE},
        {"Phối ngẫu", KFriendGroups::RELATION_SPOUSE},
        {"Cừu nhân", KFriendGroups::RELATION_ENEMY},
        {"Sổ đen", KFriendGroups::RELATION_NONE},
        {"", KFriendGroups::RELATION_NONE},
    };
    // The relation follows from the name alone, whether or not a group of that name exists. The
    // black list and an empty name have none.
    for (const auto &c : cases)
        EXPECT_EQ(KFriendGroups::RelationOfGroup(T(c.name)), c.relation) << c.name;
    KFriendGroups g;
    // The overload that takes an index agrees with the one that takes the name.
    EXPECT_EQ(g.RelationOfGroup(KFriendGroups::GROUP_ENEMIES), KFriendGroups::RELATION_ENEMY);
    EXPECT_EQ(g.RelationOfGroup(KFriendGroups::GROUP_BLACK_LIST), KFriendGroups::RELATION_NONE);
}

// The third argument is the own name, which can't be black-listed. Empty or null names, null data
// and a name with a line break are refused too; the names are saved as values in line-based
// settings text.
TEST(FriendGroups, BlackListRefusesTheOwnNameAndLeavesItsGroupOnRemoval) {
    KFriendGroups g;
    EXPECT_FALSE(g.AddBlackList("Minh", "", "Minh"));
    EXPECT_FALSE(g.AddBlackList("", "", "Minh"));
    EXPECT_FALSE(g.AddBlackList(nullptr, "", "Minh"));
    EXPECT_FALSE(g.AddBlackList("Lan", nullptr, "Minh"));
    EXPECT_FALSE(g.AddBlackList("La\nn", "", "Minh"));
    EXPECT_TRUE(g.AddBlackList("Lan", "d", "Minh"));
    EXPECT_TRUE(g.IsInBlackName("Lan"));
    // A black-listed name is held twice, in the black list and as a member of its group. Adding
    // and removing must change both, or the panel and the black list check would disagree.
    EXPECT_TRUE(g.IsMember(KFriendGroups::GROUP_BLACK_LIST, "Lan"));
    EXPECT_FALSE(g.IsInBlackName(""));
    EXPECT_FALSE(g.IsInBlackName(nullptr));
    EXPECT_TRUE(g.RemoveBlackList("Lan"));
    EXPECT_FALSE(g.RemoveBlackList("Lan"));
    EXPECT_FALSE(g.IsMember(KFriendGroups::GROUP_BLACK_LIST, "Lan"));
}

TEST(FriendGroups, BlackListSectionsLoadWithinBounds) {
    const std::string longName(40, 'k');
    const struct {
        const char *what;
        std::string ini;
        std::vector<std::string> names;
    } cases[] = {
        {"a gap", "[BlackList]\nCount=3\n0=Lan\n1=\n2=Hoa\n", {"Hoa", "Lan"}},
        {"negative", "[BlackList]\nCount=-5\n0=Lan\n", {}},
        {"huge", "[BlackList]\nCount=2000000000\n0=Lan\n1=Hoa\n", {"Hoa", "Lan"}},
        {"not a number", "[BlackList]\nCount=abc\n0=Lan\n", {}},
        {"missing count", "[BlackList]\n0=Lan\n", {}},
        {"missing key", "[BlackList]\nCount=2\n1=Hoa\n", {"Hoa"}},
        {"own name", "[BlackList]\nCount=2\n0=Minh\n1=Lan\n", {"Lan"}},
        {"long name", "[BlackList]\nCount=1\n0=" + longName + "\n", {std::string(31, 'k')}},
        {"no section", "[Other]\nCount=2\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KIniFile f;
        Ini(f, c.ini);
        KFriendGroups g;
        // The result is the number of names taken, not the Count in the text. In "a gap" Count is
        // 3, but key 1 is empty, so Lan and Hoa remain and the result is 2.
        EXPECT_EQ(g.LoadPrivateSetting(&f, "Minh"), static_cast<int>(c.names.size()));
        std::vector<std::string> got;
        for (const auto &e : g.BlackList())
            got.push_back(e.first);
        // The names come back in byte order rather than in key order, hence Hoa before Lan in the
        // table.
        EXPECT_EQ(got, c.names);
    }
    // An oversized count is brought down to the load limit, which keeps the "huge" case above from
    // walking two billion keys.
    EXPECT_EQ(KFriendGroups::ParseCount("1001"), KFriendGroups::BLACK_LIST_LOAD_MAX);
    EXPECT_EQ(KFriendGroups::ParseCount("7"), 7);
}

TEST(FriendGroups, SavingWritesTheNamesInOrderThenTheCount) {
    KIniFile in;
    Ini(in, "[BlackList]\nCount=3\n0=Lan\n1=\n2=Hoa\n");
    KFriendGroups g;
    g.LoadPrivateSetting(&in, "Minh");
    KIniFile out;
    // The target already holds a longer section, so the test can tell replacing it from writing
    // over its first keys.
    Ini(out, "[BlackList]\nCount=9\n5=Old\n");
    g.SavePrivateSetting(&out);
    char v[64] = {};
    int n = 0;
    EXPECT_TRUE(out.GetInteger("BlackList", "Count", 0, &n));
    // Lan and Hoa had keys 0 and 2 around a gap. They are saved in byte order under 0 and 1, with
    // Count 2.
    EXPECT_EQ(n, 2);
    out.GetString("BlackList", "0", "", v, sizeof(v));
    EXPECT_STREQ(v, "Hoa");
    out.GetString("BlackList", "1", "", v, sizeof(v));
    EXPECT_STREQ(v, "Lan");
    // Passes when the key is missing as well as when its value is empty, since either way no old
    // name can be loaded again.
    EXPECT_FALSE(out.GetString("BlackList", "5", "", v, sizeof(v)) && v[0]);
    KFriendGroups again;
    EXPECT_EQ(again.LoadPrivateSetting(&out, "Minh"), 2);
    EXPECT_EQ(again.BlackList(), g.BlackList());
}

TEST(FriendGroups, ClientMessagesHaveTheirWireBytes) {
    // Bytes 1 and 2 hold the length, low byte first, without the leading byte: 5 for these 6
    // bytes.
    EXPECT_EQ(g_FriendGroupQueryMsg(), (Bytes{0xFC, 0x05, 0x00, 0x03, 0xFF, 0x01}));
    EXPECT_EQ(g_FriendEndRelationMsg(KFriendGroups::RELATION_FRIEND, "Lan"),
              (Bytes{0xFC, 0x0C, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x03, 0x4C, 0x61, 0x6E, 0x00}));
    const Bytes enemy = g_FriendEndRelationMsg(KFriendGroups::RELATION_ENEMY, std::string(40, 'z').c_str());
    // Nine bytes stand before the name: the relation fills bytes 4 to 7 and the name's length is
    // byte 8. With the name cut to 31 and a closing zero that makes 9 + 31 + 1 = 41, so the length
    // byte is 40.
    ASSERT_EQ(enemy.size(), 41u);
    EXPECT_EQ(enemy[1], 40);
    EXPECT_EQ(enemy[4], 4);
    EXPECT_EQ(enemy[8], 31);
    EXPECT_EQ(enemy.back(), 0);
}

// State 1 is coming online, 0 going offline, 4 a relation ended by the own player and 5 one ended
// by the other side; 2 and 3 give no message. Black list lines get a prefix. In state 5 just the
// friends group uses the text that names the friendship.
TEST(FriendMessages, StateLinesFollowTheGroupAndItsRelation) {
    KFriendGroups g;
    const struct {
        int group, state;
        const char *text; // "" for none
    } cases[] = {
        {0, 1, "Hảo hữu Lan lên mạng rồi!"},
        {1, 1, "Cừu nhân Lan lên mạng rồi!"},
        {0, 0, "Hảo hữu Lan rời mạng rồi!"},
        {1, 0, "Cừu nhân Lan rời mạng rồi!"},
        {2, 1, "[Sổ đen]Hảo hữu Lan lên mạng rồi!"},
        {0, 4, "Bạn đã cắt quan hệ hảo hữu với Lan!"},
        {2, 4, "[Sổ đen]Bạn đã cắt quan hệ hảo hữu với Lan!"},
        {0, 5, "Lan đã cắt quan hệ hảo hữu với bạn!"},
        {1, 5, "Lan đã hủy quan hệ với bạn!"},
        {2, 5, "[Sổ đen]Lan đã hủy quan hệ với bạn!"},
        {0, 2, ""},
        {0, 3, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + " " + std::to_string(c.state));
        KSystemMessage msg;
        ASSERT_EQ(g_FriendStatusMessage(g, c.group, "Lan", c.state, &msg), c.text[0] != 0);
        if (!c.text[0])
            continue;
        EXPECT_EQ(std::string(msg.szMessage), T(c.text));
        EXPECT_EQ(msg.eType, FRIEND_MSG_TYPE);
        EXPECT_EQ(msg.byConfirmType, 0);
        EXPECT_EQ(msg.byPriority, 0);
        EXPECT_EQ(msg.byParamSize, 0);
    }
}

TEST(FriendMessages, AnswersAndRequestsCarryTheirFields) {
    KSystemMessage msg;
    ASSERT_TRUE(g_FriendAnswerMessage("Hoa", FRIEND_RESULT_REFUSED, &msg));
    EXPECT_EQ(std::string(msg.szMessage), T("Hoa từ chối yêu cầu kết bạn"));
    EXPECT_EQ(msg.eType, 4);
    EXPECT_EQ(msg.byConfirmType, 1);
    EXPECT_EQ(msg.byPriority, 1);
    // The same msg is used again on purpose: the failure must overwrite the type, confirm type and
    // priority the refusal left there.
    ASSERT_TRUE(g_FriendAnswerMessage("Hoa", FRIEND_RESULT_FAILED, &msg));
    EXPECT_EQ(std::string(msg.szMessage), T("Thêm Hoa vào danh sách bằng hữu thất bại"));
    EXPECT_EQ(msg.eType, 0);
    EXPECT_EQ(msg.byConfirmType, 0);
    EXPECT_EQ(msg.byPriority, 0);
    // Success and an unknown result give no message, so a caller must check the return value
    // before it shows msg.
    EXPECT_FALSE(g_FriendAnswerMessage("Hoa", FRIEND_RESULT_ADDED, &msg));
    EXPECT_FALSE(g_FriendAnswerMessage("Hoa", 7, &msg));

    KUiPlayerItem item;
    const std::string tung = T("Tùng");
    g_FriendInviteMessage(tung.c_str(), &msg, &item);
    EXPECT_EQ(std::string(msg.szMessage), T("Tùng xin phép gia nhập bằng hữu"));
    EXPECT_EQ(msg.eType, 4);
    EXPECT_EQ(msg.byConfirmType, 12);
    EXPECT_EQ(msg.byPriority, 3);
    EXPECT_EQ(msg.byParamSize, 48);
    EXPECT_EQ(std::string(item.Name), tung);
    // The request brings just a name, so the item's id, index and other numbers hold their empty
    // values, with -1 for the index.
    EXPECT_EQ(item.uId, 0u);
    EXPECT_EQ(item.nIndex, -1);
    EXPECT_EQ(item.nData, 0);
    EXPECT_EQ(item.nGroupValue, 0);
}

} // namespace
