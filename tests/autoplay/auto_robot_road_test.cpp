// The whole walk: a tap's StartAutoPath, core loops that step the robot and the world, run
// commands read on the loopback game server, the character going round a wall through the
// landed movement, and the arrival.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "autoplay/auto_robot.h"
#include "autoplay/player_ai_brain.h"
#include "base/code_page.h"
#include "core/world/core_time.h"
#include "core/world/map_obstacle.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "support/loopback_server.h"
#include "support/npc_world.h"
#include "support/obstacle_maps.h"
#include "support/picture_place.h"

namespace {

constexpr auto kArrived = g_MakeTcvn("Đã đến nơi cần đến.");
constexpr uint8_t kRun = 76;

// Milliseconds moved on by hand. Now() splits them into seconds and microseconds, so 9000055
// becomes 9000 s and 55000 us.
int64_t s_nNowMs = 0;
KTimeOfDay Now() {
    return KTimeOfDay{s_nNowMs / 1000, (s_nNowMs % 1000) * 1000};
}

// Puts a connected client behind the global client pointers, so run commands really cross a
// socket. The server greets and then only receives; what arrived is read afterwards with Drain.
class WireServer {
public:
    WireServer() {
        namespace step = testsupport::step;
        server.reset(new testsupport::LoopbackServer(testsupport::LoopbackServer::Role::Game,
                                                     {step::Hello44(0x0BADF00Du, 0x12345678u), step::Receive(100000)}));
        client.reset(new CGameClient(2, 2, 262144, 131072, 1));
        // Kept as a flag because a gtest ASSERT cannot be used in a constructor; the test asserts
        // it before going on.
        ok = client->ConnectTo("127.0.0.1", server->port()) && client->Startup() == 1;
        g_pClient = client.get();
        g_InstallNetClient();
    }
    ~WireServer() {
        // The globals are cleared before the client is cleaned up, so nothing can reach it through
        // them during teardown.
        g_SetNetClient(nullptr);
        g_pClient = nullptr;
        client->Cleanup(0);
    }
    // The run commands received as (x, y), waiting at most nWaitMs for the first and then until
    // the line has been quiet for a moment (the last ones may still be on their way).
    void Drain(std::vector<std::pair<int, int>> &runs, int nWaitMs) {
        testsupport::Bytes b;
        for (int i = 0; i < 10000 && server->nextPayload(b, nWaitMs); ++i) {
            // The first payload of any kind ends the long wait; from then on 300 ms without one
            // ends the loop.
            nWaitMs = 300;
            // A run command is one command byte and two 32-bit values, nine bytes in all; other
            // payloads are dropped.
            if (b.size() == 9 && b[0] == kRun)
                runs.push_back({Value32(b, 1), Value32(b, 5)});
        }
    }
    static int Value32(const testsupport::Bytes &b, size_t at) {
        // Little endian: E8 03 00 00 gives 1000. The top byte is widened to unsigned first, so the
        // shift cannot overflow a signed int.
        return static_cast<int>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
    }
    std::unique_ptr<testsupport::LoopbackServer> server;
    std::unique_ptr<CGameClient> client;
    bool ok = false;
};

TEST(AutoRobotRoad, WalksRoundAWallAndArrives) {
    testsupport::NpcWorld w;
    // One picture over the 3 x 3 window (cells 64..111 x 192..287): a wall in column 88 from
    // row 222 to 238, between the character at (83, 230) and the target (93, 230).
    std::vector<std::string> rows(96, std::string(48, '.'));
    // Rows and columns are relative to the window's corner: the wall fills rows 30 to 46 of column
    // 24.
    for (int y = 222; y <= 238; ++y)
        rows[y - 192][88 - 64] = '#';
    testsupport::PicturePlace place(w.place, testsupport::NpcWorld::CENTRE_X, testsupport::NpcWorld::CENTRE_Y);
    place.Draw(testsupport::NpcWorld::CENTRE_X - 1, testsupport::NpcWorld::CENTRE_Y - 1, rows);
    // Made from the same rows as the drawn picture, so the map the search uses and the place the
    // character moves in agree on the wall.
    const ObstacleMapEntry map = testsupport::ObstacleMapFromRows(rows, 64, 192);
    ASSERT_TRUE(testsupport::WriteObstacleMapCache(w.dir.path(), SubWorld[0].m_SubWorldID, "walk", map));
    ASSERT_TRUE(g_MapObstacleMgr.LoadMapObstacleBitmap(SubWorld[0].m_SubWorldID, 0));

    KNpc &me = w.AddPlayer(83 * 32 + 16, 230 * 32 + 16);
    std::strcpy(me.m_Name, "Anna");
    me.m_CurrentRunSpeed = 10;
    me.m_CurrentWalkSpeed = 5;
    s_nNowMs = 9000000;
    KTimeOfDaySource pSaved = g_SetTimeOfDaySource(Now);
    AutoRobotMgr &robot = AutoRobotMgr::Singleton();
    robot.Restart();
    KPlayerAIBrain brain;
    brain.Register();
    const int nSavedLoop = g_SubWorldSet.m_nLoopRate;
    {
        WireServer wire;
        ASSERT_TRUE(wire.ok);
        // The robot acts before the world steps, and the clock gains 55 ms a loop, so the limit of
        // 2000 loops is 110 simulated seconds.
        auto loop = [&] {
            ++g_SubWorldSet.m_nLoopRate;
            g_pAutoPlay->RobotActivate();
            w.Step();
            s_nNowMs += 55;
        };
        // Lets the robot learn the character's name before the walk, since a changed name ends
        // one.
        loop();
        // The x argument counts half cells, hence 2 * 93 for column 93; y is in whole cells.
        Player[CLIENT_PLAYER_INDEX].StartAutoPath(2 * 93, 230, 1);
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner, 1);
        int nLoops = 0;
        bool bLeftOfWall = false, bRightOfWall = false;
        for (; nLoops < 2000 && g_pAutoPlay->RobotGetMode() != AutoRobotMgr::ROBOT_MODE_IDLE; ++nLoops) {
            loop();
            int x = 0, y = 0;
            me.GetMpsPos(&x, &y);
            ASSERT_EQ(place.GetObstacleInfo(x, y), 0) << "never inside the wall, loop " << nLoops;
            // Column 88 sets neither flag, so both being true means the character really crossed
            // the wall's column.
            bLeftOfWall |= x / 32 < 88;
            bRightOfWall |= x / 32 > 88;
        }
        EXPECT_LT(nLoops, 2000);
        EXPECT_EQ(g_pAutoPlay->RobotGetMode(), int(AutoRobotMgr::ROBOT_MODE_IDLE));
        int x = 0, y = 0;
        me.GetMpsPos(&x, &y);
        EXPECT_EQ(x / 32, 93);
        EXPECT_EQ(y / 32, 230);
        EXPECT_TRUE(bLeftOfWall && bRightOfWall);
        EXPECT_EQ(w.notes.messages, std::vector<std::string>{kArrived.str() + "|0/0/0"});
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner, 0);

        std::vector<std::pair<int, int>> runs;
        wire.Drain(runs, 5000);
        ASSERT_GE(runs.size(), 4u) << "runs on the way and the two stops";
        // Both stops are sent as runs to the character's own position, so the last two commands
        // equal the arrival point.
        EXPECT_EQ(runs[runs.size() - 1], (std::pair<int, int>(x, y)));
        EXPECT_EQ(runs[runs.size() - 2], (std::pair<int, int>(x, y)));
        bool bRoundTheWall = false;
        // The two stops are left out. A point at y 7088 lies in row 221 and counts as past the
        // upper end.
        for (size_t i = 0; i + 2 < runs.size(); ++i)
            bRoundTheWall |= runs[i].second / 32 < 222 || runs[i].second / 32 > 238;
        EXPECT_TRUE(bRoundTheWall) << "a run point beyond the wall's ends";
    }
    brain.Unregister();
    robot.Restart();
    g_SubWorldSet.m_nLoopRate = nSavedLoop;
    g_SetTimeOfDaySource(pSaved);
    g_MapObstacleMgr.Clear();
}

} // namespace
