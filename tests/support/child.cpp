/*
 * Runs test code in a forked process and can make that process die in the middle of a file write.
 * The parent drains the pipe first and reaps the child second, with one deadline across both
 * stages.
 */
#include "support/child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// Set before the handler is installed, since the handler reads it.
volatile sig_atomic_t s_nDieCode = 0;

void DieOnFileSizeLimit(int) {
    if (s_nDieCode < 0)
        ::kill(::getpid(), SIGKILL);
    ::_exit(s_nDieCode);
}
} // namespace

void DieInsideNextFileWrite(int nExitCode) {
    s_nDieCode = nExitCode;
    struct sigaction sa {};
    sa.sa_handler = DieOnFileSizeLimit;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGXFSZ, &sa, nullptr);
    struct rlimit lim {};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    // Only regular files are limited, so the child can still write to its pipe.
    lim.rlim_cur = 1;
    ::setrlimit(RLIMIT_FSIZE, &lim);
}

ChildResult RunInChild(const std::function<void(int nPipeFd)> &fn, int nTimeoutMs) {
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    // The child's memory is a copy: results reach the parent only through the pipe or exit code.
    if (pid == 0) {
        ::close(fds[0]);
        fn(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        ssize_t n = ::read(fds[0], buf, sizeof(buf));
        // Zero means every write end is closed, which requires the parent to have closed its own.
        if (n <= 0)
            break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    for (;;) {
        // WNOHANG keeps the deadline in force for a child that closed its pipe but still runs.
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            result.bExited = WIFEXITED(status);
            result.nExitCode = result.bExited ? WEXITSTATUS(status) : -1;
            return result;
        }
        // After a timeout bExited stays false and nExitCode -1, but output already read is kept.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return result;
        }
        ::usleep(1000);
    }
}

} // namespace testsupport
