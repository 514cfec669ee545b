/*
 * Installs a log sink that maps each host log level to the matching Android priority and writes
 * the message to the system log.
 */
#include "platform/host/android_log.h"

#ifdef __ANDROID__
#include <android/log.h>

#include "platform/host/log.h"

namespace host {

void installAndroidLog() {
    setLogSink([](LogLevel level, const std::string &tag, const std::string &text) {
        // A level that no case matches keeps this value and is logged as information. The tag and
        // text are passed as C strings.
        int prio = ANDROID_LOG_INFO;
        switch (level) {
        case LogLevel::Verbose:
            prio = ANDROID_LOG_VERBOSE;
            break;
        case LogLevel::Debug:
            prio = ANDROID_LOG_DEBUG;
            break;
        case LogLevel::Info:
            prio = ANDROID_LOG_INFO;
            break;
        case LogLevel::Warn:
            prio = ANDROID_LOG_WARN;
            break;
        case LogLevel::Error:
            prio = ANDROID_LOG_ERROR;
            break;
        case LogLevel::Fatal:
            prio = ANDROID_LOG_FATAL;
            break;
        }
        __android_log_write(prio, tag.c_str(), text.c_str());
    });
}

} // namespace host
#endif
