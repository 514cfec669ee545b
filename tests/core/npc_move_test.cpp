/*
 * Drives NPC movement through a small test world: walking and running steps, jumps, dashes,
 * turning, teleporting, client move requests and steering round obstacles. Most tests place an NPC
 * at a fixed point of the centre region, set its state fields by hand, call one method and compare
 * position, action and cell mark. Walking goes through the path finder, so tests that call
 * ServeMove first set a destination with TestWalk or Goto and bind the path finder to the NPC's
 * index. Obstacles and traps come from point maps or a predicate in the harness, and outgoing
 * client commands are read back from its call recorder.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>

#include "core/npc/npc.h"
#include "core/npc/npc_find_path.h"
#include "core/world/direction.h"
#include "support/npc_world.h"

namespace {

using Calls = std::vector<std::string>;

// Inside the centre region of the harness window.
constexpr int kX = 2560 + 100;
// Seen from the region corner the point is (100, 200), which is cell (3, 6) at offset (4, 8).
// Tests that add cell-sized offsets rely on this: adding 40 to x lands in the next cell.
constexpr int kY = 7168 + 200;

std::pair<int, int> Pos(const KNpc &n) {
    int x = 0, y = 0;
    n.GetMpsPos(&x, &y);
    return {x, y};
}

// Holds a world per test, since gtest builds a new fixture object for each one, so obstacles and
// recorded calls do not leak through it from test to test.
class NpcMove : public ::testing::Test {
protected:
    testsupport::NpcWorld w;

    // Keeps the recorded calls that begin with SendClientCmd, in order, so other recorded traffic
    // cannot disturb the comparisons. The rfind call with position 0 is a starts-with test.
    Calls Sent() const {
        Calls out;
        for (auto &c : w.rec.calls)
            if (c.rfind("SendClientCmd", 0) == 0)
                out.push_back(c);
        return out;
    }
};

// The wanted counts fit frames * base / speed: a run of 15 frames at base 10 and speed 12.5 gives
// 150 / 12.5 = 12. The walk has one more, 12 * 6 / 6 + 1 = 13, but speed zero must avoid the
// division and give the plain 12.
TEST_F(NpcMove, WalkAndRunFrames) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    struct {
        bool run;
        int base, frames;
        float speed;
        int want;
    } cases[] = {{false, 6, 12, 6.0f, 13}, {false, 6, 12, 0.0f, 12}, {true, 10, 15, 10.0f, 15}, {true, 10, 15, 12.5f, 12}};
    for (auto &c : cases) {
        // Each case must start from standing, because repeating an action already in progress
        // takes a different path, checked after the loop.
        n.m_Doing = do_stand;
        if (c.run) {
            n.m_BaseRunSpeed = c.base;
            n.m_RunFrames = c.frames;
            n.m_CurrentRunSpeed = c.speed;
            n.DoRun();
        } else {
            n.m_BaseWalkSpeed = c.base;
            n.m_WalkFrames = c.frames;
            n.m_CurrentWalkSpeed = c.speed;
            n.DoWalk();
        }
        EXPECT_EQ(n.m_ActionFrames, c.want) << c.run << " " << c.speed;
        EXPECT_EQ(n.m_Doing, c.run ? do_run : do_walk);
    }
    // Running again keeps the frame but sets the animation.
    n.m_CurrentFrame = 4;
    // The last case left the NPC running, so this DoRun is a repeat. The wrong animation is set on
    // purpose to show that the repeat still writes it.
    n.m_ClientAction = cdo_stand;
    n.DoRun();
    EXPECT_EQ(n.m_CurrentFrame, 4);
    EXPECT_EQ(n.m_ClientAction, cdo_run);
    // Hurt NPCs do not start walking.
    n.m_Doing = do_hurt;
    n.DoWalk();
    EXPECT_EQ(n.m_Doing, do_hurt);
}

TEST_F(NpcMove, ServeMoveCapsTheStepAndArrivesExactly) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    n.m_PathFinder.Init(5);
    n.TestWalk(kX + 300, kY);
    n.m_Doing = do_walk;
    // A speed of 40 moves just 31 units, less than a cell width, so one step cannot jump over a
    // whole cell.
    n.ServeMove(40);
    EXPECT_EQ(Pos(n), std::make_pair(kX + 31, kY));
    // Directions count 64 to the circle: 0 points to growing y, 16 to falling x and 48 to growing
    // x.
    EXPECT_EQ(n.m_Dir, 48);
    // Within one step it lands on the destination and stands.
    n.TestWalk(kX + 40, kY + 3);
    // The remaining offset is (9, 3), under 10 units and so shorter than the step of 20. The NPC
    // must take the exact destination instead of overshooting it.
    n.ServeMove(20);
    EXPECT_EQ(Pos(n), std::make_pair(kX + 40, kY + 3));
    EXPECT_EQ(n.m_Doing, do_stand);
    EXPECT_TRUE(w.CellMarked(n));
    // The step is the speed, but 31 (a cell less one) at 32 or more: both sides of the cap.
    for (auto [speed, step] : {std::pair{30, 30}, {31, 31}, {32, 31}, {33, 31}}) {
        n.TestWalk(kX + 31 + 300, kY);
        // Arriving above left the NPC standing, so the walk state is set again. The four steps add
        // up to 123, from kX + 40 to kX + 163, well short of kX + 331, so no arrival shortens a
        // measured step.
        n.m_Doing = do_walk;
        const int x0 = Pos(n).first;
        n.ServeMove(speed);
        EXPECT_EQ(Pos(n).first - x0, step) << "speed " << speed;
    }
}

TEST_F(NpcMove, JumpHeights) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    n.m_PathFinder.Init(5);
    n.m_JumpFrames = 9;
    n.m_JumpDir = 48;
    n.DoJump();
    EXPECT_EQ(n.m_Doing, do_jump);
    EXPECT_EQ(n.m_JumpArc, 40);
    // Nine frames run from 0 to 8: the height is zero at both ends and 10, a quarter of the arc of
    // 40, at the middle frame.
    for (auto [f, h] : {std::pair{0, 0}, {4, 10}, {8, 0}}) {
        n.TestWalk(kX + 400, kY);
        n.m_CurrentFrame = f;
        // A value the jump does not produce here, so the cases that expect zero fail if the height
        // is not written.
        n.m_Height = -7;
        n.ServeJump(5);
        EXPECT_EQ(n.m_Height, h) << f;
    }
}

// The path is sampled in whole steps of the speed. With speed 10, the point at 90 is the first
// inside the obstacle, so the move ends at 80, the last free one. A trap does not block: the move
// ends on the first sample inside it, at 60. A target nearer than one step succeeds with distance
// 0.
TEST_F(NpcMove, TestMovePos) {
    const int x0 = kX, y0 = kY;
    KNpc &n = w.AddNpc(5, 0, 0, x0, y0);
    struct {
        int kind;        // obstacle over x0+88..x0+119, or a trap over x0+56..x0+87 for -1
        // Lets the move pass over obstacles of kind 3, which otherwise stop it just as kind 1
        // does.
        bool overLow;
        int speed, tx, ty;
        bool ok;
        int wantX, wantY, wantDist;
    } cases[] = {
        {1, false, 10, x0 + 200, y0, true, x0 + 80, y0, 80},
        {3, false, 10, x0 + 200, y0, true, x0 + 80, y0, 80},
        {3, true, 10, x0 + 200, y0, true, x0 + 200, y0, 200},
        {7, false, 10, x0 + 200, y0, false, 0, 0, 0},
        {-1, false, 10, x0 + 200, y0, true, x0 + 60, y0, 60},
        {0, false, 33, x0 + 200, y0, false, 0, 0, 0},
        {0, false, 0, x0 + 200, y0, false, 0, 0, 0},
        {0, false, 10, -5, 10, false, 0, 0, 0},
        {0, false, 10, x0 + 5, y0, true, x0, y0, 0},
    };
    for (auto &c : cases) {
        w.place.obstacles.clear();
        w.place.traps.clear();
        for (int x = 0; x < 32; ++x) {
            if (c.kind > 0)
                w.place.obstacles[{x0 + 88 + x, y0}] = c.kind;
            if (c.kind < 0)
                w.place.traps[{x0 + 56 + x, y0}] = 1;
        }
        // All three are passed as variables because the call writes the reached point and distance
        // back. They are compared only on success.
        int x = c.tx, y = c.ty, d = 200;
        EXPECT_EQ(n.TestMovePos(x, y, d, c.speed, c.overLow), c.ok) << c.kind << " " << c.speed;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.wantX, c.wantY)) << c.kind;
            EXPECT_EQ(d, c.wantDist) << c.kind;
        }
    }
}

TEST_F(NpcMove, JumpPlanning) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    n.m_CurrentJumpSpeed = 12;
    n.m_JumpFrameLimit = 40;
    ASSERT_TRUE(n.TestJump(kX, kY + 1000));
    EXPECT_EQ(n.m_JumpFrames, 40);
    // The jump length is cut to whole steps: 1000 % 12 = 4, so it lands 996 away, 83 steps of 12.
    // The frame count is held at the limit of 40.
    EXPECT_EQ(std::make_pair(n.m_DestX, n.m_DestY), std::make_pair(kX, kY + 1000 - 1000 % 12));
    EXPECT_EQ(n.m_JumpDir, 0);
    EXPECT_FALSE(n.TestJump(kX, kY));
    // A low wall is flown over; a high one stops the jump short.
    for (auto [kind, far] : {std::pair{3, true}, {1, false}}) {
        w.place.obstacles.clear();
        for (int x = 0; x < 32; ++x)
            w.place.obstacles[{kX + 60 + x, kY}] = kind;
        ASSERT_TRUE(n.TestJump(kX + 240, kY));
        // The wall covers kX + 60 to kX + 91, so landing beyond kX + 92 means it was cleared.
        EXPECT_EQ(n.m_DestX > kX + 92, far) << n.m_DestX;
        EXPECT_EQ(n.m_DestY, kY);
    }
}

TEST_F(NpcMove, MoveRequests) {
    KNpc &me = w.AddPlayer(kX, kY);
    KPlayer &p = Player[CLIENT_PLAYER_INDEX];
    const unsigned n = 100;
    w.SetFrame(n);
    me.ClientGotoPos(kX + 100, kY, 1);
    EXPECT_EQ(me.m_Command, do_walk);
    EXPECT_EQ(Sent(), Calls{"SendClientCmdWalk 2760 7368"});
    // An accepted request holds back later ones up to and including this frame. Sent at frame 100,
    // it sets 101, so the requests at 100 and 101 are dropped and the one at 102 is taken.
    EXPECT_EQ(p.m_nPendingReportFrame, n + 1);
    for (unsigned f : {n, n + 1}) {
        w.SetFrame(f);
        me.ClientGotoPos(kX + 200, kY, 1);
        EXPECT_EQ(me.m_CommandParam1, kX + 100) << f;
    }
    w.SetFrame(n + 2);
    me.ClientGotoPos(kX + 200, kY, 1);
    EXPECT_EQ(me.m_CommandParam1, kX + 200);
    // Refused while attacking; the same point again changes nothing.
    p.m_nPendingReportFrame = 0;
    // The pending frame was cleared just above, so the refusal here can come only from the attack
    // state and not from the report delay.
    me.m_Doing = do_attack;
    me.ClientGotoPos(kX + 300, kY, 1);
    EXPECT_EQ(me.m_CommandParam1, kX + 200);
    EXPECT_EQ(p.m_nPendingReportFrame, 0u);
    me.m_Doing = do_stand;
    w.rec.calls.clear();
    me.ClientGotoPos(kX + 200, kY, 1);
    EXPECT_EQ(Sent(), Calls{});
    EXPECT_EQ(p.m_nPendingReportFrame, 0u);
    // A deferred skill 210 is forgotten, 211 kept.
    for (auto [skill, kept] : {std::pair{210, false}, {211, true}}) {
        p.m_nPendingReportFrame = 0;
        // Clearing the command keeps the second pass, which asks for the same point, from being
        // dropped as a repeat.
        me.m_Command = do_none;
        me.m_DeferredSkill = skill;
        me.ClientGotoPos(kX + 50, kY, 1);
        EXPECT_EQ(me.m_DeferredSkill != 0, kept) << skill;
    }
    me.m_DeferredSkill = 0;
    // The run choice by mode, run switch and low stamina in PK.
    struct {
        // Mode 2 runs and mode 1 walks whatever the switch says. Mode 0 follows the switch, but
        // walks when stamina is low in PK, as in the case with state 3 and stamina 5.
        int mode, runSwitch, pk, stamina, want;
    } choice[] = {{2, 0, 2, 5, do_run}, {1, 1, 0, 100, do_walk}, {0, 1, 0, 100, do_run},
                  {0, 1, 3, 5, do_walk}, {0, 0, 0, 100, do_walk}};
    for (auto &c : choice) {
        p.m_nPendingReportFrame = 0;
        me.m_Command = do_none;
        p.m_RunStatus = c.runSwitch;
        me.m_PKState = static_cast<uint8_t>(c.pk);
        me.m_CurrentStamina = c.stamina;
        me.ClientGotoPos(kX + 70, kY, c.mode);
        EXPECT_EQ(me.m_Command, c.want) << c.mode << " " << c.runSwitch << " " << c.pk;
    }
    // Stop while walking: the point is reported and the NPC stands at once.
    me.m_PKState = 0;
    // Moves the clock well past the report frame left by the loop, 103 at most, so the stop
    // request is not held back.
    w.SetFrame(n + 50);
    me.m_Command = do_walk;
    me.m_Doing = do_walk;
    w.rec.calls.clear();
    me.ClientGotoPos(kX + 1, kY + 2, 3);
    EXPECT_EQ(Sent(), Calls{"SendClientCmdWalk 2661 7370"});
    EXPECT_EQ(me.m_Doing, do_stand);
    EXPECT_EQ(p.m_nPendingReportFrame, n + 51);
}

TEST_F(NpcMove, SetPos) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    // Setting the current position again is reported as false, like a negative coordinate. Neither
    // disturbs the position or the cell mark.
    EXPECT_FALSE(n.SetPos(kX, kY));
    EXPECT_FALSE(n.SetPos(-1, 500));
    EXPECT_EQ(Pos(n), std::make_pair(kX, kY));
    EXPECT_TRUE(w.CellMarked(n));

    const int nOldSlot = n.m_RegionIndex;
    n.m_Doing = do_walk;
    n.m_ProcessAI = 0;
    n.m_ProcessState = 0;
    ASSERT_TRUE(n.SetPos(kX + 512, kY + 10));
    EXPECT_NE(n.m_RegionIndex, nOldSlot);
    EXPECT_EQ(Pos(n), std::make_pair(kX + 512, kY + 10));
    EXPECT_EQ(n.m_RegionId, w.World().m_Region[n.m_RegionIndex].m_RegionID);
    EXPECT_TRUE(w.CellMarked(n));
    // The shift of 512 is one whole region and the 10 in y stays inside the same cell, so the new
    // cell numbers equal the old ones and can be used to look up the cell that was left.
    EXPECT_FALSE(w.World().m_Region[nOldSlot].IsNpcCellSet(n.m_MapX, n.m_MapY));
    EXPECT_EQ(n.m_Doing, do_stand);
    EXPECT_EQ(n.m_ProcessAI, 1);
    EXPECT_EQ(n.m_ProcessState, 1);

    const int nSlot = n.m_RegionIndex, cx = n.m_MapX, cy = n.m_MapY;
    // Unlike the negative coordinate, a target outside the loaded window also returns false but
    // takes the NPC out of its region. Slot and cell are saved beforehand to check that the old
    // mark is gone.
    EXPECT_FALSE(n.SetPos(kX + 5000, kY));
    EXPECT_EQ(n.m_RegionIndex, -1);
    EXPECT_FALSE(w.World().m_Region[nSlot].IsNpcCellSet(cx, cy));
}

// A target on the very same point has no direction, and the facing becomes -1. Indexes 0, 1024 and
// -3 name no usable target and leave the facing alone.
TEST_F(NpcMove, Turning) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    struct {
        int dx, dy, want;
    } cases[] = {{0, 100, 0}, {-100, 0, 16}, {0, 0, -1}};
    for (auto &c : cases) {
        w.AddNpc(6, 0, 0, kX + c.dx, kY + c.dy);
        n.m_Dir = 7;
        n.TurnTo(6);
        EXPECT_EQ(n.m_Dir, c.want) << c.dx << " " << c.dy;
    }
    for (int other : {0, 1024, -3}) {
        n.m_Dir = 7;
        n.TurnTo(other);
        EXPECT_EQ(n.m_Dir, 7);
    }
}

// The result is 1 at or beyond the distance, 0 below it and -1 when the squared distance is too
// large for a signed 64-bit integer. A span of 3000000000 squares to 9.0e18 and still fits;
// 4294967295 squares to about 1.8e19 and does not.
TEST(NpcFindPath, CheckDistance) {
    struct {
        int x1, y1, x2, y2, d, want;
    } cases[] = {
        {0, 0, 3, 4, 5, 1},
        {0, 0, 3, 4, 6, 0},
        {INT_MIN, 0, INT_MAX, INT_MAX, 10, -1},
        {0, INT_MIN, 0, INT_MAX, 10, -1},
        {0, -1000000000, 0, 1000000000, INT_MAX, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 10, -1},
        {-1500000000, 0, 1500000000, 0, INT_MAX, 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(KNpcFindPath::CheckDistance(c.x1, c.y1, c.x2, c.y2, c.d), c.want) << c.x1 << " " << c.y2;
    // Rounds to the nearest of eight directions and wraps: (60 + 4) / 8 = 8, which is direction 0
    // again, while (11 + 4) / 8 = 1.
    EXPECT_EQ(KNpcFindPath::Dir64To8(60), 0);
    EXPECT_EQ(KNpcFindPath::Dir64To8(11), 1);
    EXPECT_EQ(KNpcFindPath::Dir8To64(7), 56);
}

// Tests the path finder's choice of direction by blocking directions instead of map points. GetDir
// only picks a direction and does not move the NPC, so repeated calls see the same situation.
class Steering : public NpcMove {
protected:
    enum { SPEED = 31, NPC = 5 };
    KNpc *npc = nullptr;
    std::set<int> blocked; // directions whose step is blocked
    void SetUp() override {
        npc = &w.AddNpc(NPC, 0, 0, kX, kY);
        npc->m_PathFinder.Init(NPC);
        // Turns the probed point into a direction from the NPC's present position, so a blocked
        // direction stays blocked wherever the NPC stands.
        w.place.minPredicate = [this](int x, int y) {
            auto [nx, ny] = Pos(*npc);
            const int d = g_GetDirIndex(x - nx, y - ny);
            return blocked.count(d) ? 1 : 0;
        };
    }
    // A destination 200 units away in direction d.
    std::pair<int, int> Dest(int d) const { return {kX + 200 * g_nCos[d] / 1024, kY + 200 * g_nSin[d] / 1024}; }
    // Positions go in with ten fraction bits, hence the shifts, while the destination is in plain
    // map units.
    int Dir(int d, int *pOut) {
        auto [dx, dy] = Dest(d);
        return npc->m_PathFinder.GetDir(kX << 10, kY << 10, 0, dx, dy, SPEED, pOut);
    }
};

TEST_F(Steering, FollowsTheObstacle) {
    // The destination is truncated to whole units, so this confirms that it still reads back as
    // direction 10 before the tests rely on it.
    ASSERT_EQ(g_GetDirIndex(Dest(10).first - kX, Dest(10).second - kY), 10);
    int d = -5;
    // Closer than one step.
    EXPECT_EQ(npc->m_PathFinder.GetDir(kX << 10, kY << 10, 0, kX + 3, kY, SPEED, &d), 0);
    // Returning 0 leaves the output as it was, so callers must not use the direction without
    // looking at the result.
    EXPECT_EQ(d, -5);
    // Straight step free.
    EXPECT_EQ(Dir(10, &d), 1);
    EXPECT_EQ(d, 10);
    EXPECT_EQ(npc->m_PathFinder.m_nFindState, 0);
    blocked = {10};
    EXPECT_EQ(Dir(10, &d), 1);
    EXPECT_EQ(d, 8);
    EXPECT_EQ(npc->m_PathFinder.m_nPathSide, 0);
    EXPECT_EQ(npc->m_PathFinder.m_nFindState, 1);
    // Next blocked frames try 8, 0, 56, 48.
    struct {
        std::set<int> blocked;
        int want;
    } next[] = {{{10, 8, 0, 56}, 48}, {{10, 8}, 0}, {{10}, 8}};
    for (auto &c : next) {
        // The scan starts again at 8 on each call and does not go on from the last direction
        // taken: after 48 and then 0, freeing 8 brings 8 back.
        blocked = c.blocked;
        EXPECT_EQ(Dir(10, &d), 1);
        EXPECT_EQ(d, c.want);
    }
}

// The first blocked call starts following the obstacle and 30 more succeed. Then two calls fail:
// the first ends the following, the second leaves the step counter at zero. The call after that
// starts following afresh.
TEST_F(Steering, GivesUpAfterThirtySteps) {
    blocked = {10};
    int d = 0;
    ASSERT_EQ(Dir(10, &d), 1);
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(Dir(10, &d), 1) << i;
    EXPECT_EQ(Dir(10, &d), 0);
    EXPECT_EQ(npc->m_PathFinder.m_nFindState, 0);
    EXPECT_EQ(Dir(10, &d), 0);
    EXPECT_EQ(npc->m_PathFinder.m_nFindTimes, 0);
    EXPECT_EQ(Dir(10, &d), 1);
    EXPECT_EQ(npc->m_PathFinder.m_nFindState, 1);
}

TEST_F(Steering, ObstacleModes) {
    blocked = {10};
    npc->m_ObstacleMode = 1;
    // Mode 1 ignores the map obstacle in direction 10. The offsets are in 1/1024 units, the scale
    // of the direction tables.
    EXPECT_EQ(npc->m_PathFinder.CheckBarrier(SPEED * g_nCos[10], SPEED * g_nSin[10]), 0);
    // Another NPC in the next cell: blocked with the NPC test, free without.
    blocked.clear();
    w.AddNpc(6, 0, 0, kX + 40, kY);
    for (auto [mode, want] : {std::pair{0, 4}, {2, 0}}) {
        npc->m_ObstacleMode = static_cast<uint8_t>(mode);
        EXPECT_EQ(npc->m_PathFinder.CheckBarrier(40 << 10, 0), want) << mode;
    }
}

TEST_F(Steering, LeavingTheWindowLeavesTheRegion) {
    KNpc &n = w.AddNpc(7, 0, 0, 2048 + 10, kY);
    n.m_PathFinder.Init(7);
    const int nSlot = n.m_RegionIndex, cx = n.m_MapX, cy = n.m_MapY;
    n.TestWalk(1000, kY);
    n.m_Doing = do_walk;
    // The step goes from 2058 to 2038, past 2048, the left edge of the region next to the centre
    // one. The NPC must drop its region and its cell mark together.
    n.ServeMove(20);
    EXPECT_EQ(n.m_RegionIndex, -1);
    EXPECT_FALSE(w.World().m_Region[nSlot].IsNpcCellSet(cx, cy));
}

TEST_F(NpcMove, WalksAroundAWall) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    n.m_PathFinder.Init(5);
    // A wall three cells high across the straight line.
    auto wall = [](int x, int y) { return x >= kX + 140 && x < kX + 172 && y > kY - 48 && y < kY + 48; };
    w.place.minPredicate = [&](int x, int y) { return wall(x, y) ? 1 : 0; };
    n.m_CurrentWalkSpeed = 6;
    n.Goto(kX + 300, kY);
    int frames = 0;
    // The straight way takes 300 / 6 = 50 frames. The bound of 120 leaves room for the detour and
    // ends the loop if the NPC never arrives.
    while (n.m_Doing == do_walk && frames < 120) {
        n.OnWalk();
        ++frames;
        auto [x, y] = Pos(n);
        ASSERT_FALSE(wall(x, y)) << frames;
        ASSERT_TRUE(w.CellMarked(n));
    }
    EXPECT_EQ(Pos(n), std::make_pair(kX + 300, kY));
    EXPECT_EQ(n.m_Doing, do_stand);
}

TEST_F(NpcMove, LowStaminaRunsAsAWalk) {
    KNpc &me = w.AddPlayer(kX, kY);
    me.m_PathFinder.Init(me.m_Index);
    me.m_PKState = 2;
    me.m_CurrentStamina = 10;
    me.m_CurrentRunSpeed = 10;
    me.m_CurrentWalkSpeed = 6;
    me.RunTo(kX + 200, kY);
    // The run is turned into a walk when the frame is served, not when it is requested, and the
    // same frame already moves by the walk speed: 6 units, not 10.
    me.OnRun();
    EXPECT_EQ(me.m_Doing, do_walk);
    EXPECT_EQ(Pos(me), std::make_pair(kX + 6, kY));
}

} // namespace

namespace {

class Reach : public NpcMove {
protected:
    // Blocks the cell holding map point (x, y) at both sample points of the reachability test.
    void Block(int x, int y) {
        const int cx = x - x % 32, cy = y - y % 32;
        w.place.obstacles[{cx + 5, cy + 5}] = 1;
        w.place.obstacles[{cx + 27, cy + 27}] = 1;
    }
    // Looks at one sample point, which is enough because Block sets both.
    bool Blocked(int x, int y) const { return w.place.obstacles.count({x - x % 32 + 5, y - y % 32 + 5}) != 0; }
    bool Access(KNpc &n, int x, int y) {
        int slot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
        w.World().Mps2Map(x, y, &slot, &cx, &cy, &fx, &fy);
        return n.AccessTest(slot, cx, cy);
    }
};

TEST_F(Reach, AccessTest) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    // Every link is recorded on both cells, so the flood never walks back into the start cell.
    EXPECT_FALSE(Access(n, kX, kY));
    EXPECT_TRUE(Access(n, kX + 96, kY));
    // A wall across the row with a way around it.
    for (int dy = -64; dy <= 64; dy += 32)
        Block(kX + 64, kY + dy);
    // The wall is five cells high and open beyond its ends, so the flood can go round it.
    EXPECT_TRUE(Access(n, kX + 96, kY));
    // A closed room around the target.
    for (int dy = -32; dy <= 32; dy += 32) {
        Block(kX + 128 + 32, kY + dy);
        Block(kX + 128 - 32, kY + dy);
    }
    Block(kX + 128, kY - 32);
    Block(kX + 128, kY + 32);
    EXPECT_FALSE(Access(n, kX + 128, kY));
    // Walled in on all sides.
    w.place.obstacles.clear();
    for (auto [dx, dy] : {std::pair{-32, 0}, {32, 0}, {0, -32}, {0, 32}})
        Block(kX + dx, kY + dy);
    EXPECT_FALSE(Access(n, kX, kY));
    // Valid cells run from 0 to 15, as a region is 512 / 32 = 16 cells wide. Bad slots and cells
    // must be refused before they index anything.
    EXPECT_FALSE(n.AccessTest(9, 0, 0));
    EXPECT_FALSE(n.AccessTest(4, 16, 0));
    EXPECT_FALSE(n.AccessTest(4, 0, -1));
}

TEST_F(Reach, AccessWindowIsStrict) {
    // 2663 + 473 = 3136, a cell corner.
    KNpc &n = w.AddNpc(5, 0, 0, 2663, kY);
    EXPECT_TRUE(Access(n, 3136 - 32, kY));
    // A corner exactly 473 away is already outside, while the cell before it, at 3104 - 2663 =
    // 441, is reachable.
    EXPECT_FALSE(Access(n, 3136, kY));
}

TEST_F(Reach, BlurMove) {
    KNpc &n = w.AddNpc(5, 0, 0, kX, kY);
    // Resets the step and destination each time, because DoBlurMove overwrites them. Step 0 plans
    // the dash; step 2, set further down, performs the landing.
    auto dash = [&](int dx, int dy) {
        n.m_ActiveSkill = 1;
        n.m_SkillTargetX = 400;
        n.m_SkillStep = 0;
        n.m_DestSubWorld = 0;
        n.m_DestX = kX + dx;
        n.m_DestY = kY + dy;
        return n.DoBlurMove();
    };
    EXPECT_FALSE(dash(0, 200));
    EXPECT_FALSE(dash(200, 0));
    ASSERT_TRUE(dash(212, 212));
    EXPECT_EQ(std::make_pair(n.m_DestX, n.m_DestY), std::make_pair(kX + 212, kY + 212));
    EXPECT_EQ(n.m_Doing, do_blurmove);
    // Inside a wall block: the first free candidate back toward the NPC.
    for (int dx = -64; dx <= 64; dx += 32)
        for (int dy = -64; dy <= 64; dy += 32)
            Block(kX + 212 + dx, kY + 212 + dy);
    ASSERT_TRUE(dash(212, 212));
    // Candidates go back 7 units on both axes. The blocked square starts at x = 2784, so from 2872
    // it takes 13 steps: 2872 - 91 = 2781. The integer division makes the next comparison fail if
    // the offset is not a whole number of steps.
    const int k = (kX + 212 - n.m_DestX) / 7;
    EXPECT_EQ(std::make_pair(n.m_DestX, n.m_DestY), std::make_pair(kX + 212 - 7 * k, kY + 212 - 7 * k));
    EXPECT_FALSE(Blocked(n.m_DestX, n.m_DestY));
    // One step nearer the target is still inside the block, so the search did not pass over a
    // closer landing point.
    EXPECT_TRUE(Blocked(n.m_DestX + 7, n.m_DestY + 7));
    // The landing.
    const int tx = n.m_DestX, ty = n.m_DestY;
    w.rec.calls.clear();
    n.m_SkillStep = 2;
    EXPECT_TRUE(n.DoBlurMove());
    EXPECT_EQ(Pos(n), std::make_pair(tx, ty));
    EXPECT_TRUE(w.CellMarked(n));
    // The after-image line runs from the start toward the landing, its last image within a step of it.
    EXPECT_LE(std::abs(n.m_DataRes.m_Blur.m_nMapXpos[6] - tx), 6);
    EXPECT_LE(std::abs(n.m_DataRes.m_Blur.m_nMapYpos[6] - ty), 6);
    EXPECT_LT(n.m_DataRes.m_Blur.m_nMapXpos[0], n.m_DataRes.m_Blur.m_nMapXpos[6]);
    EXPECT_EQ(n.m_Doing, do_stand);
    EXPECT_EQ(n.m_SkillStep, 0);
    // A far destination costs no flood fill beyond the window.
    EXPECT_FALSE(dash(2000000000, 2000000000));
}

} // namespace
