/*
 * Drives the client's send path against a loopback server and checks its limits: payload size,
 * queue size, and the work done by one flush. SendSeam stands in for the socket call, so a test
 * can stall, split or fail sends at will. A payload becomes a frame in the pending queue, a flush
 * follows at once, and later sends or FlushPendingWrites carry on with what is left. Throughout,
 * outcome 1 means accepted, even if bytes are still queued, 0 means refused with the queue
 * unchanged, and 2 means the connection was stopped by this send.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "net_test_helpers.h"

using namespace nettest;
using testsupport::LoopbackServer;
namespace step = testsupport::step;

namespace {

// A send that behaves as told; counts calls and the bytes it let through.
struct SendSeam {
    // Again, Intr and Reset fail with -1 and an errno, Zero returns 0 without one, and OneByte
    // passes a single byte to the socket. Discard reports full success but writes nothing, so the
    // server does not see those bytes.
    enum Mode { Real, Again, OneByte, Discard, Intr, Zero, Reset };
    std::atomic<int> mode{Real};
    std::atomic<int> calls{0};
    std::atomic<size_t> sent{0};

    void install(CGameClient &c) {
        // The lambda keeps a pointer to the seam and reads the mode on each call, so a test can
        // switch behaviour after installing it.
        c.SetSendFunction([this](int fd, const void *p, size_t n, int flags) -> ssize_t {
            ++calls;
            ssize_t r;
            switch (mode.load()) {
            case Again:
                errno = EAGAIN;
                return -1;
            case Intr:
                errno = EINTR;
                return -1;
            case Zero:
                return 0;
            case Reset:
                errno = ECONNRESET;
                return -1;
            case Discard:
                r = static_cast<ssize_t>(n);
                break;
            case OneByte:
                r = send(fd, p, 1, flags);
                break;
            default:
                r = send(fd, p, n, flags);
                break;
            }
            // Failed and zero results add nothing, so the count matches what the client was told
            // had gone out.
            if (r > 0)
                sent += static_cast<size_t>(r);
            return r;
        });
    }
};

// Members are destroyed in reverse order, so the client goes away before the server it is
// connected to.
struct Connected {
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<CGameClient> client;
};

Connected Connect(int game, std::vector<testsupport::ServerStep> after) {
    Connected c;
    // Each script opens with the hello, which the client needs before it counts as verified and
    // may send.
    std::vector<testsupport::ServerStep> script{step::Hello44(0x11223344u, 0xCAFEF00Du)};
    script.insert(script.end(), after.begin(), after.end());
    c.server.reset(new LoopbackServer(game ? LoopbackServer::Role::Game : LoopbackServer::Role::Account, script));
    c.client.reset(NewClient(game));
    // An ASSERT macro needs a function returning void, so a failed connect is only recorded here
    // and the test goes on.
    EXPECT_TRUE(c.client->ConnectTo("127.0.0.1", c.server->port()));
    return c;
}

} // namespace

TEST(Send, PayloadLimits) {
    struct Case {
        int game;
        // A game frame adds 2 bytes to its payload, so 65533 gives 65535, the largest 16-bit
        // value. An account payload has room for one byte less.
        size_t fits;
    } cases[] = {{1, 65533}, {0, 65532}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.game);
        Connected c = Connect(k.game, {step::Receive(1), step::Pause(5000)});
        ASSERT_EQ(c.client->Startup(), 1);
        const Bytes big = Pattern(k.fits + 1);
        // The oversized payload goes first, so the send after it also proves that a refusal leaves
        // the connection usable.
        EXPECT_EQ(c.client->SendPackToServerWithOutcome(big.data(), k.fits + 1), 0);
        EXPECT_EQ(c.client->GetPendingSendSize(), 0u);
        EXPECT_EQ(c.client->SendPackToServerWithOutcome(big.data(), k.fits), 1);
        Bytes got;
        ASSERT_TRUE(c.server->nextPayload(got));
        EXPECT_EQ(got, Bytes(big.begin(), big.begin() + static_cast<ptrdiff_t>(k.fits)));
        EXPECT_EQ(c.server->identifyFailures(), 0);
    }
}

TEST(Send, RefusedWithoutSending) {
    std::unique_ptr<CGameClient> never(NewClient(1));
    const Bytes p{1, 2, 3};
    EXPECT_EQ(never->SendPackToServerWithOutcome(p.data(), p.size()), 0); // not verified
    EXPECT_EQ(never->GetPendingSendSize(), 0u);
    EXPECT_FALSE(never->SendMsg(p.data(), 3));

    Connected c = Connect(1, {step::Pause(5000)});
    SendSeam seam;
    seam.install(*c.client);
    EXPECT_EQ(c.client->SendPackToServerWithOutcome(nullptr, 3), 0);
    EXPECT_EQ(c.client->SendPackToServerWithOutcome(p.data(), 0), 0);
    EXPECT_FALSE(c.client->SendMsg(p.data(), -1));
    // Bad arguments are turned away before the socket function is reached, not by an error from
    // it.
    EXPECT_EQ(seam.calls.load(), 0);
    c.client->Shutdown();
    EXPECT_EQ(c.client->SendPackToServerWithOutcome(p.data(), p.size()), 0); // stopped
    EXPECT_EQ(seam.calls.load(), 0);
}

TEST(Send, QueueHoldsAtMostOneMebibyte) {
    struct Case {
        // Size of the last frame including its 2 header bytes. Sixteen frames of 65,500 bytes make
        // 1,048,000, which leaves exactly 576 up to 1,048,576; 577 is one too many.
        size_t lastFrame;
        int outcome;
    } cases[] = {{576, 1}, {577, 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.lastFrame);
        EventLog events;
        Connected c = Connect(1, {step::Pause(5000)});
        SendSeam seam;
        // With every send answered by EAGAIN nothing leaves, so the queue grows by whole frames.
        seam.mode = SendSeam::Again;
        seam.install(*c.client);
        const Bytes chunk = Pattern(65498); // frames of 65,500 bytes
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(c.client->SendPackToServerWithOutcome(chunk.data(), chunk.size()), 1);
        ASSERT_EQ(c.client->GetPendingSendSize(), 1048000u);
        EXPECT_EQ(c.client->SendPackToServerWithOutcome(chunk.data(), k.lastFrame - 2), k.outcome);
        if (k.outcome == 1) {
            EXPECT_EQ(c.client->GetPendingSendSize(), 1048576u);
            EXPECT_TRUE(c.client->IsVerified());
            EXPECT_EQ(events.count("network_send_queue_full"), 0);
        } else {
            // An overflow drops the sixteen queued frames too, not just the one that did not fit,
            // and stops the connection.
            EXPECT_EQ(c.client->GetPendingSendSize(), 0u);
            EXPECT_EQ(c.client->GetState(), CSocketClient::STATE_STOPPED);
            EXPECT_FALSE(c.client->IsConnected());
            EXPECT_EQ(events.count("network_send_queue_full"), 1);
        }
    }
}

TEST(Send, FlushMakesAtMost32Calls) {
    Connected c = Connect(1, {step::Receive(2), step::Pause(5000)});
    SendSeam seam;
    seam.mode = SendSeam::OneByte;
    seam.install(*c.client);
    const Bytes a = Pattern(60, 1), b = Pattern(8, 2); // frames of 62 and 10 bytes
    ASSERT_EQ(c.client->SendPackToServerWithOutcome(a.data(), a.size()), 1);
    // Each call moves one byte, so the limit of 32 calls leaves 62 - 32 = 30 bytes. The next send
    // raises that to 40 and moves 32 more, and the explicit flush sends the final 8.
    EXPECT_EQ(seam.sent.load(), 32u);
    EXPECT_EQ(c.client->GetPendingSendSize(), 30u);
    ASSERT_EQ(c.client->SendPackToServerWithOutcome(b.data(), b.size()), 1);
    EXPECT_EQ(seam.sent.load(), 64u);
    EXPECT_TRUE(c.client->FlushPendingWrites());
    EXPECT_EQ(seam.sent.load(), 72u);
    EXPECT_EQ(c.client->GetPendingSendSize(), 0u);
    EXPECT_EQ(seam.calls.load(), 72);
    Bytes got;
    // Both frames were cut in the middle by the call limit, yet they must arrive whole and in
    // order.
    ASSERT_TRUE(c.server->nextPayload(got));
    EXPECT_EQ(got, a);
    ASSERT_TRUE(c.server->nextPayload(got));
    EXPECT_EQ(got, b);
}

TEST(Send, FlushSendsAtMost64KiB) {
    Connected c = Connect(1, {step::Pause(5000)});
    SendSeam seam;
    seam.mode = SendSeam::Again;
    seam.install(*c.client);
    const Bytes p = Pattern(49998); // two frames, 100,000 bytes
    ASSERT_EQ(c.client->SendPackToServerWithOutcome(p.data(), p.size()), 1);
    ASSERT_EQ(c.client->SendPackToServerWithOutcome(p.data(), p.size()), 1);
    ASSERT_EQ(c.client->GetPendingSendSize(), 100000u);
    seam.mode = SendSeam::Discard;
    EXPECT_TRUE(c.client->FlushPendingWrites());
    // The byte limit ignores frame borders: 65,536 ends 15,536 bytes into the second frame, and
    // the next flush resumes there with the remaining 34,464.
    EXPECT_EQ(seam.sent.load(), 65536u);
    EXPECT_EQ(c.client->GetPendingSendSize(), 100000u - 65536u);
    EXPECT_TRUE(c.client->FlushPendingWrites());
    EXPECT_EQ(seam.sent.load(), 100000u);
    EXPECT_EQ(c.client->GetPendingSendSize(), 0u);
}

TEST(Send, InterruptedSendsStayQueued) {
    EventLog events;
    Connected c = Connect(1, {step::Pause(5000)});
    SendSeam seam;
    seam.mode = SendSeam::Intr;
    seam.install(*c.client);
    const Bytes p = Pattern(10);
    EXPECT_EQ(c.client->SendPackToServerWithOutcome(p.data(), p.size()), 1);
    // EINTR is retried at once, but only up to the same 32 calls, so constant interruption cannot
    // hold the caller. The 12-byte frame stays queued and the send still counts as accepted.
    EXPECT_EQ(seam.calls.load(), 32);
    EXPECT_EQ(c.client->GetPendingSendSize(), 12u);
    EXPECT_TRUE(c.client->FlushPendingWrites());
    EXPECT_TRUE(c.client->IsVerified());
    EXPECT_EQ(events.count("network_send_failed"), 0);
}

TEST(Send, FailedSendStopsTheConnection) {
    struct Case {
        // A send that returns 0 is as fatal as a real error; it is logged with error 0.
        int mode;
        int64_t error;
    } cases[] = {{SendSeam::Zero, 0}, {SendSeam::Reset, ECONNRESET}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.error);
        EventLog events;
        Connected c = Connect(0, {step::Pause(5000)});
        SendSeam seam;
        seam.mode = k.mode;
        seam.install(*c.client);
        const Bytes p = Pattern(10);
        EXPECT_EQ(c.client->SendPackToServerWithOutcome(p.data(), p.size()), 2);
        EXPECT_FALSE(c.client->SendPackToServer(p.data(), p.size()));
        EXPECT_EQ(c.client->GetState(), CSocketClient::STATE_STOPPED);
        EXPECT_EQ(c.client->GetPendingSendSize(), 0u);
        EventLog::Event e;
        ASSERT_TRUE(events.waitFor("network_send_failed", &e, 0));
        EXPECT_EQ(e.a, k.error);
        // The second send found the connection already stopped, so it must not log the failure
        // again.
        EXPECT_EQ(events.count("network_send_failed"), 1);
    }
}
