// The log and the message box are called from any thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/engine/message_box.h"
#include "platform/host/log.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"

namespace {

TEST(LogThreaded, EightThreadsGiveWholeLines) {
    testsupport::LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 1000; ++i)
                host::log(host::LogLevel::Debug, "worker", "thread %d line %d end", t, i);
        });
    for (auto &th : threads)
        th.join();
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 8000u);
    std::vector<int> perThread(8, 0);
    for (const std::string &l : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(l.c_str(), "D/worker: thread %d line %d end", &t, &i), 2) << l;
        ASSERT_TRUE(l.size() > 4 && l.compare(l.size() - 4, 4, " end") == 0) << l;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 8);
        EXPECT_EQ(i, perThread[t]++); // each thread's lines in its own order
    }
}

TEST(LogThreaded, MessageBoxesFromWorkerInCallOrder) {
    testsupport::LogCapture log;
    testsupport::MessageBoxRecorder rec;
    std::thread worker([] {
        for (int i = 0; i < 20; ++i) {
            std::string text = "missing frame " + std::to_string(i);
            eng::messageBox(text.c_str(), "Pak");
        }
    });
    worker.join();
    const auto &boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(boxes[i].text, "missing frame " + std::to_string(i));
        EXPECT_EQ(boxes[i].title, "Pak");
    }
    EXPECT_EQ(log.count("missing frame"), 20u);
}

} // namespace
