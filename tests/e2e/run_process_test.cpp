/*
 * Runs real programs to check how child processes are started, watched and ended. Short runs go
 * through RunProcess, which waits up to a limit and reports an exit code, a signal or a timeout.
 * Long-lived ones use ChildProcess, with WaitForLine reading the output file. Output goes to files
 * in a temporary folder, and whether a process still lives is read from /proc.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/child.h"
#include "support/files.h"
#include "support/run_process.h"

using testsupport::ChildProcess;
using testsupport::ProcessExit;
using testsupport::ProcessSpec;

namespace {

// Two shells given the same folder write to the same out.txt and err.txt, so read the first one's
// output before starting the second.
ProcessSpec Shell(const std::string &script, const testsupport::TempDir &dir) {
    ProcessSpec s;
    s.program = "/bin/sh";
    s.args = {"-c", script};
    s.stdoutPath = dir.file("out.txt");
    s.stderrPath = dir.file("err.txt");
    return s;
}

// Running: a zombie left for another reaper has ended.
bool Alive(pid_t pid) {
    // The program name stands in parentheses and may itself hold spaces or ")", so the last ")" is
    // sought. In "123 (sh) S" it is at 7 and the state letter at 9. Text without a ")", such as an
    // empty one, counts as ended.
    const std::string stat = testsupport::ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

TEST(RunProcess, ArgumentsAndOutputsWithoutAShell) {
    testsupport::TempDir dir;
    ProcessSpec s;
    s.program = "/bin/echo";
    // A shell would expand $HOME and end the command at ";". Getting both back unchanged shows the
    // arguments reach the program as they are.
    s.args = {"a b", "$HOME", ";", "c"};
    s.stdoutPath = dir.file("out.txt");
    std::string error;
    ProcessExit e = testsupport::RunProcess(s, 5000, &error);
    EXPECT_TRUE(e.bExited) << error;
    EXPECT_EQ(e.nExitCode, 0);
    EXPECT_EQ(testsupport::ReadText(dir.file("out.txt")), "a b $HOME ; c\n");

    s = Shell("echo out; echo err >&2; echo $ROAD_X; exit 3", dir);
    s.env = {"ROAD_X=seven"};
    e = testsupport::RunProcess(s, 5000);
    EXPECT_EQ(e.nExitCode, 3);
    EXPECT_EQ(testsupport::DescribeExit(e), "exit 3");
    EXPECT_EQ(testsupport::ReadText(dir.file("out.txt")), "out\nseven\n");
    EXPECT_EQ(testsupport::ReadText(dir.file("err.txt")), "err\n");

    s.program = dir.file("missing");
    e = testsupport::RunProcess(s, 5000, &error);
    // A program that cannot be started is not reported as an exit, so the caller has to look at
    // the error text.
    EXPECT_FALSE(e.bExited);
    EXPECT_NE(error.find("cannot run"), std::string::npos) << error;
}

TEST(RunProcess, SignalsAreNamed) {
    testsupport::TempDir dir;
    // $$ is the shell's own pid, so the signal ends the very process being waited for.
    const ProcessExit e = testsupport::RunProcess(Shell("kill -SEGV $$", dir), 5000);
    EXPECT_EQ(e.nSignal, SIGSEGV);
    EXPECT_EQ(testsupport::DescribeExit(e), "signal SIGSEGV");
}

// A program that ignores SIGTERM and leaves a child behind: the timeout reaches the whole group.
TEST(RunProcess, TimeoutStopsTheWholeGroup) {
    testsupport::TempDir dir;
    // An ignored signal stays ignored in started programs, so the background sleep withstands
    // SIGTERM as well. $! is its pid, and wait keeps the shell from ending first.
    const std::string script = "trap '' TERM; sleep 30 & echo $! > " + dir.file("grandchild") + "; wait";
    const auto start = std::chrono::steady_clock::now();
    const ProcessExit e = testsupport::RunProcess(Shell(script, dir), 300);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(e.bTimedOut);
    EXPECT_EQ(e.nSignal, SIGKILL); // SIGTERM was ignored
    // Well under the sleep's 30 s, so the run did not simply wait for it to finish.
    EXPECT_LT(seconds, 8.0);
    const std::string grandchild = testsupport::ReadText(dir.file("grandchild"));
    // std::stoi throws on empty text, so stop here if the pid was never written.
    ASSERT_FALSE(grandchild.empty());
    EXPECT_FALSE(Alive(std::stoi(grandchild)));
}

TEST(RunProcess, LongLivedChildReadyLineAndStop) {
    testsupport::TempDir dir;
    ChildProcess child;
    std::string error;
    // The short sleep makes the ready line arrive after other output. exec puts the long sleep in
    // the shell's place under the same pid, so the SIGTERM expected below hits it directly.
    ASSERT_TRUE(child.Start(Shell("echo starting; sleep 0.1; echo 'ready port=5'; exec sleep 30", dir), error))
        << error;
    std::string line;
    ASSERT_TRUE(testsupport::WaitForLine(dir.file("out.txt"), "ready ", 5000, line, &child));
    EXPECT_EQ(line, "ready port=5");
    EXPECT_FALSE(testsupport::WaitForLine(dir.file("out.txt"), "never ", 50, line, &child));
    const pid_t pid = child.pid();
    EXPECT_TRUE(child.Running());
    child.Stop();
    EXPECT_FALSE(Alive(pid));
    EXPECT_EQ(child.Exit().nSignal, SIGTERM);

    // A writer that ends without the line ends the wait early.
    ChildProcess quick;
    // This child uses the out.txt that held "ready port=5", so the test relies on Start emptying
    // the file.
    ASSERT_TRUE(quick.Start(Shell("echo nothing", dir), error));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(testsupport::WaitForLine(dir.file("out.txt"), "ready ", 10000, line, &quick));
    // Half the 10 s limit, so returning sooner means the writer's end was noticed.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

// A test process killed from outside leaves no server behind: the child ends with its starter.
TEST(RunProcess, ChildEndsWithTheProcessThatStartedIt) {
    testsupport::ChildResult r = testsupport::RunInChild([](int fd) {
        ProcessSpec s;
        s.program = "/bin/sleep";
        s.args = {"30"};
        static ChildProcess child; // never stopped: the starter just goes
        std::string error;
        if (child.Start(s, error)) {
            const std::string pid = std::to_string(child.pid());
            ssize_t n = write(fd, pid.data(), pid.size());
            (void)n;
        }
        // _exit runs no destructors, so nothing in the starter stops the sleep on the way out.
        _exit(0);
    });
    ASSERT_TRUE(r.bExited);
    ASSERT_FALSE(r.output.empty());
    const pid_t pid = std::stoi(r.output);
    bool bGone = false;
    // At most 400 checks 5 ms apart, about 2 s, so the 30 s sleep cannot have ended by itself.
    for (int i = 0; i < 400 && !bGone; ++i) {
        bGone = !Alive(pid);
        if (!bGone)
            usleep(5000);
    }
    EXPECT_TRUE(bGone);
}

} // namespace
