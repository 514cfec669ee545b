/*
 * Drives the player's team, trade and skill-point methods from both ends: requests are checked by
 * the bytes they send, and the s2c handlers by feeding them built messages. The fixture records
 * sent packets and interface notifications, and Clear empties both, so a check covers what
 * happened since the last Clear. Ann, in NPC slot 5 with id 0x1234, is the usual other player:
 * local calls mostly take the slot index, messages carry the id. Whether a call goes through often
 * hangs on shared state that the tests set directly: team flag and figure, menu state (3 while
 * trading) and the trade record.
 */
#include "player_state_fixture.h"

#include <functional>

#include "core/player/trade.h"

using namespace playerstate;
using Strings = std::vector<std::string>;

namespace {

class Commands : public PlayerStateTest {
protected:
    enum { kAnn = 5 };
    Commands() {
        AddNpc(kAnn, 0x1234, "Ann", 30);
        // This sum is the limit that the trade money cases run into. Clear then drops whatever the
        // set-up itself recorded.
        Me().m_ItemList.SetMoney(1000, 0, 0);
        Clear();
    }
    void Captain() {
        // The flag puts the player in a team and the figure gives the rank there, 0 for captain
        // and 1 for member.
        Me().m_cTeam.m_nFlag = 1;
        Me().m_cTeam.m_nFigure = 0;
    }
    void Member() {
        Me().m_cTeam.m_nFlag = 1;
        Me().m_cTeam.m_nFigure = 1;
    }
    void Trading() { Me().m_cMenuState.m_nState = 3; }
    // Calls a handler through a member pointer with the message's real length; tests of short
    // messages call the handler themselves with a smaller one.
    template <typename F> void Feed(F method, const testsupport::MsgBytes &m) { (Me().*method)(m.data(), m.size()); }
};

TEST_F(Commands, RequestsLeaveByteForByte) {
    // One row per request: setup puts the player in a state, call makes the request, and sent
    // lists the expected packets in hex, where an empty list means that the request must be
    // dropped. Numbers go out low byte first, so 0x01020304 reads 04 03 02 01.
    struct Case {
        const char *name;
        std::function<void()> setup;
        std::function<int()> call; // the result, or -1 for calls without one
        int result;
        Strings sent;
    } cases[] = {
        {"team info",
         [] {},
         [] {
             Me().ApplyTeamInfo(0x01020304);
             return -1;
         },
         -1,
         {"4E 04 03 02 01"}},
        {"team info of 0",
         [] {},
         [] {
             Me().ApplyTeamInfo(0);
             return -1;
         },
         -1,
         {}},
        {"create", [] {}, [] { return Me().ApplyCreateTeam(); }, 1, {"4F"}},
        {"create in a team", [this] { Member(); }, [] { return Me().ApplyCreateTeam(); }, 0, {}},
        {"PK follow as member", [this] { Member(); }, [] { return Me().ApplyTeamPKFollow(1); }, 1, {"50 02 01"}},
        {"PK follow as captain", [this] { Captain(); }, [] { return Me().ApplyTeamPKFollow(1); }, 0, {}},
        {"PK follow while trading",
         [this] {
             Member();
             Trading();
         },
         [] { return Me().ApplyTeamPKFollow(1); },
         0,
         {}},
        {"accept as captain",
         [this] { Captain(); },
         [] {
             Me().AcceptTeamMember(0x0A0B0C0D);
             return -1;
         },
         -1,
         {"52 0D 0C 0B 0A"}},
        {"accept as member",
         [this] { Member(); },
         [] {
             // A member cannot accept, so instead of the 52 request a 4E team info request goes
             // out, for id 0x777.
             Me().AcceptTeamMember(0x0A0B0C0D);
             return -1;
         },
         -1,
         {"4E 77 07 00 00"}},
        {"accept id 0",
         [this] { Captain(); },
         [] {
             Me().AcceptTeamMember(0);
             return -1;
         },
         -1,
         {}},
        {"leave",
         [] {},
         [] {
             Me().LeaveTeam();
             return -1;
         },
         -1,
         {"53 01 00 00 00"}},
        {"kick as captain",
         [this] { Captain(); },
         [] {
             Me().TeamKickMember(7);
             return -1;
         },
         -1,
         {"54 07 00 00 00"}},
        {"kick as member",
         [this] { Member(); },
         [] {
             Me().TeamKickMember(7);
             return -1;
         },
         -1,
         {}},
        {"captaincy as captain",
         [this] { Captain(); },
         [] {
             Me().ApplyTeamChangeCaptain(7);
             return -1;
         },
         -1,
         {"55 07 00 00 00 01 00 00 00"}},
        {"captaincy outside a team",
         [] {},
         [] {
             Me().ApplyTeamChangeCaptain(7);
             return -1;
         },
         -1,
         {}},
        {"attribute",
         [] {},
         [] {
             // The attribute index takes one byte and the points four; index 4 and zero points are
             // dropped in the next two cases.
             Me().ApplyAddBaseAttribute(2, 5);
             return -1;
         },
         -1,
         {"58 02 05 00 00 00"}},
        {"attribute 4",
         [] {},
         [] {
             Me().ApplyAddBaseAttribute(4, 1);
             return -1;
         },
         -1,
         {}},
        {"attribute 0 points",
         [] {},
         [] {
             Me().ApplyAddBaseAttribute(0, 0);
             return -1;
         },
         -1,
         {}},
        {"trade money", [this] { Trading(); }, [] { return Me().TradeMoveMoney(1000); }, 1, {"65 E8 03 00 00"}},
        {"trade money above the bag", [this] { Trading(); }, [] { return Me().TradeMoveMoney(1001); }, 0, {}},
        {"trade money negative", [this] { Trading(); }, [] { return Me().TradeMoveMoney(-1); }, 0, {}},
        {"trade money locked",
         [this] {
             // The bag holds 1000, so that amount passes and 1001 does not; a lock on the player's
             // side stops even a small sum.
             Trading();
             Me().m_cTrade.m_nTradeLock = 1;
         },
         [] { return Me().TradeMoveMoney(10); },
         0,
         {}},
        {"trade money not trading", [] {}, [] { return Me().TradeMoveMoney(10); }, 0, {}},
        {"lock",
         [this] { Trading(); },
         [] {
             // Lock and decisions share the 66 message: its second byte is 2 for the lock, 3 for
             // decision 2, 1 for confirm and 0 for cancel.
             Me().TradeApplyLock();
             return -1;
         },
         -1,
         {"66 02 00"}},
        {"lock not trading",
         [] {},
         [] {
             Me().TradeApplyLock();
             return -1;
         },
         -1,
         {}},
        {"decision 2",
         [this] { Trading(); },
         [] {
             Me().TradeDecision(2, 0);
             return -1;
         },
         -1,
         {"66 03 00"}},
        {"cancel",
         [this] { Trading(); },
         [] {
             Me().TradeDecision(0, -1);
             return -1;
         },
         -1,
         {"66 00 FF"}},
        {"confirm",
         [this] { Trading(); },
         [] {
             // The parameter is cut to its low byte: 0x105 goes out as 05, and -1 in the cancel
             // case as FF.
             Me().TradeDecision(1, 0x105);
             return -1;
         },
         -1,
         {"66 01 05"}},
        {"decision 3",
         [this] { Trading(); },
         [] {
             Me().TradeDecision(3, 0);
             return -1;
         },
         -1,
         {}},
        {"decision 2 not trading",
         [] {},
         [] {
             Me().TradeDecision(2, 0);
             return -1;
         },
         -1,
         {}},
        {"trade reply",
         [] {},
         [] {
             // Replying needs no trade state: the answer goes out first, then the id, then 77 as
             // 4D. A negative id sends nothing.
             Me().m_cTrade.ReplyInvite(0x1234, 1, 77);
             return -1;
         },
         -1,
         {"70 01 34 12 00 00 4D 00 00 00"}},
        {"trade reply negative",
         [] {},
         [] {
             Me().m_cTrade.ReplyInvite(-1, 1, 77);
             return -1;
         },
         -1,
         {}},
        {"invite",
         [] {},
         [] {
             Me().TeamInviteAdd(0x1234);
             return -1;
         },
         -1,
         {"68 34 12 00 00"}},
    };
    for (auto &c : cases) {
        // The rows share one player, so team, menu and trade state are released before setup, or a
        // lock or rank would carry over into the next row. Clear follows setup, so anything that
        // setup causes is not counted as sent.
        Me().m_cTeam.Release();
        Me().m_cMenuState.Release();
        Me().m_cTrade.Release();
        c.setup();
        Clear();
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_EQ(Sent(), c.sent) << c.name;
    }
}

TEST_F(Commands, TeamApplication) {
    Npc[kAnn].SetMenuState(1);
    Me().ApplyAddTeam(kAnn);
    EXPECT_EQ(Sent(), Strings{"51 34 12 00 00"});
    // A sent application leaves a trace: the captain's id and a timer started at 500. Refused ones
    // must leave the id at 0.
    EXPECT_EQ(Me().m_cTeam.m_nApplyCaptainID, 0x1234u);
    EXPECT_EQ(Me().m_cTeam.m_dwApplyTimer, 500);
    EXPECT_EQ(m_Notes.Texts(), Strings{"Bạn gửi lời xin phép gia nhập tổ đội của Ann"});
    EXPECT_EQ(m_Notes.notes.back().flags, (Bytes{0, 0, 0, 0}));

    struct Case {
        const char *name;
        std::function<void()> setup;
        int index;
    } refused[] = {
        {"trading", [this] { Trading(); }, kAnn},
        {"in a team", [this] { Member(); }, kAnn},
        {"no open-team mark", [] { Npc[kAnn].SetMenuState(2); }, kAnn},
        {"camp 0 target",
         [] {
             Npc[kAnn].m_Camp = 0;
             MyNpc().m_Camp = 3;
         },
         kAnn},
        {"index 0", [] {}, 0},
        {"index 1024", [] {}, 1024},
        {"index -1", [] {}, -1},
    };
    for (auto &c : refused) {
        Me().m_cTeam.Release();
        Me().m_cMenuState.Release();
        // Each pass begins with equal camps, the open-team mark, no team and no menu state, so
        // what setup changes is the thing that causes the refusal.
        Npc[kAnn].m_Camp = MyNpc().m_Camp = 4;
        Npc[kAnn].SetMenuState(1);
        c.setup();
        Clear();
        Me().ApplyAddTeam(c.index);
        EXPECT_TRUE(m_Net.packets.empty()) << c.name;
        EXPECT_TRUE(m_Notes.notes.empty()) << c.name;
        EXPECT_EQ(Me().m_cTeam.m_nApplyCaptainID, 0u) << c.name;
    }

    // Without a connection the message still shows.
    Me().m_cTeam.Release();
    Me().m_cMenuState.Release();
    Npc[kAnn].SetMenuState(1);
    m_Net.connected = false;
    Clear();
    Me().ApplyAddTeam(kAnn);
    EXPECT_TRUE(m_Net.packets.empty());
    EXPECT_EQ(m_Notes.Texts().size(), 1u);
}

TEST_F(Commands, AcceptFreesTheEntry) {
    Captain();
    Me().m_cTeam.m_sApplyList[3] = {0x0A0B0C0D, 400, 5, "Zed"};
    Me().AcceptTeamMember(0x0A0B0C0D);
    EXPECT_EQ(Me().m_cTeam.m_sApplyList[3].m_dwNpcID, 0u);
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_TEAM_CHANGED).size(), 1u);
}

