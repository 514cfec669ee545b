// The devserver program as a process: options, the ready line, and SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "devserver_fixture.h"
#include "support/files.h"

namespace {

// The programs sit in the build folder's tools/<name>, the tests one folder below the top.
std::string ToolPath(const std::string &name) {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "";
    const std::string exe(buf, static_cast<size_t>(n));
    const std::string dir = exe.substr(0, exe.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/tools/" + name + "/" + name;
}

std::string ProgramPath() {
    return ToolPath("devserver");
}

// One run of the program with its own process group; standard output through a pipe,
// standard error into a file. Killed by its own id when the test ends early.
class Program {
public:
    Program(const std::vector<std::string> &args, const std::string &errPath, const std::string &path = ProgramPath()) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> all = {path};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out[1], 1);
            dup2(err, 2);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
    }
    ~Program() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out != -1)
            close(m_out);
    }

    pid_t pid() const { return m_pid; }

    // The first line of standard output within ms, without its '\n'.
    std::string FirstLine(int ms) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char c;
            if (read(m_out, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line + "<no end of line>";
    }

    // The exit code when it ends within ms; -1 when it did not (or died by a signal).
    int Wait(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_reaped = false;
};

TEST(DevserverProgram, BadOptionsAndMissingWorld) {
    ASSERT_TRUE(testsupport::FileExists(ProgramPath())) << ProgramPath();
    testsupport::TempDir dir;
    const std::string err = dir.file("err.txt");
    {
        Program p({"--world", dir.path(), "--run", dir.file("run"), "--players", "9"}, err);
        EXPECT_EQ(p.Wait(5000), 2);
        EXPECT_NE(testsupport::ReadText(err).find("usage: devserver"), std::string::npos);
        EXPECT_NE(testsupport::ReadText(err).find("at most 256 chat channel names"), std::string::npos);
    }
    {
        Program p({"--world", dir.file("nowhere"), "--run", dir.file("run")}, err);
        EXPECT_EQ(p.Wait(5000), 1);
        EXPECT_NE(testsupport::ReadText(err).find(dir.file("nowhere")), std::string::npos);
    }
    EXPECT_FALSE(testsupport::FileExists(dir.file("run")));
}

// With the sample world: the ready line names the ports and the settings, and SIGTERM ends the program
// within 2 s after it closed everything.
TEST(DevserverProgram, ReadyLineAndSigterm) {
    testsupport::TempDir dir;
    {
        Program mkworld({"--out", dir.file("world")}, dir.file("mkworld.txt"), ToolPath("mkworld"));
        // painting the sample world takes about 2 s optimised and about 10 s under the sanitizers
        ASSERT_EQ(mkworld.Wait(120000), 0) << testsupport::ReadText(dir.file("mkworld.txt"));
    }
    const std::string run = dir.file("run");
    Program p({"--world", dir.file("world"), "--run", run, "--account-port", "0"}, dir.file("err.txt"));
    const std::string ready = p.FirstLine(10000);
    ASSERT_EQ(ready.rfind("ready account=", 0), 0u) << ready << testsupport::ReadText(dir.file("err.txt"));
    unsigned account = 0, game = 0;
    char settings[1024] = {};
    ASSERT_EQ(std::sscanf(ready.c_str(), "ready account=%u game=%u settings=%1023s", &account, &game, settings), 3);
    EXPECT_NE(account, 0u);
    EXPECT_NE(game, 0u);
    EXPECT_EQ(std::string(settings), run + "/client.ini");
    // The account port, no refused prefix, and the content server with the certificate to trust.
    const std::string ini = testsupport::ReadText(settings);
    const std::string head = "net.account_port = " + std::to_string(account) + "\nnet.refused_account_prefixes = \n" +
                             "app.content_host = https://127.0.0.1:";
    ASSERT_EQ(ini.compare(0, head.size(), head), 0) << ini;
    EXPECT_NE(ini.find("\napp.ca_file = " + run + "/cacert.pem\n"), std::string::npos) << ini;
    EXPECT_NE(testsupport::ReadText(run + "/cacert.pem").find("BEGIN CERTIFICATE"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(run.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A client in the middle of its login does not hold the stop up.
    const int fd = devtest::ConnectRaw(static_cast<uint16_t>(account));
    ASSERT_NE(fd, -1);
    EXPECT_EQ(devtest::ReadRaw(fd, 34, 3000).size(), 34u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
    EXPECT_EQ(p.Wait(2000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(testsupport::FileExists(run + "/control.sock"));
    close(fd);
}

} // namespace
