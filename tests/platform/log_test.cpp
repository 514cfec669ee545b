/*
 * Checks the text that reaches a log sink and the message box handler. Scoped recorders take the
 * place of the real outputs, and the tests compare what they gathered. Covered are the level
 * letter and tag in front of a line, the cut of overlong texts, and the logging of message boxes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine_log.h"
#include "platform/engine/message_box.h"
#include "platform/host/log.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"

namespace {

TEST(Log, CaptureSinkSeesLevelAndTag) {
    testsupport::LogCapture log;
    host::log(host::LogLevel::Info, "QV_MEM", "used=%d free=%s", 12, "a lot");
    host::log(host::LogLevel::Error, "G1VisualBatch", "requested=%d applied=%d", 3, 3);
    host::logText(host::LogLevel::Verbose, "t", "v");
    // 1LL << 40 is 1099511627776, too large for 32 bits, so a narrowed argument would show in the
    // text. The line comes out at debug level under the tag engine.
    eng::log("index: %d - %lld", 4, 1LL << 40);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "D/engine: index: 4 - 1099511627776");
    EXPECT_EQ(lines[0], "I/QV_MEM: used=12 free=a lot");
    EXPECT_EQ(lines[1], "E/G1VisualBatch: requested=3 applied=3");
    EXPECT_EQ(lines[2], "V/t: v");
    // Pins the numeric order of the levels, 0 for V up to 5 for F.
    const char letters[] = {'V', 'D', 'I', 'W', 'E', 'F'};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(host::logLevelLetter(static_cast<host::LogLevel>(i)), letters[i]);
}

TEST(Log, LongTextsAreCutAtTheBoundedBuffer) {
    testsupport::LogCapture log;
    std::string huge(10000, 'x');
    host::log(host::LogLevel::Warn, "cut", "%s", huge.c_str());
    host::logText(host::LogLevel::Warn, "cut", huge.c_str());
    testsupport::MessageBoxRecorder boxes;
    eng::messageBox(huge.c_str(), huge.c_str());
    // The limit applies to the text without its prefix. In a line starting "W/cut: " the separator
    // is found at 5, so 7 characters are taken off the size.
    for (const std::string &l : log.lines())
        EXPECT_LT(l.size() - (l.find(": ") + 2), host::kLogLineMax) << l.substr(0, 20);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_LT(boxes.boxes()[0].text.size(), host::kLogLineMax);
    EXPECT_LT(boxes.boxes()[0].title.size(), host::kLogLineMax);
}

TEST(MessageBox, RecordedInOrderAndLogged) {
    testsupport::LogCapture log;
    testsupport::MessageBoxRecorder rec;
    eng::messageBox("first text", "Title A");
    eng::messageBox("second text", "Title B");
    ASSERT_EQ(rec.boxes().size(), 2u);
    EXPECT_EQ(rec.boxes()[0].text, "first text");
    EXPECT_EQ(rec.boxes()[0].title, "Title A");
    EXPECT_EQ(rec.boxes()[1].title, "Title B");
    // The recorder does not replace the log: a box's text is also logged, once.
    EXPECT_EQ(log.count("first text"), 1u);
}

} // namespace
