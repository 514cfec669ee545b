/*
 * Checks the guild side of the client's player: which requests go out and with which bytes, which
 * are refused with what code or message, and how server messages change the guild record. The
 * tests drive KPlayerTong through Tong(), read outgoing packets from Sent() and notifications from
 * m_Notes. The fixture starts a test outside a guild, in camp 4, with 500 money; InTong() and
 * Trading() switch on states that the requests look at. Both logs grow during a test, so they are
 * cleared before a step whose output must stand alone. The last tests cover the guild settings
 * tables and the text encoding.
 */
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/player/player_tong.h"
#include "core/player/tong_set.h"
#include "holder_fixture.h"
#include "support/ini_writer.h"
#include "support/tab_writer.h"

namespace coretest {
namespace {

using testsupport::JoinTongMsg;
using testsupport::JoinTongReplyMsg;
using testsupport::SelfInfo;
using testsupport::SelfInfoRecord;
using testsupport::TongCreateMsg;

// The id g_FileName2Id must give for "Alpha". The expected packets below hold it low byte first,
// as 7A 06 5A E9.
constexpr uint32_t kAlphaId = 0xE95A067A;

class TongTest : public HolderFixture {
protected:
    void SetUp() override {
        HolderFixture::SetUp();
        Tong().Init(CLIENT_PLAYER_INDEX);
        // ApplyAddTong lets camp 4 through and refuses camp 3, so the join tests depend on this
        // value. It is also the camp the NPC returns to after leaving a guild.
        Npc[MY_NPC].m_CurrentCamp = 4;
        // This is the limit ApplySaveMoney is tested against: 500 goes out, 501 does not.
        List().SetMoney(500, 0, 0);
    }
    // The guild record, menu state and team flag belong to the static player, which outlives the
    // fixture object. Left as they are, they would change which requests are refused in later
    // tests.
    void TearDown() override {
        Tong().Clear();
        Me().m_cMenuState.m_nState = 0;
        Me().m_cTeam.m_nFlag = 0;
        HolderFixture::TearDown();
    }
    static KPlayerTong &Tong() { return Me().m_cTong; }
    // Writes the record directly instead of calling Create() or AddTong(), so it raises no
    // notification and leaves the NPC's camp alone. Call it after Clear(), which would undo it.
    void InTong(int nFigure) {
        Tong().m_nFlag = 1;
        Tong().m_nFigure = nFigure;
        std::strcpy(Tong().m_szName, "Alpha");
        Tong().m_dwTongNameID = g_FileName2Id("Alpha");
        Tong().m_nMoney = 500;
    }
    // Trading as the player record sees it now and once its own check is linked in.
    void Trading() {
        m_Rec.Set("KPlayer::CheckTrading", 1);
        Me().m_cMenuState.m_nState = 3;
    }
    // Returns an empty vector when nothing was sent, because back() on an empty container is
    // undefined. A missing packet then shows up as a plain mismatch.
    std::vector<uint8_t> Last() { return Sent().empty() ? std::vector<uint8_t>{} : Sent().back(); }

