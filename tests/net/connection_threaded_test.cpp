/*
 * These tests drive real client connections against a scripted loopback server and check the
 * hello, the frame keys, the draining of received frames and the two global connections. In most
 * of them a server gets its script first, then a client made for the account (0) or game (1) role
 * connects, which reads and judges the hello. Startup comes next when the test receives over the
 * socket, and the received bytes are staged until GetPackFromServer cuts one frame per call.
 * Sending needs only the verified connection. Expected bytes are written out, so a change in key
 * handling shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <memory>

#include "net/client_globals.h"
#include "net_test_helpers.h"

using namespace nettest;
using testsupport::LoopbackServer;
using testsupport::MakeHello44;
namespace step = testsupport::step;

namespace {

// The frame bytes expected in FramesOnTheWire belong to these two hello values, so changing either
// one can invalidate those arrays.
constexpr uint32_t kAt10 = 0x11223344u;
constexpr uint32_t kAtOther = 0xCAFEF00Du;

Bytes Cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Two kinds of failure are told apart. A hello that arrives but is refused for its length or
// content raises no event, while one that never arrives whole, or a refused connection, raises the
// verify event once. In every case the client must end up unverified, without a thread and without
// an open socket.
TEST(Hello, BadAndFailedHellos) {
    struct Case {
        const char *name;
        Bytes sent;     // empty: nothing
        bool closeAfter;
        bool refused;
        // The exact count shows where reading stops. A bad length is refused after its two bytes,
        // although 40 or 140 more follow, and the length 40 case reads 40 bytes and leaves the 10
        // behind them alone.
        size_t bytesRead;
        bool event;
    } cases[] = {
        {"length 2", Cat({0x02, 0x00}, Bytes(40, 0x20)), false, false, 2, false},
        {"length 129", Cat({0x81, 0x00}, Bytes(140, 0x20)), false, false, 2, false},
        {"length 40", Cat(Cat({0x28, 0x00}, Bytes(38, 0x20)), Bytes(10, 1)), false, false, 40, false},
        {"byte 3 set", MakeHello44(kAt10, kAtOther, 0x01), false, false, 44, false},
        {"silent", {}, false, false, 0, true},
        {"one byte, then close", {0x2C}, true, false, 1, true},
        {"refused", {}, false, true, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EventLog events;
        // Taken before the client and server exist, so that any descriptor left over at the end of
        // the case shows as a difference.
        const int fdsBefore = OpenFdCount();
        std::unique_ptr<CGameClient> client(NewClient(0));
        std::atomic<size_t> read{0};
        client->SetRecvFunction([&read](int fd, void *p, size_t n, int flags) {
            // Only positive results are added: 0 means the peer closed, and -1 cast to size_t
            // would wrap the total.
            ssize_t r = recv(fd, p, n, flags);
            if (r > 0)
                read += static_cast<size_t>(r);
            return r;
        });
        // Shorter than the server's 400 ms pause, so the silent case ends by the client's own
        // timeout and not by the server closing.
        client->SetHelloWaitMs(200);
        {
            // This inner block destroys the server before the descriptors are counted again;
            // otherwise its sockets would be taken for a client leak.
            std::vector<testsupport::ServerStep> script;
            if (!c.sent.empty())
                script.push_back(step::Raw(c.sent));
            script.push_back(c.closeAfter ? step::Close() : step::Pause(400));
            LoopbackServer server(LoopbackServer::Role::Account, script);
            ASSERT_TRUE(server.listening());
            // The refused case still starts a server but connects to a port where nobody listens.
            uint16_t port = c.refused ? testsupport::UnusedLoopbackPort() : server.port();
            EXPECT_FALSE(client->ConnectTo("127.0.0.1", port));
        }
        EXPECT_EQ(read.load(), c.bytesRead);
        EXPECT_EQ(events.count("network_diconnected_verify_cipher"), c.event ? 1 : 0);
        EXPECT_NE(client->GetState(), CSocketClient::STATE_VERIFIED);
        EXPECT_FALSE(client->IsConnected());
        EXPECT_EQ(OpenFdCount(), fdsBefore + 0) << "a socket was left open";
        EXPECT_FALSE(client->HasThread());
    }
}

// The client takes only four-part IPv4 text: a host name, the short form "127.1", an empty string,
// IPv6 and a fifth part are all turned down. The refusal comes before any lasting effect, so there
// is no new descriptor, no event, and the state stays as if no connect had been tried.
TEST(Hello, AddressMustBeDottedIPv4) {
    EventLog events;
    std::unique_ptr<CGameClient> client(NewClient(1));
    const int fds = OpenFdCount();
    for (const char *a : {"localhost", "127.1", "", "::1", "127.0.0.1.5"})
        EXPECT_FALSE(client->ConnectTo(a, 5425)) << a;
    EXPECT_EQ(OpenFdCount(), fds);
    EXPECT_TRUE(events.all().empty());
    EXPECT_EQ(client->GetState(), CSocketClient::STATE_NEVER);
}

// The frame is joined to the hello, so its bytes may already be waiting when the hello is read.
// Reading past the 44 hello bytes would swallow the start of the frame, and the later drain would
// then fail or give other bytes.
TEST(Hello, BytesAfterTheHelloAreTheFirstFrame) {
    EventLog events;
    LoopbackServer server(LoopbackServer::Role::Game,
                          {step::Hello44(kAt10, kAtOther).join(), step::Frame({9, 8, 7, 6, 5}), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    client->SetHelloWaitMs(200);
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(client->GetState(), CSocketClient::STATE_VERIFIED);
    ASSERT_EQ(client->Startup(), 1);
    Bytes got;
    ASSERT_TRUE(DrainOne(*client, got));
    EXPECT_EQ(got, (Bytes{9, 8, 7, 6, 5}));
    client->Cleanup(0);
    EXPECT_EQ(events.count("network_diconnected_verify_cipher"), 0);
}

// The refused second call must also leave the working connection verified.
TEST(Hello, ConnectOnAnOpenConnectionFails) {
    LoopbackServer server(LoopbackServer::Role::Game, {step::Hello34(1, 2), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    EXPECT_FALSE(client->ConnectTo("127.0.0.1", server.port()));
    EXPECT_EQ(client->GetState(), CSocketClient::STATE_VERIFIED);
}

// The same payload is sent twice and gives different bytes, so the sending key moves on with each
// frame and the order of sends matters. The first two bytes are the total length, low byte first:
// 06 00 is 2 + 4 payload bytes, while the account scheme after a 44-byte hello gives 07 00, one
// byte more. After a 34-byte hello both roles produce identical frames.
TEST(Keys, FramesOnTheWire) {
    struct Case {
        const char *name;
        int game;
        bool longHello;
        Bytes first, second;
    } cases[] = {
        {"account 44", 0, true, {0x07, 0x00, 0x5F, 0x0E, 0x09, 0xC2, 0x03}, {0x07, 0x00, 0xB7, 0xDF, 0x5A, 0xFB, 0xBE}},
        {"game 44", 1, true, {0x06, 0x00, 0xA0, 0x71, 0x71, 0x77}, {0x06, 0x00, 0xC7, 0x7B, 0x7F, 0x52}},
        {"account 34", 0, false, {0x06, 0x00, 0xF3, 0x0D, 0x02, 0x31}, {0x06, 0x00, 0x42, 0xB4, 0x78, 0xAF}},
        {"game 34", 1, false, {0x06, 0x00, 0xF3, 0x0D, 0x02, 0x31}, {0x06, 0x00, 0x42, 0xB4, 0x78, 0xAF}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.game ? LoopbackServer::Role::Game : LoopbackServer::Role::Account,
                              {c.longHello ? step::Hello44(kAt10, kAtOther) : step::Hello34(kAt10, kAtOther),
                               step::Receive(2)});
        std::unique_ptr<CGameClient> client(NewClient(c.game));
        ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
        const Bytes payload{1, 2, 3, 4};
        // Both send functions draw on the same key sequence: this one produces the first expected
        // frame and the next one the second.
        EXPECT_EQ(client->SendPackToServerWithOutcome(payload.data(), payload.size()), 1);
        EXPECT_TRUE(client->SendPackToServer(payload.data(), payload.size()));
        Bytes raw, decoded;
        ASSERT_TRUE(server.nextRawFrame(raw));
        EXPECT_EQ(raw, c.first);
        ASSERT_TRUE(server.nextRawFrame(raw));
        EXPECT_EQ(raw, c.second);
        // The server's own decoding must also give back the payload, with the extra account byte
        // removed.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(server.nextPayload(decoded));
            EXPECT_EQ(decoded, payload);
        }
        EXPECT_EQ(server.identifyFailures(), 0);
    }
}

// The identical frame is sent twice and must decode to the same four bytes both times, so the
// receiving key does not advance here, unlike the sending key in FramesOnTheWire.
TEST(Keys, AccountConnectionDecodesWithAFixedKey) {
    const Bytes frame{0x06, 0x00, 0x84, 0x98, 0xD6, 0x91};
    LoopbackServer server(LoopbackServer::Role::Account,
                          {step::Hello44(kAt10, kAtOther), step::Raw(frame), step::Raw(frame), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(0));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    for (int i = 0; i < 2; ++i) {
        Bytes got;
        ASSERT_TRUE(DrainOne(*client, got));
        EXPECT_EQ(got, (Bytes{0x20, 0x00, 0x00, 0x00})) << i;
    }
}

TEST(Keys, FailedHelloKeepsEarlierKeys) {
    // A verified account connection, stopped; a bad hello on the next connect must not touch the keys.
    LoopbackServer server(LoopbackServer::Role::Account,
                          {step::Hello44(kAt10, kAtOther), step::Pause(300)}, 1);
    std::unique_ptr<CGameClient> client(NewClient(0));
    client->SetHelloWaitMs(200);
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    // Without this stop the next connect would fail merely because a connection is open, and the
    // bad hello would never be tested.
    client->Shutdown();
    // A 34-byte hello with other seeds would change both scheme and keys if any of it were
    // applied; the altered byte 2 is what gets it refused.
    Bytes hello = testsupport::MakeHello34(5, 6);
    hello[2] = 0x21;
    {
        LoopbackServer bad(LoopbackServer::Role::Account, {step::Raw(hello), step::Pause(300)});
        EXPECT_FALSE(client->ConnectTo("127.0.0.1", bad.port()));
    }
    EXPECT_FALSE(client->ApplyServerHello(hello.data(), hello.size()));
    // Still the 44-byte account scheme: the fixed-key frame decodes as before.
    const Bytes frame{0x06, 0x00, 0x84, 0x98, 0xD6, 0x91};
    class Feed : public CIOBuffer::Allocator {
    public:
        Feed() : CIOBuffer::Allocator(64, 1) {}
    } pool;
    // The connection is stopped, so the frame is handed in directly through a buffer instead of a
    // socket. ReadCompleted runs on this thread, so the frame can be drained at once without
    // waiting, and Release gives back the reference held here.
    CIOBuffer *b = pool.Allocate();
    b->AddData(frame.data(), frame.size());
    client->ReadCompleted(b);
    b->Release();
    unsigned int n = 0;
    const unsigned char *p = client->GetPackFromServer(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + n), (Bytes{0x20, 0x00, 0x00, 0x00}));
}

TEST(Drain, SplitFrameComesBackWhole) {
    const Bytes payload = Pattern(300);
    LoopbackServer server(LoopbackServer::Role::Game,
                          {step::Hello44(kAt10, kAtOther), step::SplitFrame(payload, 100, 400), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    // Waits for the first part only; the rest follows after the server's 400 ms delay, which
    // leaves time to see the incomplete state.
    ASSERT_TRUE(WaitStaged(*client, kStaging, 100));
    // Starts as a nonzero value so that the 0 below must have been written by the call. A non-null
    // result with length 0 means no whole frame yet; null is kept for a connection that gets shut.
    unsigned int n = 7;
    EXPECT_NE(client->GetPackFromServer(n), nullptr);
    EXPECT_EQ(n, 0u); // only the first part is there
    Bytes got;
    ASSERT_TRUE(DrainOne(*client, got));
    EXPECT_EQ(got, payload);
}

TEST(Drain, FramesOfOneWriteComeOnePerCall) {
    const Bytes a = Pattern(10, 1), b = Pattern(20, 2), c = Pattern(5, 3);
    // "02 00": a frame no longer than its header, consumed on its own call with length 0.
    LoopbackServer server(LoopbackServer::Role::Game, {step::Hello34(3, 4), step::Frames({a, b}).join(),
                                                       step::Raw({0x02, 0x00}).join(), step::Frame(c),
                                                       step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    // Each frame counts with its two-byte header, 43 bytes in all. Everything must be staged
    // first, or a length of 0 on the third call could mean late data instead of the empty frame.
    ASSERT_TRUE(WaitStaged(*client, kStaging, 2 + 10 + 2 + 20 + 2 + 2 + 5));
    // The nullptr stands for the empty frame, which uses up a call of its own between b and c.
    const Bytes *expected[] = {&a, &b, nullptr, &c};
    for (const Bytes *e : expected) {
        unsigned int n = 99;
        const unsigned char *p = client->GetPackFromServer(n);
        ASSERT_NE(p, nullptr);
        if (e) {
            EXPECT_EQ(Bytes(p, p + n), *e);
        } else {
            EXPECT_EQ(n, 0u);
        }
    }
    // A fifth call finds nothing left and reports it the same way as the empty frame.
    unsigned int n = 99;
    EXPECT_NE(client->GetPackFromServer(n), nullptr);
    EXPECT_EQ(n, 0u);
}

// A length of 1 cannot cover its own two header bytes, so the stream can no longer be cut into
// frames. The drain call itself returns null once and stops the connection; later calls go back to
// non-null with length 0, and the stray bytes are never delivered.
TEST(Drain, FrameShorterThanItsHeaderShutsTheConnection) {
    EventLog events;
    LoopbackServer server(LoopbackServer::Role::Game,
                          {step::Hello34(3, 4), step::Raw({0x01, 0x00, 0x55, 0x66}), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    bool gotNull = false;
    Bytes got;
    ASSERT_TRUE(DrainOne(*client, got, &gotNull));
    EXPECT_TRUE(gotNull);
    EXPECT_EQ(client->GetState(), CSocketClient::STATE_STOPPED);
    EXPECT_FALSE(client->IsConnected());
    for (int i = 0; i < 3; ++i) {
        unsigned int n = 99;
        EXPECT_NE(client->GetPackFromServer(n), nullptr);
        EXPECT_EQ(n, 0u);
    }
    client->Cleanup(0);
    // A stop caused by the drain must not be reported as a disconnect seen while reading.
    EXPECT_EQ(events.count("network_disconnected_read"), 0);
}

TEST(Drain, SetBufferEmptyDropsEverythingReceived) {
    LoopbackServer server(LoopbackServer::Role::Game,
                          {step::Hello34(3, 4), step::Frames({Pattern(10), Pattern(11)}), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    // 25 is 2 + 10 + 2 + 11, both frames whole, so nothing can still arrive after the buffer is
    // emptied.
    ASSERT_TRUE(WaitStaged(*client, kStaging, 25));
    client->setBufferEmpty();
    unsigned int n = 99;
    EXPECT_NE(client->GetPackFromServer(n), nullptr);
    EXPECT_EQ(n, 0u);
}

TEST(Globals, ConnectionsAreMadeOnce) {
    // The test relies on no earlier test in the process having left a global connection behind.
    ASSERT_EQ(g_pAcclient, nullptr);
    CGameClient *acc = g_InitAccClient();
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(g_InitAccClient(), acc);
    EXPECT_EQ(acc->IsGameConnection(), 0);
    EXPECT_EQ(acc->GetBufferSize(), 524288u);
    CGameClient *game = g_InitGameClient();
    EXPECT_EQ(g_InitGameClient(), game);
    EXPECT_EQ(game->IsGameConnection(), 1);
    EXPECT_EQ(game->GetBufferSize(), 1048576u);
    EXPECT_FALSE(acc->IsConnected());
    // Each connection is cleaned up before it is deleted, and its pointer is nulled so that later
    // code does not find a dangling global.
    for (CGameClient **pp : {&g_pAcclient, &g_pClient}) {
        (*pp)->Cleanup(0);
        delete *pp;
        *pp = nullptr;
    }
    // Creating and deleting the connections without connecting must leave all three flags at 0.
    EXPECT_EQ(m_bIsGameSevConnecting.load(), 0);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    EXPECT_EQ(m_bIsPlayerInGame.load(), 0);
}
