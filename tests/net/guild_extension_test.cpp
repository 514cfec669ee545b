/*
 * Feeds hand-built extended guild messages to the client's handler and compares the notifications
 * and guild state that result. A message is laid out byte by byte at fixed offsets, passed in
 * through the fixture, and the notes the fixture records are then read back by kind. Notes pile up
 * until Clear is called, so a test that sends several messages clears between them whenever it
 * counts or indexes notes. The sub-kind is the byte at offset 3, and the offsets written here are
 * the layout the handler is held to.
 */
#include "guild_fixture.h"

namespace guildtest {
namespace {

using testsupport::ExtendTongMsg;
using testsupport::GuildMsg;
using testsupport::TongDirectorRecordBytes;
using testsupport::TongListMemberBytes;

// Adds to the fixture a yes-or-no probe for whether a message was accepted, and a builder for the
// guild information message.
class ExtendTongTest : public GuildFixture {
protected:
    // Whether the message had any effect at all.
    bool Acts(const GuildMsg &m) {
        // Earlier notes are dropped first, so only this message counts. The answer rests on
        // notifications alone; a change of guild state without a note would give false.
        Clear();
        ExtendTong(m);
        return !m_Notes.notes.empty();
    }
    // The total is passed apart from the director count at offset 26, so a test can make the two
    // disagree.
    static GuildMsg Info(uint32_t dwNpc, int nDirectors, size_t nTotal) {
        return ExtendTongMsg(4, nTotal).I32(4, static_cast<int32_t>(dwNpc)).U8(26, nDirectors);
    }
};

// Pairs totals on both sides of each limit. Sub-kind 2 takes 8..40 bytes, others have a minimum,
// and 4, 6 and 7 grow with their count: 400 + 80 * 2 = 560, 50 + 80 * 3 = 290, 146 + 48 * 2 = 242.
// Five directors are refused even at 1200 bytes, where the records would fit, so the count has its
// own limit; so do eight members at 600 bytes, which need only 530. Sub-kinds 11, 14 and 255 do
// nothing at any length tried.
TEST_F(ExtendTongTest, LengthRules) {
    struct Case {
        GuildMsg msg;
        bool bActs;
    } cases[] = {
        {ExtendTongMsg(0, 3), false},
        {ExtendTongMsg(0, 4), false},
        {ExtendTongMsg(0, 5).U8(4, 1), true},
        {ExtendTongMsg(1, 4), false},
        {ExtendTongMsg(1, 5), true},
        {ExtendTongMsg(12, 4), false},
        {ExtendTongMsg(12, 5).U8(4, 1), true},
        {ExtendTongMsg(13, 4), false},
        {ExtendTongMsg(13, 5).U8(4, 1), true},
        {ExtendTongMsg(2, 7), false},
        {ExtendTongMsg(2, 41), false},
        {ExtendTongMsg(2, 8), true},
        {ExtendTongMsg(2, 40), true},
        {ExtendTongMsg(3, 100), false},
        {ExtendTongMsg(3, 101), true},
        {Info(ANN_ID, 5, 400 + 80 * 5), false},
        {Info(ANN_ID, 5, 1200), false},
        {Info(ANN_ID, 2, 559), false},
        {Info(ANN_ID, 2, 560), true},
        {ExtendTongMsg(6, 300).U8(17, 8), false},
        {ExtendTongMsg(6, 289).U8(17, 3), false},
        {ExtendTongMsg(6, 290).U8(17, 3), true},
        {ExtendTongMsg(7, 600).U8(17, 8), false},
        {ExtendTongMsg(7, 241).U8(17, 2), false},
        {ExtendTongMsg(7, 242).U8(17, 2), true},
        {ExtendTongMsg(8, 76), false},
        {ExtendTongMsg(8, 77), true},
        {ExtendTongMsg(9, 42), false},
        {ExtendTongMsg(9, 43), true},
        {ExtendTongMsg(10, 40), false},
        {ExtendTongMsg(10, 41), true},
        {ExtendTongMsg(11, 4), false},
        {ExtendTongMsg(11, 500), false},
        {ExtendTongMsg(14, 500), false},
        {ExtendTongMsg(255, 500), false},
    };
    // Numbers the cases for the failure text, since many share a sub-kind.
    int i = 0;
    for (auto &c : cases)
        EXPECT_EQ(Acts(c.msg), c.bActs) << "case " << i++ << " sub " << int(c.msg.b[3]) << " total " << c.msg.size();
    // Sub-kind 5 acts only through the guild part; 379 bytes leave it untouched.
    auto self = ExtendTongMsg(5, 379).U8(4, 1).Text(28, "G");
    // One byte below the 380 that SelfInfoTermsTheTexts shows to be enough, so the player must
    // stay outside a guild.
    ExtendTong(self);
    EXPECT_EQ(Tong().IsInTong(), 0);
    // A null message must simply return; the call goes straight to the dispatcher because the
    // fixture's helper takes a built message.
    g_ProtocolProcess.s2cExtendTong(nullptr);
}

// Each row gives the sub-kind, the offset of its reason byte, the reason and the texts expected in
// order. The reason sits at offset 8 for sub-kind 10 and at 4 for the rest. An empty list means
// the reason is passed over silently, while founding a guild with the unlisted reason 15 still
// shows its heading.
TEST_F(ExtendTongTest, RefusalTexts) {
    struct Case {
        int sub, at, reason;
        std::vector<std::string> texts;
    } cases[] = {
        {0, 4, 5, {"Thành lập bang hội thất bại", "Bạn không đủ 60 cấp không thể lập bang!"}},
        {0, 4, 11, {"Thành lập bang hội thất bại", "Bạn không đủ 500 phúc duyên"}},
        {0, 4, 7, {"Thành lập bang hội thất bại", "Bạn không đủ 20000000 ngân lượng bạc để lập bang!"}},
        {0, 4, 15, {"Thành lập bang hội thất bại"}},
        {1, 4, 0, {"Gia nhập Lãnh Địa thất bại"}},
        {10, 8, 0, {"Đối phương không trực tuyến, thao tác thất bại"}},
        {10, 8, 2, {"Đối phương không tồn tại, thao tác thất bại"}},
        {10, 8, 3, {}},
        {12, 4, 3, {"Ngân khố không có đủ 1000000 lượng, không thể thay đổi phe phái bổn bang"}},
        {12, 4, 1, {"Bạn không đủ quyền hạn để thay đổi phe phái"}},
        {12, 4, 4, {}},
        {13, 4, 2, {"Ngân khố không có đủ 10000000 lượng, không thể bảo lưu"}},
        {13, 4, 1, {"Bạn không đủ quyền hạn để bảo lưu"}},
        {13, 4, 3, {}},
    };
    for (auto &c : cases) {
        Clear();
        // 41 bytes is the smallest total that sub-kind 10 accepts and is also enough for the
        // others, so one size serves every row.
        ExtendTong(ExtendTongMsg(c.sub, 41).U8(static_cast<size_t>(c.at), c.reason));
        EXPECT_EQ(Messages(m_Notes), c.texts) << c.sub << "/" << c.reason;
    }
    // The amounts follow the guild rules.
    g_TongSet.m_nReqLevel = 70;
    // With the required level raised to 70 the text must say 70 instead of 60, which shows the
    // number is not fixed in the string. back() skips the heading that comes first.
    Clear();
    ExtendTong(ExtendTongMsg(0, 5).U8(4, 6));
    EXPECT_EQ(Messages(m_Notes).back(), "Bạn không đủ 70 cấp không thể lập bang!");
}

// The applicant's name starts at offset 8 and runs to the end of the message: 11 bytes in total
// leave three for "Lan", with no zero after it. The byte B8 must come out as the accented letter,
// and 32 letters are cut to 31 to leave room for the terminator.
TEST_F(ExtendTongTest, Application) {
    ExtendTong(ExtendTongMsg(2, 11).I32(4, 77).Text(8, "Lan"));
    ExtendTong(ExtendTongMsg(2, 11).I32(4, 77).Text(8, "L\xB8n"));
    ExtendTong(ExtendTongMsg(2, 40).I32(4, 1).Text(8, std::string(32, 'Z')));
    auto msgs = m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE);
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(Messages(m_Notes), (std::vector<std::string>{"Người chơi Lan xin phép gia nhập bang hội",
                                                           "Người chơi Lán xin phép gia nhập bang hội",
                                                           "Người chơi " + std::string(31, 'Z') +
                                                               " xin phép gia nhập bang hội"}));
    const auto &m = msgs[0].As<KSystemMessage>();
    EXPECT_EQ(std::vector<int>({m.eType, m.byConfirmType, m.byPriority, m.byParamSize}),
              std::vector<int>({6, 15, 3, 48}));
    // The second parameter carries the applicant, with the number from offset 4 (77) in nIndex and
    // not in uId.
    const auto &who = msgs[0].As2<KUiPlayerItem>();
    EXPECT_STREQ(who.Name, "Lan");
    EXPECT_EQ(who.uId, 0u);
    EXPECT_EQ(who.nIndex, 77);
    EXPECT_EQ(who.nData, 0);
}

// A join message does two things, filling the player's guild and telling the panel, and the second
// part of the test shows that they are independent.
TEST_F(ExtendTongTest, Joined) {
    ExtendTong(ExtendTongMsg(3, 101).U8(4, 2).Text(5, "G").Text(37, "Elder").Text(69, "Boss"));
    EXPECT_EQ(Tong().IsInTong(), 1);
    EXPECT_STREQ(Tong().m_szMasterName, "Boss");
    auto r = m_Notes.Of(CORE_NOTIFY_TONG_RESULT);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_STREQ(r[0].As<KUiGameObjectWithName>().szName, "G");
    EXPECT_STREQ(r[0].As<KUiGameObjectWithName>().szString, "Elder");
    EXPECT_EQ(r[0].As<KUiGameObjectWithName>().nData, 5);
    EXPECT_EQ(r[0].nParam, 1);
    // The channel notice has to be the last one, after the guild has been filled in.
    EXPECT_EQ(m_Notes.notes.back().nId, static_cast<unsigned int>(CORE_NOTIFY_CHANNELS_CHANGED));
    // The guild part refuses a bad camp; the panel hears of it all the same.
    Tong().Clear();
    // Without this the result of the first message would be counted again below.
    Clear();
    ExtendTong(ExtendTongMsg(3, 101).U8(4, 9).Text(5, "G"));
    EXPECT_EQ(Tong().IsInTong(), 0);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_RESULT).size(), 1u);
}

