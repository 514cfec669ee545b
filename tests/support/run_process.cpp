/*
 * Runs a program as a child process in its own process group, waits for it with a limit, and stops
 * the whole group. Start forks and learns over a pipe whether the exec worked. Reap is where the
 * exit status is collected, and Wait, Running and Stop go through it, so the result is stored once
 * and stays readable after Stop. RunProcess strings these steps together for one complete run,
 * while WaitForLine polls a file the child writes.
 */
#include "support/run_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

extern char **environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

std::string SignalName(int sig) {
    const char *p = sigabbrev_np(sig);
    return p ? std::string("SIG") + p : "signal " + std::to_string(sig);
}

} // namespace

// The order of the tests matters: a run stopped on timeout also has bExited and usually a signal
// set, so the timeout is reported first.
std::string DescribeExit(const ProcessExit &e) {
    if (e.bTimedOut)
        return "timed out, stopped";
    if (!e.bExited)
        return "running";
    if (e.nSignal)
        return "signal " + SignalName(e.nSignal);
    return "exit " + std::to_string(e.nExitCode);
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0)
        Stop();
}

bool ChildProcess::Start(const ProcessSpec &spec, std::string &error) {
    if (m_pid > 0) {
        error = "already started";
        return false;
    }
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<std::string> argvText;
    argvText.push_back(spec.program);
    argvText.insert(argvText.end(), spec.args.begin(), spec.args.end());
    std::vector<char *> argv;
    // These pointers lead into argvText, so it must be complete by now: a later push_back could
    // move the strings and leave them dangling.
    for (std::string &s : argvText)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    // Inherited entries that spec.env sets again are dropped, so a key does not appear twice. The
    // "=" is part of the comparison: an added "PATH=/x" replaces "PATH=/bin" but leaves "PATHS=1"
    // alone.
    for (char **e = environ; e && *e; ++e) {
        const char *eq = std::strchr(*e, '=');
        const std::string key = eq ? std::string(*e, static_cast<size_t>(eq - *e)) : std::string(*e);
        bool bReplaced = false;
        for (const std::string &add : spec.env)
            bReplaced = bReplaced || add.compare(0, key.size() + 1, key + "=") == 0;
        if (!bReplaced)
            envText.push_back(*e);
    }
    envText.insert(envText.end(), spec.env.begin(), spec.env.end());
    std::vector<char *> envp;
    for (std::string &s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    const int out = spec.stdoutPath.empty()
                        ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                        : open(spec.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        error = "cannot open " + spec.stdoutPath + ": " + std::strerror(errno);
        return false;
    }
    int err = out;
    // When both paths are the same the file is opened once, so the two streams share one offset
    // and do not overwrite each other.
    if (!spec.stderrPath.empty() && spec.stderrPath != spec.stdoutPath) {
        err = open(spec.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err < 0) {
            error = "cannot open " + spec.stderrPath + ": " + std::strerror(errno);
            close(out);
            return false;
        }
    }
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int report[2];
    // Both pipe ends are close-on-exec: a successful execve closes the child's write end, and the
    // parent reads end of file instead of an error code.
    if (in < 0 || pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot prepare the child: ") + std::strerror(errno);
        close(out);
        if (err != out)
            close(err);
        if (in >= 0)
            close(in);
        return false;
    }
    const char *dir = spec.workDir.empty() ? nullptr : spec.workDir.c_str();
    const bool bEndWithParent = spec.bEndWithParent;
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // The parent may have ended before prctl took effect, and then no signal would come; a
        // changed parent id reveals that.
        if (bEndWithParent && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent))
            _exit(127);
        // The signal mask and ignored signals survive execve, so both are put back to keep the
        // caller's settings out of the program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        int code = 0;
        // The copies dup2 makes on 0, 1 and 2 are not close-on-exec, so they stay open in the
        // program while the originals close.
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || (dir && chdir(dir) != 0))
            code = errno;
        else {
            execve(argv[0], argv.data(), envp.data());
            code = errno;
        }
        ssize_t n = write(report[1], &code, sizeof(code));
        (void)n;
        _exit(127);
    }
    // The parent's copy of the write end has to go before the read below, which would otherwise
    // never see end of file.
    close(report[1]);
    close(in);
    close(out);
    if (err != out)
        close(err);
    if (pid < 0) {
        close(report[0]);
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // Also set from this side, so a signal to the group right after Start reaches it.
    setpgid(pid, pid);
    m_pid = pid;
    m_bReaped = false;
    m_exit = ProcessExit{};
    int code = 0;
    ssize_t n;
    do {
        n = read(report[0], &code, sizeof(code));
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // A full int is the child's errno from a failed set-up or execve. The child is about to exit,
    // so the blocking Reap is short, and clearing m_pid allows another Start.
    if (n == static_cast<ssize_t>(sizeof(code))) {
        error = "cannot run " + spec.program + ": " + std::strerror(code);
        Reap(true);
        m_pid = -1;
        return false;
    }
    return true;
}

bool ChildProcess::Reap(bool bBlock) {
    // Once reaped, the kept answer is returned, because a second waitpid on the same id would find
    // no child.
    if (m_pid <= 0 || m_bReaped)
        return m_bReaped;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(m_pid, &status, bBlock ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != m_pid)
        return false;
    m_bReaped = true;
    m_exit.bExited = true;
    if (WIFEXITED(status))
        m_exit.nExitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_exit.nSignal = WTERMSIG(status);
    return true;
}

// A member of the group that still runs; zombies waiting for a reaper that is not us do not count.
bool ChildProcess::GroupAlive() const {
    if (m_pid <= 0 || kill(-m_pid, 0) != 0)
        return false;
    // Signal 0 also succeeds for a group of zombies, so the states are read from /proc. If that
    // cannot be opened, the group counts as alive.
    DIR *proc = opendir("/proc");
    if (!proc)
        return true;
    bool bAlive = false;
    while (dirent *d = readdir(proc)) {
        if (d->d_name[0] < '0' || d->d_name[0] > '9')
            continue;
        char stat[512] = {};
        const std::string path = std::string("/proc/") + d->d_name + "/stat";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = read(fd, stat, sizeof(stat) - 1);
        close(fd);
        if (n <= 0)
            continue;
        // "pid (comm) state ppid pgrp ...": the name may hold anything, so read from its last ')'.
        const char *paren = std::strrchr(stat, ')');
        char state = 0;
        int ppid = 0, pgrp = 0;
        // For "412 (a) b) S 1 400" the text after the last parenthesis gives state S, parent 1 and
        // group 400.
        if (paren && std::sscanf(paren + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == m_pid && state != 'Z' &&
            state != 'X') {
            bAlive = true;
            break;
        }
    }
    closedir(proc);
    return bAlive;
}

bool ChildProcess::Wait(int nTimeoutMs) {
    const Clock::time_point start = Clock::now();
    // Reap comes before the time check, so a child that has already ended yields true even with a
    // timeout of 0.
    while (!Reap(false)) {
        if (m_pid <= 0 || ElapsedMs(start) >= nTimeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool ChildProcess::Running() {
    return m_pid > 0 && !Reap(false);
}

void ChildProcess::Stop(int nGraceMs) {
    if (m_pid <= 0)
        return;
    // A reaped leader may leave others in its group, so they are signalled too.
    if (!m_bReaped || GroupAlive()) {
        kill(-m_pid, SIGTERM);
        const Clock::time_point start = Clock::now();
        while (ElapsedMs(start) < nGraceMs) {
            // Reaping inside the loop lets it end as soon as the group is gone, not after the full
            // grace time.
            Reap(false);
            if (m_bReaped && !GroupAlive())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (GroupAlive())
            kill(-m_pid, SIGKILL);
        Reap(true);
        // The rest of the group is not ours to reap; wait (bounded) until the kernel has it gone.
        for (int i = 0; i < 400 && GroupAlive(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
}

ProcessExit RunProcess(const ProcessSpec &spec, int nTimeoutMs, std::string *pError) {
    ChildProcess child;
    std::string error;
    if (!child.Start(spec, error)) {
        if (pError)
            *pError = error;
        return ProcessExit{};
    }
    ProcessExit result;
    if (child.Wait(nTimeoutMs)) {
        result = child.Exit();
        child.Stop(); // anything the program left in its group
    } else {
        // Here Stop must come before Exit, since its reaping fills in the status.
        child.Stop();
        result = child.Exit();
        result.bTimedOut = true;
    }
    return result;
}

bool WaitForLine(const std::string &path, const std::string &prefix, int nTimeoutMs, std::string &line,
                 ChildProcess *pWriter) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        // Alive before the read: a writer that printed the line and then ended still counts.
        const bool bAlive = !pWriter || pWriter->Running();
        {
            // Each round reads the file again from the top; a file that does not exist yet simply
            // gives no lines.
            std::ifstream in(path);
            std::string l;
            while (std::getline(in, l)) {
                if (in.eof())
                    break; // not ended by a line feed yet
                if (l.compare(0, prefix.size(), prefix) == 0) {
                    line = l;
                    return true;
                }
            }
        }
        if (!bAlive || ElapsedMs(start) >= nTimeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace testsupport
