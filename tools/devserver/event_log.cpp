#include "tools/devserver/event_log.h"

namespace devserver {

EventLog::EventLog(const std::string &path) {
    if (!path.empty())
        m_file = std::fopen(path.c_str(), "w");
}

EventLog::~EventLog() {
    if (m_file)
        std::fclose(m_file);
}

void EventLog::Add(const std::string &line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_all += line;
    m_all += '\n';
    if (m_file) {
        std::fputs(line.c_str(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
    }
}

std::string EventLog::TakeSinceLastStatus() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string out = m_all.substr(m_statusFrom);
    m_statusFrom = m_all.size();
    return out;
}

std::string EventLog::All() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_all;
}

} // namespace devserver