    testsupport::StandInRecorder m_Rec;
};

// The return code tells the outcomes apart: -1 sent, 1 bad name, 2 bad camp, 3 already in a guild,
// 9 trading.
TEST_F(TongTest, CreateRequest) {
    const std::string kAsked = "Bạn gửi yêu cầu thành lập bang hội";
    EXPECT_EQ(Tong().ApplyCreateTong(1, "Alpha"), -1);
    EXPECT_EQ(Tong().GetCamp(), 1);
    ASSERT_EQ(Sent().size(), 1u);
    // The second byte counts what follows the first: 0xC4 is 196 of 197 bytes. The 4-byte head and
    // two 32-byte text slots fill 68 bytes, and the rest must be zero. The second text is written
    // as raw bytes because its last one, 0xF1, is not valid UTF-8 by itself.
    auto expect = Cat(Cat(Hex({0xF0, 0xC4, 0x00, 0x01}), Slot32("Alpha")),
                      Slot32(std::string("\x42\x61\x6E\x67\x20\x63\x68\xF1")));
    expect.resize(197, 0);
    EXPECT_EQ(Sent()[0], expect);
    EXPECT_EQ(Messages(m_Notes), (std::vector<std::string>{kAsked}));

    // Ten characters are accepted and eleven refused, and a null name is treated like an empty
    // one. The request message appears even for refused cases, so it does not prove that a packet
    // left.
    struct Case {
        int nCamp;
        const char *pName;
        int nExpect;
    } cases[] = {{1, "", 1},      {1, nullptr, 1}, {1, "ABCDEFGHIJK", 1}, {1, "ABCDEFGHIJ", -1},
                 {0, "Alpha", 2}, {4, "Alpha", 2}};
    for (auto &c : cases) {
        m_Notes.notes.clear();
        EXPECT_EQ(Tong().ApplyCreateTong(c.nCamp, c.pName), c.nExpect) << (c.pName ? c.pName : "null");
        EXPECT_EQ(Messages(m_Notes), (std::vector<std::string>{kAsked}));
    }
    Trading();
    EXPECT_EQ(Tong().ApplyCreateTong(1, "Alpha"), 9);
    // The trade is still on here, so a result of 3 instead of 9 shows that guild membership is
    // checked before trading.
    InTong(0);
    EXPECT_EQ(Tong().ApplyCreateTong(1, "Alpha"), 3);
    // Two packets in total: the opening request and the ten-character name.
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(TongTest, JoinRequest) {
    // Each case breaks one condition. The return value alone does not show whether a packet left:
    // without a connection it is 1, the same as for a request that was sent, and the missing
    // message is what differs.
    struct Case {
        const char *pWhat;
        int nExpect;
        const char *pMessage;
    } cases[] = {{"in a guild", 0, "Thành viên bang hội không thể gia nhập bang hội khác"},
                 {"in a team", 0, "Bạn phải rời khỏi tổ đội mới có thể gia nhập bang hội"},
                 {"camp 3", 0, "Bạn phải là sát thủ mới có thể gia nhập bang hội"},
                 {"trading", 0, nullptr},
                 {"no connection", 1, nullptr}};
    for (auto &c : cases) {
        std::string what = c.pWhat;
        // Each round sets every condition again, because the case before left its own one broken.
        // InTong() has to run after this Clear() or the guild would be wiped.
        Tong().Clear();
        Me().m_cTeam.m_nFlag = what == "in a team";
        Npc[MY_NPC].m_CurrentCamp = what == "camp 3" ? 3 : 4;
        // Trading is simulated by the menu state alone here; Trading() also sets the recorder's
        // answer for KPlayer::CheckTrading.
        Me().m_cMenuState.SetState(what == "trading" ? 3 : 0);
        m_Net.connected = what != "no connection";
        if (what == "in a guild")
            InTong(0);
        m_Notes.notes.clear();
        EXPECT_EQ(Tong().ApplyAddTong(ANN_ID), c.nExpect) << c.pWhat;
        EXPECT_EQ(Messages(m_Notes), c.pMessage ? std::vector<std::string>{c.pMessage} : std::vector<std::string>{})
            << c.pWhat;
    }
    EXPECT_TRUE(Sent().empty());

    // The last case left the connection down, so the whole state is restored before the request
    // that must succeed.
    Tong().Clear();
    Me().m_cTeam.m_nFlag = 0;
    Npc[MY_NPC].m_CurrentCamp = 4;
    Me().m_cMenuState.SetState(0);
    m_Net.connected = true;
    m_Notes.notes.clear();
    EXPECT_EQ(Tong().ApplyAddTong(ANN_ID), 1);
    EXPECT_EQ(Messages(m_Notes), (std::vector<std::string>{"Bạn gửi yêu cầu xin gia nhập bang hội!"}));
    EXPECT_EQ(Last(), Hex({0xF0, 0x07, 0x00, 0x07, 0x34, 0x12, 0x00, 0x00}));
}

TEST_F(TongTest, MemberRequests) {
    // Figure 3 passes the figure checks below, and the guild and the bag both hold 500, so 500 and
    // 501 test the two sides of each money limit.
    InTong(3);
    // Numbers travel low byte first: 500 is F4 01, and the camp request ends in 40 42 0F 00, which
    // is 1000000, the default KTongSet gives m_nChangeCamp. The accept packet carries 5 and 1, but
    // not the 99. A notice may have 128 characters, while a 32-character title is refused because
    // its 32-byte slot would have no room for a terminator.
    struct Case {
        const char *pWhat;
        std::function<void()> call;
        std::vector<uint8_t> bytes; // empty: nothing sent
    } cases[] = {
        {"accept", [] { Tong().AcceptMember(5, 99, 1); }, Hex({0xF0, 0x0B, 0, 0x08, 5, 0, 0, 0, 1, 0, 0, 0})},
        {"accept id 0", [] { Tong().AcceptMember(0, 99, 1); }, {}},
        {"reply", [] { Tong().ReplyMember(5, ANN_ID, 1); }, Hex({0xFD, 0x0C, 0, 5, 5, 0, 0, 0, 0x34, 0x12, 0, 0, 1})},
        {"reply -1", [] { Tong().ReplyMember(-1, ANN_ID, 1); }, {}},
        {"save", [] { EXPECT_EQ(Tong().ApplySaveMoney(500), 1); },
         Cat(Hex({0xFD, 0x2B, 0, 0x0B, 0x7A, 0x06, 0x5A, 0xE9, 0xF4, 0x01, 0, 0}), Slot32("Bob"))},
        {"save 0", [] { EXPECT_EQ(Tong().ApplySaveMoney(0), 0); }, {}},
        {"save -5", [] { EXPECT_EQ(Tong().ApplySaveMoney(-5), 0); }, {}},
        {"save 501", [] { EXPECT_EQ(Tong().ApplySaveMoney(501), 0); }, {}},
        {"get", [] { EXPECT_EQ(Tong().ApplyGetMoney(500), 1); },
         Cat(Hex({0xFD, 0x2B, 0, 0x0C, 0x7A, 0x06, 0x5A, 0xE9, 0xF4, 0x01, 0, 0}), Slot32("Bob"))},
        {"get 501", [] { EXPECT_EQ(Tong().ApplyGetMoney(501), 0); }, {}},
        {"notice", [] { Tong().ApplyChangeMessage(std::string(128, 'n').c_str()); },
         Hex({0xF0, 0x85, 0, 0x0E, 0x80, 0}, 0, std::string(128, 'n'))},
        {"notice 129", [] { Tong().ApplyChangeMessage(std::string(129, 'n').c_str()); }, {}},
        {"notice empty", [] { Tong().ApplyChangeMessage(""); }, {}},
        {"recruit", [] { Tong().ApplyRecruit(1); }, Hex({0xFD, 0x08, 0, 0x11, 0x7A, 0x06, 0x5A, 0xE9, 1})},
        {"title", [] { Tong().ApplyChangeSexAgname("Lao", 1); },
         Cat(Hex({0xFD, 0x2B, 0, 0x0E, 0x7A, 0x06, 0x5A, 0xE9, 1, 0, 0, 0}), Slot32("Lao"))},
        {"title 32", [] { Tong().ApplyChangeSexAgname(std::string(32, 't').c_str(), 1); }, {}},
        {"camp", [] { EXPECT_EQ(Tong().ApplyTongChangeCamp(2), 1); },
         Hex({0xFD, 0x0C, 0, 0x0F, 0x7A, 0x06, 0x5A, 0xE9, 2, 0x40, 0x42, 0x0F, 0})},
    };
    for (auto &c : cases) {
        // Without this, Last() could return the packet of an earlier case and a refused request
        // would look as if it had been sent.
        Sent().clear();
        c.call();
        if (c.bytes.empty())
            EXPECT_TRUE(Sent().empty()) << c.pWhat;
        else
            EXPECT_EQ(Last(), c.bytes) << c.pWhat;
    }

    // Figures below manager, and a bag short of the amount.
    Sent().clear();
    // Figure 2 cannot recruit but can take money, as the last request of this group shows.
    Tong().m_nFigure = 2;
    Tong().ApplyRecruit(1);
    Tong().m_nFigure = 0;
    Tong().ApplyGetMoney(500);
    Tong().ApplyChangeMessage("hi");
    Tong().ApplyChangeSexAgname("Lao", 1);
    List().SetMoney(499, 0, 0);
    Tong().ApplySaveMoney(500);
    EXPECT_TRUE(Sent().empty());
    Tong().m_nFigure = 2;
    Tong().ApplyGetMoney(500);
    // An earlier case already asked for the full 500, so this second request shows that asking
    // does not lower m_nMoney.
    EXPECT_EQ(Sent().size(), 1u);

    Trading();
    EXPECT_EQ(Tong().ApplyTongChangeCamp(2), 0);
    Tong().Clear();
    m_Rec.Set("KPlayer::CheckTrading", 0);
    EXPECT_EQ(Tong().ApplyTongChangeCamp(2), 0);
}

TEST_F(TongTest, ListRequestsRememberTheirKind) {
    // Kind 4 is stored with a page size of 30 although 10 was asked for, while kind 1 below keeps
    // its 7. The page size stays on the client: the packet holds the kind but neither 10 nor 30.
    RequestNewTongListWithCacheRefresh(4, 0, 10);
    KTongListRefresh *r = g_GetTongListRefresh(4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bPending, 1);
    EXPECT_EQ(r->nValue, 0);
    EXPECT_EQ(r->nPageSize, 30);
    EXPECT_EQ(Last(), Hex({0xF0, 0x08, 0, 0x06, 4, 0, 0, 0, 0}));
    RequestNewTongListWithCacheRefresh(1, 5, 7);
    EXPECT_EQ(g_GetTongListRefresh(1)->nPageSize, 7);
    EXPECT_EQ(g_GetTongListRefresh(1)->nValue, 5);

    // Unknown kinds, a page size of 0 and a lost connection all stop the request before it is
    // sent. Kind 2 must not be left pending, since no answer would come; 7 and -1 have no record
    // at all.
    Sent().clear();
    RequestNewTongListWithCacheRefresh(7, 0, 10);
    RequestNewTongListWithCacheRefresh(-1, 0, 10);
    RequestNewTongListWithCacheRefresh(2, 0, 0);
    m_Net.connected = false;
    RequestNewTongListWithCacheRefresh(2, 0, 10);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(g_GetTongListRefresh(7), nullptr);
    EXPECT_EQ(g_GetTongListRefresh(-1), nullptr);
    EXPECT_EQ(g_GetTongListRefresh(2)->bPending, 0);
}

TEST_F(TongTest, CreatedJoinedAndSelfInfo) {
    // The full message is 39 bytes, and one byte less changes nothing. The founder gets figure 3
    // and is entered as master under the player's own name, Bob, while the 9 lands in m_nValue[3].
    auto create = TongCreateMsg(2, 9, "Alpha");
    Tong().Create(create.data(), 38); // short
    EXPECT_EQ(Tong().IsInTong(), 0);
    Tong().Create(create.data(), 39);
    EXPECT_EQ(Npc[MY_NPC].m_Camp, 2);
    EXPECT_EQ(Tong().IsInTong(), 1);
    EXPECT_EQ(Tong().GetFigure(), 3);
    EXPECT_EQ(Tong().m_nValue[3], 9);
    EXPECT_STREQ(Tong().m_szMasterName, "Bob");
    EXPECT_EQ(Tong().m_dwTongNameID, kAlphaId);
    EXPECT_EQ(Messages(m_Notes), (std::vector<std::string>{"Thành lập bang hội thành công"}));
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_CHANNELS_CHANGED).size(), 1u);

