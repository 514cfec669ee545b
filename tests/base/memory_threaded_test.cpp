/*
 * Has two threads allocate and free guarded blocks at once, 200 rounds of 20 each.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/mem_base.h"

// The main thread and the region loader both allocate guarded blocks.
TEST(GuardedBlocksThreaded, TwoThreadsAllocateAndFree) {
    size_t before = g_MemLiveCount();
    auto work = [] {
        std::vector<void *> blocks;
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 20; ++i)
                blocks.push_back(g_MemAlloc(16 + i));
            for (void *p : blocks)
                g_MemFree(p);
            blocks.clear();
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    // Read only after both joins; a lost update to the shared count would leave it off its
    // starting value.
    EXPECT_EQ(g_MemLiveCount(), before);
}
