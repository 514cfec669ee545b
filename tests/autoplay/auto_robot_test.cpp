// The auto robot on the NPC world with a loaded obstacle map and a driven wall clock: the
// throttle, waiting for the path, failures, arrival and the character check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "autoplay/auto_robot.h"
#include "autoplay/player_ai_brain.h"
#include "base/code_page.h"
#include "core/world/core_time.h"
#include "core/world/map_obstacle.h"
#include "support/npc_world.h"
#include "support/obstacle_maps.h"

namespace {

constexpr auto kArrived = g_MakeTcvn("Đã đến nơi cần đến.");
constexpr auto kUnreachable = g_MakeTcvn("Nơi này không thể đến!");

int64_t s_nNowMs = 0;
KTimeOfDay Now() {
    return KTimeOfDay{s_nNowMs / 1000, (s_nNowMs % 1000) * 1000};
}

// Drives the robot directly, without stepping the world, so the character stays where it was put.
// The robot, clock, obstacle manager and loop counter are global, so the destructor resets or
// restores them for the next test.
class RobotTest : public ::testing::Test {
protected:
    enum { CELL_X = 83, CELL_Y = 230 };
    RobotTest() : m_nSavedLoop(g_SubWorldSet.m_nLoopRate), robot(AutoRobotMgr::Singleton()) {
        s_nNowMs = 5000000;
        m_pSavedTime = g_SetTimeOfDaySource(Now);
        robot.Restart();
        m_pNpc = &w.AddPlayer(CELL_X * 32 + 4, CELL_Y * 32 + 8);
        std::strcpy(m_pNpc->m_Name, "Anna");
        // Only built here, not yet loaded: a test can still add obstacles before it calls Load.
        map = testsupport::OpenObstacleMap(256, 320);
    }
    ~RobotTest() override {
        robot.Restart();
        g_SetTimeOfDaySource(m_pSavedTime);
        g_MapObstacleMgr.Clear();
        g_SubWorldSet.m_nLoopRate = m_nSavedLoop;
        Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner = 0;
    }
    void Load() {
        ASSERT_TRUE(testsupport::WriteObstacleMapCache(w.dir.path(), SubWorld[0].m_SubWorldID, "walk", map));
        ASSERT_TRUE(g_MapObstacleMgr.LoadMapObstacleBitmap(SubWorld[0].m_SubWorldID, 0));
    }
    // One core loop of the robot.
    void Loop() {
        // Only the loop counter moves; tests that depend on elapsed time must advance s_nNowMs
        // themselves.
        ++g_SubWorldSet.m_nLoopRate;
        robot.Activate();
    }
    // Picks the recorded runs aimed at the character's present position, which is how a stop
    // looks. At the starting point that is "SendClientCmdRun 2660 7368".
    std::vector<std::string> OwnPointRuns() const {
        int x = 0, y = 0;
        m_pNpc->GetMpsPos(&x, &y);
        std::vector<std::string> out;
        for (const std::string &c : w.Named("SendClientCmdRun"))
            if (c == "SendClientCmdRun " + std::to_string(x) + " " + std::to_string(y))
                out.push_back(c);
        return out;
    }

    testsupport::NpcWorld w;
    KNpc *m_pNpc = nullptr;
    ObstacleMapEntry map;
    int m_nSavedLoop;
    KTimeOfDaySource m_pSavedTime = nullptr;
    AutoRobotMgr &robot;
};

// The second call comes 300 ms after the accepted one and is refused, yet its failure flag
// replaces the stored one. The third comes 501 ms after the accepted call but only 201 ms after
// the refused one, so a refusal does not restart the waiting time.
TEST_F(RobotTest, ThrottleRefusesButKeepsTheFailureFlag) {
    Load();
    EXPECT_EQ(robot.AutoRunTo(90, 240, 1, true, false, 1), int(AutoRobotMgr::RUN_TO_ACCEPTED));
    EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_WAIT_PATH));
    const _Coordinate goal = robot.m_Walker.m_Goal;
    s_nNowMs += 300;
    EXPECT_EQ(robot.AutoRunTo(100, 250, 1, false, false, 1), int(AutoRobotMgr::RUN_TO_REFUSED));
    EXPECT_TRUE(robot.m_Walker.m_Goal == goal) << "nothing planned";
    EXPECT_EQ(robot.m_nTargetX, 90);
    EXPECT_EQ(robot.m_bFailMsg, 0) << "the refused call's flag";
    s_nNowMs += 201;
    EXPECT_EQ(robot.AutoRunTo(100, 250, 1, true, false, 1), int(AutoRobotMgr::RUN_TO_ACCEPTED));
    EXPECT_TRUE(robot.m_Walker.m_Goal == (_Coordinate{100, 250}));
}

