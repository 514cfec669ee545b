/*
 * Drives one trace from two threads at once and checks that no line is lost, torn or miscounted.
 * Both threads raise 50 money requests and 50 switch events with the same unchanging snapshot.
 * Once they have joined, the buffer is flushed and the log is read back line by line.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "autoplay/town_trace.h"
#include "platform/engine/file_utils.h"
#include "support/files.h"

namespace {

TEST(TownTraceThreads, TwoThreadsWriteWholeLines) {
    testsupport::TempDir dir;
    const std::string prev = eng::FileUtils::instance().writablePath();
    eng::FileUtils::instance().setWritablePath(dir.path());
    towntrace::Trace trace;
    const towntrace::Snapshot s; // stubbed: no player
    auto raise = [&s, &trace](int nThread) {
        for (int i = 0; i < 50; ++i) {
            trace.Event(s, towntrace::EV_MONEY_SENT, nThread, i, 1);
            trace.Event(s, towntrace::EV_SWITCH, nThread, i, 0);
        }
    };
    std::thread a(raise, 1), b(raise, 2);
    a.join();
    b.join();
    trace.Flush();
    // Two threads with 50 requests each; a lost update of the counter would give a smaller number.
    EXPECT_EQ(trace.Requests(), 100u);
    std::ifstream f(dir.file(towntrace::kLogName), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream in(text);
    int nLines = 0, nMaxReq = 0;
    for (std::string line; std::getline(in, line); ++nLines) {
        // A line that has both its first fields and its last one was not cut or mixed.
        EXPECT_EQ(line.rfind("v=1 t=", 0), 0u);
        EXPECT_NE(line.find(" uiShop=-1"), std::string::npos);
        const size_t r = line.find(" req=");
        ASSERT_NE(r, std::string::npos);
        nMaxReq = std::max(nMaxReq, std::stoi(line.substr(r + 5)));
    }
    EXPECT_EQ(nLines, 200);
    EXPECT_EQ(nMaxReq, 100);
    eng::FileUtils::instance().setWritablePath(prev);
}

} // namespace
