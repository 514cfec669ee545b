/*
 * Feeds guild messages, built field by field, to the client's protocol handlers and checks what
 * they change and report. Messages with a sub-id go straight to s2cNewTong; the small fixed-size
 * ones go through ProcessNetMsg or their own handler. The tests then compare the player's guild
 * part, the NPC, g_TongInfoCache, the notifications and the packets sent in reply. A refusal is
 * checked by silence, so the recordings must be empty before the message is sent. Byte offsets
 * count from the message id at 0.
 */
#include "guild_fixture.h"

#include <climits>

#include "net/guild_texts.h"
#include "net/protocol_size.h"

namespace guildtest {
namespace {

using testsupport::NewTongMsg;
using testsupport::TongDutyRecordBytes;
using testsupport::TongMemberRecord;
using testsupport::TongMemberRecordBytes;

class NewTongTest : public GuildFixture {};

// Reply 2 picks a text by error code and gives no result; the other replies pick a result kind and
// no text, except 99, which gives neither. The log line comes each time.
TEST_F(NewTongTest, RequestFailedTextsAndResults) {
    struct Case {
        int nReply, nError;
        std::string text; // empty: no text
        int nKind;        // -1: no result
    } cases[] = {
        {2, 0, "Tên bang hội hoặc tên bang chủ không hợp lệ không thể tạo", -1},
        {2, 1, "Bang hội đã đạt giới hạn không thể tạo thêm", -1},
        {2, 4, "Bạn nhập vào tên bang hội không hợp lệ", -1},
        {2, 6, "Bang hội đã tồn tại hoặc bạn đang là bang chủ của một bang hội khác", -1},
        {2, 34, "Thành viên bang hội không thể không thể lập một bang hội khác!", -1},
        {2, 38, "Bạn không có Nhạc vương kiếm!", -1},
        {2, 35, "Bạn không đủ 60 cấp không thể lập bang!", -1},
        {2, 36, "Bạn không đủ 300 danh vọng", -1},
        {2, 37, "Bạn không đủ 20000000 ngân lượng bạc để lập bang!", -1},
        {5, 0, "", 0},
        {6, 0, "", 1},
        {47, 0, "", 1},
        {30, 0, "", 3},
        {31, 0, "", 2},
        {52, 0, "", 7},
        {99, 0, "", -1},
    };
    for (const Case &c : cases) {
        Clear();
        NewTong(NewTongMsg(1, 7).U8(4, c.nReply).U16(5, c.nError));
        SCOPED_TRACE(std::to_string(c.nReply) + "/" + std::to_string(c.nError));
        EXPECT_EQ(m_Log.count("I/QV1_TONG: [QV1_TONG] NewTong reqfail rep=" + std::to_string(c.nReply) +
                              " err=" + std::to_string(c.nError) + " packet=7"),
                  1u);
        EXPECT_EQ(Messages(m_Notes), c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
        auto results = m_Notes.Of(CORE_NOTIFY_TONG_RESULT);
        ASSERT_EQ(results.size(), c.nKind < 0 ? 0u : 1u);
        if (c.nKind >= 0) {
            const auto &r = results[0].As<KUiGameObjectWithName>();
            EXPECT_EQ(r.nData, c.nKind);
            EXPECT_EQ(std::string(r.szName), "");
            EXPECT_EQ(r.nParam, 0);
            EXPECT_EQ(r.nValue, 0);
            EXPECT_EQ(results[0].nParam, 0);
        }
    }
    Clear();
    // The error code takes bytes 5 and 6, so six bytes cut it in half; the message is dropped
    // before even the log line.
    NewTong(NewTongMsg(1, 6).U8(4, 2));
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_TRUE(m_Log.lines().empty());
}

TEST_F(NewTongTest, TooShortAndUnhandledAreDropped) {
    // Three bytes end before the sub-id at byte 3; the next message also claims a length of just
    // 1.
    NewTong(NewTongMsg(12, 3));
    NewTong(NewTongMsg(12, 3).Length(1));
    for (int sub : {4, 6, 10, 50})
        for (size_t total : {4u, 40u, 300u})
            NewTong(NewTongMsg(sub, total));
    // Each size is too short for its sub-id. Other tests have 2 accepted at 85 bytes, 9 at 87, 31
    // at 236 and 40 at 89, each one byte more than here.
    struct Short {
        int sub;
        size_t total;
    } shorts[] = {{2, 84}, {3, 131}, {5, 15}, {7, 5}, {8, 8}, {9, 86}, {11, 35}, {13, 39},
                  {14, 35}, {28, 41}, {31, 235}, {39, 39}, {40, 88}};
    for (auto &s : shorts)
        NewTong(NewTongMsg(s.sub, s.total).U8(4, 6));
    g_ProtocolProcess.s2cNewTong(nullptr);
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Tong().IsInTong(), 0);
}

// Creation writes the guild into three places that must agree: the player's guild part, the
// player's NPC and the information built for the interface. The founder gets figure 3 and a title
// that this message does not contain, and camp 0 becomes 3.
TEST_F(NewTongTest, CreatedSetsGuildNpcAndCache) {
    Tong().m_nCamp = 0;
    NewTong(NewTongMsg(2, 85).I32(8, 1).I32(12, 1).Text(21, "Bang A"));
    EXPECT_EQ(m_Log.count("I/QV1_TONG: [QV1_TONG] CreateTong success name=Bang A level=1 member=1"), 1u);
    EXPECT_EQ(Messages(m_Notes), std::vector<std::string>{"Thành lập bang hội thành công"});
    EXPECT_EQ(Tong().m_nCamp, 3);
    EXPECT_EQ(Tong().m_nValue[3], 0);
    EXPECT_EQ(Tong().m_nFigure, 3);
    EXPECT_EQ(tcvn2utf8(Tong().m_szTitle, 1), "Bang chủ");
    EXPECT_STREQ(Tong().m_szName, "Bang A");
    EXPECT_EQ(Npc[MY_NPC].m_TongFigure, 3);
    EXPECT_STREQ(Npc[MY_NPC].m_TongName, "Bang A");
    EXPECT_EQ(static_cast<uint32_t>(Npc[MY_NPC].m_TongId), g_FileName2Id("Bang A"));

    auto results = m_Notes.Of(CORE_NOTIFY_TONG_RESULT);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results[0].As<KUiGameObjectWithName>().szName, "Bang A");
    EXPECT_EQ(results[0].As<KUiGameObjectWithName>().nData, 6);
    EXPECT_EQ(results[0].nParam, 1);
    // The result comes before the information, with the relation record.
    auto ids = m_Notes.Ids();
    // Gives the position of the first notification with that id, or the list size if there is
    // none. A missing information notice would thus pass the order check, so the count assertions
    // are needed too.
    auto at = [&](unsigned int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_LT(at(CORE_NOTIFY_TONG_RESULT), at(CORE_NOTIFY_TONG_INFO));
    auto infos = m_Notes.Of(CORE_NOTIFY_TONG_INFO);
    ASSERT_EQ(infos.size(), 1u);
    ASSERT_TRUE(infos[0].bRecord);
    const auto &rel = infos[0].As<KUiPlayerRelationWithOther>();
    EXPECT_STREQ(rel.Name, "Bob");
    EXPECT_EQ(rel.uId, static_cast<uint32_t>(MY_ID));
    EXPECT_EQ(rel.nIndex, MY_NPC);
    EXPECT_EQ(rel.nRelation, 3);
    const auto &info = infos[0].As2<KTongInfo>();
    EXPECT_STREQ(info.szName, "Bang A");
    EXPECT_STREQ(info.szMasterName, "Bob");
    EXPECT_EQ(info.nCamp, 3);
    EXPECT_EQ(info.btLevel, 1);
    EXPECT_EQ(info.nPanelFlag, 1);
    EXPECT_EQ(info.nListSize[0], 0);
}

// Bytes 6 to 38 are a name of 33 letters with no terminator, so a copy that relied on one would
// run past the message.
TEST_F(NewTongTest, CreateMessageKeepsAtMost31Characters) {
    std::vector<uint8_t> m(39, 'N');
    m[0] = 147;
    m[1] = 2;
    g_ProtocolProcess.s2cTongCreate(m.data());
    EXPECT_EQ(std::string(Tong().m_szName), std::string(31, 'N'));
}

TEST_F(NewTongTest, OwnInformationTakesTheSmallestRank) {
    // Duty records are 44 bytes each from byte 131, so three make 263 bytes. Of the ranks 4, 2 and
    // 2 the smallest is 2, and on the tie the earlier record keeps its title.
    auto msg = NewTongMsg(3, 131 + 44 * 3)
                   .I32(9, 42)
                   .I32(21, 300)
                   .I32(25, 5)
                   .Text(34, "G")
                   .U16(130, 3)
                   .Put(131, TongDutyRecordBytes("Four", 4))
                   .Put(175, TongDutyRecordBytes("Two", 2))
                   .Put(219, TongDutyRecordBytes("TwoAgain", 2));
    NewTong(msg);
    EXPECT_EQ(Tong().m_nFigure, 2);
    EXPECT_STREQ(Tong().m_szTitle, "Two");
    EXPECT_EQ(Tong().m_nValue[3], 42);
    EXPECT_EQ(Tong().m_nFurther, 255);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_CHANNELS_CHANGED).size(), 1u);
    EXPECT_EQ(g_TongInfoCache.info.nListSize[0], 4);