TEST_F(RobotTest, FailedSearchesReportAndGoIdle) {
    // Must come before Load, which writes the map out; a ring added later would not be in the
    // loaded copy.
    testsupport::RingAround(map, 100, 250);
    Load();
    struct Case {
        const char *name;
        int x, y;
        bool bFailMsg;
    };
    // The last case repeats the closed-off target with the message turned off, so only the flag
    // differs.
    const Case cases[] = {{"unreachable", 100, 250, true},
                          {"outside the map", 100000, 250, true},
                          {"negative", -5, -5, true},
                          {"node size refused", 0, 0, true},
                          {"no message asked", 100, 250, false}};
    Loop(); // the character is known
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.notes.messages.clear();
        // Takes each case past the throttle; otherwise the call would be refused because of the
        // case before it.
        s_nNowMs += 1000;
        // Any non-zero owner will do; it makes the reset to 0 visible.
        Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner = 2;
        const int nSize = std::strcmp(c.name, "node size refused") == 0 ? 4 : 1;
        // A hopeless target is still accepted. The failure shows only in the next loop, which
        // reports it, releases the owner and goes idle.
        ASSERT_EQ(robot.AutoRunTo(c.x, c.y, nSize, c.bFailMsg, true, 1), int(AutoRobotMgr::RUN_TO_ACCEPTED));
        EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_WAIT_PATH));
        Loop();
        EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_IDLE));
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner, 0);
        if (c.bFailMsg) {
            ASSERT_EQ(w.notes.messages.size(), 1u);
            EXPECT_EQ(w.notes.messages[0], kUnreachable.str() + "|0/0/0");
        } else {
            EXPECT_TRUE(w.notes.messages.empty());
        }
    }
}

// The target is the character's own cell, so the path has a single point. The first loop after the
// call turns the found path into a walk, and the second arrives, stops and goes idle.
TEST_F(RobotTest, ArrivalStopsTwiceAndGoesIdleInTheSameLoop) {
    Load();
    Loop();
    Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner = 1;
    ASSERT_EQ(robot.AutoRunTo(CELL_X, CELL_Y, 1, true, false, 1), int(AutoRobotMgr::RUN_TO_ACCEPTED));
    Loop();
    EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_WALK));
    EXPECT_EQ(robot.m_Walker.m_Path.size(), 1u);
    // Leaves only the arriving loop's commands to be counted.
    w.rec.calls.clear();
    Loop();
    EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_IDLE));
    EXPECT_EQ(w.notes.messages, std::vector<std::string>{kArrived.str() + "|0/0/0"});
    EXPECT_EQ(OwnPointRuns().size(), 2u) << "the walker's stop and the robot's";
    // The total equals the count of own-point runs, so no other run was sent in that loop.
    EXPECT_EQ(w.Named("SendClientCmdRun").size(), 2u);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner, 0);
    EXPECT_EQ(robot.m_nTargetX, -1);
}

TEST_F(RobotTest, AnotherCharacterEndsTheWalk) {
    std::strcpy(m_pNpc->m_Name, "AnnaB");
    Load();
    Loop();
    ASSERT_EQ(robot.AutoRunTo(110, 280, 1, true, false, 1), int(AutoRobotMgr::RUN_TO_ACCEPTED));
    Loop();
    Loop();
    ASSERT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_WALK));
    // The name changes in the middle of a walk. A comparison over the new name's length alone
    // would take "Anna" for "AnnaB" and walk on.
    std::strcpy(m_pNpc->m_Name, "Anna"); // a prefix of the stored name is still another one
    Loop();
    EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_IDLE));
    EXPECT_STREQ(robot.m_szRoleName, "Anna");
    EXPECT_TRUE(robot.m_Walker.m_Path.empty());
}

