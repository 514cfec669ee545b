/*
 * Checks the team record g_Team[0] and the client player's own KPlayerTeam, and how the two feed
 * each other. Tests put state in directly or through CreateTeam and AddMember, then read it back
 * through GetMemberInfo, GetMemberInfo2 and GetInfo. What leaves the client is compared as hex
 * strings from Sent(), and what reaches the interface as records in m_Notes. Both collect until
 * Clear() is called, so a test that counts them clears first.
 */
#include "player_state_fixture.h"

#include "base/file_path.h"
#include "support/log_capture.h"

using namespace playerstate;

namespace {

class TeamTest : public PlayerStateTest {
protected:
    KTeam &T() { return g_Team[0]; }
    // nMembers leaves the captain out: CaptainTeam(3) makes a team of four, captain 100 plus ids
    // 200 to 202 named M0 to M2. The results of AddMember are dropped here, so a test that depends
    // on a full team checks the count itself.
    void CaptainTeam(int nMembers) {
        T().CreateTeam(100, "Cap", 9);
        for (int i = 0; i < nMembers; ++i)
            T().AddMember(200 + i, ("M" + std::to_string(i)).c_str());
    }
};

TEST_F(TeamTest, ReleaseAndConstructionKeepTheSettingsTheyShould) {
    KPlayerTeam t;
    // The int fields are added up so that one check covers several of them; a failure shows the
    // sum, not which field was set.
    EXPECT_EQ(t.m_bAutoAcceptInvite + t.m_bAutoAcceptInvite2 + t.m_nFlag, 0);
    t.m_nFlag = t.m_nFigure = 1;
    t.m_nApplyCaptainID = 5;
    t.m_dwApplyTimer = 9;
    t.m_bAutoRefuseInviteFlag = 1;
    // The first two values are the applicant's NPC id and its countdown. A late slot is used so
    // that a Release that clears just the start of the list would be noticed.
    t.m_sApplyList[4] = {7, 100, 3, "x"};
    t.m_bPKFollowCaptain = 1;
    t.m_bAutoAcceptInvite = t.m_bAutoAcceptInvite2 = 1;
    t.m_bForbidTeam = 1;
    t.Release();
    EXPECT_EQ(t.m_nFlag + t.m_nFigure + int(t.m_nApplyCaptainID) + t.m_dwApplyTimer + t.m_bAutoRefuseInviteFlag, 0);
    EXPECT_EQ(t.m_sApplyList[4].m_dwNpcID, 0u);
    EXPECT_EQ(t.m_sApplyList[4].m_szName[0], 0);
    EXPECT_EQ(t.m_bPKFollowCaptain, 0);
    // All three were set to 1 above, so a sum of 3 means that each survived. Release drops the
    // state of one team membership but keeps these settings of the player.
    EXPECT_EQ(t.m_bAutoAcceptInvite + t.m_bAutoAcceptInvite2 + t.m_bForbidTeam, 3) << "kept";

    // 7 differs from the reset value 100, so the check below proves that Release writes the
    // percentage and doesn't merely leave it alone.
    T().m_sMember[3].byPercent1 = 7;
    T().Release();
    const KTeamMember &m = T().m_sMember[3];
    EXPECT_EQ(m.Name[0], 0);
    EXPECT_EQ(m.nFaction, -1);
    EXPECT_EQ(m.byState, 0);
    EXPECT_EQ(m.byPercent1, 100);
    EXPECT_EQ(m.byPercent2, 100);
    EXPECT_EQ(m.nValue1 + m.nValue2, 0);
    EXPECT_EQ(T().m_nCaptain, -1);
    EXPECT_EQ(T().m_nTeamValue, -1);
}

TEST_F(TeamTest, MemberInfoCapacities) {
    KUiPlayerItem items[8];
    // The 0x5A fill makes untouched memory recognisable, which the checks for "nothing written"
    // rely on.
    std::memset(items, 0x5A, sizeof(items));
    EXPECT_EQ(T().GetMemberInfo(items, 8), 0) << "no team";

    CaptainTeam(0);
    EXPECT_EQ(T().GetMemberInfo(items, 1), 1);
    EXPECT_STREQ(items[0].Name, "Cap");
    EXPECT_EQ(items[0].uId, 100u);
    EXPECT_EQ(items[0].nIndex, 0);

    std::memset(items, 0x5A, sizeof(items));
    T().AddMember(201, "One");
    // Two people don't fit a capacity of 1. The call then writes no partial list but still returns
    // the needed count, so a caller must compare the result with its capacity before reading the
    // items.
    EXPECT_EQ(T().GetMemberInfo(items, 1), 2);
    EXPECT_EQ(static_cast<uint8_t>(items[0].Name[0]), 0x5A) << "nothing written";
    T().AddMember(202, "Two");
    // A null buffer is a plain count query: captain plus two members gives 3, whatever the
    // capacity says.
    EXPECT_EQ(T().GetMemberInfo(nullptr, 8), 3);
    EXPECT_EQ(T().GetMemberInfo(items, 8), 3);
    EXPECT_STREQ(items[2].Name, "Two");

    KUiPlayerTeamInfo infos[8];
    std::memset(infos, 0x5A, sizeof(infos));
    // With a buffer, GetMemberInfo2 returns the g_FileName2Id hash of the captain's name, not a
    // count. The cast is needed because 0xEDCFE557 has its top bit set and comes back as a
    // negative int.
    EXPECT_EQ(static_cast<uint32_t>(T().GetMemberInfo2(infos, 8)), 0xEDCFE557u);
    EXPECT_EQ(g_FileName2Id("Cap"), 0xEDCFE557u);
    EXPECT_STREQ(infos[0].Name, "Cap");
    EXPECT_EQ(infos[0].byPercent1, 100);
    EXPECT_STREQ(infos[1].Name, "One");
    // Without a buffer the same method returns the head count, so the meaning of the result
    // depends on the first argument.
    EXPECT_EQ(T().GetMemberInfo2(nullptr, 8), 3);

    std::memset(infos, 0x5A, sizeof(infos));
    for (int cap : {0, -3})
        EXPECT_EQ(static_cast<uint32_t>(T().GetMemberInfo2(infos, cap)), 0xEDCFE557u);
    EXPECT_EQ(static_cast<uint8_t>(infos[0].Name[0]), 0x5A) << "a capacity of 0 writes nothing";
    // Three people against a capacity of 2: the hash is returned as before, and infos[2] must keep
    // its fill.
    EXPECT_EQ(T().GetMemberInfo2(infos, 2), static_cast<int>(0xEDCFE557u));
    EXPECT_EQ(static_cast<uint8_t>(infos[2].Name[0]), 0x5A) << "never past the capacity";
}

TEST_F(TeamTest, SlotsFillAndEmpty) {
    // Seven members fill slots 0 to 6, so the captain's team is complete at eight people and the
    // next AddMember returns 0.
    CaptainTeam(7);
    EXPECT_EQ(T().FindFree(), -1);
    EXPECT_EQ(T().AddMember(300, "Late"), 0);
    EXPECT_EQ(T().m_nMemNum, 7);
    EXPECT_EQ(T().FindMemberID(300), -1);

    // Id 203 sits in slot 3. Its slot is emptied in place, which is why FindFree then gives 3.
    T().DeleteMember(203);
    EXPECT_EQ(T().FindFree(), 3);
    // m_sMember[0] holds the captain, so the record of member slot 3 is m_sMember[4].
    EXPECT_EQ(T().m_sMember[4].Name[0], 0);
    // Adding an id that is already there reports success but takes no second slot, so the count
    // stays at 6 although slot 3 is free.
    EXPECT_EQ(T().AddMember(202, "Again"), 1) << "already in slot 2";
    EXPECT_EQ(T().m_nMemNum, 6);
    EXPECT_EQ(T().FindMemberID(100), -1) << "the captain is not a member slot";
    EXPECT_EQ(T().FindMemberID(202), 2);
    // Slot 3 is empty at this point; a search for -1 must not report it as a match.
    EXPECT_EQ(T().FindMemberID(-1), -1);
    T().DeleteMember(999);
    EXPECT_EQ(T().m_nMemNum, 6);

    // Removing the captain's id dissolves the whole team instead of freeing one slot: six members
    // were left, and the count drops to 0.
    T().DeleteMember(100);
    EXPECT_EQ(T().m_nCaptain, -1);
    EXPECT_EQ(T().m_nMemNum, 0);
    EXPECT_EQ(T().FindFree(), 0);
}

TEST_F(TeamTest, ServerRecordNamesReadAtMost31Bytes) {
    CaptainTeam(0);
    std::memset(T().m_sMember[0].Name, 'A', 32); // raw from the server, no terminator
    KUiPlayerItem items[2];
    ASSERT_EQ(T().GetMemberInfo(items, 2), 1);
    EXPECT_EQ(std::string(items[0].Name), std::string(31, 'A'));
    EXPECT_EQ(items[0].Name[31], 0);
    KUiPlayerTeamInfo infos[1];
    // The hash is taken over the same 31 characters that are copied out, so it must stop there too
    // and not run into the bytes behind the name.
    EXPECT_EQ(static_cast<uint32_t>(T().GetMemberInfo2(infos, 1)), g_FileName2Id(std::string(31, 'A').c_str()));
    EXPECT_EQ(infos[0].Name[31], 0);
}

TEST_F(TeamTest, InfoSummaryAndPanelUpdate) {
    KPlayerTeam &pt = Me().m_cTeam;
    KUiPlayerTeam info;
    std::memset(&info, 0x5A, sizeof(info));
    // The result 0 means "not in a team", yet the structure is still filled with cleared values,
    // so the 0x5A bytes must be gone.
    EXPECT_EQ(pt.GetInfo(&info), 0);
    EXPECT_EQ(info.bCaptain + info.cNumMember + info.cNumApply + info.cTeamMode + info.bPKFollow, 0);
    EXPECT_EQ(info.nTeamValue, -1);
    EXPECT_EQ(pt.GetInfo(nullptr), 0);
    // Outside a team the notification goes out without a record; a receiver has to cope with that.
    pt.UpdateInterface();
    ASSERT_EQ(m_Notes.notes.size(), 1u);
    EXPECT_EQ(m_Notes.notes[0].id, unsigned(CORE_NOTIFY_TEAM_CHANGED));
    EXPECT_FALSE(m_Notes.notes[0].hasRecord);

    CaptainTeam(3);
    T().m_nTeamMode = 1;
    pt.m_nFlag = 1;
    // With m_nFlag at 1, a figure of 0 marks the captain and 1 an ordinary member.
    pt.m_nFigure = 0;
    pt.m_bPKFollowCaptain = 1;
    pt.m_sApplyList[0].m_dwNpcID = 5;
    // Slots 0 and 9 are used with a gap between them: the applicant count has to go through the
    // list and can't stop at the first empty entry.
    pt.m_sApplyList[9].m_dwNpcID = 6;
    EXPECT_EQ(pt.GetInfo(&info), 1);
    EXPECT_EQ(info.bCaptain, 1);
    EXPECT_EQ(info.cNumMember, 4);
    EXPECT_EQ(info.cNumApply, 2);
    EXPECT_EQ(info.cTeamMode, 1);
    // m_bPKFollowCaptain is 1, but a captain has nobody to follow, so the summary reports 0.
    EXPECT_EQ(info.bPKFollow, 0);
    EXPECT_EQ(info.nTeamValue, 9);

    // As a member the same data reads the other way round: the two applicants are hidden and the
    // follow setting shows.
    pt.m_nFigure = 1;
    Clear();
    // Just a change to another valid mode returns 1 and notifies. Starting from mode 1, the calls
    // with 1, 2 and -1 are refused, so the single notification below belongs to the change to 0.
    EXPECT_EQ(T().SetTeamMode(1), 0) << "unchanged";
    EXPECT_EQ(T().SetTeamMode(2), 0);
    EXPECT_EQ(T().SetTeamMode(-1), 0);
    EXPECT_EQ(T().SetTeamMode(0), 1);
    ASSERT_EQ(m_Notes.Of(CORE_NOTIFY_TEAM_CHANGED).size(), 1u);
    const KUiPlayerTeam &sent = m_Notes.notes[0].team;
    EXPECT_EQ(sent.bCaptain, 0);
    EXPECT_EQ(sent.cNumApply, 0);
    EXPECT_EQ(sent.bPKFollow, 1);
    EXPECT_EQ(sent.cTeamMode, 0);
}

TEST_F(TeamTest, CreateInviteAndReplyMessages) {
    KPlayerTeam &pt = Me().m_cTeam;
    EXPECT_EQ(pt.ApplyCreate(), 1);
    pt.InviteAdd(0x01020304);
    pt.ReplyInvite(0x1234, 1);
    pt.ReplyInvite(0x1234, 2);
    pt.ReplyInvite(-1, 1);
    pt.m_nFlag = 1;
    EXPECT_EQ(pt.ApplyCreate(), 0);
    // Three messages from five earlier calls: the answer 2, the captain id -1 and the create
    // request made while in a team add nothing. Ids go out low byte first, so 0x01020304 becomes
    // 04 03 02 01.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"4F", "68 04 03 02 01", "6A 34 12 00 00 01"}));

    // Without a game connection nothing leaves.
    Clear();
    m_Net.connected = false;
    pt.m_nFlag = 0;
    // The result tells that the request was allowed, not that it was sent.
    EXPECT_EQ(pt.ApplyCreate(), 1);
    EXPECT_TRUE(m_Net.packets.empty());
}

TEST_F(TeamTest, Invitations) {
    KPlayerTeam &pt = Me().m_cTeam;
    testsupport::LogCapture log;
    struct Case {
        const char *name;
        int refuse, active, accept1, accept2, inTeam;
        std::string sent;
        bool shown;
    } cases[] = {
        {"auto-refuse beats automatic play", 1, 1, 1, 0, 0, "6A 34 12 00 00 00", false},
        {"automatic play accepts", 0, 1, 0, 1, 0, "6A 34 12 00 00 01", false},
        {"already in a team", 0, 1, 1, 1, 1, "", true},
        {"no automatic play", 0, 0, 1, 0, 0, "", true},
        {"no accept flag", 0, 1, 0, 0, 0, "", true},
    };
    // Every input is set anew in each round, so no case depends on the one before it.
    for (auto &c : cases) {
        Clear();
        pt.m_bAutoRefuseInviteFlag = c.refuse;
        m_Brain.m_bActive = c.active;
        pt.m_bAutoAcceptInvite = c.accept1;
        pt.m_bAutoAcceptInvite2 = c.accept2;
        pt.m_nFlag = c.inTeam;
        auto msg = testsupport::WriteTeamInviteAdd(0x1234, "Bob");
        // Refusal is decided first. Acceptance then needs active automatic play, one of the two
        // accept flags and no current team; what is left is shown to the player.
        pt.ReceiveInvite(msg.data(), msg.size());
        EXPECT_EQ(Sent(), c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent}) << c.name;
        auto shown = m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE);
        ASSERT_EQ(shown.size(), c.shown ? 1u : 0u) << c.name;
        if (c.shown) {
            EXPECT_EQ(shown[0].text, "Đội trưởng Bob gửi lời mời gia nhập tổ đội đến bạn");
            EXPECT_EQ(shown[0].rawText, g_Utf8ToTcvn("Đội trưởng Bob gửi lời mời gia nhập tổ đội đến bạn"))
                << "held as TCVN3";
            EXPECT_EQ(shown[0].flags, (Bytes{3, 8, 3, 48}));
            EXPECT_STREQ(shown[0].item.Name, "Bob");
            EXPECT_EQ(shown[0].item.uId, 0u);
            // The inviter's id travels in nIndex, while uId stays 0.
            EXPECT_EQ(shown[0].item.nIndex, 0x1234);
            EXPECT_EQ(shown[0].item.nData + shown[0].item.nGroupValue, 0);
        }
    }
    EXPECT_GE(log.count("KPlayerTeam::ReceiveInvite: "), 1u);

    // Names: cut at 31, empty at a total of 7, nothing at all below it.
    pt.m_bAutoRefuseInviteFlag = 0;
    m_Brain.m_bActive = 0;
    Clear();
    auto longName = testsupport::WriteTeamInviteAdd(0x1234, std::string(40, 'n'));
    pt.ReceiveInvite(longName.data(), longName.size());
    ASSERT_EQ(m_Notes.notes.size(), 1u);
    EXPECT_EQ(std::string(m_Notes.notes[0].item.Name), std::string(31, 'n'));

    Clear();
    auto empty = testsupport::WriteTeamInviteAdd(0x1234, "");
    // Seven bytes are the message id, a two-byte length and a four-byte captain id, with no room
    // left for a name.
    ASSERT_EQ(empty.size(), 7u);
    pt.ReceiveInvite(empty.data(), empty.size());
    ASSERT_EQ(m_Notes.notes.size(), 1u);
    EXPECT_EQ(m_Notes.notes[0].text, "Đội trưởng  gửi lời mời gia nhập tổ đội đến bạn");

    // A length field that claims more than the message holds reads only what is there.
    Clear();
    auto lying = testsupport::WriteTeamInviteAdd(0x1234, "Al", 200);
    pt.ReceiveInvite(lying.data(), lying.size());
    ASSERT_EQ(m_Notes.notes.size(), 1u);
    EXPECT_STREQ(m_Notes.notes[0].item.Name, "Al");

    Clear();
    log.clear();
    // With auto-refuse on, any message that got past the size check would send a reply, so an
    // empty packet list proves that these were dropped before that step.
    pt.m_bAutoRefuseInviteFlag = 1;
    // The length field counts the bytes after the message id: 5 for a total of 6. The captain id
    // is one byte short here.
    auto total6 = testsupport::HexBytes("77 05 00 34 12 00");
    auto total3 = testsupport::HexBytes("77 02 00");
    pt.ReceiveInvite(total6.data(), total6.size());
    pt.ReceiveInvite(total3.data(), total3.size());
    pt.ReceiveInvite(nullptr, 20);
    EXPECT_TRUE(m_Net.packets.empty());
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_EQ(log.count("ReceiveInvite"), 0u);
}

} // namespace