    // The duty count reaches past the message: only whole records count.
    NewTong(NewTongMsg(3, 175 + 43).Text(34, "G").U16(130, 9).Put(131, TongDutyRecordBytes("Five", 5))
                .Text(176, "One").I32(208, 1));
    // The second record lacks its last byte, so its rank 1 is ignored despite a count of 9. Index
    // 5 from the first record maps to figure 1; index 1 would have given figure 3.
    EXPECT_EQ(Tong().m_nFigure, 1);
    EXPECT_STREQ(Tong().m_szTitle, "Five");

    // Exactly 175 bytes holds one record but does not count it.
    NewTong(NewTongMsg(3, 175).Text(34, "G").U16(130, 1).Put(131, TongDutyRecordBytes("One", 1)));
    // With no duty counted, figure and title are reset instead of kept from the message before.
    EXPECT_EQ(Tong().m_nFigure, 0);
    EXPECT_STREQ(Tong().m_szTitle, "");
}

TEST_F(NewTongTest, DetailsClampLevelAndCamp) {
    Tong().m_nCamp = 7;
    NewTong(NewTongMsg(40, 89).Text(4, "G").Text(36, "Elder").I32(68, 300).I32(72, 3).I32(81, 5));
    // The 5 at byte 81 gives figure 1, and the 300 at byte 68 is held to 255.
    EXPECT_EQ(Tong().m_nFigure, 1);
    EXPECT_EQ(Tong().m_nFurther, 255);
    EXPECT_EQ(Tong().m_nCamp, 3);
    EXPECT_STREQ(Tong().m_szTitle, "Elder");
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_INFO).size(), 1u);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_CHANNELS_CHANGED).size(), 1u);
    // Index 1 gives figure 3, 2 and 3 give 2, 4 and 5 give 1; outside 1 to 5 the figure is 0.
    for (int idx : {0, 1, 2, 3, 4, 5, 6, -1})
        EXPECT_EQ(g_TongFigureOfIndex(idx), idx == 1 ? 3 : idx == 2 || idx == 3 ? 2 : idx == 4 || idx == 5 ? 1 : 0);
}

