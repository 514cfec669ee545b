/*
 * Sends client commands over a loopback connection and compares the payloads the server decodes
 * with expected bytes, then walks server messages back through the dispatcher. GameConnection puts
 * its client in g_pClient, which is how commands that take no connection argument reach the
 * server. Payloads are read back in the order they were sent, so one left unread would be taken
 * for the answer to the next check. The guard's lock and waiting flags also carry over from one
 * command to the next, and several tests depend on that.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "client_commands_trace.h"
#include "dispatch_helpers.h"
#include "core/world/auto_play.h"
#include "net/auto_town_trace.h"
#include "net/client_commands.h"
#include "net/client_globals.h"
#include "net_test_helpers.h"

using namespace nettest;
using testsupport::HexBytes;
using testsupport::LoopbackServer;
namespace step = testsupport::step;

namespace {

// g_pClient connected to a game loopback server that decodes every frame it receives.
class GameConnection {
public:
    // The hello comes first in the script and the caller's steps follow it. The server is built
    // before the client because ConnectTo needs its port. Startup runs only if the connect
    // succeeded, but g_pClient is set either way, so a test must assert ok before it sends.
    explicit GameConnection(std::vector<testsupport::ServerStep> after = {step::Receive(1000)}) {
        std::vector<testsupport::ServerStep> script{step::Hello44(0x0BADF00Du, 0x12345678u)};
        script.insert(script.end(), after.begin(), after.end());
        server.reset(new LoopbackServer(LoopbackServer::Role::Game, script));
        client.reset(NewClient(1));
        ok = client->ConnectTo("127.0.0.1", server->port()) && client->Startup() == 1;
        g_pClient = client.get();
    }
    // The global is cleared before Cleanup, so no command can reach a client that is shutting down
    // or already destroyed.
    ~GameConnection() {
        g_pClient = nullptr;
        client->Cleanup(0);
    }
    // The next payload the server decoded.
    Bytes Next() {
        // A timeout returns two 0xEE bytes, which match no expected payload here, so a lost
        // command shows up as a byte mismatch.
        Bytes b;
        if (!server->nextPayload(b, 5000))
            b = {0xEE, 0xEE}; // nothing arrived
        return b;
    }
    // True when nothing left before the marker: the next payload is the 1-byte ride command.
    bool NothingSentSince() {
        // This uses up one payload. If something did leave earlier, that payload is returned
        // instead and the ride stays queued, which puts later reads one behind.
        SendClientCmdRide();
        return Next() == Bytes{0x76};
    }

    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<CGameClient> client;
    bool ok = false;
};

} // namespace

TEST(ClientCommandsWire, ByteExact) {
    CountingGuard guard;
    TraceRecorder trace;
    GameConnection c;
    ASSERT_TRUE(c.ok);
    // Integers travel low byte first: 1000 is 0x3E8, sent as E8 03 00 00. Wire order can differ
    // from argument order: skill sends its third argument first, object click its second, and set
    // task sends the value 7 in four bytes before the id 300 in two (2C 01). The offline setting
    // packs 5 << 16 | 300 = 0x0005012C, sent as 2C 01 05 00.
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *hex;
    } cases[] = {
        {"request npc", [] { SendClientCmdRequestNpc(0x01020304); }, "49 04 03 02 01"},
        {"walk", [] { SendClientCmdWalk(1000, -2); }, "4B E8 03 00 00 FE FF FF FF"},
        {"run", [] { SendClientCmdRun(-1, 65536); }, "4C FF FF FF FF 00 00 01 00"},
        {"skill", [] { SendClientCmdSkill(100, 200, 0x40000005, -1, 77); },
         "4D 05 00 00 40 64 00 00 00 C8 00 00 00 FF FF FF FF 4D 00 00 00"},
        {"move item", [] { SendClientCmdMoveItem(3, 1, 2, 4, 5); }, "5C 03 01 02 03 04 05"},
        {"sell", [] { EXPECT_EQ(SendClientCmdSell(0x1234), 1); }, "5D 34 12 00 00"},
        {"buy", [] { EXPECT_EQ(SendClientCmdBuy(2, 7, 3), 1); }, "5E 02 00 00 00 07 00 00 00 03 00 00 00"},
        {"sit", [] { SendClientCmdSit(1); }, "6C 01 00 00 00"},
        {"object click", [] { SendObjMouseClick(0x0A0B0C0D, 0x00030002); }, "6D 02 00 03 00 0D 0C 0B 0A"},
        {"store money", [] { EXPECT_EQ(SendClientCmdStoreMoney(1, 500), 1); }, "6E 01 F4 01 00 00"},
        {"revive", [] { SendClientCmdRevive(2); }, "6F 02 00 00 00"},
        {"query ladder", [] { SendClientCmdQueryLadder(1); }, "74 01 00 00 00"},
        {"repair", [] { EXPECT_EQ(SendClientCmdRepair(99), 1); }, "75 63 00 00 00"},
        {"ride", [] { SendClientCmdRide(); }, "76"},
        {"notify", [] { EXPECT_EQ(SendClientCmdNotify(14, 1), 1); }, "77 0E 01 00 00 00"},
        {"captcha solved", [] { EXPECT_EQ(onCaptchaSuccess(), 1); }, "77 0E 01 00 00 00"},
        {"captcha failed", [] { EXPECT_EQ(onCaptchaFailed(), 1); }, "77 0E 00 00 00 00"},
        {"offline setting", [] { EXPECT_EQ(SendClientCmdNotify(102, 5 << 16 | 300), 1); }, "77 66 2C 01 05 00"},
        {"separate", [] { SendClientCmdSeparate(0x55, 10); }, "79 55 00 00 00 0A 00 00 00"},
        {"set price", [] { SendClientCmdSetPrice(0x55, 1000000); }, "7A 55 00 00 00 40 42 0F 00"},
        {"bind", [] { SendClientCmdBind(0x55, 1); }, "7B 55 00 00 00 01 00 00 00"},
        {"buy store", [] { EXPECT_EQ(SendClientCmdBuyStore(0x11, 2, 0x22, 1, 3, 4), 1); },
         "7F 11 00 00 00 02 00 00 00 22 00 00 00 01 00 00 00 03 04"},
        {"set task", [] { SendClientCmdSetTask(300, 7); }, "81 07 00 00 00 2C 01"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Without this, the move item entry would leave m_bMoveWaiting set and the sell after it
        // would return 0.
        guard.flags.Reset(); // each guarded command finds the item list free
        k.call();
        EXPECT_EQ(c.Next(), HexBytes(k.hex));
    }
    EXPECT_EQ(c.server->identifyFailures(), 0);
    // Of the whole table only the money transfer is traced. Its last field is the send result, 1
    // here.
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0], (std::array<int, 4>{1, 1, 500, 1}));
}

TEST(ClientCommandsWire, GuardsRefuseAndSendNothing) {
    CountingGuard guard;
    TraceRecorder trace;
    GameConnection c;
    ASSERT_TRUE(c.ok);
    struct Case {
        const char *name;
        std::function<int()> call;
    } refused[] = {
        {"sell 0", [] { return SendClientCmdSell(0); }},
        {"buy 0, 0, 0", [] { return SendClientCmdBuy(0, 0, 0); }},
        {"buy -1, 0, 1", [] { return SendClientCmdBuy(-1, 0, 1); }},
        {"buy 0, -1, 1", [] { return SendClientCmdBuy(0, -1, 1); }},
        {"repair 0", [] { return SendClientCmdRepair(0); }},
        {"ladder 0",
         [] {
             // The ladder query returns nothing, so the fixed 0 satisfies the result check and
             // only the marker proves the refusal.
             SendClientCmdQueryLadder(0);
             return 0;
         }},
        {"store money 2, 100", [] { return SendClientCmdStoreMoney(2, 100); }},
    };
    for (const Case &k : refused) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.call(), 0);
        EXPECT_TRUE(c.NothingSentSince());
    }
    EXPECT_FALSE(guard.IsOperationLocked());
    // Outcome -1 marks a transfer refused for its direction, as opposed to 0 for one that was
    // tried but could not leave.
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0], (std::array<int, 4>{1, 2, 100, -1}));

    // A move leaves the list waiting: the next sell, buy, purchase and move are refused.
    SendClientCmdMoveItem(3, 1, 2, 4, 5);
    // Reading the move here leaves the queue empty, so the single marker below covers all four
    // refusals.
    EXPECT_EQ(c.Next(), HexBytes("5C 03 01 02 03 04 05"));
    EXPECT_TRUE(guard.flags.m_bMoveWaiting);
    EXPECT_EQ(SendClientCmdSell(0x1234), 0);
    EXPECT_EQ(SendClientCmdBuy(1, 1, 1), 0);
    EXPECT_EQ(SendClientCmdBuyStore(1, 2, 3, 1, 0, 0), 0);
    SendClientCmdMoveItem(3, 1, 2, 4, 5);
    EXPECT_TRUE(c.NothingSentSince());
    // The move blocks the others through its waiting flag alone; the operation lock is never
    // requested.
    EXPECT_EQ(guard.nLockCalls, 0);
}

// A sell locks until any handled server message arrives: a ping releases it.
TEST(ClientCommandsWire, SellLockReleasedByAnyHandledMessage) {
    g_InitProtocol();
    CountingGuard guard;
    GameConnection c;
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(SendClientCmdSell(0x1234), 1);
    EXPECT_EQ(c.Next(), HexBytes("5D 34 12 00 00"));
    EXPECT_TRUE(guard.IsOperationLocked());
    EXPECT_EQ(SendClientCmdSell(0x1234), 0);
    EXPECT_TRUE(c.NothingSentSince());

    // An ignored id does not release it; a ping does.
    const Bytes payload =
        testsupport::Concat({testsupport::VariableMessage(71, {1, 2}), testsupport::FixedMessage(121, 9)});
    RecordingSink sink(payload.data());
    // The first message takes 5 bytes: the id, a two-byte length and two data bytes. The second
    // walk starts again from the beginning and goes on to the ping.
    g_WalkNetPayload(payload.data(), 5, sink, nullptr); // only the 71
    EXPECT_TRUE(guard.IsOperationLocked());
    g_WalkNetPayload(payload.data(), payload.size(), sink, nullptr);
    EXPECT_FALSE(guard.IsOperationLocked());
    EXPECT_EQ(SendClientCmdSell(0x1234), 1);
    EXPECT_EQ(c.Next(), HexBytes("5D 34 12 00 00"));
}

// A purchase that could not leave does not lock the item windows.
TEST(ClientCommandsWire, BuyStoreOnAClosedConnection) {
    CountingGuard guard;
    GameConnection c({step::Close()});
    ASSERT_TRUE(c.ok);
    // Until the client notices the close, a send could still be accepted, so the test waits for
    // the disconnect.
    ASSERT_TRUE(WaitUntil([&] { return !c.client->IsConnected(); }));
    EXPECT_EQ(SendClientCmdBuyStore(0x11, 2, 0x22, 1, 3, 4), 0);
    EXPECT_FALSE(guard.IsOperationLocked());
    EXPECT_EQ(guard.nLockCalls, 0);
    // Item 5 passes the zero check, so this 0 comes from the closed connection.
    EXPECT_EQ(SendClientCmdSell(5), 0);
    EXPECT_FALSE(guard.IsOperationLocked());
}

// Received frames walk into the dispatcher: each frame's payload is cut on its own.
TEST(ClientCommandsWire, ReceivedFramesReachTheHandlers) {
    g_InitProtocol();
    using testsupport::Concat;
    using testsupport::FixedMessage;
    const Bytes first = Concat({FixedMessage(121, 9), HexBytes("43"), FixedMessage(73, 98)});
    // The length 09 00 counts its own two bytes plus the seven that follow. The trailing 7F has
    // one byte where a length needs two, so 127 is not dispatched and is absent from the ids
    // expected below.
    const Bytes second = Concat({HexBytes("FD 09 00"), Bytes(7, 0x11), HexBytes("7F 05")}); // cut variable last
    GameConnection c({step::Frames({first, second}), step::Pause(2000)});
    ASSERT_TRUE(c.ok);
    OrderRecorder rec;
    // One pass per frame: the first yields 121, 67 (0x43) and 73, the second 253 (0xFD).
    for (int i = 0; i < 2; ++i) {
        Bytes payload;
        ASSERT_TRUE(DrainOne(*c.client, payload));
        RecordingSink sink(payload.data());
        g_WalkNetPayload(payload.data(), payload.size(), sink, nullptr);
    }
    EXPECT_EQ(rec.ids, (std::vector<int>{121, 67, 73, 253}));
}
