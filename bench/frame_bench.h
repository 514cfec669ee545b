// What the whole-frame benchmarks share: their fixed frame count, shortened for a smoke run, and
// the main thread's CPU clock.
#pragma once

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace framebench {

// A smoke run (a minimum time below 0.1 s on the command line) plays a few frames only: the
// measured frame count is fixed, so the flag alone would not shorten it. Read at registration,
// before main, from the process's own command line.
inline int Frames(int nFrames, int nSmokeFrames) {
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    const std::string args((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string flag = "--benchmark_min_time=";
    const size_t at = args.find(flag);
    if (at == std::string::npos)
        return nFrames;
    return std::strtod(args.c_str() + at + flag.size(), nullptr) < 0.1 ? nSmokeFrames : nFrames;
}

// The calling thread's CPU time: the rasteriser's and the sockets' threads are not counted.
inline double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

} // namespace framebench
