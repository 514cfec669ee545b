/*
 * Runs the reconnect over real loopback connections to scripted account and game servers, while
 * the scene's clock moves only when a test ticks it. PumpUntil lets network data through in real
 * time, and TickAt advances the watchdog, which notices losses, counts down and starts attempts.
 * Play sets up a game connection to lose or switch, whereas AttemptNow goes straight to an account
 * login. The account port must be stored in m_ClientChoices or the settings before the attempt's
 * tick, since the attempt takes it from there.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>

#include "core/world/core_shell.h"
#include "net_test_helpers.h"
#include "reconnect_helpers.h"
#include "support/log_capture.h"
#include "support/account_msg_writer.h"
#include "support/login_servers.h"
#include "support/net_messages.h"

using namespace nettest;
using testsupport::AccountScript;
using testsupport::AccountServer;
using testsupport::GameServer;
using testsupport::HexBytes;

namespace {

// All bytes differ, so a key copied from a wrong offset or cut short cannot compare equal.
const uint8_t kKey[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                          0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

// The login a game server should receive: id 0x42, the key in bytes 1 to 16, then 48 zero bytes.
// Taking the array by reference lets the compiler check its length.
Bytes GameLogin(const uint8_t (&key)[16]) {
    Bytes b(65, 0);
    b[0] = 0x42;
    std::copy(key, key + 16, b.begin() + 1);
    return b;
}

// Searches from a given popup on, so a text from an earlier phase does not count. Callers pass
// size() - 2 to look at the last two; with fewer popups that wraps to a huge index and the result
// is false.
bool HasPad(const ReconnectScene &scene, const std::string &text, size_t from = 0) {
    for (size_t i = from; i < scene.pads.size(); ++i)
        if (scene.pads[i].text == text)
            return true;
    return false;
}

class ReconnectLoopback : public ReconnectTest {
protected:
    // Runs the scene's pump until the condition holds.
    bool PumpUntil(const std::function<bool()> &cond, int timeoutMs = 5000) {
        return WaitUntil(
            [&] {
                g_PumpNetwork(reconnect, &g_CoreShell);
                return cond();
            },
            timeoutMs);
    }
    // A game connection in play on the server.
    void Play(GameServer &game) {
        CGameClient *pGame = g_InitGameClient();
        ASSERT_TRUE(pGame->ConnectTo("127.0.0.1", game.port()));
        ASSERT_EQ(pGame->Startup(), 1);
        pGame->SetConnected(true);
        m_bIsGameSevConnecting = 1;
        m_bIsPlayerInGame = 1;
        ASSERT_TRUE(WaitUntil([&] { return game.accepted() == 1; }));
    }
    // From a wait that is due: the attempt runs at the tick.
    void AttemptNow() {
        reconnect.m_nReconnectState = CAutoReconnect::RECONNECT_WAIT;
        reconnect.m_nNetDeadline = static_cast<int>(scene.uNow);
        TickAt(scene.uNow + 1);
    }
};

// The parameter picks which of two hellos the account server sends; the rest of the conversation
// must come out the same.
class WholeReconnect : public ReconnectLoopback, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeReconnect, LogsInAgainAndResumes) {
    testsupport::LogCapture logs;
    EventLog events;
    GameServer game;
    AccountScript script;
    script.hello44 = GetParam();
    // The account server hands this port to the client in its notice, so the game server has to be
    // listening before the script is filled in.
    script.noticePort = game.port();
    AccountServer acc(script);
    ASSERT_TRUE(acc.listening() && game.listening());
    m_ClientChoices.nAccountServerPort = acc.port();
    Play(game);

    game.close();
    // Pumping only clears the connected flag. The loss is acted on by the watchdog at the next
    // tick, which is why state 1 is expected after TickAt and not here.
    ASSERT_TRUE(PumpUntil([] { return !g_pClient->IsConnected(); }));
    const uint32_t T = scene.uNow + 1;
    TickAt(T);
    EXPECT_EQ(reconnect.m_nReconnectState, 1);
    EXPECT_EQ(scene.LastText(), Tcvn("Bạn bị mất kết nối, hệ thống sẽ tự kết nối lại..."));
    EXPECT_EQ(scene.LastPad()->kind, -4);
    EXPECT_EQ(g_pClient, nullptr);
    for (int i = 1; i <= 15; ++i) {
        TickAt(T + i);
        EXPECT_EQ(scene.LastText(), Countdown(16 - i));
        EXPECT_EQ(scene.LastPad()->kind, -3);
    }
    // The tick at T + 16 opens two popups in a row, one when the attempt starts and one when the
    // login goes out, so LastText alone would miss the first.
    const size_t before = scene.pads.size();
    TickAt(T + 16);
    ASSERT_EQ(scene.pads.size(), before + 2);
    EXPECT_EQ(scene.pads[before].text, Tcvn("Đang tự kết nối lại..."));
    EXPECT_EQ(scene.pads[before + 1].text, Tcvn("Đang xác thực tài khoản và mật khẩu"));
    EXPECT_EQ(reconnect.m_nReconnectState, 2);
    EXPECT_EQ(reconnect.m_nReconnectStep, 2);

    Bytes login;
    ASSERT_TRUE(acc.nextPayload(login));
    // One id byte plus the 202 bytes that the length field states, 0xCA with the low byte first.
    // The account starts at 7 and the digest 32 bytes later, at 39.
    ASSERT_EQ(login.size(), 203u);
    EXPECT_EQ(Bytes(login.begin(), login.begin() + 7), HexBytes("20CA0000000500"));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&login[7])), kAccount);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&login[39])), kDigest);
    EXPECT_EQ(Bytes(login.begin() + 103, login.begin() + 107), HexBytes("F8F516AB"));
    EXPECT_EQ(Bytes(login.begin() + 107, login.begin() + 120), HexBytes("52010000E80700000000000000"));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&login[151])), "4B31-9C05-E27A");
    EXPECT_EQ(Bytes(login.begin() + 191, login.begin() + 194), HexBytes("000000"));

    // The server answers at once, so the whole conversation may pass within one pump.
    const size_t afterLogin = scene.pads.size();
    ASSERT_TRUE(PumpUntil([&] { return reconnect.m_nReconnectState == 0; }));
    EXPECT_TRUE(HasPad(scene, Tcvn("Đang lấy thông tin nhân vật"), afterLogin));
    EXPECT_EQ(reconnect.m_nReconnectStep, 7);
    // The scene only records the sleep, so the test does not lose the second.
    EXPECT_EQ(scene.sleeps, std::vector<int>{1000});
    EXPECT_EQ(m_nNumRole, 1);
    Bytes choice;
    ASSERT_TRUE(acc.nextPayload(choice));
    // Id 0x23, four zero bytes and the role name "Kiem" in hex, padded with zeros to 37 bytes: 1 +
    // 4 + a 32-byte name field.
    Bytes expectChoice = HexBytes("23000000004B69656D");
    expectChoice.resize(37, 0);
    EXPECT_EQ(choice, expectChoice);

    Bytes gameLogin;
    ASSERT_TRUE(game.nextPayload(gameLogin));
    // The ticket from the account server's notice must reach the game server unchanged as the
    // login key.
    EXPECT_EQ(gameLogin, GameLogin(script.ticket));
    EXPECT_FALSE(scene.bPadOpen);
    EXPECT_FALSE(reconnect.m_bReconnectPadShown);
    EXPECT_EQ(static_cast<uint32_t>(reconnect.m_nNetDeadline), scene.uNow + 10);
    // The account connection is dropped once the game connection takes over. The server sees that
    // close, and a single accept shows that one login was enough.
    EXPECT_EQ(g_pAcclient, nullptr);
    ASSERT_NE(g_pClient, nullptr);
    EXPECT_TRUE(g_pClient->IsConnected());
    EXPECT_TRUE(acc.waitClosedByClient(1));
    EXPECT_EQ(acc.accepted(), 1);

    // Nothing secret reached the log or the analytics.
    for (const std::string &line : logs.lines()) {
        EXPECT_EQ(line.find(kAccount), std::string::npos) << line;
        EXPECT_EQ(line.find(kDigest), std::string::npos) << line;
    }
    for (const auto &e : events.all()) {
        EXPECT_EQ(e.name.find(kAccount), std::string::npos) << e.name;
        EXPECT_EQ(e.name.find(kDigest), std::string::npos) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Hellos, WholeReconnect, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Hello44" : "Hello34"; });

// A version 4 answer is ignored, so the attempt neither fails nor advances; only its 15-second
// deadline leads to another try.
TEST_F(ReconnectLoopback, IgnoredLoginAnswerWaitsForTheDeadline) {
    AccountScript script;
    script.version = 4;
    AccountServer acc(script);
    m_ClientChoices.nAccountServerPort = acc.port();
    AttemptNow();
    const uint32_t attempt = scene.uNow;
    ASSERT_EQ(reconnect.m_nReconnectState, 2);
    Bytes login;
    ASSERT_TRUE(acc.nextPayload(login));
    // The answer arrives and is dropped.
    PumpUntil([] { return false; }, 300);
    // The pump above has a condition that never holds, so it runs its full 300 ms and gives the
    // answer time to arrive.
    EXPECT_EQ(reconnect.m_nReconnectStep, 2);
    EXPECT_EQ(scene.LastText(), Tcvn("Đang xác thực tài khoản và mật khẩu"));
    for (int i = 1; i <= 15; ++i) {
        TickAt(attempt + i);
        EXPECT_EQ(scene.LastText(), Countdown(16 - i));
    }
    // Counting down opens no connection of its own; the second one comes with the tick at attempt
    // + 16.
    EXPECT_EQ(acc.accepted(), 1);
    TickAt(attempt + 16);
    EXPECT_TRUE(HasPad(scene, Tcvn("Đang tự kết nối lại..."), scene.pads.size() - 2));
    EXPECT_EQ(reconnect.m_nReconnectState, 2);
    EXPECT_TRUE(WaitUntil([&] { return acc.accepted() == 2; }));
}

// A refused connect falls back to waiting at once: state 1 with a fresh 15-second deadline, and
// the account client object stays allocated for the time being.
TEST_F(ReconnectLoopback, UnreachableAccountServerKeepsWaiting) {
    m_ClientChoices.nAccountServerPort = testsupport::UnusedLoopbackPort();
    AttemptNow();
    ASSERT_GE(scene.pads.size(), 2u);
    EXPECT_EQ(scene.pads[scene.pads.size() - 2].text, Tcvn("Đang tự kết nối lại..."));
    EXPECT_EQ(scene.LastText(), Tcvn("Kết nối máy chủ thất bại"));
    EXPECT_EQ(scene.LastPad()->kind, -4);
    EXPECT_EQ(reconnect.m_nReconnectState, 1);
    EXPECT_EQ(static_cast<uint32_t>(reconnect.m_nNetDeadline), scene.uNow + 15);
    ASSERT_NE(g_pAcclient, nullptr);

    // Without a remembered port the setting names it.
    AccountServer acc(AccountScript{});
    m_ClientChoices.nAccountServerPort = 0;
    host::setSetting(kSettingAccountPort, std::to_string(acc.port()));
    // The deadline is uNow + 15, so 16 seconds on is the first tick that may try again, this time
    // with the port from the settings.
    TickAt(scene.uNow + 16);
    EXPECT_EQ(reconnect.m_nReconnectState, 2);
    EXPECT_TRUE(WaitUntil([&] { return acc.accepted() == 1; }));
}

// The account login succeeds, but the game port in the notice refuses. The reconnect stays in
// state 2, keeps an unconnected game client and starts over from the account login after the
// deadline.
TEST_F(ReconnectLoopback, NoticeForAClosedGamePort) {
    AccountScript script;
    script.noticePort = testsupport::UnusedLoopbackPort();
    AccountServer acc(script);
    m_ClientChoices.nAccountServerPort = acc.port();
    AttemptNow();
    ASSERT_TRUE(PumpUntil([&] { return reconnect.m_nReconnectStep == 7 && !scene.sleeps.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return scene.LastText() == Tcvn("Kết nối máy chủ thất bại"); }));
    EXPECT_EQ(reconnect.m_nReconnectState, 2);
    EXPECT_EQ(static_cast<uint32_t>(reconnect.m_nNetDeadline), scene.uNow + 15);
    ASSERT_NE(g_pClient, nullptr);
    EXPECT_FALSE(g_pClient->IsConnected());
    // Jumps 15 seconds in one tick. The countdown is worked out from the clock and not from the
    // number of ticks, so it shows 1 straight away, and one more second starts the next attempt.
    TickAt(scene.uNow + 15);
    EXPECT_EQ(scene.LastText(), Countdown(1));
    TickAt(scene.uNow + 1);
    EXPECT_TRUE(HasPad(scene, Tcvn("Đang tự kết nối lại..."), scene.pads.size() - 2));
}

TEST_F(ReconnectLoopback, SwitchMovesTheGameConnection) {
    testsupport::LogCapture logs;
    GameServer first, second;
    Play(first);
    first.sendFrame(testsupport::WriteSwitchGameServer(kKey, 0x0100007F, second.port()));
    // The drop counter rises when the switch gives up the old connection, which makes it a usable
    // sign that the message was handled.
    ASSERT_TRUE(PumpUntil([&] { return reconnect.m_uConnectionDrops > 0; }));
    Bytes login;
    ASSERT_TRUE(second.nextPayload(login));
    // The key carried by the switch message, not the earlier ticket, is what the new server must
    // receive.
    EXPECT_EQ(login, GameLogin(kKey));
    EXPECT_EQ(logs.count("game server switched"), 1u);
    ASSERT_NE(g_pClient, nullptr);
    EXPECT_TRUE(g_pClient->IsConnected());
    EXPECT_EQ(players[CLIENT_PLAYER_INDEX].m_bSwitchGameServer, 1);
    EXPECT_TRUE(standIns.Has("KScenePlaceC::ClosePlace"));
    EXPECT_TRUE(standIns.Has("KNpcSet::RemoveAll")); // the world set closed
    EXPECT_EQ(scene.nSaves, 1);
    EXPECT_TRUE(first.waitClosedByClient(1));
    // A switch that succeeds is not a loss, so the reconnect stays idle although the world was
    // closed and the settings saved.
    EXPECT_EQ(reconnect.m_nReconnectState, 0);
}

// The cut message goes out before the one without a port. Once the second has produced its system
// message, the first has been dealt with too, and a list of exactly one shows that it was dropped
// silently.
TEST_F(ReconnectLoopback, SwitchWithoutPortOrCutShortStays) {
    GameServer game, other;
    Play(game);
    CGameClient *pGame = g_pClient;
    Bytes cut = testsupport::WriteSwitchGameServer(kKey, 0x0100007F, other.port());
    cut.pop_back(); // 22 bytes left from the id
    game.sendFrame(cut);
    game.sendFrame(testsupport::WriteSwitchGameServer(kKey, 0x0100007F, 0));
    ASSERT_TRUE(PumpUntil([&] { return !scene.messages.empty(); }));
    EXPECT_EQ(scene.messages, std::vector<std::string>{Tcvn("Đường đi phía trước không thông")});
    EXPECT_EQ(g_pClient, pGame);
    EXPECT_TRUE(g_pClient->IsConnected());
    EXPECT_EQ(reconnect.m_uConnectionDrops, 0u);
    EXPECT_EQ(other.accepted(), 0);
    // Ten seconds ahead, as after a completed login, and not the fifteen used while an attempt is
    // open.
    EXPECT_EQ(static_cast<uint32_t>(reconnect.m_nNetDeadline), scene.uNow + 10);
}

TEST_F(ReconnectLoopback, SwitchToARefusingServerFallsBackToReconnect) {
    testsupport::LogCapture logs;
    GameServer game;
    // Accepts three times and answers each with a broken hello, so every connect fails at once.
    testsupport::LoopbackServer refusing(testsupport::LoopbackServer::Role::Game,
                                         {testsupport::step::Raw({0x01, 0x00}), testsupport::step::Close()}, 3);
    Play(game);
    game.sendFrame(testsupport::WriteSwitchGameServer(kKey, 0x0100007F, refusing.port()));
    // Waits for the log line because the reconnect state does not change when the switch fails.
    // The three accepts show that the connect was tried three times before giving up.
    ASSERT_TRUE(PumpUntil([&] { return logs.count("game server switch failed") == 1; }));
    EXPECT_EQ(refusing.accepted(), 3);
    ASSERT_NE(g_pClient, nullptr);
    EXPECT_FALSE(g_pClient->IsConnected());
    EXPECT_EQ(reconnect.m_nReconnectState, 0);
    // The failed switch leaves a game client that is not connected, and the next tick treats it
    // like any other loss, with the same popup and state 1.
    TickAt(scene.uNow + 1);
    EXPECT_EQ(reconnect.m_nReconnectState, 1);
    EXPECT_EQ(scene.LastText(), Tcvn("Bạn bị mất kết nối, hệ thống sẽ tự kết nối lại..."));
}

} // namespace
