/*
 * Formats a printf-style message into a fixed stack buffer, cutting what doesn't fit, and logs it
 * at debug level.
 */
#include "platform/engine/engine_log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/host/log.h"

namespace eng {

void log(const char *fmt, ...) {
    char buf[host::kLogLineMax];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    host::logText(host::LogLevel::Debug, kEngineLogTag, buf);
}

} // namespace eng
