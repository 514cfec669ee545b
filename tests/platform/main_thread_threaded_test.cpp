// Posting to the main thread from several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/engine/main_thread.h"

TEST(MainThreadThreaded, FourThreadsKeepTheirPostOrder) {
    constexpr int kThreads = 4, kTasks = 1000;
    std::thread::id main = std::this_thread::get_id();
    // Neither seen nor allOnMain has a lock. The posted tasks are expected to run only inside
    // runMainThreadTasks on this thread, so the posters never touch them.
    std::vector<std::vector<int>> seen(kThreads);
    bool allOnMain = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The task takes t and i by value because it runs later, when the loop has moved on or
            // its thread has ended.
            for (int i = 0; i < kTasks; ++i)
                eng::postToMainThread([&, t, i] {
                    allOnMain = allOnMain && std::this_thread::get_id() == main;
                    seen[t].push_back(i);
                });
        });
    // The main thread drains while the posters run, as frames do.
    while (true) {
        eng::runMainThreadTasks();
        bool done = true;
        for (auto &s : seen)
            done = done && s.size() == static_cast<size_t>(kTasks);
        if (done)
            break;
        std::this_thread::yield();
    }
    for (auto &th : threads)
        th.join();
    // The return value counts the tasks run, and 0 shows that nothing was left queued or posted
    // twice.
    EXPECT_EQ(eng::runMainThreadTasks(), 0);
    EXPECT_TRUE(allOnMain);
    for (auto &s : seen)
        for (int i = 0; i < kTasks; ++i)
            ASSERT_EQ(s[i], i);
}
