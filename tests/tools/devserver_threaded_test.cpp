// The Devserver frame in process: run folder, client settings, control channel, stop.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "devserver_fixture.h"
#include "support/files.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/event_log.h"

namespace {

// Only the permission bits come back, and a failed stat gives -1, which matches none of the
// expected modes, so a missing file fails the comparison as well.
int ModeOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// The caller owns the returned socket and must close it; -1 means that no socket is left open.
// Zeroing the address and copying one byte less than the field holds keeps the path
// NUL-terminated.
int ConnectControl(const std::string &path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a;
    std::memset(&a, 0, sizeof(a));
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    if (fd == -1 || connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
        if (fd != -1)
            close(fd);
        return -1;
    }
    return fd;
}

// Sends one command and reads its answer: one line, or for `status` up to the "end" line.
std::string Ask(int fd, const std::string &command) {
    const std::string line = command + "\n";
    // MSG_NOSIGNAL turns a send to a closed peer into an error return; without it SIGPIPE could
    // end the whole test program.
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return "<not sent>";
    std::string got, current;
    for (;;) {
        // Reading byte by byte stops exactly at the answer's last newline, so nothing of a later
        // answer is swallowed. The marker keeps whatever had arrived visible in a failed
        // comparison.
        const devtest::Bytes b = devtest::ReadRaw(fd, 1, 3000);
        if (b.empty())
            return got + current + "<closed>";
        current += static_cast<char>(b[0]);
        if (b[0] != '\n')
            continue;
        got += current;
        // A status answer with one event takes two passes, the event line and then "end"; other
        // commands finish at their first newline.
        const bool last = command != "status" || current == "end\n";
        current.clear();
        if (last)
            return got;
    }
}

class DevserverTest : public ::testing::Test {
protected:
    // Port 0 lets each server pick a free account port, so tests don't depend on the fixed default
    // that ParseProgramOptions sets.
    std::unique_ptr<devserver::Devserver> Make(const std::string &run, uint16_t accountPort = 0) {
        devserver::DevserverOptions o;
        o.runDir = dir.file(run);
        o.accountPort = accountPort;
        return std::make_unique<devserver::Devserver>(devtest::SampleWorld(), o);
    }
    // A fixture member outlives the test body's locals, so the folder is still there while the
    // servers are destroyed.
    testsupport::TempDir dir;
};

TEST_F(DevserverTest, RunFolderSettingsAndReadyLine) {
    // Neither level of this path has been made by the test, so Start has to create the parent too.
    auto server = Make("a/run");
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    const std::string run = dir.file("a/run");
    EXPECT_EQ(ModeOf(run), 0700);
    EXPECT_EQ(ModeOf(run + "/client.ini"), 0600);
    EXPECT_EQ(ModeOf(run + "/control.sock") & 0777, 0600);
    EXPECT_TRUE(testsupport::FileExists(run + "/events.txt"));
    EXPECT_NE(server->AccountPort(), 0);
    EXPECT_NE(server->GamePort(), 0);
    EXPECT_NE(server->AccountPort(), server->GamePort());
    EXPECT_EQ(server->ReadyLine(), "ready account=" + std::to_string(server->AccountPort()) + " game=" +
                                       std::to_string(server->GamePort()) + " settings=" + run + "/client.ini");
    const std::string ini = testsupport::ReadText(run + "/client.ini");
    // The comparison takes in the whole file, so an extra setting, a changed order or a lost space
    // after the last equals sign fails it.
    EXPECT_EQ(ini,
              "net.account_port = " + std::to_string(server->AccountPort()) + "\nnet.refused_account_prefixes = \n");

    // A run folder that is there already is taken and closed to others.
    server->Stop();
    // Widening the mode first means that the 0700 seen below can only come from the second Start.
    chmod(run.c_str(), 0755);
    auto again = Make("a/run");
    ASSERT_TRUE(again->Start(&error)) << error;
    EXPECT_EQ(ModeOf(run), 0700);
}

TEST_F(DevserverTest, ControlCommands) {
    auto server = Make("run");
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    const int fd = ConnectControl(server->ControlPath());
    ASSERT_NE(fd, -1);
    EXPECT_EQ(Ask(fd, "status"), "end\n");
    // Lines added straight to the log stand in for client activity, so this test needs no
    // logged-in player.
    server->Events().Add("account-login account=tester result=1");
    server->Events().Add("role-select name=Lan Anh result=1");
    EXPECT_EQ(Ask(fd, "status"), "account-login account=tester result=1\nrole-select name=Lan Anh result=1\nend\n");
    EXPECT_EQ(Ask(fd, "status"), "end\n"); // only what came since the last status
    EXPECT_EQ(Ask(fd, "bogus"), "error unknown command\n");
    // An empty command still sends a newline, so the server sees a complete line and must answer
    // it.
    EXPECT_EQ(Ask(fd, ""), "error unknown command\n");
    // The wording of the answer is left open; only its final newline counts. The markers Ask
    // returns on failure end in '>' and so fail here.
    EXPECT_EQ(Ask(fd, "drop").back(), '\n'); // the game server answers
    EXPECT_FALSE(server->QuitRequested());
    EXPECT_EQ(Ask(fd, "quit"), "ok\n");
    EXPECT_TRUE(server->WaitQuit(2000));
    close(fd);
}

TEST_F(DevserverTest, LongControlLineClosesThatConnection) {
    auto server = Make("run");
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    const int fd = ConnectControl(server->ControlPath());
    // Opened before the long line goes out, so its working status afterwards shows that only the
    // offending connection was closed.
    const int other = ConnectControl(server->ControlPath());
    ASSERT_NE(fd, -1);
    ASSERT_NE(other, -1);
    // The 1,100 bytes hold no newline, so the server has to act on the length alone and can't wait
    // for the line to end.
    const std::string line(1100, 'x');
    ASSERT_EQ(send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    bool closed = false;
    // An empty read could also mean that nothing came in time; the closed flag tells the two
    // apart.
    EXPECT_TRUE(devtest::ReadRaw(fd, 1, 3000, &closed).empty());
    EXPECT_TRUE(closed);
    EXPECT_EQ(Ask(other, "status"), "end\n"); // the others go on
    close(fd);
    close(other);
}

// Two devservers side by side on ephemeral ports; a busy account port is named, with the way out.
TEST_F(DevserverTest, SideBySideAndBusyPort) {
    auto first = Make("one");
    auto second = Make("two");
    std::string error;
    ASSERT_TRUE(first->Start(&error)) << error;
    ASSERT_TRUE(second->Start(&error)) << error;
    EXPECT_NE(first->AccountPort(), second->AccountPort());
    EXPECT_NE(first->GamePort(), second->GamePort());

    // The first server is still running and holds this port, so the third one's bind must fail.
    auto busy = Make("three", first->AccountPort());
    EXPECT_FALSE(busy->Start(&error));
    EXPECT_NE(error.find("account port " + std::to_string(first->AccountPort())), std::string::npos) << error;
    EXPECT_NE(error.find("--account-port 0"), std::string::npos) << error;
}

// Stop closes every socket and joins every thread quickly, with clients still connected.
TEST_F(DevserverTest, StopIsPromptWithClientsConnected) {
    auto server = Make("run");
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    const int account = devtest::ConnectRaw(server->AccountPort());
    const int control = ConnectControl(server->ControlPath());
    ASSERT_NE(account, -1);
    ASSERT_NE(control, -1);
    // Waiting for the greeting bytes makes sure the account server is already serving this client
    // when Stop is timed.
    ASSERT_EQ(devtest::ReadRaw(account, 34, 3000).size(), 34u);
    const auto start = std::chrono::steady_clock::now();
    server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    bool closed = false;
    // Bytes still queued are of no interest here; what matters is that the client sees its
    // connection end.
    devtest::ReadRaw(account, 1, 1000, &closed);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(testsupport::FileExists(dir.file("run/control.sock")));
    close(account);
    close(control);
}

// Each refused case breaks one thing in an otherwise plain command line: a missing option or
// value, a number out of range or not a number, or an unknown name.
TEST(DevserverOptions, ProgramOptions) {
    struct Case {
        std::vector<const char *> args;
        bool ok;
    } cases[] = {
        {{"--world", "w", "--run", "r"}, true},
        {{"--world", "w", "--run", "r", "--account-port", "0", "--game-port", "7000", "--hello", "44", "--players", "8",
          "--drop-one", "76", "--record-seeds", "s"},
         true},
        {{"--world", "w"}, false},
        {{"--world", "w", "--run", "r", "--hello", "40"}, false},
        {{"--world", "w", "--run", "r", "--players", "9"}, false},
        {{"--world", "w", "--run", "r", "--players", "0"}, false},
        {{"--world", "w", "--run", "r", "--account-port", "65536"}, false},
        {{"--world", "w", "--run", "r", "--account-port", "x"}, false},
        {{"--world", "w", "--run", "r", "--bogus", "1"}, false},
        {{"--world", "w", "--run"}, false},
    };
    for (const Case &c : cases) {
        // The parser expects the program name first, as main gets it, so the first case is passed
        // with a count of 5. Options and error are fresh for each case, so nothing carries over.
        std::vector<const char *> argv = {"devserver"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        devserver::ProgramOptions o;
        std::string error;
        EXPECT_EQ(devserver::ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), &o, &error), c.ok)
            << argv.size() << " " << error;
    }
    devserver::ProgramOptions o;
    std::string error;
    const char *defaults[] = {"devserver", "--world", "w", "--run", "r"};
    ASSERT_TRUE(devserver::ParseProgramOptions(5, defaults, &o, &error));
    EXPECT_EQ(o.server.accountPort, 5425);
    EXPECT_EQ(o.server.gamePort, 0);
    EXPECT_EQ(o.server.hello, 34);
    EXPECT_EQ(o.server.players, 4);
    EXPECT_EQ(o.server.dropOneId, -1);
    EXPECT_EQ(o.server.seedsDir, "");
}

} // namespace