TEST_F(Commands, SkillPoints) {
    MyNpc().m_SkillList.Add(300, 61, 0, 0, 0);
    Me().m_nSkillPoint = 2;
    // The packet holds the skill id, 300 = 0x12C, then the points, each in four bytes with the low
    // byte first. The highest level that may be asked for is 63.
    EXPECT_EQ(Me().ApplyAddSkillLevel(300, 2), 1) << "61 + 2 = 63";
    EXPECT_EQ(Sent(), Strings{"59 2C 01 00 00 02 00 00 00"});

    Clear();
    MyNpc().m_SkillList.Add(301, 62, 0, 0, 0);
    EXPECT_EQ(Me().ApplyAddSkillLevel(301, 2), 0) << "62 + 2 reaches 64";
    EXPECT_EQ(Me().ApplyAddSkillLevel(300, 3), 0) << "fewer points than asked";
    EXPECT_EQ(Me().ApplyAddSkillLevel(302, 1), 0) << "not learned";
    EXPECT_TRUE(m_Net.packets.empty());
}

TEST_F(Commands, TradeRequests) {
    // The second argument picks the game invitation (1) or a plain trade (0); it travels after the
    // id and also selects the message.
    Me().TradeApplyStart(kAnn, 1);
    Me().TradeApplyStart(kAnn, 0);
    EXPECT_EQ(Sent(), (Strings{"64 34 12 00 00 01 00 00 00", "64 34 12 00 00 00 00 00 00"}));
    EXPECT_EQ(m_Notes.Texts(), (Strings{"Bạn gửi lời mời oẳn tù tì đến Ann", "Bạn gặp Ann xin phép giao dịch!"}));
    Clear();
    for (int index : {0, 1024, -1})
        Me().TradeApplyStart(index, 0);
    EXPECT_TRUE(m_Net.packets.empty());
    EXPECT_TRUE(m_Notes.notes.empty());
}