class MemberPageTest : public NewTongTest {
protected:
    void SetUp() override {
        // The base empties the guild part and the cache, so it has to run before InGuild fills
        // them.
        NewTongTest::SetUp();
        InGuild("G");
    }
    // The count is a separate argument, so a test can claim more records than it sends. Records
    // start at byte 16, and the data length also covers the eight bytes before them: two records
    // give 8 + 182 = 190 and a total of 198.
    testsupport::GuildMsg Page(int nKind, int nRecords, int nCount, int nMore) {
        size_t nData = 8 + 91 * static_cast<size_t>(nRecords);
        auto m = NewTongMsg(5, nData + 8).U8(4, nKind).U16(6, static_cast<int>(nData)).U8(8, nMore).U16(14, nCount);
        for (int k = 0; k < nRecords; ++k) {
            TongMemberRecord r;
            r.name = "M" + std::to_string(k);
            r.title = "T";
            r.nByte = 9;
            r.nFirst = 1, r.nSecond = 2, r.nThird = 3, r.nFourth = 4;
            m.Put(16 + 91 * static_cast<size_t>(k), TongMemberRecordBytes(r));
        }
        return m;
    }
};

TEST_F(MemberPageTest, PagesOfThirtyRequestTheNext) {
    // Sends the opening request and arms the page request, which waits for message 8 of the same
    // kind.
    RequestNewTongListWithCacheRefresh(6, 0, 7);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Hex({0xF0, 0x08, 0x00, 0x06, 0x06, 0, 0, 0, 0}));
    NewTong(NewTongMsg(8, 9).U8(4, 6));
    ASSERT_EQ(Sent().size(), 2u);
    // Sub-id 3 asks for kind 6 from position 0, thirty records (0x1E) at a time. The length word 9
    // leaves out the id byte.
    EXPECT_EQ(Sent()[1], Hex({0xF0, 0x09, 0x00, 0x03, 0x06, 0x00, 0x00, 0x00, 0x1E, 0x00}));
    // Disarmed once sent.
    NewTong(NewTongMsg(8, 9).U8(4, 6));
    EXPECT_EQ(Sent().size(), 2u);

    // Forty records arrive but the page reported stops at 30. With the more flag at 0 the next
    // request follows at once, starting from 30.
    NewTong(Page(6, 40, 40, 0));
    auto pages = m_Notes.Of(CORE_NOTIFY_TONG_MEMBERS);
    ASSERT_EQ(pages.size(), 1u);
    const auto &h = pages[0].As<KUiGameObjectWithName>();
    EXPECT_STREQ(h.szName, "G");
    EXPECT_EQ(h.szString[0], 0);
    EXPECT_EQ(h.szString[1], 1);
    EXPECT_EQ(h.nData, 0);
    EXPECT_EQ(h.nParam, -1);
    EXPECT_EQ(h.nValue, 30);
    ASSERT_EQ(pages[0].Count2(sizeof(KTongMemberItem)), 30u);
    const auto &item = pages[0].As2<KTongMemberItem>(29);
    EXPECT_STREQ(item.Name, "M29");
    EXPECT_STREQ(item.szTitle, "T");
    EXPECT_EQ(item.nListKind, 0);
    EXPECT_EQ(item.nMemberByte, 9);
    EXPECT_EQ(item.nExtra, 0);
    EXPECT_EQ(std::vector<int>({item.nValue1, item.nValue4, item.nValue2, item.nValue3}), std::vector<int>({1, 4, 2, 3}));
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent()[2], Hex({0xF0, 0x09, 0x00, 0x03, 0x06, 0x00, 0x1E, 0x00, 0x1E, 0x00}));
}

