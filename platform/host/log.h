#pragma once

#include <functional>
#include <string>

// The Android log as native code sees it. On Linux: one line per call on standard
// error, "<level letter>/<tag>: <text>". Callable from any thread; lines never mix.
namespace host {

enum class LogLevel { Verbose, Debug, Info, Warn, Error, Fatal };

constexpr size_t kLogLineMax = 4096; // longer texts are cut

void log(LogLevel level, const char *tag, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void logText(LogLevel level, const char *tag, const char *text);
char logLevelLetter(LogLevel level);

// Tests capture lines instead of standard error; an empty sink restores standard error.
using LogSink = std::function<void(LogLevel level, const std::string &tag, const std::string &text)>;
void setLogSink(LogSink sink);

// Observers see every line as written, "<letter>/<tag>: <text>", whatever the sink. They are called
// on the logging thread, outside the log's lock (an observer may log itself; its own lines reach it
// too), in the logging thread's order. When removeLogObserver returns, no call of that observer is
// running on another thread, and none starts; removing one from inside its own call is allowed.
using LogObserver = std::function<void(const std::string &line)>;
int addLogObserver(LogObserver observer); // > 0
void removeLogObserver(int id);

} // namespace host
