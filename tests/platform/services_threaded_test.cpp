/*
 * Calls the key-value store and the Linux host from several threads at once, then checks on the
 * main thread that nothing was lost. Each worker derives its data from its own index, so the
 * results can be told apart afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/kv_store.h"
#include "platform/host/linux_host.h"
#include "platform/host/log.h"
#include "support/files.h"
#include "support/together.h"

namespace {

constexpr int kThreads = 6;

template <typename Fn>
void Together(Fn fn) {
    testsupport::RunTogether(kThreads, fn);
}

// The updater's worker and the main thread share the store.
TEST(KeyValueStoreThreaded, WritersAndFlushesTogetherLoseNothing) {
    testsupport::TempDir dir;
    eng::KeyValueStore store(dir.path());
    Together([&](int i) {
        for (int k = 0; k < 20; ++k) {
            store.setString("pak_" + std::to_string(i) + "_" + std::to_string(k) + ".pak", "v" + std::to_string(k));
            // Flushes at k = 0, 5, 10 and 15, so saving overlaps with the writes of other threads.
            if (k % 5 == 0)
                store.flush();
        }
    });
    ASSERT_TRUE(store.flush());
    // A second store on the same directory has to read what was saved, not the first one's memory.
    eng::KeyValueStore again(dir.path());
    for (int i = 0; i < kThreads; ++i)
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(again.getString("pak_" + std::to_string(i) + "_" + std::to_string(k) + ".pak"),
                      "v" + std::to_string(k));
}

TEST(LinuxHostThreaded, AnalyticsEventsFromAnyThread) {
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    host::LinuxHost h;
    Together([&](int i) { h.logAppEvent("screen_load", i, 0); });
    host::setLogSink(nullptr);
    auto calls = h.calls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(kThreads));
    int sum = 0;
    for (const auto &c : calls)
        sum += static_cast<int>(c.a);
    // Indices 0 to 5 add up to 15; together with the count this exposes a lost or doubled event.
    EXPECT_EQ(sum, kThreads * (kThreads - 1) / 2);
}

} // namespace