TEST_F(MemberPageTest, KindsAndRefusals) {
    // Kinds 4 and 5 share panel 1, so nData alone does not tell them apart.
    struct Case {
        int nKind, nPanel;
    } kinds[] = {{3, 2}, {4, 1}, {5, 1}, {6, 0}};
    for (auto &k : kinds) {
        Clear();
        NewTong(Page(k.nKind, 2, 2, 1)); // more pages flag 1: no request
        auto pages = m_Notes.Of(CORE_NOTIFY_TONG_MEMBERS);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].As<KUiGameObjectWithName>().nData, k.nPanel);
        EXPECT_EQ(pages[0].As<KUiGameObjectWithName>().nValue, 2);
        EXPECT_TRUE(Sent().empty());
    }
    Clear();
    // A byte 9 other than 0 is enough to refuse a page that is otherwise good.
    NewTong(Page(6, 2, 2, 0).U8(9, 1));
    // A data length of 7 is less than the eight bytes that come before the records.
    NewTong(NewTongMsg(5, 16).U8(4, 6).U16(6, 7).U16(14, 1));
    NewTong(Page(6, 2, 2, 0).U16(6, 8 + 91 * 2 + 1)); // data length beyond total - 8
    NewTong(Page(2, 2, 2, 0));
    NewTong(NewTongMsg(8, 9).U8(4, 5));
    NewTong(NewTongMsg(8, 9).U8(4, 7));
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_TRUE(Sent().empty());
    // The record count is bounded by the data length.
    NewTong(Page(6, 2, 9, 1));
    ASSERT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_MEMBERS).size(), 1u);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_MEMBERS)[0].As<KUiGameObjectWithName>().nValue, 2);
}

