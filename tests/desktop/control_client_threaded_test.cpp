// The scripted player's control channel against a scripted Unix-socket server on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "desktop/control_client.h"
#include "desktop/road_player.h"
#include "desktop/road_script.h"
#include "platform/engine/layer.h"
#include "support/engine_harness.h"
#include "support/files.h"

namespace {

// Answers each connection's command line with the bytes answer(line) gives, then closes it.
class FakeControl {
public:
    // The socket is bound and listening before the constructor returns, so a client may connect at
    // once, even if the thread has not run yet.
    FakeControl(const std::string &path, std::function<std::string(const std::string &)> answer)
        : m_answer(std::move(answer)) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // snprintf() cuts a path that does not fit sun_path and still ends it with a zero.
        std::snprintf(a.sun_path, sizeof(a.sun_path), "%s", path.c_str());
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 && ::listen(m_fd, 4) == 0;
        // Started last: run() reads m_fd and m_ok without a lock, so both must have their final
        // values by now.
        m_thread = std::thread([this] { run(); });
    }
    // The thread is joined before the socket is closed, so run() never polls a closed descriptor.
    // An idle thread notices m_stop within one poll of 10 ms.
    ~FakeControl() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    bool ok() const { return m_ok; }
    // Returns a copy made under the lock, because the server thread may still be adding to the
    // list.
    std::vector<std::string> commands() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_commands;
    }

private:
    void run() {
        // The turn count is a backstop: 2000 idle polls of 10 ms end the thread after about 20 s
        // even if nobody stops it.
        for (int i = 0; i < 2000 && !m_stop && m_ok; ++i) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string line;
            char ch;
            // Reads one byte at a time up to the newline, the end of the stream or 4096 bytes. The
            // newline itself is not kept.
            while (line.size() < 4096 && ::recv(c, &ch, 1, 0) == 1 && ch != '\n')
                line += ch;
            {
                // The command is recorded before the answer goes out, so a client that has its
                // answer will find its command in commands(). The lock is released before m_answer
                // runs.
                std::lock_guard<std::mutex> g(m_lock);
                m_commands.push_back(line);
            }
            // The answer function runs on the server thread, which is why the tests count calls in
            // atomics. A client that has already hung up raises no SIGPIPE, and closing the
            // connection tells the client that the answer is over.
            std::string out = m_answer(line);
            ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    std::function<std::string(const std::string &)> m_answer;
    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<std::string> m_commands;
    std::thread m_thread;
};

TEST(ControlClientThreaded, CommandsStatusFramingAndBounds) {
    testsupport::TempDir dir;
    std::string sock = dir.file("control.sock");
    std::atomic<int> statusCalls{0};
    FakeControl server(sock, [&](const std::string &cmd) -> std::string {
        if (cmd == "say hi")
            return "ok\n";
        if (cmd == "status alpha")
            return "player-seen by=Phong of=Tuyết\ngame-login ok\nend\n";
        // Plain "status" answers differ by call: first one with "\r\n" and text behind "end", then
        // one cut off without a newline, then a line of 1100 bytes, above the limit of 1024.
        if (cmd == "status")
            switch (statusCalls++) {
            case 0:
                return "account-login account=tester result=1\r\ngame-login ok\nend\nignored\n";
            case 1:
                return "sync-end-ack"; // closed without "end" or a newline
            default:
                return std::string(1100, 'x') + "\nend\n";
            }
        return "error unknown command\n";
    });
    ASSERT_TRUE(server.ok());
    ControlClient c(sock);
    std::vector<std::string> answer;
    std::string error;
    ASSERT_TRUE(c.command("say hi", &answer, &error)) << error;
    EXPECT_EQ(answer, std::vector<std::string>{"ok"});
    ASSERT_TRUE(c.command("status", &answer, &error)) << error;
    // The carriage return is stripped, and "end" and what follows it are not handed on.
    EXPECT_EQ(answer, (std::vector<std::string>{"account-login account=tester result=1", "game-login ok"}));
    ASSERT_TRUE(c.command("status", &answer, &error)) << error;
    EXPECT_EQ(answer, std::vector<std::string>{"sync-end-ack"});
    EXPECT_FALSE(c.command("status", &answer, &error));
    EXPECT_EQ(error, "control answer line above 1 KiB");
    // A named reader's status is read as status: lines up to "end".
    ASSERT_TRUE(c.command("status alpha", &answer, &error)) << error;
    EXPECT_EQ(answer, (std::vector<std::string>{"player-seen by=Phong of=Tuyết", "game-login ok"}));
    // A command holding a newline would reach the server as a shorter command, so it fails before
    // anything is sent.
    EXPECT_FALSE(c.command("two\nlines", &answer, &error));
    EXPECT_FALSE(ControlClient(dir.file("none.sock")).command("status", &answer, &error));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    // Five commands arrived. The one with the newline and the one to the other path left no trace,
    // and the failed long answer was not asked for again.
    EXPECT_EQ(server.commands(), (std::vector<std::string>{"say hi", "status", "status", "status", "status alpha"}));
}

