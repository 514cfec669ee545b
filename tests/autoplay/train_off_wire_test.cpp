// The offline-training push from the brain's settings through the real network client, read
// back on the loopback game server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "autoplay/auto_settings.h"
#include "autoplay/player_ai_brain.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "support/loopback_server.h"
#include "support/message_box_recorder.h"
#include "support/npc_world.h"

namespace {

// First byte of a notify message. The second byte is the notify's number and the next four its
// value, six bytes in all.
constexpr uint8_t kNotify = 119;
constexpr int kSettingRecord = 102;

// g_pClient logged in to a loopback game server that decodes what the client sends; the core
// reaches it through the real network client.
class WireServer {
public:
    // The server must be listening before the client connects, because its port is needed for
    // that. The client becomes g_pClient before g_InstallNetClient runs. When the connection
    // fails, Startup is not called and ok stays false, which the test checks first.
    WireServer() {
        namespace step = testsupport::step;
        server.reset(new testsupport::LoopbackServer(testsupport::LoopbackServer::Role::Game,
                                                     {step::Hello44(0x0BADF00Du, 0x12345678u), step::Receive(1000)}));
        client.reset(new CGameClient(2, 2, 262144, 131072, 1));
        ok = client->ConnectTo("127.0.0.1", server->port()) && client->Startup() == 1;
        g_pClient = client.get();
        g_InstallNetClient();
    }
    // The globals are cleared before the client shuts down, so the core is left with no pointer to
    // a client that is about to be destroyed.
    ~WireServer() {
        g_SetNetClient(nullptr);
        g_pClient = nullptr;
        client->Cleanup(0);
    }
    // Every payload up to and including the start request (notify 8); bounded in count.
    std::vector<testsupport::Bytes> UntilStart() {
        std::vector<testsupport::Bytes> out;
        testsupport::Bytes b;
        for (int i = 0; i < 1000 && server->nextPayload(b, 5000); ++i) {
            out.push_back(b);
            if (b.size() == 6 && b[0] == kNotify && b[1] == 8)
                break;
        }
        return out;
    }
    std::unique_ptr<testsupport::LoopbackServer> server;
    std::unique_ptr<CGameClient> client;
    bool ok = false;
};

// Reads the value from bytes 2 to 5, lowest first. The message must be six bytes long, which the
// caller checks. Key 16 with value 4464 arrives as 119, 102, 0x70, 0x11, 0x10, 0x00.
int Value32(const testsupport::Bytes &b) {
    return static_cast<int>(b[2] | (b[3] << 8) | (b[4] << 16) | (uint32_t(b[5]) << 24));
}

TEST(TrainOffWire, RecordsAndTheLockCodeOnTheServer) {
    testsupport::NpcWorld world;
    testsupport::MessageBoxRecorder boxes;
    KPlayerAIBrain brain;
    KAutoSettings model(brain);
    brain.Register();
    world.AddPlayer(5 * 512 + 100, 7 * 1024 + 200);
    brain.Init(CLIENT_PLAYER_INDEX);
    brain.m_Set.m_nAttackSkill[0] = 53;
    brain.m_Set.m_nLifePotionInterval = 70000;
    Player[CLIENT_PLAYER_INDEX].SetLockState(1);
    model.SetLockCode("1234");
    {
        WireServer wire;
        ASSERT_TRUE(wire.ok);
        g_CoreShell.OperationRequest(CORE_OP_TRAIN_OFF, 0, 0);
        const auto sent = wire.UntilStart();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), (testsupport::Bytes{kNotify, 8, 0, 0, 0, 0}));
        std::vector<std::pair<int, int>> records;
        // Positions in the list of payloads. They start at -1, so a missing end record or a
        // missing lock code fails the comparisons below.
        int nEnd = -1, nCode = -1;
        for (size_t i = 0; i < sent.size(); ++i) {
            const auto &b = sent[i];
            if (b.size() == 6 && b[0] == kNotify && b[1] == kSettingRecord) {
                const uint32_t v = static_cast<uint32_t>(Value32(b));
                records.push_back({int(v >> 16), int(v & 0xFFFF)});
                // Key 599 marks the end of the settings records.
                if ((v >> 16) == 599)
                    nEnd = int(i);
            } else if (std::string(b.begin(), b.end()).find("1234") != std::string::npos) {
                nCode = int(i);
            }
        }
        auto has = [&](int k, int v) {
            return std::find(records.begin(), records.end(), std::make_pair(k, v)) != records.end();
        };
        EXPECT_TRUE(has(1, 53));
        EXPECT_TRUE(has(2, 0));
        // 70000 doesn't fit in 16 bits, so it arrives as 4464 under key 16 and 1 under key 17.
        EXPECT_TRUE(has(16, 4464));
        EXPECT_TRUE(has(17, 1));
        EXPECT_GE(nEnd, 0);
        EXPECT_GT(nCode, nEnd); // the unlock after the end record, before the start request
        // The start request is the last payload, so the code must come at a smaller index.
        EXPECT_LT(nCode, int(sent.size()) - 1);
    }
    brain.Unregister();
}

} // namespace
