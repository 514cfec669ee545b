/*
 * Feeds server messages about teams and trades into a ChatWorld and checks what they leave behind:
 * the own player's records, the shared record g_Team[0], the notices raised and the packets sent
 * back. For the team tests, Setup puts both team records into a known role and empties the logs,
 * so what is logged afterwards comes from the message under test. Where a message does not fit the
 * current role or record, the client often answers by asking the server for the team details,
 * which shows up as kAsk.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "core/npc/instant_special.h"
#include "core/player/player.h"
#include "net/chat_msg_fixture.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/net_messages.h"
#include "support/npc_res_writer.h"
#include "support/player_msg_writer.h"
#include "support/team_msg_writer.h"

using namespace testsupport;
using chattest::T;
using Calls = std::vector<std::string>;

namespace {

constexpr uint32_t kOwn = chattest::ChatWorld::OWN_ID; // 700
// The id follows the first byte in little-endian order: 700 is 0x2BC, hence BC 02 00 00.
const std::string kAsk = "4E BC 02 00 00";             // C2S_APPLY_TEAM_INFO with the own id

enum Role { NO_TEAM, CAPTAIN, MEMBER };

class TeamMessages : public ::testing::Test {
protected:
    chattest::ChatWorld w;
    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    KPlayerTeam &Team() { return Me().m_cTeam; }
    KTeam &Rec() { return g_Team[0]; }
    KNpc &MyNpc() { return Npc[chattest::ChatWorld::OWN]; }

    // g_Team is global and outlives the fixture, so the record is released to keep one test's team
    // out of the next.
    void TearDown() override { Rec().Release(); }

    // Empties the logs but leaves the team and player records alone. The firsts list is not
    // emptied here, so a test that uses it reads the last entry.
    void Clear() {
        w.stand.calls.clear();
        w.world.calls.clear();
        w.notes.notes.clear();
        w.net.packets.clear();
    }
    // A team of the captain, the own player and member 812 "Lan" (slot 1), with one applicant.
    void Setup(Role role) {
        Team().Release();
        Rec().Release();
        if (role != NO_TEAM) {
            const uint32_t captain = role == CAPTAIN ? kOwn : 801;
            Rec().CreateTeam(static_cast<int>(captain), role == CAPTAIN ? "Toi" : "Cap", 9);
            // The own player is added before 812, so a MEMBER has member slot 0 and 812 has slot
            // 1, while under a CAPTAIN 812 has slot 0. The display records are shifted by one:
            // m_sMember[0] is the captain and m_sMember[k + 1] belongs to m_nMember[k].
            if (role == MEMBER)
                Rec().AddMember(static_cast<int>(kOwn), "Toi");
            Rec().AddMember(812, "Lan");
            // Flag 1 means in a team. Figure 0 is the captain, 1 a member.
            Team().m_nFlag = 1;
            Team().m_nFigure = role == CAPTAIN ? 0 : 1;
        }
        // Two applicants are entered whatever the role, so a test can tell a list that was emptied
        // (0) from one left alone (2).
        Team().m_sApplyList[0].m_dwNpcID = 812;
        Team().m_sApplyList[1].m_dwNpcID = 900;
        // Comes last so that nothing logged during the set-up is counted.
        Clear();
    }
    // An entry with id 0 is a free slot.
    int Applicants() {
        int n = 0;
        for (const auto &e : Team().m_sApplyList)
            n += e.m_dwNpcID != 0;
        return n;
    }
    // Turns each packet into upper-case hex text, which keeps a failed comparison readable: the
    // bytes 0x4E, 0xBC become 4E BC. The buffer of 4 holds a space, two digits and the terminating
    // null.
    Calls Sent() {
        Calls out;
        for (const auto &p : w.net.packets) {
            std::string s;
            char hex[4];
            for (unsigned char b : p) {
                std::snprintf(hex, sizeof(hex), "%s%02X", s.empty() ? "" : " ", b);
                s += hex;
            }
            out.push_back(s);
        }
        return out;
    }
};

} // namespace

TEST_F(TeamMessages, CreatedAndRefused) {
    TempDir dir;
    // The create message starts instant effect 2, and its sprite is looked up in this table under
    // Id 2.
    NpcResWriter res;
    res.Table(NpcResWriter::kEffectTable,
              {{"Id", "Name", "Spr"}, {"0", "a", "\\spr\\a.spr"}, {"1", "b", "\\spr\\b.spr"}, {"2", "t", "\\spr\\t.spr"}});
    ASSERT_TRUE(res.WriteToDisk(dir.path()));
    UseDataRoot(dir.path());
    KInstantSpecial effects;
    g_SetNpcInstantSpecial(&effects);
    Setup(NO_TEAM);
    // Leftovers from an earlier time, planted to show that creating a team resets them.
    Team().m_nApplyCaptainID = 55;
    Team().m_bPKFollowCaptain = 1;
    w.Send(WriteCreateTeam(9));
    // The global pointer refers to a local object, and the data root to a temporary directory.
    // Both are withdrawn before the checks, so neither is left behind at the end of the test.
    g_SetNpcInstantSpecial(nullptr);
    ClearDataRoot();
    EXPECT_EQ(Rec().m_nCaptain, int(kOwn));
    EXPECT_STREQ(Rec().m_sMember[0].Name, "Toi");
    EXPECT_EQ(Rec().m_nTeamValue, 9);
    EXPECT_EQ(Team().m_nFlag, 1);
    EXPECT_EQ(Team().m_nFigure, 0);
    EXPECT_EQ(Team().m_nApplyCaptainID, 0u);
    EXPECT_EQ(Team().m_bPKFollowCaptain, 0) << "the player's team part starts over";
    EXPECT_EQ(Applicants(), 0);
    EXPECT_EQ(w.notes.notes, Calls{"SYS Bạn sáng lập nên một nhóm mới|0/0/0/0"});
    EXPECT_STREQ(MyNpc().m_DataRes.m_SpecialSpr.m_szName, "\\spr\\t.spr") << "instant effect 2";

    // Reasons 4 and 7 raise a notice and send nothing. Reason 0 raises none and asks for the team
    // details instead.
    struct Case {
        uint8_t reason;
        Calls notes, sent;
    } cases[] = {
        {0, {}, {kAsk}},
        {4, {"SYS Bạn hiện giờ không thể lập nhóm!|0/0/0/0"}, {}},
        {7, {"SYS Sáng lập nhóm thất bại!|0/0/0/0"}, {}},
    };
    for (const Case &c : cases) {
        Clear();
        w.Send(WriteApplyCreateTeamFalse(c.reason));
        EXPECT_EQ(w.notes.notes, c.notes) << "reason " << int(c.reason);
        EXPECT_EQ(Sent(), c.sent) << "reason " << int(c.reason);
    }
}

TEST_F(TeamMessages, TeamState) {
    // Kind 0 is accepted from a captain, kind 1 without a team, and kinds 2 and 3 as a member. The
    // rows that pair kinds 0, 2 and 3 with an unfitting role are answered with kAsk, and the
    // unknown kind 4 is dropped without a reply. Only a captain opening the team empties the list
    // of applicants.
    struct Case {
        const char *what;
        Role role;
        uint8_t kind, value;
        Calls sent;
        int applicants; // after
    } cases[] = {
        {"open, captain", CAPTAIN, 0, 5, {}, 0},
        {"open, member", MEMBER, 0, 5, {kAsk}, 2},
        {"open, no team", NO_TEAM, 0, 5, {kAsk}, 2},
        {"forbid, no team", NO_TEAM, 1, 1, {}, 2},
        {"PK follow, member", MEMBER, 2, 5, {}, 2},
        {"PK follow, captain", CAPTAIN, 2, 5, {kAsk}, 2},
        {"mode, member", MEMBER, 3, 1, {}, 2},
        {"mode, no team", NO_TEAM, 3, 1, {kAsk}, 2},
        {"kind 4", CAPTAIN, 4, 1, {}, 2},
    };
    for (const Case &c : cases) {
        Setup(c.role);
        w.Send(WriteSetTeamState(c.kind, c.value));
        EXPECT_EQ(Sent(), c.sent) << c.what;
        EXPECT_EQ(Applicants(), c.applicants) << c.what;
    }
    Setup(CAPTAIN);
    w.Send(WriteSetTeamState(0, 0));
    EXPECT_EQ(w.notes.notes, Calls{"12 0"}) << "panels refreshed";
    Setup(NO_TEAM);
    w.Send(WriteSetTeamState(1, 1));
    EXPECT_EQ(Team().m_bForbidTeam, 1);
    w.Send(WriteSetTeamState(1, 0));
    EXPECT_EQ(Team().m_bForbidTeam, 0);
    Setup(MEMBER);
    // The value 5 is stored as 1, so the flag holds a truth value and not the byte that was sent.
    w.Send(WriteSetTeamState(2, 5));
    EXPECT_EQ(Team().m_bPKFollowCaptain, 1);
    w.Send(WriteSetTeamState(3, 1));
    EXPECT_EQ(Rec().m_nTeamMode, 1);
}

TEST_F(TeamMessages, MemberAdded) {
    Setup(NO_TEAM);
    // Without a team there is no record to add to, so the client asks for the details and shows
    // nothing.
    w.Send(WriteTeamAddMember(900, "Mai"));
    EXPECT_EQ(Sent(), Calls{kAsk});
    EXPECT_TRUE(w.notes.notes.empty());

    Setup(CAPTAIN);
    const int nBefore = Rec().m_nMemNum;
    // The name has 32 characters and 31 are kept, which leaves room for the terminating null.
    w.Send(WriteTeamAddMember(900, std::string(32, 'M')));
    // 812 already has slot 0, so 900 takes slot 1 and its name goes to display record 2.
    EXPECT_EQ(Rec().m_nMember[1], 900);
    EXPECT_EQ(std::string(Rec().m_sMember[2].Name), std::string(31, 'M'));
    EXPECT_EQ(Rec().m_nMemNum, nBefore + 1);
    EXPECT_EQ(Team().m_sApplyList[1].m_dwNpcID, 0u) << "the applicant is gone";
    EXPECT_EQ(w.notes.notes, (Calls{"12 0", "SYS " + std::string(31, 'M') + " trở thành bằng hữu của nhóm Bạn|0/0/0/0"}));
    EXPECT_TRUE(Sent().empty());

    Clear();
    w.Send(WriteTeamAddMember(0, "Zero"));
    // As a signed 32-bit number this id is negative, so it is turned away just like 0.
    w.Send(WriteTeamAddMember(0x80000000u, "Neg"));
    EXPECT_EQ(Rec().m_nMemNum, nBefore + 1) << "ids that are not positive name no member";
    EXPECT_TRUE(w.notes.notes.empty());

    // Slots 0 and 1 hold 812 and 900, so filling from 2 on leaves none free. The ids are written
    // directly and m_nMemNum stays as it was, so it is the lack of a free slot that counts here.
    for (int k = 2; k < MAX_TEAM_MEMBER; ++k)
        Rec().m_nMember[k] = 1000 + k;
    Clear();
    w.Send(WriteTeamAddMember(950, "Full"));
    EXPECT_TRUE(w.notes.notes.empty() && Sent().empty()) << "a full team ignores it";
}

TEST_F(TeamMessages, MemberLeft) {
    Setup(CAPTAIN);
    // Set to a value other than 0 so that the reset on leaving can be seen.
    MyNpc().SetMenuState(1);
    w.Send(WriteLeaveTeam(kOwn));
    EXPECT_EQ(Team().m_nFlag, 0);
    EXPECT_EQ(Rec().m_nCaptain, -1) << "record released";
    EXPECT_EQ(Rec().m_nMember[0], -1);
    EXPECT_EQ(MyNpc().GetMenuState(), 0);
    EXPECT_EQ(w.notes.notes, Calls{"12 0"});

    Setup(NO_TEAM);
    w.Send(WriteLeaveTeam(kOwn));
    EXPECT_EQ(w.notes.notes, Calls{"12 0"}) << "only refreshed";

    Setup(MEMBER);
    // The member goes first, while the record still exists; the captain's leaving then empties it.
    w.Send(WriteLeaveTeam(812));
    EXPECT_EQ(Rec().m_nMember[1], -1);
    // The count leaves out the captain: the own player and 812 made 2, and one of them is left.
    EXPECT_EQ(Rec().m_nMemNum, 1);
    w.Send(WriteLeaveTeam(801));
    EXPECT_EQ(Rec().m_nCaptain, -1) << "the captain's id empties the record";
    EXPECT_EQ(Rec().m_nMember[0], -1);
    EXPECT_EQ(Team().m_nFlag, 1) << "still marked in a team";
}

TEST_F(TeamMessages, CaptainChanged) {
    // In the first three rows the message contradicts the record: there is no team, the old id is
    // not the captain, or the new id is not a member. The client must then keep what it has and
    // ask. In the others, way 1 words the notice as a handover and way 0 as an appointment by the
    // system.
    struct Case {
        const char *what;
        Role role;
        uint32_t newId, oldId;
        int32_t way;
        Calls notes; // system messages only
        bool ask;
    } cases[] = {
        {"no team", NO_TEAM, 812, 801, 1, {}, true},
        {"wrong old captain", MEMBER, 812, 802, 1, {}, true},
        {"new captain not a member", MEMBER, 999, 801, 1, {}, true},
        {"own, handed", MEMBER, kOwn, 801, 1, {"SYS Bạn được Cap đảm nhận là nhóm trưởng|3/10/3/0"}, false},
        {"own, appointed", MEMBER, kOwn, 801, 0, {"SYS Bạn được hệ thống chỉ định là nhóm trưởng|3/10/3/0"}, false},
        {"other, handed", MEMBER, 812, 801, 1, {"SYS Lan được đảm nhận là nhóm trưởng|3/10/3/0"}, false},
        {"other, appointed", MEMBER, 812, 801, 0, {"SYS Lan được hệ thống chỉ định là nhóm trưởng|3/10/3/0"}, false},
    };
    for (const Case &c : cases) {
        Setup(c.role);
        // A copy of the whole record, so that the refused cases can prove no field changed,
        // including those this test does not name.
        const KTeam before = Rec();
        const int nFigure = Team().m_nFigure;
        w.Send(WriteTeamChangeCaptain(c.newId, c.oldId, c.way));
        Calls sys;
        // With a start position of 0, rfind can match only at the beginning, which makes this a
        // test for the prefix SYS. Panel refreshes such as 12 0 are left out that way.
        for (const auto &n : w.notes.notes)
            if (n.rfind("SYS", 0) == 0)
                sys.push_back(n);
        EXPECT_EQ(sys, c.notes) << c.what;
        EXPECT_EQ(Sent(), c.ask ? Calls{kAsk} : Calls{}) << c.what;
        if (c.ask) {
            EXPECT_EQ(std::memcmp(&before, &Rec(), sizeof(KTeam)), 0) << c.what << ": nothing changed";
            EXPECT_EQ(Team().m_nFigure, nFigure) << c.what;
        }
    }

    // The new captain is the own player: ids and names swap, the display bytes stay.
    Setup(MEMBER);
    // Planted in the captain's record to see whether they move along with the name.
    Rec().m_sMember[0].nFaction = 4;
    Rec().m_sMember[0].byPercent1 = 33;
    // Looked up before the message, because the swap then puts 801 into this slot. After this
    // Setup k is 0, so the old captain's name is expected in display record 1.
    const int k = Rec().FindMemberID(static_cast<int>(kOwn));
    w.Send(WriteTeamChangeCaptain(kOwn, 801, 1));
    EXPECT_EQ(Rec().m_nCaptain, int(kOwn));
    EXPECT_STREQ(Rec().m_sMember[0].Name, "Toi");
    EXPECT_EQ(Rec().m_nMember[k], 801);
    EXPECT_STREQ(Rec().m_sMember[k + 1].Name, "Cap");
    EXPECT_EQ(Rec().m_sMember[0].nFaction, 4) << "the old captain's faction stays in record 0";
    EXPECT_EQ(Rec().m_sMember[0].byPercent1, 33);
    EXPECT_EQ(Team().m_nFigure, 0);
    EXPECT_EQ(Applicants(), 0);
    EXPECT_EQ(w.notes.notes.back(), "12 0");

    // The own player hands over: it becomes a member.
    Setup(CAPTAIN);
    // Losing the captaincy empties the list of applicants, just as gaining it does.
    w.Send(WriteTeamChangeCaptain(812, kOwn, 1));
    EXPECT_EQ(Rec().m_nCaptain, 812);
    EXPECT_EQ(Team().m_nFigure, 1);
    EXPECT_EQ(Applicants(), 0);
}

TEST_F(TeamMessages, MemberDisplayDataEndsEveryName) {
    // Each field gets its own base plus k, so a value in the wrong field or record is noticed.
    // Record 3, for example, has faction 3, percent1 13, state 4, percent2 53, value1 1003 and
    // value2 -2003. The names are 32 long, one more than is kept.
    std::vector<TeamMemberRecord> recs(8);
    for (size_t k = 0; k < 8; ++k) {
        recs[k].name = std::string(32, char('A' + k));
        recs[k].faction = int32_t(k);
        recs[k].percent1 = uint8_t(10 + k);
        recs[k].state = uint8_t(1 + k);
        recs[k].percent2 = uint8_t(50 + k);
        recs[k].value1 = int32_t(1000 + k);
        recs[k].value2 = -int32_t(2000 + k);
    }
    Setup(NO_TEAM);
    const KTeam before = Rec();
    w.Send(WriteTeamMemberInfo(recs));
    EXPECT_EQ(std::memcmp(&before, &Rec(), sizeof(KTeam)), 0) << "outside a team: nothing";

    Setup(MEMBER);
    w.Send(WriteTeamMemberInfo(recs));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(std::string(Rec().m_sMember[k].Name), std::string(31, char('A' + k))) << "record " << k;
        EXPECT_EQ(Rec().m_sMember[k].nFaction, k);
        EXPECT_EQ(Rec().m_sMember[k].byPercent1, 10 + k);
        EXPECT_EQ(Rec().m_sMember[k].byState, 1 + k);
        EXPECT_EQ(Rec().m_sMember[k].byPercent2, 50 + k);
        EXPECT_EQ(Rec().m_sMember[k].nValue1, 1000 + k);
        EXPECT_EQ(Rec().m_sMember[k].nValue2, -(2000 + k));
    }
    // The texts that read these names stay inside them.
    Clear();
    // This text takes the captain's name from record 0, so a name without its terminating null
    // would show up here as extra characters.
    w.Send(WriteShowMsg(8));
    EXPECT_EQ(w.notes.notes, Calls{"SYS Bạn đã tham gia nhóm của " + std::string(31, 'A') + "|3/10/3/0"});
}

TEST_F(TeamMessages, OwnTeamDetails) {
    SelfTeamInfoMsg m;
    m.captainId = 801;
    m.captainName = std::string(32, 'C');
    // The 0 in the middle is a gap. Members keep their positions, so 812 stays in slot 2 and slot
    // 1 becomes -1; the name sent for the gap is dropped.
    m.memberIds = {kOwn, 0, 812};
    m.memberNames = {"Toi", "gone", "Lan"};
    m.teamValue = 6;
    Setup(NO_TEAM);
    Rec().m_sMember[3].nFaction = 7; // kept for a filled slot
    Rec().m_sMember[2].nFaction = 5; // emptied for an empty one
    // A stale count. It has to be worked out again from the ids that are not 0, here 700 and 812,
    // which gives 2.
    Rec().m_nMemNum = 4;
    w.Send(WriteSelfTeamInfo(m));
    EXPECT_EQ(Team().m_nFlag, 1);
    EXPECT_EQ(Team().m_nFigure, 1);
    EXPECT_EQ(Applicants(), 0) << "a member has no applicants";
    EXPECT_EQ(Rec().m_nCaptain, 801);
    EXPECT_EQ(Rec().m_nTeamValue, 6);
    EXPECT_EQ(std::string(Rec().m_sMember[0].Name), std::string(31, 'C'));
    EXPECT_EQ(Rec().m_nMemNum, 2);
    EXPECT_EQ(Rec().m_nMember[0], int(kOwn));
    EXPECT_EQ(Rec().m_nMember[1], -1);
    EXPECT_EQ(Rec().m_nMember[2], 812);
    EXPECT_EQ(Rec().m_nMember[6], -1);
    // 812 is in slot 2, so its name is in display record 3.
    EXPECT_STREQ(Rec().m_sMember[3].Name, "Lan");
    EXPECT_EQ(Rec().m_sMember[3].nFaction, 7);
    EXPECT_STREQ(Rec().m_sMember[2].Name, "");
    EXPECT_EQ(Rec().m_sMember[2].nFaction, -1);
    EXPECT_EQ(w.notes.notes, Calls{"12 0"});

    // The same message with the own id as captain: the figure becomes 0 and, unlike for a member,
    // the applicants are kept.
    m.captainId = kOwn;
    Setup(NO_TEAM);
    w.Send(WriteSelfTeamInfo(m));
    EXPECT_EQ(Team().m_nFigure, 0) << "own id: captain";
    EXPECT_EQ(Applicants(), 2);

    m.captainId = 0;
    Setup(NO_TEAM);
    w.Send(WriteSelfTeamInfo(m));
    EXPECT_EQ(Team().m_nFlag, 0);
    EXPECT_TRUE(w.notes.notes.empty()) << "captain 0: nothing";
}

// The name is whatever follows the first 6 bytes that the length field counts. A field of 5 is too
// short and nothing is shown, 6 gives an empty name, and 40 leaves 34 characters, of which 31 are
// kept.
TEST_F(TeamMessages, InvitationIsBoundedByItsLength) {
    struct Case {
        int lengthField;
        std::string name;
        Calls notes;
    } cases[] = {
        {5, "", {}},
        {6, "", {"SYS Đội trưởng  gửi lời mời gia nhập tổ đội đến bạn|3/8/3/48 {,0,801,0,0}"}},
        {40,
         std::string(34, 'K'),
         {"SYS Đội trưởng " + std::string(31, 'K') + " gửi lời mời gia nhập tổ đội đến bạn|3/8/3/48 {" +
          std::string(31, 'K') + ",0,801,0,0}"}},
    };
    for (const Case &c : cases) {
        Setup(NO_TEAM);
        MsgBytes m = WriteTeamInviteAdd(801, c.name, c.lengthField);
        // The length field does not count the first byte, hence the + 1. The buffer is cut, or
        // padded with zeros, to exactly that size, so the handler gets no bytes beyond the stated
        // length.
        m.resize(static_cast<size_t>(c.lengthField) + 1, 0); // the walk's cut
        w.Send(m);
        EXPECT_EQ(w.notes.notes, c.notes) << "length field " << c.lengthField;
    }
}

TEST_F(TeamMessages, ApplicationGoesToThePlayer) {
    w.SetNpc(9, 900, "Mai");
    Setup(CAPTAIN);
    // Setup fills the first two entries, so the list is emptied for the new applicant to land in
    // entry 0.
    Team().ReleaseList();
    w.Send(WriteApplyAddTeam(900));
    EXPECT_EQ(Team().m_sApplyList[0].m_dwNpcID, 900u);
    Setup(MEMBER);
    // A member does not take applications, so the client asks for the team details instead.
    w.Send(WriteApplyAddTeam(900));
    EXPECT_EQ(Sent(), Calls{kAsk});
}

TEST_F(TeamMessages, TradeFollowsTheServer) {
    // The trade message is given only the id 900; the partner's name comes from this NPC.
    w.SetNpc(9, 900, "Mai");
    Me().m_cMenuState.m_nState = 0;
    w.Send(WriteTradeChangeState(2, 900, 0));
    ASSERT_FALSE(w.notes.notes.empty());
    EXPECT_EQ(w.notes.notes[0], "15 0") << "CORE_NOTIFY_TRADE_OPEN";
    EXPECT_EQ(Me().m_cTrade.m_nTradeDest, 900);
    EXPECT_STREQ(Me().m_cTrade.m_cName, "Mai");

    w.Send(WriteTradeMoneySync(500));
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_TRADE_PEER), 500);

    // Each of the four lock and decision bytes lands on its own field; the last goes to the panel.
    struct PressOk {
        uint8_t selfLock, destLock, selfOk, destOk, value;
    } presses[] = {{1, 0, 0, 0, 7}, {0, 1, 0, 0, 8}, {0, 0, 1, 0, 9}, {0, 0, 0, 1, 10}, {1, 1, 1, 1, 0}};
    for (const PressOk &k : presses) {
        Clear();
        w.Send(Bytes{120, k.selfLock, k.destLock, k.selfOk, k.destOk, k.value});
        EXPECT_EQ(Me().m_cTrade.m_nTradeLock, k.selfLock) << int(k.value);
        EXPECT_EQ(Me().m_cTrade.m_nTradeDestLock, k.destLock) << int(k.value);
        EXPECT_EQ(Me().m_cTrade.m_nTradeState, k.selfOk) << int(k.value);
        EXPECT_EQ(Me().m_cTrade.m_nTradeDestState, k.destOk) << int(k.value);
        ASSERT_FALSE(w.notes.firsts.empty());
        EXPECT_EQ(w.notes.firsts.back().first, static_cast<unsigned int>(CORE_NOTIFY_TRADE_STATE));
        EXPECT_EQ(w.notes.firsts.back().second, k.value);
    }

    // A partner short of room and money is named from the trade record.
    Clear();
    w.Send(WriteShowMsg(15));
    EXPECT_EQ(w.notes.notes, Calls{"SYS Mai khoảng trống trong túi không đủ!|0/0/0/0"});

    Clear();
    // The notice still names the partner, and the trade is then marked as over.
    w.Send(WriteTradeDecision(1));
    EXPECT_EQ(w.notes.notes, (Calls{"SYS Bạn cùng với Mai giao dịch thành công|0/0/0/0", "18 0"}));
    EXPECT_EQ(Me().m_cTrade.m_nIsTrading, 0);

    Clear();
    w.Send(WriteTradeApplyStart(77, 900, 0));
    EXPECT_EQ(w.notes.notes, Calls{"SYS Mai xin phép cùng với Bạn giao dịch!|1/13/3/48 {Mai,900,77,0,0}"});
}