TEST(ControlClientThreaded, PlayerWaitsForEventsAndSendsCommands) {
    testsupport::EngineHarness h(320, 180, 1280, 720);
    ASSERT_TRUE(h.ok());
    h.director().runWithScene(eng::Scene::create());
    testsupport::TempDir dir;
    std::string sock = dir.file("control.sock");
    std::atomic<int> statusCalls{0};
    FakeControl server(sock, [&](const std::string &cmd) -> std::string {
        if (cmd == "drop")
            return "ok\n";
        if (cmd == "status") {
            const int n = ++statusCalls;
            // The third status holds both awaited lines, the fifth and later ones hold a single
            // other line, and the rest are empty records.
            return n == 3 ? "drop\ngame-login ok\nend\n" : n > 4 ? "ping-echo conn=1\nend\n" : "end\n";
        }
        return "error unknown command\n";
    });
    ASSERT_TRUE(server.ok());
    auto play = [&](const std::string &text, std::vector<std::string> *printed) {
        RoadScript script;
        std::string error;
        EXPECT_TRUE(ParseRoadScript(text, "t.play", &script, &error)) << error;
        double clock = 0;
        RoadPlayer::Options o;
        o.shotsDir = dir.path();
        o.controlPath = sock;
        // Time is simulated: each turn adds 0.1 s, so 200 turns cover 20 s without sleeping, and
        // "within 2" runs out after some 20 turns.
        o.clock = [&clock] { return clock; };
        o.print = [printed](const std::string &l) { printed->push_back(l); };
        RoadPlayer p(std::move(script), std::move(o));
        for (int i = 0; i < 200 && !p.finished(); ++i) {
            h.step();
            clock += 0.1;
            p.afterFrame();
        }
        // -1 means the script was still running when the turns ran out, so it cannot be mistaken
        // for a pass.
        return p.finished() ? p.status() : -1;
    };
    std::vector<std::string> printed;
    EXPECT_EQ(play("stage reconnect\nserver drop\nwait event drop\nwait event game-login ok\n", &printed),
              RoadPlayer::kStatusPassed);
    // Both waits were met by the same third answer: "game-login ok" was kept while the first wait
    // took "drop".
    EXPECT_EQ(statusCalls, 3);
    // The line was used up: a second wait for it needs a new one.
    printed.clear();
    EXPECT_EQ(play("stage again\nwait event game-login ok within 2\n", &printed), RoadPlayer::kStatusFailed);
    ASSERT_FALSE(printed.empty());
    // A failure names the last line of the record it saw.
    EXPECT_EQ(printed.back(), "road: stage again line 2 failed: timed out after 2 s: event game-login ok: no such "
                              "line in the devserver's record; last event: \"ping-echo conn=1\"");
    printed.clear();
    // An "error" answer fails the step at once with the server's words. The script waits for no
    // event, yet the message still names the last line of the record.
    EXPECT_EQ(play("stage bad\nserver fly\n", &printed), RoadPlayer::kStatusFailed);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(),
              "road: stage bad line 2 failed: server fly: error unknown command; last event: \"ping-echo conn=1\"");
}

} // namespace
