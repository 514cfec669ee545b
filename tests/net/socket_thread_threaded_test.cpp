/*
 * Runs the client's socket thread against a scripted loopback server and checks when it reads, how
 * it ends and what it leaves behind. Each test connects first and then calls Startup, which
 * creates the thread; received frames wait in a staging buffer until the test drains them. The
 * thread ends when the server closes, on Cleanup, on a second Startup or when the client is
 * destroyed. An event log holds the thread's start and stop entries, whose order and number show
 * that no thread is left over or stopped twice.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "net/client_globals.h"
#include "net_test_helpers.h"
#include "support/thread_refusal.h"

using namespace nettest;
using testsupport::LoopbackServer;
namespace step = testsupport::step;

namespace {

// What the log holds after exactly one thread has run and ended.
const std::vector<std::string> kStartStop{"CThread_CSocketClient_START", "CThread_CSocketClient_STOP"};

// Clears the flag in the destructor, so a failed ASSERT that leaves the test early cannot pass it
// on to the next test.
struct GameSevConnecting {
    GameSevConnecting() { m_bIsGameSevConnecting.store(1); }
    ~GameSevConnecting() { m_bIsGameSevConnecting.store(0); }
};

} // namespace

// The payload is queued before the thread exists and its first send is refused, so only the socket
// thread can deliver it. Its arrival shows that the thread is running, which gives the count of
// zero reads its meaning.
TEST(SocketThread, AccountConnectionSendsButDoesNotReadWhileGameServerConnects) {
    GameSevConnecting flag;
    const Bytes toClient = Pattern(16, 5), toServer = Pattern(12, 6);
    LoopbackServer server(LoopbackServer::Role::Account, {step::Hello44(1, 2), step::Frame(toClient),
                                                          step::Receive(1), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(0));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    std::atomic<int> sends{0}, recvs{0};
    // Both hooks go in after ConnectTo, so whatever was read while connecting is not counted.
    client->SetSendFunction([&sends](int fd, const void *p, size_t n, int flags) -> ssize_t {
        if (sends++ == 0) { // the sending thread's own flush: leave it to the socket thread
            errno = EAGAIN;
            return -1;
        }
        return send(fd, p, n, flags);
    });
    client->SetRecvFunction([&recvs](int fd, void *p, size_t n, int flags) {
        ++recvs;
        return recv(fd, p, n, flags);
    });
    // Returns 1 although the send was refused with EAGAIN: the data stays queued, and that counts
    // as accepted.
    ASSERT_EQ(client->SendPackToServerWithOutcome(toServer.data(), toServer.size()), 1);
    ASSERT_EQ(client->Startup(), 1);
    Bytes got;
    ASSERT_TRUE(server.nextPayload(got));
    EXPECT_EQ(got, toServer);
    EXPECT_EQ(recvs.load(), 0);
    // Starts at 99 to prove that the call writes it. A non-null result with a size of 0 means that
    // no message is waiting, not that the connection has ended.
    unsigned int n = 99;
    EXPECT_NE(client->GetPackFromServer(n), nullptr);
    EXPECT_EQ(n, 0u);

    // Lifting the flag is enough: the frame the server sent earlier is now read without a restart.
    m_bIsGameSevConnecting.store(0);
    ASSERT_TRUE(DrainOne(*client, got));
    EXPECT_EQ(got, toClient);
    EXPECT_GT(recvs.load(), 0);
}

// The flag holds back only the account connection; a client made with 1 reads under the same flag.
TEST(SocketThread, GameConnectionReadsWhileGameServerConnects) {
    GameSevConnecting flag;
    const Bytes toClient = Pattern(16, 7);
    LoopbackServer server(LoopbackServer::Role::Game, {step::Hello44(1, 2), step::Frame(toClient), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    Bytes got;
    ASSERT_TRUE(DrainOne(*client, got));
    EXPECT_EQ(got, toClient);
}

TEST(SocketThread, ServerCloseEndsTheConnection) {
    struct Case {
        // An orderly close is reported with error 0, a reset with ECONNRESET; both end the thread
        // in the same way.
        bool abortive;
        int64_t error;
    } cases[] = {{false, 0}, {true, ECONNRESET}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.abortive);
        // Declared outside the inner block, so it also records what the client's destructor logs.
        EventLog events;
        {
            LoopbackServer server(LoopbackServer::Role::Game,
                                  {step::Hello34(1, 2), step::Pause(50), k.abortive ? step::CloseAbortive() : step::Close()});
            std::unique_ptr<CGameClient> client(NewClient(1));
            ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
            ASSERT_TRUE(client->IsConnected());
            ASSERT_EQ(client->Startup(), 1);
            EventLog::Event e;
            ASSERT_TRUE(events.waitFor("network_disconnected_read", &e));
            EXPECT_EQ(e.a, k.error);
            ASSERT_TRUE(events.waitFor("CThread_CSocketClient_STOP")); // ends by itself
            EXPECT_FALSE(client->IsConnected());
            EXPECT_EQ(client->GetState(), CSocketClient::STATE_STOPPED);
        }
        // Destroying a client whose thread has already ended adds no second STOP.
        EXPECT_EQ(events.names("CThread"), kStartStop);
        EXPECT_EQ(events.count("Socket Client destroyed!!"), 1);
    }
}

TEST(SocketThread, CleanupJoinsTheThread) {
    EventLog events;
    LoopbackServer server(LoopbackServer::Role::Account, {step::Hello44(1, 2), step::Pause(5000)}, 4);
    std::unique_ptr<CGameClient> client(NewClient(0));
    client->SetHelloWaitMs(1000);
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    std::vector<std::string> expected;
    // With the connection made above, the three rounds come to four, the count given to the
    // server. Each round adds one START and STOP pair, so after the last Cleanup the log holds
    // eight entries.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(client->Cleanup(0), 1);
        expected.insert(expected.end(), kStartStop.begin(), kStartStop.end());
        EXPECT_EQ(events.names("CThread"), expected) << round; // STOP is there once Cleanup returns
        EXPECT_FALSE(client->HasThread());
        ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port())) << round;
        ASSERT_EQ(client->Startup(), 1);
    }
    EXPECT_EQ(client->Cleanup(0), 1);
    expected.insert(expected.end(), kStartStop.begin(), kStartStop.end());
    EXPECT_EQ(events.names("CThread"), expected);
    // Cleaning up again with no thread left still succeeds.
    EXPECT_EQ(client->Cleanup(1), 1);
}

TEST(SocketThread, SecondStartupReplacesTheFirstThread) {
    EventLog events;
    LoopbackServer server(LoopbackServer::Role::Game, {step::Hello44(1, 2), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    // The first thread must have logged its start before it is replaced, or the sequence expected
    // below would not be certain.
    ASSERT_TRUE(events.waitFor("CThread_CSocketClient_START"));
    ASSERT_EQ(client->Startup(), 1);
    ASSERT_TRUE(WaitUntil([&] { return events.names("CThread").size() == 3; }));
    // STOP comes before the second START, so the two threads never serve the socket together. The
    // connection itself outlives the change and stays verified.
    EXPECT_EQ(events.names("CThread"),
              (std::vector<std::string>{kStartStop[0], kStartStop[1], kStartStop[0]}));
    EXPECT_TRUE(client->IsVerified());
    client->Cleanup(0);
    EXPECT_EQ(events.names("CThread").size(), 4u);
}

TEST(SocketThread, DestroyWhileTheServerStreams) {
    EventLog events;
    LoopbackServer server(LoopbackServer::Role::Game, {step::Hello34(1, 2), step::Stream(Pattern(4000), 100000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    Bytes got;
    ASSERT_TRUE(DrainOne(*client, got));
    EXPECT_EQ(got, Pattern(4000));
    // Nothing is drained from here on, so the client is destroyed with received data still staged
    // and the server still streaming.
    ASSERT_TRUE(WaitStaged(*client, kStaging, 8000));
    client.reset();
    EXPECT_EQ(events.names("CThread"), kStartStop);
    EXPECT_EQ(events.count("Socket Client destroyed!!"), 1);
    // Destroying the client also has to close the socket, or the server would remain stuck in its
    // stream.
    EXPECT_TRUE(server.waitFinished());
}

TEST(SocketThread, FailedThreadCreationFailsStartup) {
    EventLog events;
    LoopbackServer server(LoopbackServer::Role::Game, {step::Hello44(1, 2), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(NewClient(1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    {
        // Thread creation fails only inside this block. The failed Startup also gives up the
        // connection that ConnectTo had made, and no START is logged.
        testsupport::RefuseThreads refusal(EAGAIN);
        EXPECT_EQ(client->Startup(), 0);
    }
    EXPECT_EQ(client->GetState(), CSocketClient::STATE_STOPPED);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->HasThread());
    EXPECT_TRUE(events.names("CThread").empty());
}

TEST(SocketThread, StagingFullStopsReading) {
    // Back-pressure: with the staging full the thread reads nothing more and the connection stays.
    const size_t staging = 8192;
    LoopbackServer server(LoopbackServer::Role::Game,
                          {step::Hello34(1, 2), step::Stream(Pattern(1000), 20), step::Pause(5000)});
    std::unique_ptr<CGameClient> client(new CGameClient(2, 2, staging, 4096, 1));
    ASSERT_TRUE(client->ConnectTo("127.0.0.1", server.port()));
    ASSERT_EQ(client->Startup(), 1);
    // The server sends 20 frames of 1000 bytes, 20000 in all, against a staging of 8192. With
    // nobody draining it must fill up, and an admission size of 0 means the thread may read
    // nothing more.
    ASSERT_TRUE(WaitUntil([&] { return client->GetReadAdmissionSize(staging) == 0; }));
    EXPECT_TRUE(client->IsVerified());
    int frames = 0;
    Bytes got;
    // Each drained frame makes room for further reading, so all 20 must arrive whole: data held
    // back was delayed, not lost.
    while (frames < 20 && DrainOne(*client, got, nullptr, 2000)) {
        ASSERT_EQ(got, Pattern(1000)) << frames;
        ++frames;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_TRUE(client->IsVerified());
}
