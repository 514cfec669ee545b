#include "platform/host/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace host {
namespace {

std::mutex &LogMutex() {
    static std::mutex m;
    return m;
}

LogSink &Sink() {
    static LogSink s;
    return s;
}

} // namespace

char logLevelLetter(LogLevel level) {
    switch (level) {
    case LogLevel::Verbose:
        return 'V';
    case LogLevel::Debug:
        return 'D';
    case LogLevel::Info:
        return 'I';
    case LogLevel::Warn:
        return 'W';
    case LogLevel::Error:
        return 'E';
    case LogLevel::Fatal:
        return 'F';
    }
    return '?';
}

void logText(LogLevel level, const char *tag, const char *text) {
    std::string t(tag ? tag : "");
    std::string body(text ? text : "");
    if (body.size() > kLogLineMax - 1)
        body.resize(kLogLineMax - 1);
    std::lock_guard<std::mutex> g(LogMutex());
    if (Sink()) {
        Sink()(level, t, body);
        return;
    }
    std::fprintf(stderr, "%c/%s: %s\n", logLevelLetter(level), t.c_str(), body.c_str());
}

void log(LogLevel level, const char *tag, const char *fmt, ...) {
    if (!fmt) {
        logText(level, tag, "");
        return;
    }
    char buf[kLogLineMax];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    logText(level, tag, buf);
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> g(LogMutex());
    Sink() = std::move(sink);
}

} // namespace host
