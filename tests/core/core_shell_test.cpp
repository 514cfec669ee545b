/*
 * Drives the global g_CoreShell as the user interface would and checks three things: the answer,
 * the state left in the player, NPC and auto-play objects, and the exact order of outgoing calls.
 * The fixture puts the player's NPC into fresh pools and connects fakes for the network client and
 * the scene, which write their calls into one recorder. Most actions pass the same gates first,
 * such as the trading state, the index range and the relation to the target, so many tests pair a
 * refused call with an accepted one. The last test calls the facade with no pools at all.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/npc/npc_set.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "npc_skill_fixture.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/npc_builder.h"

namespace {

using Calls = std::vector<std::string>;

const int kMe = 10; // the player's NPC

class Facade : public ::testing::Test {
protected:
    // The recorder is declared before the two fakes that keep its address, and the pools come
    // first because this body already writes to Player and Npc.
    Facade() : m_Net(&m_Rec), m_Place(&m_Rec) {
        g_SetAutoPlay(&m_Brain);
        Player[CLIENT_PLAYER_INDEX].m_nIndex = kMe;
        std::strcpy(Npc[kMe].m_Name, "Me");
        Npc[kMe].m_RegionIndex = 4;
        // Learned skills 5 and 9 (no instances: any level 1..63 may become active).
        Npc[kMe].m_SkillList.m_Skills[1] = KSkillListItem{5, 1, 0, 1, 0, 0, 0, 0};
        Npc[kMe].m_SkillList.m_Skills[2] = KSkillListItem{9, 1, 0, 1, 0, 0, 0, 0};
    }
    // Unregisters the auto-play object before the member behind it is destroyed, since destructor
    // bodies run ahead of member destructors.
    ~Facade() override { g_SetAutoPlay(nullptr); }

    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    KNpc &MyNpc() { return Npc[kMe]; }
    // The recorded calls, without the robot's mode queries of the path stop.
    Calls Acts() const {
        Calls out;
        for (auto &c : m_Rec.calls)
            if (c != "AutoRobotMgr::GetMode")
                out.push_back(c);
        return out;
    }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
    testsupport::FakeNetClient m_Net;
    testsupport::FakeScenePlace m_Place;
    KAutoPlayMarks m_Brain;
    KCoreShell &m_Shell = g_CoreShell;
};

TEST_F(Facade, ProtocolSizes) {
    // Only ids 65 to 253 have a size, and the neighbours 64 and 254 answer -1. The expected values
    // rise by one per id from 1000 at 65, so id 100 gives 1000 + 35 = 1035 and an offset error in
    // the lookup shows at once.
    struct {
        int id, want;
    } cases[] = {{0, -1}, {64, -1}, {254, -1}, {255, -1}, {65, 1000}, {100, 1035}, {253, 1188}};
    for (auto &c : cases)
        EXPECT_EQ(m_Shell.GetProtocolSize(static_cast<uint8_t>(c.id)), c.want) << c.id;

    // The first byte is the message id that the handler reports. A send of zero bytes must not
    // reach the network, so only the 3-byte send is recorded.
    unsigned char msg[3] = {70, 1, 2};
    m_Shell.NetMsgCallbackFunc(msg);
    m_Shell.SendNewDataToServer(msg, 3);
    m_Shell.SendNewDataToServer(msg, 0);
    EXPECT_EQ(m_Rec.calls, (Calls{"ProcessNetMsg 70", "SendPackToServer 3"}));
}

// Directions run from 0 to 63 and modes from 0 to 2. Mode 0 takes its speed from the run status,
// mode 1 uses the walk speed and mode 2 the run speed, while the run status alone picks the
// command sent. Speeds lose their fraction first: 6.9 becomes 6, a step of 12. Direction 5 is
// about 28 degrees, so the step is (-5.7, 10.6), rounded down to (-6, 10).
TEST_F(Facade, Goto) {
    MyNpc().m_CurrentWalkSpeed = 6.9f;
    MyNpc().m_CurrentRunSpeed = 12.5f;
    struct {
        int dir, mode, run;
        Calls want;
    } cases[] = {
        {64, 0, 0, {}},
        {-1, 0, 0, {}},
        {5, 3, 0, {}},
        {5, -1, 0, {}},
        // Steps of 2 x the speed from the map origin.
        {5, 0, 0, {"SendClientCmdWalk -6 10"}},
        {5, 0, 1, {"SendClientCmdRun -12 21"}},
        {5, 1, 1, {"SendClientCmdRun -6 10"}},
        {63, 2, 0, {"SendClientCmdWalk 2 23"}},
    };
    for (auto &c : cases) {
        m_Rec.calls.clear();
        Me().m_RunStatus = c.run;
        // 77 is a marker: an accepted move sets the pending report back to 0, and a refused one
        // must leave it alone.
        Me().m_nPendingReportFrame = 77;
        // Drops the command queued by the previous case, so that every case starts from the same
        // state.
        MyNpc().m_Command = do_none;
        m_Shell.Goto(c.dir, c.mode);
        EXPECT_EQ(Acts(), c.want) << c.dir << " " << c.mode;
        EXPECT_EQ(Me().m_nPendingReportFrame, c.want.empty() ? 77u : 0u) << c.dir << " " << c.mode;
    }
}

// An open trade blocks moving, locking, item moves, and trade and team requests. The lock on NPC 3
// must survive even LockSomeoneAction(0), which would otherwise clear it.
TEST_F(Facade, NothingWhileTrading) {
    Me().m_cMenuState.m_nState = 3;
    MyNpc().m_LockedNpc = 3;
    m_Shell.Goto(5, 0);
    m_Shell.GotoWhere(1, 2, 0);
    EXPECT_EQ(m_Shell.LockSomeoneAction(0), 0);
    EXPECT_EQ(m_Shell.LockSomeoneUseSkill(7, 1), 0);
    EXPECT_EQ(m_Shell.LockObjectAction(0), 0);
    m_Shell.MoveItem(1, 2, 3, 4, 5);
    m_Shell.TradeApplyStart(7, 0);
    m_Shell.__ApplyInviteTeam(7);
    m_Shell.__ApplyAddTeam(7);
    EXPECT_EQ(m_Shell.GetTradeState(), 1);
    EXPECT_EQ(Acts(), Calls{});
    EXPECT_EQ(MyNpc().m_LockedNpc, 3);
}

TEST_F(Facade, GotoWhere) {
    SubWorld[0].m_nViewOriginX = 1000;
    SubWorld[0].m_nViewOriginY = 2000;
    SubWorld[0].m_dwCurrentTime = 10;
    // The modes 3 and 0xFFFFFFFF are both outside the accepted range, so neither call may send
    // anything.
    m_Shell.GotoWhere(100, 50, 3);
    m_Shell.GotoWhere(100, 50, 0xFFFFFFFFu);
    EXPECT_EQ(Acts(), Calls{});

    struct {
        // A manual walk drops the lock only if the manual-attack mark was set and the locked NPC
        // is an enemy. The mark itself is used up in all three cases.
        int mark, relation, wantLocked;
    } cases[] = {{1, relation_enemy, 0}, {1, relation_ally, 7}, {0, relation_enemy, 7}};
    for (auto &c : cases) {
        m_Rec.calls.clear();
        m_Brain.m_bManualAttack = c.mark;
        m_Brain.m_bManualWalk = 0;
        MyNpc().m_LockedNpc = 7;
        testsupport::Relate(kMe, 7, c.relation);
        m_Shell.GotoWhere(100, 50, 1);
        EXPECT_EQ(m_Brain.m_bManualAttack, 0);
        EXPECT_EQ(MyNpc().m_LockedNpc, c.wantLocked) << c.mark << " " << c.relation;
        EXPECT_TRUE(m_Rec.Has("AutoRobotMgr::GetMode")) << "the own path walk stops";
        // The tap is added to the view origin and the vertical sum is doubled: x is 1000 + 100 =
        // 1100 and y is (2000 + 50) * 2 = 4100.
        EXPECT_TRUE(m_Rec.Has("SendClientCmdWalk 1100 4100"));
        // Clears what the accepted walk left behind, so the next case is not held back by it.
        Player[CLIENT_PLAYER_INDEX].m_nPendingReportFrame = 0;
        MyNpc().m_Command = do_none;
        EXPECT_EQ(m_Brain.m_bManualWalk, 1);
    }
}

TEST_F(Facade, StandingAndPositionReports) {
    coretest::PlaceNpcAt(MyNpc(), 300, 400);
    m_Shell.SetNpcCurPos();
    // Set after the first call, so the second call has an after-image to end.
    MyNpc().m_DataRes.m_BlurOn = 1;
    EXPECT_EQ(m_Rec.calls, (Calls{"AutoRobotMgr::GetMode", "SendClientCmdRun 300 400"}));
    m_Shell.SetNpcCurPos();
    EXPECT_EQ(MyNpc().m_DataRes.m_BlurOn, 0) << "standing ends the after-images";
    EXPECT_EQ(MyNpc().m_Command, do_stand) << "queued and run at once";
    EXPECT_EQ(MyNpc().m_Doing, do_stand);

    // Actions on a target first report a walking or running player NPC's position.
    SubWorld[0].m_dwCurrentTime = 41;
    // A report needs a walking or running NPC whose m_RandMoveFrames is not above zero: -2 still
    // reports, 5 does not. The pending frame becomes the current time plus one, 41 + 1 = 42.
    struct {
        int doing, randMove;
        Calls want;
        unsigned int wantFrame;
    } cases[] = {
        {do_walk, 0, {"SendClientCmdWalk 300 400"}, 42},
        {do_run, -2, {"SendClientCmdRun 300 400"}, 42},
        {do_run, 5, {}, 0},
        {do_stand, 0, {}, 0},
    };
    for (auto &c : cases) {
        m_Rec.calls.clear();
        MyNpc().m_Doing = c.doing;
        MyNpc().m_RandMoveFrames = c.randMove;
        // Starts at 0 so that the check below can tell a report, which sets it to 1, from a case
        // without one.
        MyNpc().m_ProcessAI = 0;
        Me().m_nPendingReportFrame = 0;
        EXPECT_EQ(m_Shell.LockObjectAction(9), 1);
        EXPECT_EQ(Acts(), c.want) << c.doing;
        EXPECT_EQ(MyNpc().m_ProcessAI, c.want.empty() ? 0 : 1) << "re-enabled after a report";
        EXPECT_EQ(Me().m_nPendingReportFrame, c.wantFrame) << c.doing;
    }
    EXPECT_EQ(MyNpc().m_LockedObject, 9);
    EXPECT_EQ(m_Brain.m_nCurObject, 9);
    // Index 256 is refused, whereas 0 is a valid request that clears the object lock and answers
    // 1.
    EXPECT_EQ(m_Shell.LockObjectAction(256), 0);
    EXPECT_EQ(m_Shell.LockObjectAction(0), 1);
    EXPECT_EQ(MyNpc().m_LockedObject, 0);
}

TEST_F(Facade, LockSomeoneAction) {
    MyNpc().m_LockedNpc = 3;
    testsupport::Relate(kMe, 7, relation_enemy);
    // An enemy is only selected by this call: the answer is 0 and the old lock on NPC 3 stays.
    // Locking an enemy goes through LockSomeoneUseSkill.
    EXPECT_EQ(m_Shell.LockSomeoneAction(7), 0);
    EXPECT_EQ(MyNpc().m_SelectedNpc, 7);
    EXPECT_EQ(MyNpc().m_LockedNpc, 3);

    // The own NPC can be locked only once task value 239 is set.
    EXPECT_EQ(m_Shell.LockSomeoneAction(kMe), 0);
    Me().m_cTask.SetSaveVal(239, 1);
    EXPECT_EQ(m_Shell.LockSomeoneAction(kMe), 1);
    EXPECT_EQ(MyNpc().m_LockedNpc, kMe);

    testsupport::Relate(kMe, 8, relation_dialog);
    EXPECT_EQ(m_Shell.LockSomeoneAction(8), 1);
    EXPECT_EQ(MyNpc().m_LockedNpc, 8);

    // No target, a negative index and an index past the pool all mean the same: lock and follow
    // are both dropped, and the call counts as done.
    for (int target : {0, -5, 1024}) {
        MyNpc().m_LockedNpc = 3;
        MyNpc().m_FollowNpc = 3;
        EXPECT_EQ(m_Shell.LockSomeoneAction(target), 1) << target;
        EXPECT_EQ(MyNpc().m_LockedNpc, 0);
        EXPECT_EQ(MyNpc().m_FollowNpc, 0);
    }
}

TEST_F(Facade, LockSomeoneUseSkill) {
    testsupport::Relate(kMe, 7, relation_enemy);
    // The own NPC is refused as a skill target, although skill 5 is learned.
    EXPECT_EQ(m_Shell.LockSomeoneUseSkill(kMe, 5), 0);
    EXPECT_EQ(m_Shell.LockSomeoneUseSkill(7, 5), 1);
    EXPECT_EQ(MyNpc().m_ActiveSkill, 5);
    EXPECT_EQ(MyNpc().m_LockedNpc, 7);
    EXPECT_EQ(m_Brain.m_nTargetNpc, 7);

    // Blocked: the brain's own target with the active skill and nothing deferred is refused.
    MyNpc().m_ProcessAI = 0; // a cast is running
    m_Brain.m_bActive = 1;
    EXPECT_EQ(m_Shell.LockSomeoneUseSkill(7, 5), 0);
    EXPECT_EQ(MyNpc().m_DeferredSkill, 0);
    // Skill 6 is not the active skill 5, so the request is kept for after the cast instead of
    // being refused.
    EXPECT_EQ(m_Shell.LockSomeoneUseSkill(7, 6), 1);
    EXPECT_EQ(MyNpc().m_DeferredSkill, 6);

    // Dropping the lock drops the brain's target that the skill set with it, not one of its own.
    EXPECT_EQ(m_Shell.LockSomeoneAction(0), 1);
    EXPECT_EQ(MyNpc().m_LockedNpc, 0);
    EXPECT_EQ(m_Brain.m_nTargetNpc, 0);
    // The brain's target 9 now differs from the locked NPC 7, which marks it as the brain's own
    // choice.
    m_Brain.m_nTargetNpc = 9;
    MyNpc().m_LockedNpc = 7;
    EXPECT_EQ(m_Shell.LockSomeoneAction(0), 1);
    EXPECT_EQ(m_Brain.m_nTargetNpc, 9);

    // An ally is selected but not locked, the counterpart of the enemy case above.
    testsupport::Relate(kMe, 8, relation_ally);
    MyNpc().m_LockedNpc = 0;
    EXPECT_EQ(m_Shell.LockSomeoneUseSkill(8, 6), 0);
    EXPECT_EQ(MyNpc().m_SelectedNpc, 8);
    EXPECT_EQ(MyNpc().m_LockedNpc, 0);
}

TEST_F(Facade, UseSkill) {
    MyNpc().m_ActiveSkill = 4;
    MyNpc().m_ProcessAI = 0; // a cast is running
    // During a cast the call answers 0 yet stores the skill, the point and the target for later.
    // The target -1 is stored unchanged.
    EXPECT_EQ(m_Shell.UseSkill(11, 12, 9, -1), 0);
    EXPECT_EQ(MyNpc().m_DeferredSkill, 9);
    EXPECT_EQ(MyNpc().m_DeferredX, 11);
    EXPECT_EQ(MyNpc().m_DeferredY, 12);
    EXPECT_EQ(MyNpc().m_DeferredTarget, -1);
    // Cleared first, so the next check proves that asking for the already active skill 4 defers
    // nothing.
    MyNpc().m_DeferredSkill = 0;
    EXPECT_EQ(m_Shell.UseSkill(11, 12, 4, 3), 0);
    EXPECT_EQ(MyNpc().m_DeferredSkill, 0);

    // An enemy skill tapped without aim goes to the automatic target help.
    npctest::PlacedSkills skills;
    // Gives skill 9 an instance that can target enemies. The list also needs its owner's index,
    // which the fixture leaves unset.
    skills.Add(9, 1).m_bTargetEnemy = 1;
    MyNpc().m_SkillList.m_nNpcIndex = kMe;
    MyNpc().m_ProcessAI = 1;
    // The answer is 1 because the brain took the skill over; its list must hold 9 exactly once,
    // also after the refused skill 8.
    EXPECT_EQ(m_Shell.UseSkill(11, 12, 9, 3), 1);
    EXPECT_EQ(m_Brain.m_AIUseSkills, std::vector<int>{9});
    EXPECT_EQ(MyNpc().m_ActiveSkill, 9);
    EXPECT_EQ(m_Shell.UseSkill(11, 12, 8, 3), 0) << "skill 8 is not learned";
    EXPECT_EQ(m_Brain.m_AIUseSkills, std::vector<int>{9});
}

TEST_F(Facade, FindNpcs) {
    // NPC 3 shares the name "Me" but has region 0, and the search must still answer index 10. NPC
    // 4 has region -1 and is not found by its name.
    std::strcpy(Npc[3].m_Name, "Me");
    Npc[3].m_RegionIndex = 0;
    std::strcpy(Npc[4].m_Name, "Other");
    Npc[4].m_RegionIndex = -1;
    KUiPlayerItem item{};
    int kind = -1;
    MyNpc().m_Kind = 1;
    MyNpc().m_dwID = 500;
    MyNpc().m_GroupValue = 9;
    EXPECT_EQ(m_Shell.FindSpecialNPC("Me", &item, kind), 1);
    EXPECT_EQ(item.nIndex, kMe);
    EXPECT_EQ(item.uId, 500u);
    EXPECT_EQ(item.nGroupValue, 9);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(m_Shell.FindSpecialNPC("Other", &item, kind), 0);
    EXPECT_EQ(m_Shell.FindSpecialNPC("", &item, kind), 0);
    EXPECT_EQ(m_Shell.FindSpecialNPC(nullptr, &item, kind), 0);
    // The whole name must match, so a leading part such as "M" finds nothing, as do an empty and a
    // null name.
    EXPECT_EQ(m_Shell.FindSpecialNPC("M", &item, kind), 0);
    std::strcpy(Npc[900].m_Name, "Other");
    Npc[900].m_RegionIndex = 8;
    // The record is optional: with a null pointer the call still reports the match.
    EXPECT_EQ(m_Shell.FindSpecialNPC("Other", nullptr, kind), 1);

    // A name that fills its field is cut to 31 characters and a zero. The tap (1, 2) is map
    // point (1, 4) with the view at the origin.
    NpcSet.Init();
    ASSERT_TRUE(NpcSet.TakeIndex(6));
    coretest::PlaceNpcAt(Npc[6], 1, 4);
    std::memset(Npc[6].m_Name, 'a', sizeof(Npc[6].m_Name));
    Npc[6].m_dwID = 66;
    Npc[6].m_Kind = 3;
    Npc[6].SetMenuState(2);
    // The filter value is taken from the NPC set itself, so the tap search is asked for exactly
    // the relation NPC 6 has.
    const int nRelation = NpcSet.GetRelation(kMe, 6);
    // Fills the record with non-zero bytes, so the zero after the 31 characters must be written by
    // the call.
    std::memset(&item, 0x7F, sizeof(item));
    EXPECT_EQ(m_Shell.FindSelectNPC(1, 2, nRelation, false, &item, kind), 1);
    EXPECT_EQ(std::string(item.Name), std::string(31, 'a'));
    EXPECT_EQ(item.uId, 66u);
    EXPECT_EQ(item.nIndex, 6);
    EXPECT_EQ(item.nData, 2);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(Me().m_nSelectedNpc, 0);
    // The fourth argument decides whether the hit is remembered as the player's selection: false
    // above left it at 0, true stores 6. A miss with true clears it again.
    EXPECT_EQ(m_Shell.FindSelectNPC(1, 2, nRelation, true, nullptr, kind), 1);
    EXPECT_EQ(Me().m_nSelectedNpc, 6);
    EXPECT_EQ(m_Shell.FindSelectNPC(200, 2, nRelation, true, &item, kind), 0) << "nothing under the tap";
    EXPECT_EQ(Me().m_nSelectedNpc, 0);
    // Gives up index 6 again, because NpcSet is global and outlives this test.
    NpcSet.Init();

    int idx = 0;
    Me().m_nSelectedObject = 9;
    EXPECT_EQ(m_Shell.FindSelectObject(1, 2, true, idx, kind), 0) << "no object under the tap";
    EXPECT_EQ(Me().m_nSelectedObject, 0);
}

TEST_F(Facade, ChatSpecialPlayer) {
    Npc[5].m_dwID = 78;
    KUiPlayerItem item{};
    // The index is right but the id is 77 instead of 78. Both must agree, so a record that refers
    // to another holder of the slot puts no text over this one's head.
    item.nIndex = 5;
    item.uId = 77;
    EXPECT_EQ(m_Shell.ChatSpecialPlayer(&item, "hi", 2), 0);
    item.nIndex = -1;
    EXPECT_EQ(m_Shell.ChatSpecialPlayer(&item, "hi", 2), 0);
    item.nIndex = 1024;
    EXPECT_EQ(m_Shell.ChatSpecialPlayer(&item, "hi", 2), 0);
    EXPECT_EQ(m_Shell.ChatSpecialPlayer(nullptr, "hi", 2), 0);
    EXPECT_EQ(Npc[5].m_ChatLength, 0);
    item.nIndex = 5;
    item.uId = 78;
    EXPECT_EQ(m_Shell.ChatSpecialPlayer(&item, "hi", 2), 1);
    EXPECT_EQ(std::string(Npc[5].m_ChatText, Npc[5].m_ChatLength), "hi");
}

TEST_F(Facade, OwnValuesAndShortcuts) {
    // Keys 1 to 7 of GetOwnValue read these tasks in this order, and key 0 reads the bag money.
    // Task i holds 100 + i, so key k must answer 99 + k; key 3 reads task 241 and gives 102.
    const int tasks[] = {165, 166, 241, 240, 252, 245, 247};
    for (int i = 0; i < 7; ++i)
        Me().m_cTask.SetSaveVal(tasks[i], 100 + i);
    Me().m_ItemList.Init(CLIENT_PLAYER_INDEX);
    Me().m_ItemList.SetRoomMoney(ITEM_ROOM_BAG, 555);
    EXPECT_EQ(m_Shell.GetOwnValue(0), 555);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(m_Shell.GetOwnValue(k), 99 + k) << k;
    EXPECT_EQ(m_Shell.GetOwnValue(3), 102);
    EXPECT_EQ(m_Shell.GetOwnValue(8), 0);
    EXPECT_EQ(m_Shell.GetOwnValue(-1), 0);
    EXPECT_EQ(m_Shell.GetTaskValue(241), 102);
    EXPECT_EQ(m_Shell.GetTaskValue(-3), 0);

    // 707 is 0x02C3, which appears in the packets below as C3 02 00 00, lowest byte first. The
    // request packets carry this id, not the pool index 7.
    Npc[7].m_dwID = 707;
    testsupport::Relate(kMe, 7, relation_ally);
    EXPECT_EQ(m_Shell.GetNPCRelation(7), relation_ally);
    EXPECT_EQ(m_Shell.GetNPCRelation(1024), 0);
    EXPECT_EQ(m_Shell.GetTradeState(), 0);
    m_Rec.calls.clear();
    m_Shell.__ApplyInviteTeam(7);
    // An index past the pool sends nothing, so only one invitation shows up among the calls.
    m_Shell.__ApplyInviteTeam(1024);
    m_Shell.__ApplyAddTeam(7);
    m_Shell.TradeApplyStart(7, 1);
    m_Shell.MoveItem(1, 2, 3, 4, 5);
    MyNpc().m_TemplateIndex = -2;
    m_Shell.DrawCustom(1, 2, 3, 4, 5);
    m_Shell.SetRepresentAreaSize(960, 640);
    // The invitation and the trade request go out; the NPC shows no open-team mark, so no application.
    EXPECT_EQ(Acts(), (Calls{"SendPackToServer 5", "SendPackToServer 9", "SendClientCmdMoveItem 1 2 3 4 5",
                             "KScenePlaceC::RepresentShellReset", "KScenePlaceC::SetRepresentAreaSize 960 640"}));
    using Bytes = std::vector<unsigned char>;
    EXPECT_EQ(m_Net.packets, (std::vector<Bytes>{{0x68, 0xC3, 0x02, 0, 0}, {0x64, 0xC3, 0x02, 0, 0, 1, 0, 0, 0}}));
}

TEST_F(Facade, OwnSummaryAndCallbackRegistration) {
    Me().m_cFaction.m_nCurFaction = 3;
    KUiNpcSummary summary{};
    // A value that no faction has, so the 3 read back must have been written by the call.
    summary.nFaction = -7;
    EXPECT_EQ(m_Shell.GetGameData(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&summary), 0), 0u);
    EXPECT_EQ(summary.nFaction, 3);
    EXPECT_STREQ(summary.Name, "Me");
    EXPECT_EQ(m_Shell.GetGameData(CORE_DATA_NPC_INFO, 0, 0), 0u);
    EXPECT_EQ(m_Shell.OperationRequest(CORE_OP_PLAYER_ACTION, 0, 0), 1);
    EXPECT_EQ(m_Shell.TeamOperation(CORE_TEAM_GET_MEMBERS, 0, 0), 0);
    EXPECT_EQ(m_Shell.TongOperation(CORE_TONG_IS_MEMBER, 0, 0), 0);

    // The answer is 1 for registering and for removing. Ending with null also leaves no callback
    // behind for later tests.
    EXPECT_EQ(m_Shell.SetCallDataChangedNofify(&g_ClientCallback), 1);
    EXPECT_EQ(l_pDataChangedNotifyFunc, &g_ClientCallback);
    EXPECT_EQ(m_Shell.SetCallDataChangedNofify(nullptr), 1);
    EXPECT_EQ(l_pDataChangedNotifyFunc, nullptr);
}

TEST_F(Facade, Breathe) {
    testsupport::FakeGameWorld world(&m_Rec);
    // With profiling on, samples 12 and 13 enclose the NPC balance and 10 and 11 enclose the scene
    // step. With it off, the same two steps must run in the same order without any samples.
    for (bool profile : {true, false}) {
        m_Rec.calls.clear();
        world.bProfile = profile;
        EXPECT_EQ(m_Shell.Breathe(), 1);
        // Without a map the world step plays no regions.
        Calls want = profile ? Calls{"G1PerfAddSample 12", "KNpcSet::CheckBalance", "G1PerfAddSample 13",
                                     "G1PerfAddSample 10", "KScenePlaceC::Breathe", "G1PerfAddSample 11"}
                             : Calls{"KNpcSet::CheckBalance", "KScenePlaceC::Breathe"};
        EXPECT_EQ(m_Rec.calls, want) << profile;
    }
}

// Uses no fixture, so there is no player or NPC to act on. Every query must answer 0 and no move
// may be sent.
TEST(FacadeWithoutPools, RefusesQuietly) {
    testsupport::StandInRecorder rec;
    KCoreShell &shell = g_CoreShell;
    int kind = 0, idx = 0;
    shell.Goto(5, 0);
    shell.GotoWhere(1, 2, 0);
    shell.SetNpcCurPos();
    EXPECT_EQ(shell.LockSomeoneAction(3), 0);
    EXPECT_EQ(shell.UseSkill(1, 2, 3, 4), 0);
    EXPECT_EQ(shell.FindSelectNPC(1, 2, 8, true, nullptr, kind), 0);
    EXPECT_EQ(shell.FindSelectObject(1, 2, true, idx, kind), 0);
    EXPECT_EQ(shell.FindSpecialNPC("a", nullptr, kind), 0);
    EXPECT_EQ(shell.GetOwnValue(0), 0);
    EXPECT_EQ(rec.Named("SendClientCmdWalk"), Calls{});
    EXPECT_EQ(rec.Named("SendClientCmdRun"), Calls{});
}

} // namespace
