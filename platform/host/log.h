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

} // namespace host