TEST_F(Commands, TradeRecord) {
    KTrade &t = Me().m_cTrade;
    // StartTrade takes an NPC id, refuses a negative one, and looks the name up. With a trade
    // running, another start is refused and the first partner stays.
    EXPECT_FALSE(t.StartTrade(-1, 0));
    EXPECT_TRUE(t.StartTrade(0x1234, 0));
    EXPECT_STREQ(t.m_cName, "Ann");
    EXPECT_FALSE(t.StartTrade(0x9999, 0));
    EXPECT_EQ(t.m_nTradeDest, 0x1234);

    auto lock = testsupport::WriteTradeStateSync({1, 0, 0, 0, 5});
    t.SetTradeState(lock.data(), lock.size());
    // The same state arrives twice: the message is shown once, when the lock changes, but the
    // state notification goes out both times.
    t.SetTradeState(lock.data(), lock.size());
    EXPECT_EQ(m_Notes.Texts(), Strings{"Bạn đã khóa chức năng giao dịch vật phẩm, chờ đối phương trả lời"});
    auto states = m_Notes.Of(CORE_NOTIFY_TRADE_STATE);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(m_Notes.notes.back().p2, 0);
    EXPECT_EQ(t.m_nTradeLock, 1);

    // The partner left view before the trade started: its name is empty.
    t.Release();
    EXPECT_TRUE(t.StartTrade(0x4321, 1));
    EXPECT_STREQ(t.m_cName, "");
    Clear();
    // The 7 counts as a plain 1, so the three flags add up to 3 and not 9. The two spaces in the
    // message below are where the empty name went.
    auto partner = testsupport::WriteTradeStateSync({0, 1, 1, 7, 9});
    t.SetTradeState(partner.data(), partner.size());
    EXPECT_EQ(m_Notes.Texts(), Strings{"Ngươi chơi  đã khóa chức năng giao dịch vật phẩm"});
    EXPECT_EQ(t.m_nTradeDestLock + t.m_nTradeState + t.m_nTradeDestState, 3);
    ASSERT_EQ(m_Notes.notes.size(), 2u);
    EXPECT_EQ(m_Notes.notes[1].id, unsigned(CORE_NOTIFY_TRADE_STATE));
    Clear();
    // A length of 5 is too short, and a null pointer is refused even with a length of 6; neither
    // may notify.
    t.SetTradeState(partner.data(), 5);
    t.SetTradeState(nullptr, 6);
    EXPECT_TRUE(m_Notes.notes.empty());
}

