#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/host/log.h"

namespace testsupport {

// Captures log lines while alive, as "<letter>/<tag>: <text>": a log observer, so the lines still
// reach the sink (or standard error) as well.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<std::string> lines() const;
    // Lines containing the text.
    size_t count(const std::string &text) const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    int m_observer = 0;
};

} // namespace testsupport