    // A name of 33 characters fills its slot without a terminator, so 31 are kept and the
    // terminator still fits.
    Tong().Create(TongCreateMsg(1, 0, std::string(33, 'L')).data(), 39);
    EXPECT_EQ(std::string(Tong().m_szName), std::string(31, 'L'));

    // Leaving: the result names the player and the old figure.
    Tong().m_nFigure = 2;
    m_Notes.notes.clear();
    // A record with bInTong at 0 means leaving when the player is in a guild. The result must
    // carry the figure held before the record was cleared, here 2 in nParam, so it has to be saved
    // first.
    SelfInfo none;
    none.bInTong = 0;
    auto rec = SelfInfoRecord(none);
    Tong().SetSelfInfo(rec.data(), 380);
    auto n = m_Notes.Of(CORE_NOTIFY_TONG_RESULT);
    ASSERT_EQ(n.size(), 1u);
    const auto &left = n[0].As<KUiGameObjectWithName>();
    EXPECT_STREQ(left.szName, "Bob");
    EXPECT_STREQ(left.szString, "");
    EXPECT_EQ((std::vector<int>{left.nData, left.nParam, left.nValue}), (std::vector<int>{3, 2, 0}));
    EXPECT_EQ(n[0].nParam, 1);
    EXPECT_EQ(Npc[MY_NPC].m_Camp, 4);
    EXPECT_EQ(Tong().IsInTong(), 0);
    EXPECT_EQ(Tong().m_nValue[2], 1);
    m_Notes.notes.clear();
    // The same record again finds the player already outside, so no second result is raised.
    Tong().SetSelfInfo(rec.data(), 380);
    EXPECT_TRUE(m_Notes.notes.empty());