TEST_F(Commands, TradeStateByteFiveIsTheNotificationValue) {
    struct Capture final : IClientCallback {
        Capture() { l_pDataChangedNotifyFunc = this; }
        ~Capture() { l_pDataChangedNotifyFunc = nullptr; }
        // For this notification p1 is a number in itself, not an address, so the listener stores
        // it as it comes.
        void CoreDataChanged(unsigned int id, uintptr_t p1, intptr_t) override {
            if (id == CORE_NOTIFY_TRADE_STATE)
                value = p1;
        }
        uintptr_t value = 0;
    } capture;
    auto m = testsupport::WriteTradeStateSync({0, 0, 0, 0, 5});
    Me().m_cTrade.SetTradeState(m.data(), m.size());
    EXPECT_EQ(capture.value, 5u);
}

TEST_F(Commands, ApplicantsReachTheCaptain) {
    Captain();
    // The message is built from an id alone; name and level come from the NPC with that id.
    Feed(&KPlayer::s2cApplyAddTeam, testsupport::WriteApplyAddTeam(0x1234));
    const auto &e = Me().m_cTeam.m_sApplyList[0];
    EXPECT_EQ(e.m_dwNpcID, 0x1234u);
    EXPECT_EQ(e.m_dwTimer, 500);
    EXPECT_EQ(e.m_nLevel, 30);
    EXPECT_STREQ(e.m_szName, "Ann");
    auto shown = m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Ann xin phép gia nhập nhóm!");
    EXPECT_EQ(shown[0].flags, (Bytes{3, 9, 3, 48}));
    EXPECT_STREQ(shown[0].item.Name, "Ann");
    EXPECT_EQ(shown[0].item.uId, 0x1234u);
    EXPECT_EQ(shown[0].item.nIndex, 0);

    Clear();
    // The timer is run down to 3 first so that a repeated application can be seen to set it back
    // to 500. The same id takes no second entry and shows no second message, though the team
    // change is still notified.
    Me().m_cTeam.m_sApplyList[0].m_dwTimer = 3;
    Feed(&KPlayer::s2cApplyAddTeam, testsupport::WriteApplyAddTeam(0x1234));
    EXPECT_EQ(Me().m_cTeam.m_sApplyList[0].m_dwTimer, 500);
    EXPECT_EQ(Me().m_cTeam.m_sApplyList[1].m_dwNpcID, 0u);
    EXPECT_TRUE(m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE).empty());
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_TEAM_CHANGED).size(), 1u);

    // A full list takes no one more; an unknown applicant is not recorded.
    for (int i = 0; i < MAX_TEAM_APPLY_LIST; ++i)
        Me().m_cTeam.m_sApplyList[i].m_dwNpcID = 5000 + i;
    AddNpc(6, 0x2222, "Bo");
    Clear();
    Feed(&KPlayer::s2cApplyAddTeam, testsupport::WriteApplyAddTeam(0x2222));
    Feed(&KPlayer::s2cApplyAddTeam, testsupport::WriteApplyAddTeam(0x3333));
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_EQ(Me().m_cTeam.m_sApplyList[0].m_dwNpcID, 5000u);

    // Not in a team: only the own team details are asked for.
    Me().m_cTeam.Release();
    Clear();
    Feed(&KPlayer::s2cApplyAddTeam, testsupport::WriteApplyAddTeam(0x1234));
    EXPECT_EQ(Sent(), Strings{"4E 77 07 00 00"});
    EXPECT_EQ(Me().m_cTeam.m_sApplyList[0].m_dwNpcID, 0u);
    Clear();
    auto shortMsg = testsupport::WriteApplyAddTeam(0x1234);
    // Outside a team a full message would send the 4E request, so the silence here shows that a
    // length of 4 is refused before that.
    Me().s2cApplyAddTeam(shortMsg.data(), 4);
    EXPECT_TRUE(m_Net.packets.empty());
}