// Asks about the player's own NPC first, then another NPC, then an unknown id, using one message
// whose id is rewritten each time.
TEST_F(ExtendTongTest, GuildInformationOfAnNpc) {
    // These values belong to the player, not the message; they must come back in the relation as
    // 3, 11 and 22 because the NPC asked about is the player's own.
    Tong().m_nFigure = 3;
    Tong().m_nValue[1] = 11;
    Tong().m_nValue[3] = 22;
    // Two directors make the total 400 + 80 * 2 = 560, with the records at 400 and 480.
    auto m = Info(MY_ID, 2, 560)
                 .I32(8, 5000)
                 .U8(12, 2)
                 .U8(13, 4)
                 .I32(14, 66)
                 .I32(22, 1)
                 .U8(27, 3)
                 .I32(28, 40)
                 .Text(32, std::string(256, 'n'))
                 .Text(288, "G")
                 .Text(320, "Extra")
                 .Text(352, "Boss")
                 .I32(384, 1)
                 .I32(388, 2)
                 .I32(392, 3)
                 .I32(396, 4)
                 .Put(400, TongDirectorRecordBytes("T0", "D0", 64, 68, 72, 76))
                 .Put(480, TongDirectorRecordBytes("T1", "D1", 1, 2, 3, 4));
    ExtendTong(m);
    auto infos = m_Notes.Of(CORE_NOTIFY_TONG_INFO);
    ASSERT_EQ(infos.size(), 1u);
    const auto &rel = infos[0].As<KUiPlayerRelationWithOther>();
    EXPECT_STREQ(rel.Name, "Bob");
    EXPECT_EQ(std::vector<int>({static_cast<int>(rel.uId), rel.nIndex, rel.nSecondValue, rel.nReserved, rel.nRelation,
                                rel.nFirstValue}),
              std::vector<int>({MY_ID, MY_NPC, 22, 0, 3, 11}));
    const auto &info = infos[0].As2<KTongInfo>();
    EXPECT_STREQ(info.szName, "G");
    // The 256 letters sent fill the whole field without a zero, so the last one gives way to the
    // terminator.
    EXPECT_EQ(std::string(info.szNotice), std::string(255, 'n'));
    EXPECT_EQ(std::vector<int>({info.nCamp, info.nMoney, info.btLevel, info.nValue, info.nInfoMark, info.nPanelFlag}),
              std::vector<int>({2, 5000, 4, 66, 2, 1}));
    EXPECT_STREQ(info.szMasterName, "Boss");
    EXPECT_STREQ(info.szExtra, "Extra");
    // The four numbers do not keep their order: offsets 384, 388, 392 and 396 hold 1, 2, 3, 4 and
    // end up in nExtra4, nExtra3, nExtra1 and nExtra2.
    EXPECT_EQ(std::vector<int>({info.nExtra1, info.nExtra2, info.nExtra3, info.nExtra4}),
              std::vector<int>({3, 4, 2, 1}));
    // The sizes also run against the message order: 40 comes from offset 28, 3 from 27 and 2 from
    // 26.
    EXPECT_EQ(std::vector<int>(info.nListSize, info.nListSize + 3), std::vector<int>({40, 3, 2}));
    // Showing this information must not mark the cached guild information as valid.
    EXPECT_EQ(g_TongInfoCache.bValid, 0);

    auto lists = m_Notes.Of(CORE_NOTIFY_TONG_MEMBERS);
    ASSERT_EQ(lists.size(), 1u);
    const auto &h = lists[0].As<KUiGameObjectWithName>();
    EXPECT_STREQ(h.szName, "G");
    // nValue is 4 although two directors were sent; the checks below find the two spare entries
    // empty.
    EXPECT_EQ(std::vector<int>({h.nData, h.nParam, h.nValue}), std::vector<int>({2, 0, 4}));
    ASSERT_EQ(lists[0].Count2(sizeof(KTongMemberItem)), 4u);
    const auto &d0 = lists[0].As2<KTongMemberItem>(0);
    EXPECT_STREQ(d0.Name, "D0");
    EXPECT_STREQ(d0.szTitle, "T0");
    // The record's numbers 64, 68, 72 and 76 land in nValue4, nValue1, nExtra and nMemberByte;
    // nValue2 has no source and stays 0.
    EXPECT_EQ(std::vector<int>({d0.nListKind, d0.nExtra, d0.nMemberByte, d0.nValue1, d0.nValue4, d0.nValue2}),
              std::vector<int>({2, 72, 76, 68, 64, 0}));
    EXPECT_STREQ(lists[0].As2<KTongMemberItem>(1).Name, "D1");
    EXPECT_STREQ(lists[0].As2<KTongMemberItem>(2).Name, "");
    EXPECT_EQ(lists[0].As2<KTongMemberItem>(3).nListKind, 0);

    Clear();
    // The setter changes m itself, so everything except the id is as before. For another NPC the
    // relation is -1 instead of the player's own figure.
    ExtendTong(m.I32(4, ANN_ID));
    ASSERT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_INFO).size(), 1u);
    EXPECT_STREQ(m_Notes.Of(CORE_NOTIFY_TONG_INFO)[0].As<KUiPlayerRelationWithOther>().Name, "Ann");
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_TONG_INFO)[0].As<KUiPlayerRelationWithOther>().nRelation, -1);
    // No NPC has id 999, so a message of valid length still has no effect.
    EXPECT_FALSE(Acts(m.I32(4, 999)));
}

