#pragma once

// The devserver's record of what happened, one line an event: appended to "events.txt" in the
// run folder and handed out by the control channel's `status`. Safe from any thread. Lines hold
// ids, sizes, names and result codes only: never a digest, ticket, key or request bytes.

#include <cstdio>
#include <mutex>
#include <string>

namespace devserver {

class EventLog {
public:
    // path empty: memory only.
    explicit EventLog(const std::string &path);
    ~EventLog();
    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;

    void Add(const std::string &line);
    // The lines since the last call, each ending in '\n'.
    std::string TakeSinceLastStatus();
    // Every line so far (tests).
    std::string All();

private:
    std::mutex m_mutex;
    std::FILE *m_file = nullptr;
    std::string m_all;
    size_t m_statusFrom = 0;
};

} // namespace devserver
