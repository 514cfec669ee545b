// The log and the message box are called from any thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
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
    // Holds the next line number expected from each thread. Lines of different threads may
    // interleave freely, but each thread's own must count up from 0 without a gap.
    std::vector<int> perThread(8, 0);
    for (const std::string &l : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(l.c_str(), "D/worker: thread %d line %d end", &t, &i), 2) << l;
        // sscanf reports 2 as soon as both numbers are read, even if the rest of the line is
        // missing, so the tail is checked separately.
        ASSERT_TRUE(l.size() > 4 && l.compare(l.size() - 4, 4, " end") == 0) << l;
        // The range is asserted before t is used as an index into perThread.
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
    // The recorder is read only after the join, when the worker has made its last call.
    worker.join();
    const auto &boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(boxes[i].text, "missing frame " + std::to_string(i));
        EXPECT_EQ(boxes[i].title, "Pak");
    }
    EXPECT_EQ(log.count("missing frame"), 20u);
}

TEST(LogObserverThreaded, SeesFormattedLinesBesideTheSinkAndStopsAtRemoval) {
    std::vector<std::string> sunk, seen;
    // The sink receives level, tag and bare text apart, while an observer receives one formatted
    // line. That is why the same message appears as "missing 7" in sunk and as "W/pak: missing 7"
    // in seen.
    host::setLogSink([&](host::LogLevel, const std::string &, const std::string &text) { sunk.push_back(text); });
    int id = host::addLogObserver([&](const std::string &line) { seen.push_back(line); });
    EXPECT_GT(id, 0);
    host::log(host::LogLevel::Warn, "pak", "missing %d", 7);
    host::removeLogObserver(id);
    host::log(host::LogLevel::Warn, "pak", "after");
    host::removeLogObserver(id); // twice: nothing
    // The sink's lambda refers to the local vector sunk, so it is taken out before the test
    // returns.
    host::setLogSink(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"W/pak: missing 7"});
    EXPECT_EQ(sunk, (std::vector<std::string>{"missing 7", "after"}));
}

// Observers come and go while eight threads log; one logs from inside its call (outside the
// log's lock, so no deadlock), one removes itself from inside. No call lands after a removal.
TEST(LogObserverThreaded, AddAndRemoveWhileThreadsLog) {
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 8; ++t)
        loggers.emplace_back([t, &stop] {
            for (int i = 0; i < 4000 && !stop; ++i)
                host::log(host::LogLevel::Debug, "worker", "thread %d line %d", t, i);
        });

    std::atomic<int> lateCalls{0};
    for (int round = 0; round < 200; ++round) {
        // These two live for one round and the observer holds references to them, so a call still
        // running after the removal returned would touch dead variables.
        std::atomic<bool> removed{false};
        std::atomic<int> calls{0};
        int id = host::addLogObserver([&](const std::string &line) {
            if (removed)
                ++lateCalls;
            // An echo line comes back to this same observer and is counted too, but it never
            // triggers another echo. Without the search for "echo", a nested call that landed on a
            // multiple of 50 would log again from inside.
            if (++calls % 50 == 0 && line.find("echo") == std::string::npos)
                host::log(host::LogLevel::Info, "observer", "echo %d", round);
        });
        std::this_thread::yield();
        host::removeLogObserver(id);
        // Set only once the removal has returned, so a call that sees it true began too late.
        removed = true;
    }

    std::atomic<int> selfCalls{0};
    int selfId = 0;
    std::mutex idLock;
    std::atomic<bool> selfGone{false};
    {
        // A logging thread may call the observer before addLogObserver has returned its id.
        // Holding idLock until selfId is assigned makes the tenth call wait for the real id
        // instead of reading 0.
        std::lock_guard<std::mutex> g(idLock);
        selfId = host::addLogObserver([&](const std::string &) {
            if (selfGone)
                ++lateCalls;
            // The atomic increment gives the value 10 to exactly one call, so only one thread does
            // the removal even when several are inside the observer.
            if (++selfCalls == 10) {
                int id;
                {
                    std::lock_guard<std::mutex> g2(idLock);
                    id = selfId;
                }
                // This runs inside the observer's own call, so the removal cannot wait for that
                // call to finish without blocking forever.
                host::removeLogObserver(id);
                selfGone = true;
            }
        });
    }
    // The loggers may already have finished their lines, so the main thread logs up to 200 ticks
    // itself to bring the observer to its tenth call.
    for (int i = 0; i < 200 && !selfGone; ++i)
        host::log(host::LogLevel::Debug, "main", "tick %d", i);
    stop = true;
    for (auto &th : loggers)
        th.join();
    host::setLogSink(nullptr);
    EXPECT_TRUE(selfGone);
    EXPECT_EQ(lateCalls, 0);
}

} // namespace
