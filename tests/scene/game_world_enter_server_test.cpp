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
#include "support/chat_msg_writer.h"
#include "support/core_fakes.h"
#include "support/scene_harness.h"
#include "support/scene_opens.h"
#include "support/scene_servers.h"
#include "support/world_msg_writer.h"
#include "ui/base/scene_table.h"

namespace {

using testsupport::SceneHarness;

// Sub-ids of the server's client notice.
enum { NOTIFY_QUIT_GAME = 0, NOTIFY_EQUIP_EXPAND = 1, NOTIFY_LOCK_STATE = 3 };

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
    // Frames without time passing until done() holds; false after the bound.
    template <class F> bool StepUntil(F done, int nFrames = 400) {
        for (int i = 0; i < nFrames; ++i) {
            h.step(1, 0);
            if (done())
                return true;
            usleep(2000);
        }
        return false;
    }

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
    for (size_t i = 1; i <= 2; ++i) {
        net.game.sendFrame(testsupport::SyncEndMsg());
        // The server hears the acknowledgement and, the skill bar being read from the tasks, the
        // slot of skill 123 (unknown here) cleared, among the scene's own requests.
        const C2S_SET_TASK_SYNC clear{C2S_SET_TASK, 0, 262};
        const auto *pClear = reinterpret_cast<const uint8_t *>(&clear);
        const testsupport::Bytes cleared(pClear, pClear + sizeof clear);
        bool bAck = false, bCleared = false;
        ASSERT_TRUE(StepUntil([&] {
            testsupport::Bytes b;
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
    SubWorld[0].m_nMapID = 5;
    w->RequestCrossMapPath(11, 100, 200);
    testsupport::Bytes b;
    ASSERT_TRUE(net.game.nextPayload(b, 3000));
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
    h.step();
    EXPECT_EQ(log.Named("KScenePlaceC::SetPathFinder"),
              (std::vector<std::string>{"KScenePlaceC::SetPathFinder 200 200"}));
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
    p.m_nLockState = 0;
    // A normal frame with time passing breathes the world.
    h.step(1, 200000);
    ASSERT_FALSE(log.Named("KScenePlaceC::Breathe").empty());
    log.calls.clear();
    net.game.sendFrame(Joined({testsupport::WriteNotifyClient(NOTIFY_QUIT_GAME, 0),
                               testsupport::WriteNotifyClient(NOTIFY_LOCK_STATE, 7),
                               testsupport::WriteNotifyClient(NOTIFY_EQUIP_EXPAND, 2)}));
    // Every update has logic work due, the one that handles the frame too.
    for (int i = 0; i < 400 && !w->IsLeaving(); ++i) {
        h.step(1, 100000);
        if (!w->IsLeaving())
            usleep(2000);
        if (!w->IsLeaving())
            log.calls.clear();
    }
    ASSERT_TRUE(w->IsLeaving());
    EXPECT_EQ(p.m_nLockState, 0);
    EXPECT_TRUE(log.Named("KScenePlaceC::Breathe").empty());
    EXPECT_FALSE(log.Named("KScenePlaceC::ClosePlace").empty());
    EXPECT_EQ(g_pClient, nullptr);
}

} // namespace