TEST_F(MemberPageTest, MasterRecordUpdatesOwnValues) {
    // Kind 1 carries the guild master. The record bears the player's own name, and its values
    // reach the guild part: -3 is held to 0, and the 5 set here makes that a visible change.
    Tong().m_nValue[1] = 5;
    auto m = Page(1, 1, 1, 1);
    TongMemberRecord r;
    r.name = "Bob";
    r.nFirst = -3;
    m.Put(16, TongMemberRecordBytes(r));
    NewTong(m);
    EXPECT_STREQ(g_TongInfoCache.szMasterName, "Bob");
    EXPECT_STREQ(g_TongInfoCache.info.szMasterName, "Bob");
    EXPECT_EQ(Tong().m_nValue[1], 0);
    auto infos = m_Notes.Of(CORE_NOTIFY_TONG_INFO);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_TRUE(infos[0].bRecord);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_CHANNELS_CHANGED).size(), 1u);
    Clear();
    // Nothing differs the second time, so the information goes out without the relation record and
    // the channels are not reported.
    NewTong(m);
    infos = m_Notes.Of(CORE_NOTIFY_TONG_INFO);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_FALSE(infos[0].bRecord);
    EXPECT_TRUE(m_Notes.Of(CORE_NOTIFY_CHANNELS_CHANGED).empty());
    // The fourth value counts only above 0 and different.
    Clear();
    r.nFourth = 8;
    NewTong(Page(1, 1, 1, 1).Put(16, TongMemberRecordBytes(r)));
    EXPECT_EQ(Tong().m_nValue[3], 8);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_CHANNELS_CHANGED).size(), 1u);
}

TEST_F(NewTongTest, NoticeAndCache) {
    // The text starts at byte 17 and its letters follow the byte position, so the result shows
    // which bytes were copied: byte 17 is r and byte 25 is z.
    auto notice = [](int nData, int nFlag, int nLen, size_t nTotal) {
        auto m = NewTongMsg(7, nTotal).U16(4, nData).U8(11, nFlag).U8(16, nLen);
        for (size_t i = 17; i < nTotal; ++i)
            m.U8(i, 'a' + static_cast<int>(i % 26));
        return m;
    };
    NewTong(notice(20, 1, 50, 30)); // no cache yet
    EXPECT_TRUE(m_Notes.notes.empty());
    InGuild("G");
    // Refused for a data length of 10, and the next one for a flag of 0 at byte 11.
    NewTong(notice(10, 1, 50, 30));
    NewTong(notice(20, 0, 50, 30));
    NewTong(notice(20, 1, 50, 25)); // data length not below total - 5
    EXPECT_TRUE(m_Notes.notes.empty());
    // 20 is below 26 - 5 = 21, so this one passes. The length byte claims 50, but nine bytes
    // remain from 17 to the end, and those are kept.
    NewTong(notice(20, 1, 50, 26));
    EXPECT_EQ(std::strlen(g_TongInfoCache.info.szNotice), 9u);
    EXPECT_EQ(std::string(g_TongInfoCache.info.szNotice), "rstuvwxyz");
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_INFO).size(), 1u);

    // The same guild name keeps the notice, a new name drops it. The list size is the member count
    // less one, but not below 0: 3 gives 2, and 0 gives 0.
    SetOwnTongState("G", 1, 3, 6, "", 0);
    EXPECT_STREQ(g_TongInfoCache.info.szNotice, "rstuvwxyz");
    EXPECT_EQ(g_TongInfoCache.info.nListSize[0], 2);
    SetOwnTongState("H", 1, 0, 6, "", 0);
    EXPECT_STREQ(g_TongInfoCache.info.szNotice, "");
    EXPECT_EQ(g_TongInfoCache.info.nListSize[0], 0);

    Clear();
    // Message 22 brings no text: it makes the client send sub-id 5 and report a refresh, then the
    // system message.
    NewTong(NewTongMsg(22, 4));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Hex({0xF0, 0x03, 0x00, 0x05}));
    auto ids = m_Notes.Ids();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], static_cast<unsigned int>(CORE_NOTIFY_TONG_RESULT));
    EXPECT_EQ(m_Notes.notes[0].As<KUiGameObjectWithName>().nData, 6);
    EXPECT_EQ(m_Notes.notes[0].nParam, 1);
    EXPECT_EQ(Messages(m_Notes), std::vector<std::string>{"Thông báo Bang hội đã được cập nhật"});
}

