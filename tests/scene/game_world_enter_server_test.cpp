// Entering and leaving the world driven by loopback servers: the messages reach the real handlers
// through the scene's own pump and the real facade, and the scene's notices come back through the
// client callback.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/client_protocol.h"
#include "core/world/net_client.h"
#include "core/world/sub_world.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "scene/game_world.h"
#include "scene/joystick.h"
#include "support/chat_msg_writer.h"
#include "support/core_fakes.h"
#include "support/scene_harness.h"
#include "support/scene_opens.h"
#include "support/scene_servers.h"
#include "support/world_msg_writer.h"
#include "ui/base/scene_table.h"
#include "ui/base/trans_scene.h"

namespace {

using testsupport::SceneHarness;

// Sub-ids of the server's client notice.
enum { NOTIFY_QUIT_GAME = 0, NOTIFY_EQUIP_EXPAND = 1, NOTIFY_LOCK_STATE = 3 };

// Packs the messages back to back in the given order with nothing between them, so that one
// sendFrame can carry several and the client meets them in a single read of that frame.
testsupport::Bytes Joined(const std::vector<std::vector<uint8_t>> &msgs) {
    testsupport::Bytes all;
    for (const auto &m : msgs)
        all.insert(all.end(), m.begin(), m.end());
    return all;
}

class GameWorldEnterServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        m_nMapId = SubWorld[0].m_nMapID;
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        w->retain();
        me = &h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100,
                                testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        h.UseRealFacade();
        g_InstallNetClient();
        ASSERT_TRUE(net.ConnectGame());
        g_RegisterSceneFactory(SceneNames::kStart, [] { return eng::Scene::create(); });
    }
    void TearDown() override {
        g_RegisterSceneFactory(SceneNames::kStart, nullptr);
        g_SetNetClient(nullptr);
        h.UseRecordingFacade();
        m_bIsPlayerInGame = 0;
        if (SubWorld)
            SubWorld[0].m_nMapID = m_nMapId;
        if (Player) {
            Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(262, 0);
            Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        }
        if (w)
            w->release();
    }
    // Frames until done() holds, each after micros (none: no logic frame is due); false after
    // the bound.
    template <class F> bool StepUntil(F done, int nFrames = 400, int64_t micros = 0) {
        for (int i = 0; i < nFrames; ++i) {
            h.step(1, micros);
            if (done())
                return true;
            usleep(2000);
        }
        return false;
    }
    // Frames at the frame rate, the logic frames running, until done() holds.
    template <class F> bool PlayUntil(F done) { return StepUntil(done, 1500, SceneHarness::kFrameMicros); }
    bool LoadingScreenShown() const {
        for (eng::Node *c : w->children())
            if (dynamic_cast<KuiTransScene *>(c))
                return true;
        return false;
    }
    // Reads what the game server heard until a walk or run whose target passes pred; the ones
    // before it are dropped. False when none came yet.
    template <class P> bool HeardMove(P pred) {
        testsupport::Bytes b;
        while (net.game.nextPayload(b, 0)) {
            C2S_MOVE_SYNC m{};
            if ((b[0] == C2S_RUN || b[0] == C2S_WALK) && b.size() == sizeof m) {
                std::memcpy(&m, b.data(), sizeof m);
                if (pred(m))
                    return true;
            }
        }
        return false;
    }
    static constexpr int kEastward = 64;

    SceneHarness h;
    testsupport::SceneConnections net;
    GameWorld *w = nullptr;
    KNpc *me = nullptr;
    int m_nMapId = 0;
};

