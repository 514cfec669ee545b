#pragma once

#include <functional>
#include <string>

namespace testsupport {

struct ChildResult {
    bool bExited = false;   // ended by itself within the time
    int nExitCode = -1;     // its exit code when it exited
    std::string output;     // what it wrote to the pipe
};

// Runs fn in a forked child that may write to the pipe descriptor it is given and
// then leaves with _exit(0) (or _exits itself). The parent waits at most
// nTimeoutMs and kills a child that takes longer.
ChildResult RunInChild(const std::function<void(int nPipeFd)> &fn, int nTimeoutMs = 10000);

// For a child: from now on, a write that takes a regular file past its first byte ends the
// process inside that write, as a kill or a power cut half-way through a save would: with
// _exit(nExitCode), or by SIGKILL when nExitCode is negative. The file size limit does it, so
// the code under test runs as in production.
void DieInsideNextFileWrite(int nExitCode);

} // namespace testsupport