TEST_F(NewTongTest, LeavingClearsEverything) {
    // Each turn enters the guild again, since the one before has left it. Sub-id 14 needs 36 bytes
    // for the name at byte 4 and reports kind 2 with that name; the others report kind 3 with
    // none.
    for (int sub : {12, 15, 27, 14}) {
        InGuild("G");
        auto m = NewTongMsg(sub, sub == 14 ? 36 : 4);
        if (sub == 14)
            m.Text(4, "X");
        NewTong(m);
        SCOPED_TRACE(sub);
        EXPECT_EQ(Tong().IsInTong(), 0);
        EXPECT_EQ(Npc[MY_NPC].m_TongId, 0);
        EXPECT_STREQ(Npc[MY_NPC].m_TongName, "");
        EXPECT_EQ(g_TongInfoCache.bValid, 0);
        ASSERT_EQ(m_Notes.notes.size(), 2u);
        const auto &r = m_Notes.notes[0].As<KUiGameObjectWithName>();
        EXPECT_STREQ(r.szName, sub == 14 ? "X" : "");
        EXPECT_EQ(r.nData, sub == 14 ? 2 : 3);
        EXPECT_EQ(m_Notes.notes[0].nParam, 1);
        EXPECT_EQ(m_Notes.notes[1].nId, static_cast<unsigned int>(CORE_NOTIFY_CHANNELS_CHANGED));
    }
}

TEST_F(NewTongTest, Money) {
    // The amount is 64 bits in two halves, low first, stored as an int. 5 and 1 make
    // 4,294,967,301, and -5 read without sign is 4,294,967,291; both exceed INT_MAX and are held
    // there.
    struct Case {
        int32_t nLow, nHigh, nStored;
    } cases[] = {{1000, 0, 1000}, {5, 1, INT_MAX}, {-5, 0, INT_MAX}};
    for (auto &c : cases) {
        NewTong(NewTongMsg(31, 236).I32(8, c.nLow).I32(12, c.nHigh).I32(224, 11));
        EXPECT_EQ(Tong().m_nMoney, c.nStored);
        EXPECT_EQ(Tong().m_nValue[0], 11);
    }
    // Without a valid cache the values are stored, but nothing is reported or requested.
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_TRUE(Sent().empty());
    InGuild("G");
    std::strcpy(g_TongInfoCache.szMasterName, "Boss");
    // A leftover size, to show that the update clears it; the 5 at byte 228 then gives sizes 4, 0,
    // 0.
    g_TongInfoCache.info.nListSize[1] = 3;
    NewTong(NewTongMsg(31, 236).I32(8, 1000).I32(224, 12).I32(228, 5));
    EXPECT_EQ(std::vector<int>(g_TongInfoCache.info.nListSize, g_TongInfoCache.info.nListSize + 3),
              std::vector<int>({4, 0, 0}));
    EXPECT_EQ(g_TongInfoCache.info.nMoney, 1000);
    EXPECT_EQ(g_TongInfoCache.info.nValue, 12);
    EXPECT_STREQ(g_TongInfoCache.info.szMasterName, "Boss");
    ASSERT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_INFO).size(), 1u);
    EXPECT_TRUE(m_Notes.Of(CORE_NOTIFY_TONG_INFO)[0].bRecord);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Hex({0xF0, 0x08, 0x00, 0x06, 0x06, 0, 0, 0, 0}));
}