TEST_F(Commands, TradeInvitations) {
    // The arguments are a number that comes back as nIndex (43 for the second), the sender's id,
    // and 1 for the game or 0 for a trade. The third sender has no NPC and yields no message,
    // hence two shown out of three.
    Feed(&KPlayer::s2cTradeApplyStart, testsupport::WriteTradeApplyStart(42, 0x1234, 0));
    Feed(&KPlayer::s2cTradeApplyStart, testsupport::WriteTradeApplyStart(43, 0x1234, 1));
    Feed(&KPlayer::s2cTradeApplyStart, testsupport::WriteTradeApplyStart(44, 0x9999, 0));
    auto shown = m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Ann xin phép cùng với Bạn giao dịch!");
    EXPECT_EQ(shown[0].flags, (Bytes{1, 13, 3, 48}));
    EXPECT_EQ(shown[1].text, "Người chơi Ann gửi lời mời oẳn tù tì đến với bạn");
    EXPECT_EQ(shown[1].flags, (Bytes{1, 14, 3, 48}));
    EXPECT_STREQ(shown[1].item.Name, "Ann");
    EXPECT_EQ(shown[1].item.uId, 0x1234u);
    EXPECT_EQ(shown[1].item.nIndex, 43);
    EXPECT_EQ(shown[1].item.nData, 0);
}