// Fills every byte from 28 to 379 with a letter, so no text has a zero of its own. Three texts of
// 32 bytes and a notice of 256 take up exactly those 352 bytes, and each must be cut one short, to
// 31 or 255.
TEST_F(ExtendTongTest, SelfInfoTermsTheTexts) {
    auto m = ExtendTongMsg(5, 380).U8(4, 1).U8(5, 2).U8(6, 1);
    for (size_t i = 28; i < 380; ++i)
        m.U8(i, 'x');
    ExtendTong(m);
    EXPECT_EQ(Tong().IsInTong(), 1);
    EXPECT_EQ(std::string(Tong().m_szName), std::string(31, 'x'));
    EXPECT_EQ(std::string(Tong().m_szTitle), std::string(31, 'x'));
    EXPECT_EQ(std::string(Tong().m_szMasterName), std::string(31, 'x'));
    EXPECT_EQ(std::string(Tong().m_szNotice), std::string(255, 'x'));
    EXPECT_EQ(m_Notes.notes.back().nId, static_cast<unsigned int>(CORE_NOTIFY_CHANNELS_CHANGED));
    // Without the player's NPC nothing happens.
    Tong().Clear();
    // Index 0 means the player has no NPC; the same message that was accepted above must now
    // change nothing.
    Me().m_nIndex = 0;
    EXPECT_FALSE(Acts(m));
    EXPECT_EQ(Tong().IsInTong(), 0);
}