TEST_F(NewTongTest, GuildChat) {
    // The text starts at byte 42, with its length at byte 40. A 0x11 byte splits it: "hi" is the
    // message and "link" is passed on separately.
    auto chat = [](const std::string &text, int n, size_t total) {
        return NewTongMsg(28, total).Text(8, "Bo").U16(40, n).Text(42, text);
    };
    NewTong(chat(std::string("hi\x11link"), 7, 50));
    NewTong(chat("hello", 5, 48));
    // Six bytes lie between 42 and the end at 48, so a length of 7 is refused and two calls
    // remain.
    NewTong(chat("hello", 7, 48)); // n = total - 41
    EXPECT_EQ(m_World.calls, (std::vector<std::string>{"ChannelMessageArrival 10000|Bo|hi|2|link|0|1",
                                                       "ChannelMessageArrival 10000|Bo|hello|5|-|0|1"}));
    // A long text is cut at 10,239 bytes.
    m_World.calls.clear();
    // 11000 is below 11042 - 41 = 11001, so the message is accepted and then cut.
    NewTong(chat(std::string(11000, 'x'), 11000, 11042));
    ASSERT_EQ(m_World.calls.size(), 1u);
    EXPECT_NE(m_World.calls[0].find("|10239|-|0|1"), std::string::npos);
}

TEST_F(NewTongTest, ApplicationNameIsBounded) {
    // The name fills its 32 bytes without a terminator and the id after it is four more letters A,
    // so reading past the field would show up as a longer name.
    NewTong(NewTongMsg(39, 40).Text(4, std::string(32, 'A')).I32(36, 0x41414141));
    auto msgs = m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE);
    ASSERT_EQ(msgs.size(), 1u);
    const auto &m = msgs[0].As<KSystemMessage>();
    EXPECT_EQ(tcvn2utf8(m.szMessage, 1), "Người chơi " + std::string(31, 'A') + " xin phép gia nhập bang hội");
    // The 48 is the size of the attached KUiPlayerItem.
    EXPECT_EQ(std::vector<int>({m.eType, m.byConfirmType, m.byPriority, m.byParamSize}),
              std::vector<int>({6, 15, 3, 48}));
    ASSERT_EQ(msgs[0].rec2.size(), sizeof(KUiPlayerItem));
    const auto &who = msgs[0].As2<KUiPlayerItem>();
    EXPECT_EQ(std::string(who.Name), std::string(31, 'A'));
    EXPECT_EQ(who.uId, 0x41414141u);
    EXPECT_EQ(who.nIndex, 0);
}

TEST_F(NewTongTest, RefreshesAndCreateSheet) {
    for (int sub : {11, 13, 36, 43, 44}) {
        Clear();
        NewTong(NewTongMsg(sub, 40));
        ASSERT_EQ(m_Notes.notes.size(), 1u) << sub;
        EXPECT_EQ(m_Notes.notes[0].nId, static_cast<unsigned int>(CORE_NOTIFY_TONG_RESULT));
        EXPECT_EQ(m_Notes.notes[0].As<KUiGameObjectWithName>().nData, 6);
        EXPECT_EQ(m_Notes.notes[0].nParam, 1);
    }
    Clear();
    NewTong(NewTongMsg(18, 4));
    EXPECT_EQ(m_Notes.Ids(), std::vector<unsigned int>{CORE_NOTIFY_TONG_CREATE_SHEET});
    // Joined or changed without a name: only the refresh of an empty cache and the channels.
    Clear();
    NewTong(NewTongMsg(9, 87));
    EXPECT_EQ(m_Notes.Ids(), std::vector<unsigned int>{CORE_NOTIFY_CHANNELS_CHANGED});
    // With a name the cache is filled: the 2 at byte 12 gives a list size of 1.
    NewTong(NewTongMsg(9, 87).Text(21, "G").I32(12, 2));
    EXPECT_EQ(Tong().m_nFigure, 0);
    EXPECT_EQ(g_TongInfoCache.info.nListSize[0], 1);
}