TEST_F(GameWorldEnterServerTest, EverySyncEndStartsTheGameAgain) {
    Player[CLIENT_PLAYER_INDEX].m_cTask.SetSaveVal(262, 1232);
    g_StoreChoiceAccount("acc");
    std::strcpy(m_ClientChoices.szRoleName, "role");
    // The second pass sends the same message to a world that has already started. Both flags begin
    // false again, so an answer to the first sync end cannot satisfy the second.
    for (size_t i = 1; i <= 2; ++i) {
        net.game.sendFrame(testsupport::SyncEndMsg());
        // The server hears the acknowledgement and, the skill bar being read from the tasks, the
        // slot of skill 123 (unknown here) cleared, among the scene's own requests.
        const C2S_SET_TASK_SYNC clear{C2S_SET_TASK, 0, 262};
        // The expected message is compared as raw bytes, so value 0 and task 262 must both match,
        // not just the message id.
        const auto *pClear = reinterpret_cast<const uint8_t *>(&clear);
        const testsupport::Bytes cleared(pClear, pClear + sizeof clear);
        bool bAck = false, bCleared = false;
        ASSERT_TRUE(StepUntil([&] {
            testsupport::Bytes b;
            // Drains what has arrived without waiting. The flags are sticky because the two
            // answers may come in different frames, and other messages are passed over.
            while (net.game.nextPayload(b, 0)) {
                bAck = bAck || b == testsupport::Bytes{C2S_SYNC_END_ACK};
                bCleared = bCleared || b == cleared;
            }
            return bAck && bCleared;
        })) << i;
        // The per-character settings made both kept panels.
        EXPECT_NE(w->childByTag(GW_TAG_AUTO_PLAY), nullptr);
        EXPECT_NE(w->childByTag(GW_TAG_CHAT_CENTRE), nullptr);
    }
}

TEST_F(GameWorldEnterServerTest, CrossMapWalkAsksTheServerAndResumesOnArrival) {
    testsupport::StandInRecorder log;
    testsupport::FakeScenePlace place(&log);
    // The player stands on map 5 and the target is on map 11, so the walk cannot begin at once and
    // has to go through the server.
    SubWorld[0].m_nMapID = 5;
    w->RequestCrossMapPath(11, 100, 200);
    testsupport::Bytes b;
    ASSERT_TRUE(net.game.nextPayload(b, 3000));
    // The id byte is followed by three little-endian 32-bit numbers: 0x0B is map 11, 0x64 is x 100
    // and 0xC8 is y 200.
    EXPECT_EQ(b, (testsupport::Bytes{0x84, 0x0B, 0, 0, 0, 0x64, 0, 0, 0, 0xC8, 0, 0, 0}));
    EXPECT_EQ(b[0], C2S_CROSS_MAP_PATH);
    h.step();
    EXPECT_TRUE(log.Named("KScenePlaceC::SetPathFinder").empty());
    // Standing on map 11 but not yet in a region: still waiting.
    SubWorld[0].m_nMapID = 11;
    const int nRegion = me->m_RegionIndex;
    me->m_RegionIndex = -1;
    h.step();
    EXPECT_TRUE(log.Named("KScenePlaceC::SetPathFinder").empty());
    me->m_RegionIndex = nRegion;
    // Map and region both fit now, so this frame starts the walk. The path finder gets x doubled
    // and y as it is: 100, 200 becomes 200, 200.
    h.step();
    EXPECT_EQ(log.Named("KScenePlaceC::SetPathFinder"),
              (std::vector<std::string>{"KScenePlaceC::SetPathFinder 200 200"}));
}

// The world sent again, as the game server does after the automatic reconnect's game login, puts
// the loading screen up under a finger that holds the stick: the stick goes off while the player
// is placed and on once the logic frames caught up, and the finger, never lifted, walks on.
TEST_F(GameWorldEnterServerTest, AStickHeldThroughAResentWorldWalksOnAfterTheLoadingScreen) {
    m_bIsPlayerInGame = 1;
    Joystick *joy = w->getJoyStick();
    ASSERT_NE(joy, nullptr);
    // The scene was made over the recording facade; in the application the stick has the real one.
    joy->setCoreShell(g_pCoreShell);
    const float fx = joy->centre().x, fy = SceneHarness::kHeight - joy->centre().y;
    const float fOut = fx + 2 * joy->radius();
    int x = 0, y = 0;
    me->GetMpsPos(&x, &y);
    const auto east = [&](const C2S_MOVE_SYNC &m) { return m.nMpsX > x + kEastward; };
    h.engine.touchBegan(1, fx, fy);
    h.engine.touchMoved(1, fOut, fy);
    ASSERT_TRUE(PlayUntil([&] { return HeardMove(east); }));

    testsupport::SyncWorldFields world;
    world.x = world.y = -1; // the map stays as it is
    world.map = SubWorld[0].m_nMapID;
    world.frame = static_cast<int32_t>(SubWorld[0].m_dwCurrentTime);
    net.game.sendFrame(testsupport::SyncWorldMsg(world));
    ASSERT_TRUE(PlayUntil([&] { return LoadingScreenShown(); }));
    ASSERT_TRUE(PlayUntil([&] { return !joy->isActive(); }));
    ASSERT_TRUE(PlayUntil([&] { return !LoadingScreenShown(); }));
    EXPECT_TRUE(joy->isActive());

    // The stop the stick sent going off names where the character has stood since; after it, the
    // finger still down (it keeps telling where it is) walks on east.
    me->GetMpsPos(&x, &y);
    ASSERT_TRUE(
        PlayUntil([&] { return HeardMove([&](const C2S_MOVE_SYNC &m) { return m.nMpsX == x && m.nMpsY == y; }); }));
    EXPECT_TRUE(PlayUntil([&] {
        h.engine.touchMoved(1, fOut, fy);
        return HeardMove(east);
    })) << "the character stands while the stick is held east";
    h.engine.touchEnded(1, fOut, fy);
}

