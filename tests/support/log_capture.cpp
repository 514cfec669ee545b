/*
 * Keeps a copy of the log lines its observer receives between construction and destruction, under
 * a mutex so that one thread may log while another reads, counts or clears.
 */
#include "support/log_capture.h"

namespace testsupport {

LogCapture::LogCapture() {
    m_observer = host::addLogObserver([this](const std::string &line) {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    host::removeLogObserver(m_observer);
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> g(m_lock);
    // Copied under the lock, so the caller can walk the result while logging goes on.
    return m_lines;
}

size_t LogCapture::count(const std::string &text) const {
    std::lock_guard<std::mutex> g(m_lock);
    size_t n = 0;
    for (const std::string &l : m_lines)
        n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_lines.clear();
}

} // namespace testsupport