TEST_F(RobotTest, UnfinishedWaitEndsSilentlyAfterAHundredSeconds) {
    Load();
    Loop();
    // The mode is set by hand with no run behind it, so no search result can end the wait and only
    // the time limit is left.
    robot.SetMode(AutoRobotMgr::ROBOT_MODE_WAIT_PATH, AutoRobotMgr::ROBOT_MODE_WALK, 0);
    // Exactly 100000 ms is still within the limit; the robot gives up at 100001.
    s_nNowMs += 100000;
    Loop();
    EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_WAIT_PATH));
    s_nNowMs += 1;
    Loop();
    EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_IDLE));
    EXPECT_TRUE(w.notes.messages.empty());
}

// The search is already done when AutoRunTo returns, with the goal at the front of its path. Going
// idle by hand leaves that result in place, a further loop does not turn it into a walk, and the
// next accepted run replaces it.
TEST_F(RobotTest, IdleWhileWaitingKeepsTheResultUntilTheNextRun) {
    Load();
    Loop();
    ASSERT_EQ(robot.AutoRunTo(90, 240, 1, true, false, 1), int(AutoRobotMgr::RUN_TO_ACCEPTED));
    robot.SetMode(AutoRobotMgr::ROBOT_MODE_IDLE, AutoRobotMgr::ROBOT_MODE_IDLE, 0);
    EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_IDLE));
    EXPECT_TRUE(robot.m_Walker.IsPathFound());
    EXPECT_TRUE(robot.m_Walker.m_Search.GetPath().front() == (_Coordinate{90, 240}));
    Loop();
    EXPECT_TRUE(robot.m_Walker.m_Path.empty());
    s_nNowMs += 600;
    ASSERT_EQ(robot.AutoRunTo(95, 250, 1, true, false, 1), int(AutoRobotMgr::RUN_TO_ACCEPTED));
    EXPECT_TRUE(robot.m_Walker.m_Search.GetPath().front() == (_Coordinate{95, 250}));
    // Mode and flag are checked separately: here the mode is taken and flag 7 is not, while the
    // call with mode 9 keeps the old mode but still stores flag 2.
    robot.SetMode(AutoRobotMgr::ROBOT_MODE_WALK, 1, 7);
    EXPECT_EQ(robot.GetFlag(), int(AutoRobotMgr::ROBOT_FLAG_NONE)) << "flags beyond 1..3 are ignored";
    robot.SetMode(9, 1, 2);
    EXPECT_EQ(robot.GetMode(), int(AutoRobotMgr::ROBOT_MODE_WALK)) << "modes beyond 1..5 are ignored";
    EXPECT_EQ(robot.GetFlag(), 2);
}

// Goes through the player and g_pAutoPlay instead of calling the robot. The brain is registered
// first, and one activation lets the robot learn the character before the path starts.
TEST_F(RobotTest, ThePlayerReachesTheRobotThroughTheBrain) {
    Load();
    KPlayerAIBrain brain;
    brain.Register();
    g_pAutoPlay->RobotActivate();
    Player[CLIENT_PLAYER_INDEX].StartAutoPath(2 * 100, 260, 1);
    EXPECT_EQ(g_pAutoPlay->RobotGetMode(), int(AutoRobotMgr::ROBOT_MODE_WAIT_PATH));
    EXPECT_TRUE(robot.m_Walker.m_Goal == (_Coordinate{100, 260}));
    // Waiting for a path does not count as busy.
    EXPECT_FALSE(g_pAutoPlay->RobotIsBusy());
    ++g_SubWorldSet.m_nLoopRate;
    g_pAutoPlay->RobotActivate();
    EXPECT_EQ(g_pAutoPlay->RobotGetMode(), int(AutoRobotMgr::ROBOT_MODE_WALK));
    const std::vector<std::pair<int, int>> &route = g_pAutoPlay->GetWalkingPos();
    ASSERT_FALSE(route.empty());
    // The route is in map units at the cell's corner, (3200, 8320) for cell (100, 260), and ends
    // with the goal, whereas the search's own path begins with it.
    EXPECT_EQ(route.back(), (std::pair<int, int>(100 * 32, 260 * 32)));
    // Stopping through the player must reach the robot at once: it is idle and the route empty
    // without another loop.
    Player[CLIENT_PLAYER_INDEX].StopAutoPath("User");
    EXPECT_EQ(g_pAutoPlay->RobotGetMode(), int(AutoRobotMgr::ROBOT_MODE_IDLE));
    EXPECT_TRUE(g_pAutoPlay->GetWalkingPos().empty());
    brain.Unregister();
}

} // namespace