TEST_F(GameWorldEnterServerTest, QuitClosesBothConnections) {
    ASSERT_TRUE(net.ConnectAccount());
    net.game.sendFrame(testsupport::WriteNotifyClient(NOTIFY_QUIT_GAME, 0));
    ASSERT_TRUE(StepUntil([&] { return w->IsLeaving(); }));
    EXPECT_EQ(g_pClient, nullptr);
    EXPECT_EQ(g_pAcclient, nullptr);
    EXPECT_EQ(m_bIsPlayerInGame.load(), 0);
    EXPECT_EQ(m_bIsGameSevConnecting.load(), 0);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    EXPECT_EQ(nPlaceId, NATIVE_PLACE_DEFAULT);
    EXPECT_EQ(nNativePlaceId, NATIVE_PLACE_DEFAULT);
    EXPECT_TRUE(net.game.waitClosedByClient(1, 3000));
    EXPECT_TRUE(net.account.waitClosedByClient(1, 3000));
    ASSERT_FALSE(testsupport::OpenedSceneNames().empty());
    EXPECT_EQ(testsupport::OpenedSceneNames().back(), SceneNames::kStart);
}

TEST_F(GameWorldEnterServerTest, MessagesAfterTheQuitAreNotHandled) {
    testsupport::StandInRecorder log;
    testsupport::FakeScenePlace place(&log);
    KPlayer &p = Player[CLIENT_PLAYER_INDEX];
    // Starts from 0 so that the value 7 sent behind the quit would show if it were handled.
    p.m_nLockState = 0;
    // A normal frame with time passing breathes the world.
    h.step(1, 200000);
    ASSERT_FALSE(log.Named("KScenePlaceC::Breathe").empty());
    // Breathing is now proven to be logged, so an empty list later means that it did not happen.
    log.calls.clear();
    // All three notices travel in one frame with the quit first, so the other two are already in
    // the client's hands when it begins to leave.
    net.game.sendFrame(Joined({testsupport::WriteNotifyClient(NOTIFY_QUIT_GAME, 0),
                               testsupport::WriteNotifyClient(NOTIFY_LOCK_STATE, 7),
                               testsupport::WriteNotifyClient(NOTIFY_EQUIP_EXPAND, 2)}));
    // Every update has logic work due, the one that handles the frame too.
    for (int i = 0; i < 400 && !w->IsLeaving(); ++i) {
        h.step(1, 100000);
        if (!w->IsLeaving())
            usleep(2000);
        // Frames before the quit may breathe as usual. Dropping their calls leaves in the log only
        // those of the frame that handled the quit.
        if (!w->IsLeaving())
            log.calls.clear();
    }
    ASSERT_TRUE(w->IsLeaving());
    EXPECT_EQ(p.m_nLockState, 0);
    // That frame closed the place but never breathed it, although logic work was due: the quit
    // ends the frame's remaining work.
    EXPECT_TRUE(log.Named("KScenePlaceC::Breathe").empty());
    EXPECT_FALSE(log.Named("KScenePlaceC::ClosePlace").empty());
    EXPECT_EQ(g_pClient, nullptr);
}

} // namespace
