/*
 * Checks what one NpcAI step leaves behind, for the player's own NPC and for show NPCs that act by
 * themselves. The player tests set a lock, run a frame through Activate, then read the queued
 * command, packets and recorded calls. The show tests call ProcessShowNpc, DoShowFlee,
 * IsPlayerCome and KeepActiveRange directly; these work on the NPC whose slot is in
 * NpcAI.m_nNpcIdx. State carries over between the steps of a test, so their order matters.
 * Headings run from 0 to 63: 0 is +y, 16 is -x, 48 is +x.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_ai.h"
#include "core/npc/npc_set.h"
#include "npc_skill_fixture.h"
#include "support/npc_builder.h"
#include "support/npc_world.h"

using Calls = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

namespace {

// Region (5, 7) starts at map (2560, 7168); the player stands at P.
constexpr int kX = 2560 + 100;
constexpr int kY = 7168 + 200;

class NpcAi : public ::testing::Test {
protected:
    NpcAi() : me(w.AddPlayer(kX, kY)) {
        w.SetFrame(100);
        Player[CLIENT_PLAYER_INDEX].m_nPendingReportFrame = 0;
    }

    // The AI's frame for the player, with the command queue emptied first.
    void Frame() {
        me.m_Command = do_none;
        Player[CLIENT_PLAYER_INDEX].m_nPendingReportFrame = 0;
        // Emptied before the step, so what is recorded afterwards comes from this frame alone.
        // Locks are left as they are, which lets a test check that one survives or that a request
        // is not repeated.
        w.rec.calls.clear();
        w.net.packets.clear();
        NpcAI.Activate(me.m_Index);
    }
    std::string Queued() const {
        if (me.m_Command == do_none)
            return "none";
        return std::to_string(me.m_Command) + " " + std::to_string(me.m_CommandParam1) + " " +
               std::to_string(me.m_CommandParam2) + " " + std::to_string(me.m_CommandParam3);
    }
    // Builds the text that Queued returns. As c defaults to 0, a walk or run expectation also
    // requires the third parameter to be 0.
    static std::string Cmd(int cmd, int a, int b, int c = 0) {
        return std::to_string(cmd) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    }

    npctest::FixedRandom random;
    npctest::PlacedSkills skills;
    testsupport::NpcWorld w;
    // Bound to the result of w.AddPlayer, so it must stay declared below w: members are
    // initialised in declaration order.
    KNpc &me;
};

} // namespace

TEST_F(NpcAi, WalksToADialogNpcAndAsksForTheDialog) {
    KNpc &t = w.AddNpc(7, 3, 0, kX + 200, kY);
    me.m_LockedNpc = 7;
    Frame();
    EXPECT_EQ(Queued(), Cmd(do_run, kX + 113, kY)) << "87 units short of it";
    EXPECT_TRUE(w.place.bPaintEnabled);

    w.place.obstacles[{kX + 113, kY}] = 1;
    Frame();
    EXPECT_EQ(Queued(), Cmd(do_run, kX + 200, kY)) << "the short point is blocked: onto it";
    w.place.obstacles.clear();

    // Diagonal: the shortened vector is truncated per axis.
    t.SetPos(kX + 200, kY + 100);
    Frame();
    // The distance is about 223.6, which leaves 136.6 after stopping 87 short. Split per axis that
    // is (122.2, 61.1), cut to (122, 61), or 78 and 39 short of the NPC.
    EXPECT_EQ(Queued(), Cmd(do_run, kX + 200 - 78, kY + 100 - 39));

    t.SetPos(kX + 124, kY);
    // Four different bytes make the order visible: the packet is 103, then the id with its lowest
    // byte first.
    t.m_dwID = 0x12345678;
    // The player starts out walking and the NPC faces away, so the stand and the turn to 16 must
    // come from this step.
    me.m_Doing = do_walk;
    me.m_Dir = 48;
    t.m_Dir = 48;
    Frame();
    EXPECT_EQ(me.m_Doing, do_stand);
    EXPECT_EQ(w.net.packets, (std::vector<Bytes>{{103, 0x78, 0x56, 0x34, 0x12}}));
    EXPECT_EQ(me.m_LockedNpc, 0);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nTalkNpc, 7);
    EXPECT_EQ(t.m_Dir, 16) << "the NPC faces the player (-x)";
    Frame();
    EXPECT_EQ(w.net.packets, std::vector<Bytes>{}) << "sent once";
}

TEST_F(NpcAi, AttacksOrApproachesAnEnemy) {
    skills.Add(20, 1);
    npctest::Learn(me, 1, 20, 1);
    me.m_ActiveSkill = 20;
    // The radius decides the step: at 150 units the player runs to the target's exact position,
    // without the 87-unit gap kept from a dialog NPC; at 80 the skill is queued.
    me.m_AttackRadius = 100;
    w.AddNpc(7, 0, 0, kX + 150, kY);
    testsupport::Relate(me.m_Index, 7, relation_enemy);
    ASSERT_EQ(NpcSet.GetRelation(me.m_Index, 7), relation_enemy);
    me.m_LockedNpc = 7;
    Frame();
    EXPECT_EQ(Queued(), Cmd(do_run, kX + 150, kY)) << "walks to the target";

    Npc[7].SetPos(kX + 80, kY);
    Frame();
    // The queued command names the target by -1 and its slot, while the message sent carries the
    // target's m_dwID.
    EXPECT_EQ(Queued(), Cmd(do_skill, 20, -1, 7));
    EXPECT_EQ(w.Named("SendClientCmdSkill"), Calls{"SendClientCmdSkill " + std::to_string(kX) + " " +
                                                   std::to_string(kY) + " 20 -1 " + std::to_string(Npc[7].m_dwID)});
    EXPECT_EQ(me.m_LockedNpc, 7) << "the lock stays";

    // The target is still locked and within the radius, so m_ProcessAI alone holds the skill back.
    me.m_ProcessAI = 0;
    Frame();
    EXPECT_EQ(Queued(), "none") << "no skill may start";
}

TEST_F(NpcAi, FollowsAPlayer) {
    KNpc &t = w.AddNpc(7, 1, -1, kX + 40, kY);
    testsupport::Relate(me.m_Index, 7, relation_ally);
    me.m_FollowNpc = 7;
    // The distances lie on both sides of two limits: up to 48 the player stays, from 49 to 99 it
    // walks, from 100 it runs. The goal is the followed player's own position.
    struct {
        int dx;
        std::string queued;
    } cases[] = {
        {40, "none"},
        {48, "none"},
        {49, Cmd(do_walk, kX + 49, kY)},
        {60, Cmd(do_walk, kX + 60, kY)},
        {99, Cmd(do_walk, kX + 99, kY)},
        {100, Cmd(do_run, kX + 100, kY)},
        {120, Cmd(do_run, kX + 120, kY)},
    };
    for (auto &c : cases) {
        t.SetPos(kX + c.dx, kY);
        me.m_LockedNpc = 7;
        Frame();
        EXPECT_EQ(Queued(), c.queued) << c.dx;
        EXPECT_EQ(me.m_LockedNpc, 7);
    }
    me.m_FollowNpc = 0;
    Frame();
    EXPECT_EQ(Queued(), "none") << "a locked player that is not followed";

    me.m_FollowNpc = 7;
    // Following is on again, yet the flag makes the step drop the lock as well as queue nothing.
    me.m_PlayerSyncFlag2 = 1;
    Frame();
    EXPECT_EQ(Queued(), "none");
    EXPECT_EQ(me.m_LockedNpc, 0);
}

TEST_F(NpcAi, StopsFollowing) {
    KNpc &t = w.AddNpc(7, 0, 0, kX + 150, kY);
    testsupport::Relate(me.m_Index, 7, relation_enemy);
    struct {
        const char *what;
        int lock;
        std::function<void()> set, undo;
    } cases[] = {
        {"dead", 7, [&] { t.m_Doing = do_death; }, [&] { t.m_Doing = do_stand; }},
        {"reviving", 7, [&] { t.m_Doing = do_revive; }, [&] { t.m_Doing = do_stand; }},
        {"hidden", 7, [&] { t.m_HiddenState = 1; }, [&] { t.m_HiddenState = 0; }},
        {"out of the regions", 7, [&] { t.m_RegionIndex = -1; }, [&] { t.m_RegionIndex = 4; }},
        {"no life", 7, [&] { t.m_CurrentLifeMax = 0; }, [&] { t.m_CurrentLifeMax = 100; }},
        {"trading", 7, [&] { Player[CLIENT_PLAYER_INDEX].m_cMenuState.SetState(3); },
         [&] { Player[CLIENT_PLAYER_INDEX].m_cMenuState.SetState(0); }},
        {"slot 1024", 1024, [] {}, [] {}},
    };
    // The undo of the region case writes a fixed 4, so the index the world assigned is kept here
    // and put back after each case; otherwise later cases could fail for the wrong reason.
    const int slot = t.m_RegionIndex;
    for (auto &c : cases) {
        c.set();
        me.m_LockedNpc = c.lock;
        Frame();
        EXPECT_EQ(me.m_LockedNpc, 0) << c.what;
        EXPECT_EQ(Queued(), "none") << c.what;
        c.undo();
        t.m_RegionIndex = slot;
    }
}

TEST_F(NpcAi, PicksUpAnObjectWithinReach) {
    // Reach is a straight-line distance below 400, not a limit per axis: 399² + 28² = 159985 is
    // under 160000, while 283² + 283² = 160178 is over it.
    struct {
        int dx, dy;
        bool reached;
    } cases[] = {{399, 28, true}, {0, 399, true}, {400, 0, false}, {-283, 283, false}};
    for (auto &c : cases) {
        KObj &o = Object[3];
        o.m_nSubWorldID = 0;
        w.World().Mps2Map(kX + c.dx, kY + c.dy, &o.m_nRegionIdx, &o.m_nMapX, &o.m_nMapY, &o.m_nOffX, &o.m_nOffY);
        me.m_LockedObject = 3;
        // The player's object check drops the selection of an object of no kind it acts on.
        Player[CLIENT_PLAYER_INDEX].m_nSelectedObject = 3;
        Frame();
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nSelectedObject, c.reached ? 0 : 3) << c.dx << " " << c.dy;
    }
    // For these indexes the selection keeps its 3, which shows that the object check was not run.
    for (int bad : {256, 1000, -1}) {
        me.m_LockedObject = bad;
        Player[CLIENT_PLAYER_INDEX].m_nSelectedObject = 3;
        Frame();
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nSelectedObject, 3) << bad;
    }
}

TEST_F(NpcAi, OnlyThePlayersNpcRuns) {
    KNpc &n = w.AddNpc(7, 0, 0, kX + 60, kY);
    KNpc &t = w.AddNpc(8, 3, 0, kX + 200, kY);
    // NPC 7 gets both a lock on a dialog NPC and a show mode with speed, so running either
    // behaviour would leave a command. Activate must do no more here than record the slot.
    n.m_LockedNpc = 8;
    n.m_AIMode = 12;
    n.m_AIParams[0] = 5;
    n.m_CurrentWalkSpeed = 5;
    n.m_Command = do_none;
    w.place.bPaintEnabled = false;
    w.rec.calls.clear();
    NpcAI.Activate(7);
    EXPECT_EQ(NpcAI.m_nNpcIdx, 7);
    EXPECT_EQ(n.m_Command, do_none) << "neither following nor a show walk";
    EXPECT_FALSE(w.place.bPaintEnabled);

    me.m_AIMode = 12;
    me.m_AIParams[0] = 5;
    Frame();
    EXPECT_EQ(Queued(), "none") << "the player's step runs no show behaviour";
    (void)t;
}

// ---- show NPCs

namespace {

class ShowNpc : public NpcAi {
protected:
    // ProcessShowNpc takes no argument, so m_nNpcIdx has to point at slot 9 before a test calls
    // it.
    ShowNpc() : n(w.AddNpc(9, 0, 0, kX, kY + 300)) {
        n.m_CurrentWalkSpeed = 5.0f;
        NpcAI.m_nNpcIdx = 9;
        Player[CLIENT_PLAYER_INDEX].m_RunStatus = 0;
    }
    std::string NQueued() const {
        return n.m_Command == do_none ? "none"
                                      : std::to_string(n.m_Command) + " " + std::to_string(n.m_CommandParam1) + " " +
                                            std::to_string(n.m_CommandParam2);
    }
    // Fills the parameters from the first on; the tests' A5 is m_AIParams[4]. Entries not listed
    // keep their old value, and the list must fit the array.
    void SetParams(std::initializer_list<int> a) {
        int i = 0;
        for (int v : a)
            n.m_AIParams[i++] = v;
    }
    KNpc &n;
};

} // namespace

TEST_F(ShowNpc, WalkStraightOnKeepsItsHeading) {
    const int x0 = kX, y0 = kY + 300;
    n.m_AIMode = 13;
    n.m_Dir = 48;
    // A1 = 10 sets the goal, 10 * 1024 = 10240 units along the heading, and the walk frames, 10 /
    // speed 5 = 2, stored in A5. The two 7s show that A5 and A6 are overwritten.
    SetParams({10, 0, 0, 0, 7, 7, 0});
    EXPECT_EQ(NpcAI.ProcessShowNpc(), 1);
    EXPECT_EQ(NQueued(), std::to_string(do_walk) + " " + std::to_string(x0 + 10240) + " " + std::to_string(y0));
    EXPECT_EQ(n.m_AIParams[4], 2);
    EXPECT_EQ(n.m_AIParams[5], 0);
    w.Step(2);
    NpcAI.m_nNpcIdx = 9; // the frames ran the AI for every NPC
    EXPECT_EQ(n.m_Doing, do_walk);
    EXPECT_EQ(n.m_Dir, 48);
    int x = 0, y = 0;
    n.GetMpsPos(&x, &y);
    EXPECT_GT(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(NpcAI.ProcessShowNpc(), 1);
    EXPECT_EQ(n.m_Dir, 48) << "no zig-zag";
    EXPECT_EQ(NQueued(), std::to_string(do_walk) + " " + std::to_string(x + 10240) + " " + std::to_string(y));
}

TEST_F(ShowNpc, FleesAlongThePlayersHeading) {
    me.SetPos(kX, kY + 290);
    me.m_Dir = 0;
    n.m_BaseVisionRadius = 40;
    n.m_CurrentVisionRadius = 80;
    n.m_BaseWalkSpeed = 6;
    n.m_Dir = 20;
    // A7 = 30 is the length of the flight: 30 * 1024 = 30720 units. Its frames use the base speed,
    // 30 / 6 = 5; the current speed of 5 would give 6.
    SetParams({10, 0, 0, 0, 0, 0, 30});
    struct {
        int mode, result;
    } cases[] = {{13, 0}, {15, 0}, {16, 1}};
    for (auto &c : cases) {
        n.m_AIMode = c.mode;
        n.m_Command = do_none;
        n.m_Dir = 20;
        EXPECT_EQ(NpcAI.ProcessShowNpc(), c.result) << c.mode;
        EXPECT_EQ(n.m_Dir, 0) << c.mode;
        EXPECT_EQ(NQueued(),
                  std::to_string(do_walk) + " " + std::to_string(kX) + " " + std::to_string(kY + 300 + 30720))
            << "toward +y, " << c.mode;
        EXPECT_EQ(n.m_AIParams[4], 5) << "30 / 6";
    }

    // Far enough, or too slow to notice: no flight.
    struct {
        int dy, vision, run;
        bool flee;
    } come[] = {{10, 80, 0, true}, {30, 80, 0, false}, {30, 80, 1, true}, {40, 1000, 1, false}, {39, 0, 1, true}};
    // A running player is noticed strictly inside the base radius of 40, whatever the current
    // radius: 39 counts with 0, 40 does not with 1000. A walking one is noticed at 10 but not at
    // 30.
    for (auto &c : come) {
        me.SetPos(kX, kY + 300 - c.dy);
        n.m_CurrentVisionRadius = c.vision;
        Player[CLIENT_PLAYER_INDEX].m_RunStatus = c.run;
        EXPECT_EQ(NpcAI.IsPlayerCome(), c.flee ? me.m_Index : 0) << c.dy << " " << c.vision << " " << c.run;
    }
}

TEST_F(ShowNpc, TurnsAndWalks) {
    n.m_Dir = 10;
    SetParams({3, 2, 5, 0, 0, 0, 20});
    // The heading is not reset between cases, so each dir builds on the one before: 10 + 5 = 15, +
    // 5 = 20, - 5 = 15, + 0 = 15, + 5 = 20, and the standing case leaves 20. Reordering the rows
    // changes the expected values.
    struct {
        int mode;
        int r;
        int dir, height, result;
        bool walks;
    } cases[] = {
        // g_Random(n) is 0 for r = 0 and n - 1 for the largest r.
        {11, 0, 15, 16, 1, true},          {12, 0, 20, 16, 1, true},
        {12, 2147483646, 15, 20, 1, true},                                   // turn negated, height A7 - 4 + 4
        {16, 0, 15, 0, 1, true},                                             // + g_Random(7) = 0
        {14, 0, 20, 0, 1, true},           {14, 858993459, 20, 0, 0, false}, // g_Random(10) = 4: stands
    };
    for (auto &c : cases) {
        npctest::FixedRandom::Set(c.r);
        n.m_AIMode = c.mode;
        n.m_Height = 0;
        n.m_Command = do_none;
        EXPECT_EQ(NpcAI.ProcessShowNpc(), c.result) << c.mode << " " << c.r;
        EXPECT_EQ(n.m_Dir, c.dir) << c.mode << " " << c.r;
        EXPECT_EQ(n.m_Height, c.height) << c.mode << " " << c.r;
        EXPECT_EQ(n.m_Command, c.walks ? do_walk : do_stand) << c.mode << " " << c.r;
    }
    // Modes outside 11 to 17 queue nothing but still return 1.
    for (int mode : {0, 10, 18, -5}) {
        n.m_AIMode = mode;
        n.m_Command = do_none;
        EXPECT_EQ(NpcAI.ProcessShowNpc(), 1) << mode;
        EXPECT_EQ(n.m_Command, do_none) << mode;
    }
}

TEST_F(ShowNpc, WalkFramesWithoutSpeed) {
    n.m_CurrentWalkSpeed = 0;
    // Set once for both modes: 7 and 8 must outlast mode 11 so that mode 12 can be seen to replace
    // them with 0, the frame count used when there is no speed to divide by.
    SetParams({3, 0, 0, 0, 7, 8, 0});
    n.m_AIMode = 11;
    NpcAI.ProcessShowNpc();
    EXPECT_EQ(n.m_AIParams[4], 7) << "type 11 keeps A5 and A6";
    EXPECT_EQ(n.m_AIParams[5], 8);
    n.m_AIMode = 12;
    NpcAI.ProcessShowNpc();
    EXPECT_EQ(n.m_AIParams[4], 0);
    EXPECT_EQ(n.m_AIParams[5], 0);
}

TEST_F(ShowNpc, ExtremeParametersStayInRange) {
    n.m_Dir = 48;
    n.m_AIMode = 12;
    n.m_CurrentWalkSpeed = 0.001f;
    // INT_MAX / 0.001 is far beyond int, hence the saturated frames. The largest random value
    // negates the turn, and -INT_MIN does not fit an int either, yet the heading must end within 0
    // to 63.
    SetParams({INT_MAX, INT_MIN, INT_MIN, 0, 0, 0, INT_MIN});
    npctest::FixedRandom::Set(2147483646);
    EXPECT_EQ(NpcAI.ProcessShowNpc(), 1);
    EXPECT_GE(n.m_Dir, 0);
    EXPECT_LT(n.m_Dir, 64);
    EXPECT_EQ(n.m_AIParams[4], INT_MAX) << "the walk frames saturate";
    EXPECT_EQ(n.m_Height, INT_MIN) << "A7 - 4 + 4 in range";

    SetParams({INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0, 0, INT_MAX});
    n.m_AIMode = 17;
    n.m_ActiveRadius = INT_MIN;
    n.m_OriginX = INT_MAX;
    n.m_OriginY = INT_MIN;
    // The result is not checked; the call has to get through a range test whose radius and origin
    // lie at the limits of int.
    NpcAI.ProcessShowNpc();
    n.m_BaseWalkSpeed = -1;
    me.m_Dir = 48;
    // Called directly, so the player's distance plays no part. Heading 48 sends the goal toward
    // +x, where INT_MAX * 1024 units would overflow.
    EXPECT_EQ(NpcAI.DoShowFlee(me.m_Index), 1);
    EXPECT_EQ(n.m_CommandParam1, INT_MAX) << "the goal is clamped";
    EXPECT_EQ(n.m_AIParams[4], INT_MIN + 1) << "INT_MAX / -1";
}

TEST_F(ShowNpc, KeepsToItsActiveRange) {
    const int ox = kX, oy = kY + 300;
    n.m_AIMode = 17;
    n.m_ActiveRadius = 100;
    n.m_CurrentActiveRadius = 100;
    n.m_OriginX = ox;
    n.m_OriginY = oy;
    SetParams({3, 0, 5, 0, 0, 0, 0});
    // Leaving the range halves the limit, so the NPC does not turn around right at the edge. At
    // 150 > 100 it heads home with limit 50; 60 is still outside; 40 is inside and restores 100;
    // then 60 is allowed again.
    struct {
        int d, result, radius;
        bool home;
    } steps[] = {{150, 0, 50, true}, {60, 0, 50, true}, {40, 1, 100, false}, {60, 1, 100, false}};
    for (auto &s : steps) {
        n.SetPos(ox + s.d, oy);
        n.m_Command = do_none;
        EXPECT_EQ(NpcAI.ProcessShowNpc(), s.result) << s.d;
        EXPECT_EQ(n.m_CurrentActiveRadius, s.radius) << s.d;
        if (s.home) {
            EXPECT_EQ(NQueued(), std::to_string(do_walk) + " " + std::to_string(ox) + " " + std::to_string(oy)) << s.d;
        } else {
            EXPECT_EQ(n.m_Command, do_walk) << s.d;
            EXPECT_NE(n.m_CommandParam1, ox) << "walks on, not home: " << s.d;
        }
    }
    n.SetPos(ox + 150, oy);
    // Returns 1 when it sends the NPC home, the reverse of ProcessShowNpc, which returns 0 then.
    EXPECT_EQ(NpcAI.KeepActiveRange(), 1);
    n.SetPos(ox + 40, oy);
    EXPECT_EQ(NpcAI.KeepActiveRange(), 0);
}