    SelfInfo s;
    s.nFigure = 2, s.nCamp = 3, s.nFurther = 8, s.nMoney = 1234, s.nValue[0] = 1, s.nValue[1] = 2, s.nValue[2] = 3;
    s.nValue[3] = 4, s.name = "Alpha", s.title = "Elder", s.master = "Max", s.notice = "Hello all";
    rec = SelfInfoRecord(s);
    // The record is taken at 380 bytes and ignored at 379, so a short one cannot half fill the
    // guild data.
    Tong().SetSelfInfo(rec.data(), 379);
    EXPECT_EQ(Tong().IsInTong(), 0);
    Tong().SetSelfInfo(rec.data(), 380);
    EXPECT_EQ(Tong().IsInTong(), 1);
    EXPECT_EQ((std::vector<int>{Tong().m_nFigure, Tong().m_nCamp, Tong().m_nFurther, Tong().m_nMoney}),
              (std::vector<int>{2, 3, 8, 1234}));
    EXPECT_EQ((std::vector<int>(Tong().m_nValue, Tong().m_nValue + 4)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_STREQ(Tong().m_szName, "Alpha");
    EXPECT_STREQ(Tong().m_szTitle, "Elder");
    EXPECT_STREQ(Tong().m_szMasterName, "Max");
    EXPECT_STREQ(Tong().m_szNotice, "Hello all");
    EXPECT_EQ(Tong().m_dwTongNameID, kAlphaId);
    EXPECT_EQ(Npc[MY_NPC].m_Camp, 3);
    n = m_Notes.Of(CORE_NOTIFY_TONG_RESULT);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_STREQ(n[0].As<KUiGameObjectWithName>().szName, "");
    // Entering reports 6 with an empty name, where leaving reported 3 with the player's name.
    EXPECT_EQ(n[0].As<KUiGameObjectWithName>().nData, 6);

    // Texts that fill their slots are cut to leave a terminator: 31 characters for the name, 255
    // for the notice.
    s.bUnterminated = true;
    rec = SelfInfoRecord(s);
    Tong().SetSelfInfo(rec.data(), 380);
    EXPECT_EQ(std::string(Tong().m_szName), std::string(31, 'x'));
    EXPECT_EQ(std::string(Tong().m_szNotice), std::string(255, 'x'));

    // The limits of ApplyCreateTong hold here too: eleven characters are too many, and 4 is not a
    // guild camp.
    EXPECT_EQ(Tong().AddTong(1, "ABCDEFGHIJK", "", ""), 0);
    EXPECT_EQ(Tong().AddTong(4, "Alpha", "", ""), 0);
    m_Notes.notes.clear();
    // A null title is stored as empty, and the figure drops from the 2 of the last record to 0.
    EXPECT_EQ(Tong().AddTong(2, "Alpha", nullptr, "Max"), 1);
    EXPECT_EQ(Tong().GetFigure(), 0);
    EXPECT_STREQ(Tong().m_szTitle, "");
    EXPECT_EQ(Messages(m_Notes), (std::vector<std::string>{"Bạn đã gia nhập bang hội thành công"}));
}

TEST_F(TongTest, JoinNoticeAndInvitation) {
    // The 33 bytes are one byte of head and a 32-byte name. The notice is answered at once with a
    // packet that repeats the name.
    Tong().s2cJoinTong(JoinTongMsg("Alpha").data(), 33);
    EXPECT_EQ(Last(), Cat(Hex({0xFD, 0x23, 0, 0x03}), Slot32("Alpha")));

    // The nine bytes have room for the index 77 and the player id, but no name, so "Ann" must be
    // found from the id. The id itself is not passed on: uId is 0 and nIndex is 77.
    Tong().s2cJoinTongReply(JoinTongReplyMsg(77, ANN_ID).data(), 9);
    auto n = m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE);
    ASSERT_EQ(n.size(), 1u);
    const auto &m = n[0].As<KSystemMessage>();
    EXPECT_EQ(tcvn2utf8(m.szMessage, 1), "Ann gửi lời mời gia nhập bang hội đến bạn");
    EXPECT_EQ((std::vector<int>{m.eType, m.byConfirmType, m.byPriority, m.byParamSize}),
              (std::vector<int>{6, 16, 3, 48}));
    const auto &who = n[0].As2<KUiPlayerItem>();
    EXPECT_STREQ(who.Name, "Ann");
    EXPECT_EQ(who.uId, 0u);
    EXPECT_EQ(who.nIndex, 77);
    EXPECT_EQ(who.nData, 0);

    m_Notes.notes.clear();
    // An id that matches no known player and a message one byte short are both dropped without a
    // notification.
    Tong().s2cJoinTongReply(JoinTongReplyMsg(77, 0x9999).data(), 9);
    Tong().s2cJoinTongReply(JoinTongReplyMsg(77, ANN_ID).data(), 8);
    EXPECT_TRUE(m_Notes.notes.empty());
}

TEST_F(TongTest, TongSetTables) {
    KTongSet set;
    // The level table is required, so Init() fails until it exists. The settings file is optional:
    // the first successful Init() below runs without it and shows the built-in defaults.
    EXPECT_EQ(set.Init(), 0);
    testsupport::WriteFile(m_Dir.path() + "/settings/tong/Tong_Level.txt",
                           testsupport::TabText({{"level", "exp", "eff", "member"}, {"1", "100", "", "5"}}));
    ASSERT_EQ(set.Init(), 1);
    EXPECT_EQ((std::vector<int>{set.m_nReqLevel, set.m_nReqMoney, set.m_nReqRepute, set.m_nReqFuYuan, set.m_nLeaveMoney,
                                set.m_nLeaveRepute, set.m_nLeaveTime, set.m_nChangeCamp, set.m_nChangeMessage}),
              (std::vector<int>{60, 20000000, 300, 500, 100000, 100, 86400, 1000000, 10000000}));
    // The blank "eff" of level 1 reads as 1. Index 9, level 10, has no row and gets 0 experience,
    // efficiency 1 and 1 member.
    EXPECT_EQ(
        (std::vector<int>{set.m_sLevelAdd.m_nExp[0], set.m_sLevelAdd.m_nEfficiency[0], set.m_sLevelAdd.m_nMember[0]}),
        (std::vector<int>{100, 1, 5}));
    EXPECT_EQ(
        (std::vector<int>{set.m_sLevelAdd.m_nExp[9], set.m_sLevelAdd.m_nEfficiency[9], set.m_sLevelAdd.m_nMember[9]}),
        (std::vector<int>{0, 1, 1}));

    testsupport::WriteFile(m_Dir.path() + "/settings/tong/Tong_Setting.ini",
                           testsupport::IniText({{"Main", {{"REQLevel", "70"}, {"CHANGECamp", "5"}}}}));
    // Init() can run again on the same set. The two keys in the file replace their values, and
    // m_nReqMoney, which has no key, keeps its default.
    ASSERT_EQ(set.Init(), 1);
    EXPECT_EQ(set.m_nReqLevel, 70);
    EXPECT_EQ(set.m_nChangeCamp, 5);
    EXPECT_EQ(set.m_nReqMoney, 20000000);
}

TEST_F(TongTest, TextsAreTcvn) {
    for (const char *p : {"Bạn gửi yêu cầu thành lập bang hội", "Thành lập bang hội thành công"}) {
        std::string tcvn = g_Utf8ToTcvn(p);
        EXPECT_EQ(tcvn2utf8(tcvn.c_str(), 1), p);
        // The round trip alone would also pass if the conversion did nothing, so the converted
        // bytes must differ from the UTF-8 text.
        EXPECT_NE(tcvn, p);
    }
}

} // namespace
} // namespace coretest