// Two kinds of member page end in the same notification and differ in the list kind, 1 for
// managers and 0 for members.
TEST_F(ExtendTongTest, ManagerAndMemberPages) {
    // The total is 50 + 80 * 2 = 210 for two managers. Only the first record is written, but the
    // count of 2 from offset 17 is still reported.
    ExtendTong(ExtendTongMsg(6, 210).U8(16, 3).U8(17, 2).Text(18, "G")
                   .Put(50, TongDirectorRecordBytes("Tm", "Mgr", 1, 2, 3, 4)));
    auto lists = m_Notes.Of(CORE_NOTIFY_TONG_MEMBERS);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(std::vector<int>({lists[0].As<KUiGameObjectWithName>().nData, lists[0].As<KUiGameObjectWithName>().nParam,
                                lists[0].As<KUiGameObjectWithName>().nValue}),
              std::vector<int>({1, 3, 2}));
    EXPECT_STREQ(lists[0].As2<KTongMemberItem>(0).Name, "Mgr");
    EXPECT_EQ(lists[0].As2<KTongMemberItem>(0).nListKind, 1);

    Clear();
    // The total is 146 + 48 * 3 = 290, so the third record, at 242, stays all zero and tests an
    // empty entry.
    ExtendTong(ExtendTongMsg(7, 146 + 48 * 3)
                   .U8(16, 7)
                   .U8(17, 3)
                   .Text(18, "Fallback")
                   .Text(50, "G")
                   .Text(114, "Second")
                   .Put(146, TongListMemberBytes("A", 1, 2, 0, 4))
                   .Put(194, TongListMemberBytes("B", 1, 2, 5, 4)));
    lists = m_Notes.Of(CORE_NOTIFY_TONG_MEMBERS);
    ASSERT_EQ(lists.size(), 1u);
    const auto &h = lists[0].As<KUiGameObjectWithName>();
    EXPECT_STREQ(h.szName, "G");
    EXPECT_EQ(std::vector<int>({h.nData, h.nParam, h.nValue}), std::vector<int>({0, 7, 3}));
    const auto &a = lists[0].As2<KTongMemberItem>(0);
    // A title is picked per member from the texts in the page header: A, sent with 0 as its fourth
    // value, gets the one at offset 18, and B, sent with 5, the one at 114. The zeroed third
    // member gets the first as well.
    EXPECT_STREQ(a.szTitle, "Fallback");
    EXPECT_EQ(std::vector<int>({a.nListKind, a.nExtra, a.nMemberByte, a.nValue1, a.nValue4}),
              std::vector<int>({0, 0, 4, 2, 1}));
    EXPECT_STREQ(lists[0].As2<KTongMemberItem>(1).szTitle, "Second");
    EXPECT_STREQ(lists[0].As2<KTongMemberItem>(2).szTitle, "Fallback");
}