TEST_F(Commands, TradeOpensChangesAndCloses) {
    using testsupport::WriteTradeChangeState;
    // Menu state 1: the partner's name only.
    Me().m_cMenuState.m_nState = 1;
    // Opening with state 2 from menu state 1 drops the game flag: the 1 sent ends as m_nTradeParam
    // 0, and the record holds nothing but the name.
    Feed(&KPlayer::s2cTradeChangeState, WriteTradeChangeState(2, 0x1234, 1));
    EXPECT_EQ(Me().m_cMenuState.m_nState, 3);
    EXPECT_EQ(Me().m_cTrade.m_nTradeDest, 0x1234);
    EXPECT_EQ(Me().m_cTrade.m_nTradeParam, 0);
    auto open = m_Notes.Of(CORE_NOTIFY_TRADE_OPEN);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_STREQ(open[0].item.Name, "Ann");
    EXPECT_EQ(open[0].item.uId + open[0].item.nIndex + open[0].item.nData + open[0].item.nGroupValue, 0u);
    EXPECT_EQ(open[0].p2, 0);

    // Menu state 3: a second opening changes nothing, a close ends it.
    Clear();
    Feed(&KPlayer::s2cTradeChangeState, WriteTradeChangeState(2, 0x1234, 0));
    EXPECT_TRUE(m_Notes.notes.empty());
    // State 0 closes: menu state and m_nIsTrading both go back to 0. If m_nIsTrading stayed set,
    // StartTrade would refuse the opening that follows.
    Feed(&KPlayer::s2cTradeChangeState, WriteTradeChangeState(0, 0, 0));
    EXPECT_EQ(Me().m_cMenuState.m_nState, 0);
    EXPECT_EQ(m_Notes.Ids(), (std::vector<unsigned>{CORE_NOTIFY_TRADE_STATE}));
    EXPECT_EQ(Me().m_cTrade.m_nIsTrading, 0) << "the next trade can start";

    // Menu state 0 with the game flag: the full partner record; a seated player stands up.
    Clear();
    MyNpc().m_Doing = do_sit;
    Feed(&KPlayer::s2cTradeChangeState, WriteTradeChangeState(2, 0x1234, 1));
    open = m_Notes.Of(CORE_NOTIFY_TRADE_OPEN);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_STREQ(open[0].item.Name, "Ann");
    EXPECT_EQ(open[0].item.uId, 0x1234u);
    EXPECT_EQ(open[0].item.nIndex, kAnn);
    EXPECT_EQ(open[0].item.nData, 30);
    EXPECT_EQ(open[0].p2, 1);
    EXPECT_EQ(Me().m_cTrade.m_nTradeParam, 1);
    EXPECT_EQ(MyNpc().m_Command, do_stand);

    // The partner's money, then a cancelled game.
    Clear();
    // The amount goes to the peer's trade room and reaches the interface as kind 1 with the sum,
    // 500, in the index field.
    Feed(&KPlayer::s2cTradeMoneySync, testsupport::WriteTradeMoneySync(500));
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_TRADE_PEER), 500);
    auto peer = m_Notes.Of(CORE_NOTIFY_TRADE_PEER_CHANGED);
    ASSERT_EQ(peer.size(), 1u);
    EXPECT_EQ(peer[0].obj.nKind, 1);
    EXPECT_EQ(peer[0].obj.nIndex, 500);
    EXPECT_EQ(peer[0].p2, 0);

    Clear();
    // Both marks are set so that decision 2 has something to clear. It notifies with p2 1 and
    // keeps the trade open, whereas decision 0 below notifies with p2 0 and closes it.
    Me().m_cTrade.m_nTradeLock = Me().m_cTrade.m_nTradeState = 1;
    Feed(&KPlayer::s2cTradeDecision, testsupport::WriteTradeDecision(2));
    EXPECT_EQ(Me().m_cTrade.m_nTradeLock + Me().m_cTrade.m_nTradeState, 0);
    EXPECT_EQ(m_Notes.Ids(), (std::vector<unsigned>{CORE_NOTIFY_TRADE_END}));
    EXPECT_EQ(m_Notes.notes[0].p2, 1);
    EXPECT_EQ(Me().m_cMenuState.m_nState, 3) << "still open";

    Clear();
    // The game flag stored at the opening picks this wording; the same decision after a plain
    // trade, near the end of the test, reports a failed trade.
    Feed(&KPlayer::s2cTradeDecision, testsupport::WriteTradeDecision(0));
    EXPECT_EQ(m_Notes.Texts(), Strings{"Bạn cùng với Ann hủy bỏ oẳn tù tì"});
    EXPECT_EQ(Me().m_cMenuState.m_nState, 0);
    EXPECT_EQ(Me().m_cTrade.m_nIsTrading, 0);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_TRADE_PEER), 0) << "the partner's room is gone";
    auto end = m_Notes.Of(CORE_NOTIFY_TRADE_END);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].p2, 0);

    // Outside a trade, 0 and 2 are ignored; 5 always is.
    Clear();
    for (uint8_t v : {0, 2, 5})
        Feed(&KPlayer::s2cTradeDecision, testsupport::WriteTradeDecision(v));
    EXPECT_TRUE(m_Notes.notes.empty());

    // A finished trade.
    Feed(&KPlayer::s2cTradeChangeState, WriteTradeChangeState(2, 0x1234, 0));
    Clear();
    Feed(&KPlayer::s2cTradeDecision, testsupport::WriteTradeDecision(1));
    EXPECT_EQ(m_Notes.Texts(), Strings{"Bạn cùng với Ann giao dịch thành công"});
    EXPECT_EQ(m_Notes.notes.back().id, unsigned(CORE_NOTIFY_TRADE_END));
    EXPECT_EQ(Me().m_cMenuState.m_nState, 0);

    // A failed trade names it so; menu states above 3 ignore change messages.
    Feed(&KPlayer::s2cTradeChangeState, WriteTradeChangeState(2, 0x1234, 0));
    Clear();
    Feed(&KPlayer::s2cTradeDecision, testsupport::WriteTradeDecision(0));
    EXPECT_EQ(m_Notes.Texts(), Strings{"Bạn cùng với Ann giao dịch thất bại"});
    // The menu must stay at 4: neither a close nor an opening may overwrite it.
    Me().m_cMenuState.m_nState = 4;
    Clear();
    for (uint8_t s : {0, 2})
        Feed(&KPlayer::s2cTradeChangeState, WriteTradeChangeState(s, 0x1234, 0));
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_EQ(Me().m_cMenuState.m_nState, 4);
}

} // namespace
