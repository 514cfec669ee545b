#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "tools/devserver/event_log.h"

namespace {

// Memory keeps the newest whole lines, status hands out each kept line once, and the file stops
// at its cap with a line that says so.
TEST(EventLog, BoundedInMemoryAndOnDisk) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/events.txt";
    devserver::EventLog log(path);
    const std::string line(999, 'e'); // 1,000 bytes with its line end
    log.Add("first");
    EXPECT_EQ(log.TakeSinceLastStatus(), "first\n");
    const size_t kLines = devserver::EventLog::kMaxFileBytes / 1000 + 10;
    for (size_t i = 0; i < kLines; ++i)
        log.Add(line);
    log.Add("last");
    const std::string kept = log.All();
    EXPECT_LE(kept.size(), devserver::EventLog::kMaxKeptBytes);
    EXPECT_GT(kept.size(), devserver::EventLog::kMaxKeptBytes - 1000);
    EXPECT_EQ(kept.compare(0, line.size() + 1, line + "\n"), 0); // whole lines only
    EXPECT_EQ(kept.substr(kept.size() - 5), "last\n");
    EXPECT_EQ(log.TakeSinceLastStatus(), kept);
    EXPECT_EQ(log.TakeSinceLastStatus(), "");

    const std::string file = testsupport::ReadText(path);
    EXPECT_LE(file.size(), devserver::EventLog::kMaxFileBytes);
    EXPECT_EQ(file.compare(0, 6, "first\n"), 0);
    const std::string end = std::string(devserver::EventLog::kFileFullLine) + "\n";
    ASSERT_GE(file.size(), end.size());
    EXPECT_EQ(file.substr(file.size() - end.size()), end);
}

// Each named reader takes every line once, whoever else reads; readers past the cap are refused,
// and a reader's cursor follows the lines memory drops.
TEST(EventLog, NamedReadersKeepTheirOwnCursors) {
    devserver::EventLog log("");
    log.Add("a");
    std::string alpha, beta;
    ASSERT_TRUE(log.TakeSinceLastStatus("alpha", &alpha));
    EXPECT_EQ(alpha, "a\n");
    log.Add("b");
    EXPECT_EQ(log.TakeSinceLastStatus(), "a\nb\n");
    ASSERT_TRUE(log.TakeSinceLastStatus("beta", &beta));
    EXPECT_EQ(beta, "a\nb\n");
    ASSERT_TRUE(log.TakeSinceLastStatus("alpha", &alpha));
    EXPECT_EQ(alpha, "b\n");
    for (size_t i = 2; i < devserver::EventLog::kMaxReaders; ++i)
        EXPECT_TRUE(log.TakeSinceLastStatus("r" + std::to_string(i), &alpha));
    EXPECT_FALSE(log.TakeSinceLastStatus("one too many", &alpha));
    const std::string line(999, 'e');
    for (size_t i = 0; i < devserver::EventLog::kMaxKeptBytes / 1000 + 10; ++i)
        log.Add(line);
    log.Add("last");
    ASSERT_TRUE(log.TakeSinceLastStatus("beta", &beta));
    EXPECT_EQ(beta, log.All());
    ASSERT_TRUE(log.TakeSinceLastStatus("beta", &beta));
    EXPECT_EQ(beta, "");
}

} // namespace