TEST_F(ExtendTongTest, AppointmentAndDismissal) {
    // Only the result byte at offset 8 varies, so any difference between the two runs comes from
    // it.
    auto appoint = [](int nResult) {
        return ExtendTongMsg(8, 77).U8(8, nResult).U8(9, 0).U8(11, 1).Text(13, "Elder").Text(45, "Ann");
    };
    ExtendTong(appoint(1));
    ASSERT_EQ(m_Notes.notes.size(), 1u);
    const auto &r = m_Notes.notes[0].As<KUiGameObjectWithName>();
    EXPECT_STREQ(r.szName, "Ann");
    EXPECT_STREQ(r.szString, "Elder");
    EXPECT_EQ(std::vector<int>({r.nData, r.nParam, r.nValue}), std::vector<int>({1, 1, 0}));
    EXPECT_EQ(m_Notes.notes[0].nParam, 1);
    Clear();
    ExtendTong(appoint(0));
    // A failed appointment still notifies the panel, with 0 as the parameter, and adds a text for
    // the player.
    EXPECT_EQ(m_Notes.notes[0].nParam, 0);
    EXPECT_EQ(Messages(m_Notes), std::vector<std::string>{"Chức vụ bổ nhiệm đã đủ số lượng!"});

    Clear();
    // 43 bytes are the 11 before the name plus its 32-byte field. The bytes at 9 and 10 come back
    // as nParam 2 and nValue 9, while nData is 0 where the appointment above had 1.
    ExtendTong(ExtendTongMsg(9, 43).U8(8, 1).U8(9, 2).U8(10, 9).Text(11, "Ann"));
    ASSERT_EQ(m_Notes.notes.size(), 1u);
    const auto &d = m_Notes.notes[0].As<KUiGameObjectWithName>();
    EXPECT_STREQ(d.szName, "Ann");
    EXPECT_EQ(std::vector<int>({d.nData, d.nParam, d.nValue}), std::vector<int>({0, 2, 9}));
    EXPECT_EQ(m_Notes.notes[0].nParam, 1);
}

} // namespace
} // namespace guildtest
