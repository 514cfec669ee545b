#pragma once

namespace eng {

// The engine's own log line: debug level under the engine's tag, for callers without a tag.
constexpr const char *kEngineLogTag = "engine";
void log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace eng