TEST_F(NewTongTest, SmallMessages) {
    // The 32 name bytes have no terminator. The answer has a 4-byte head and a 32-byte name field,
    // so its length word is 35 (0x23); 31 letters are carried over.
    std::vector<uint8_t> join(33, 0);
    join[0] = 133;
    std::memset(join.data() + 1, 'J', 32);
    g_ProtocolProcess.ProcessNetMsg(join.data());
    ASSERT_EQ(Sent().size(), 1u);
    std::vector<uint8_t> expect = Hex({0xFD, 0x23, 0x00, 0x03});
    expect.resize(36, 0);
    std::memset(expect.data() + 4, 'J', 31);
    EXPECT_EQ(Sent()[0].size(), 36u);
    EXPECT_TRUE(std::equal(expect.begin(), expect.begin() + 35, Sent()[0].begin()));

    // The NPC id sits at bytes 5 to 8, low byte first: 0x34, 0x12 is Ann. The message holds no
    // name, so hers comes from the NPC.
    std::vector<uint8_t> reply = Hex({134, 9, 0, 0, 0, 0x34, 0x12, 0, 0});
    g_ProtocolProcess.ProcessNetMsg(reply.data());
    EXPECT_EQ(Messages(m_Notes), std::vector<std::string>{"Ann gửi lời mời gia nhập bang hội đến bạn"});
    auto m = m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE)[0].As<KSystemMessage>();
    EXPECT_EQ(std::vector<int>({m.eType, m.byConfirmType, m.byPriority, m.byParamSize}),
              std::vector<int>({6, 16, 3, 48}));
    Clear();
    // 0x1299 belongs to neither NPC, so there is no name to show and the invitation is dropped.
    reply[5] = 0x99;
    g_ProtocolProcess.ProcessNetMsg(reply.data());
    EXPECT_TRUE(m_Notes.notes.empty());

    // Another NPC's text changes that NPC alone; the player's own id sets the title in the guild
    // part too.
    g_ProtocolProcess.ProcessNetMsg(testsupport::TongBaseInfoSyncMsg(ANN_ID, std::string(32, 'T')).data());
    EXPECT_EQ(std::string(Npc[ANN].m_TongText2), std::string(31, 'T'));
    EXPECT_STREQ(Tong().m_szTitle, "");
    g_ProtocolProcess.ProcessNetMsg(testsupport::TongBaseInfoSyncMsg(MY_ID, "Elder").data());
    EXPECT_STREQ(Npc[MY_NPC].m_TongText2, "Elder");
    EXPECT_STREQ(Tong().m_szTitle, "Elder");
    // Neither NPC has id 999, so Ann's text must still be the one set before.
    g_ProtocolProcess.ProcessNetMsg(testsupport::TongBaseInfoSyncMsg(999, "Nobody").data());
    EXPECT_STREQ(Npc[ANN].m_TongText2, std::string(31, 'T').c_str());
}

TEST(GuildLayout, FixedSizesMatchTheLastField) {
    g_InitProtocol();
    // Each sum is the offset of the last field plus its size, so moving or resizing that field
    // without the table fails here.
    EXPECT_EQ(g_GetProtocolSize(133), 1 + 32);
    EXPECT_EQ(g_GetProtocolSize(134), 5 + 4);
    EXPECT_EQ(g_GetProtocolSize(147), 6 + 33);
    EXPECT_EQ(g_GetProtocolSize(241), 46 + 32);
}

TEST(GuildTexts, TemplatesAreTcvn) {
    EXPECT_EQ(tcvn2utf8(guildtext::kCreateFailed.c_str(), 1), "Thành lập bang hội thất bại");
    EXPECT_EQ(tcvn2utf8(guildtext::kJoinFailed.c_str(), 1), "Gia nhập Lãnh Địa thất bại");
    // Checks the opposite direction: the title encoded from UTF-8 must equal the stored bytes.
    EXPECT_EQ(utf2tcvn("Bang chủ", 1), guildtext::kMasterTitle.str());
}

} // namespace
} // namespace guildtest
