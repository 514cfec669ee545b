#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

// Runs fn(0) .. fn(threads - 1) on that many threads released at once, so the calls overlap;
// returns when all have finished.
template <typename Fn>
void RunTogether(int threads, Fn fn) {
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            ++ready;
            while (ready.load() < threads)
                std::this_thread::yield();
            fn(i);
        });
    }
    for (auto &t : pool)
        t.join();
}

} // namespace testsupport
