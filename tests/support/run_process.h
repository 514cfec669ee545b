#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A program started with fork and execv: an argument vector, no shell. Its standard output and
// error go to files, and it leads a process group of its own, so stopping it reaches whatever it
// started. It is only ever signalled through its own id or group, never by name.
struct ProcessSpec {
    std::string program;           // path of the executable
    std::vector<std::string> args; // argv[1..]
    std::string stdoutPath;        // empty: /dev/null
    std::string stderrPath;        // empty: the same file as standard output
    std::string workDir;           // empty: the caller's
    std::vector<std::string> env;  // "KEY=value" added to the caller's environment
    // SIGTERM to the child when the starting thread ends, so a test killed from outside leaves
    // no server behind.
    bool bEndWithParent = true;
};

struct ProcessExit {
    bool bExited = false;   // it ended (by itself or by a signal)
    int nExitCode = -1;     // its exit code when it exited normally
    int nSignal = 0;        // the signal that ended it, 0 when none
    bool bTimedOut = false; // the wait ran out and it was stopped
};

// "exit 3", "signal SIGSEGV", "timed out, stopped", "running".
std::string DescribeExit(const ProcessExit &e);

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // stops a child still running
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // False, with the reason, when the files cannot be opened or the program cannot run.
    bool Start(const ProcessSpec &spec, std::string &error);
    pid_t pid() const { return m_pid; }
    bool Started() const { return m_pid > 0; }
    // Waits at most nTimeoutMs for the child to end; true when it has (the exit is then kept).
    bool Wait(int nTimeoutMs);
    bool Running();
    const ProcessExit &Exit() const { return m_exit; }
    // SIGTERM to the group, SIGKILL to it nGraceMs later if anything of it still runs; the
    // child reaped. Afterwards no process of the group is left.
    void Stop(int nGraceMs = 5000);

private:
    bool Reap(bool bBlock);
    bool GroupAlive() const;

    pid_t m_pid = -1;
    bool m_bReaped = false;
    ProcessExit m_exit;
};

// Runs a program to its end within nTimeoutMs; on timeout SIGTERM, then SIGKILL 5 s later, to
// its group. An error text when it could not start.
ProcessExit RunProcess(const ProcessSpec &spec, int nTimeoutMs, std::string *pError = nullptr);

// Polls a growing text file for a whole line starting with prefix, at most nTimeoutMs, and no
// longer once the writer (when given) has ended. The line without its line feed.
bool WaitForLine(const std::string &path, const std::string &prefix, int nTimeoutMs, std::string &line,
                 ChildProcess *pWriter = nullptr);

} // namespace testsupport
