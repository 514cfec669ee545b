#pragma once

// The devserver's record of what happened, one line an event: appended to "events.txt" in the
// run folder and handed out by the control channel's `status`. Safe from any thread. Lines hold
// ids, sizes, names and result codes only: never a digest, ticket, key or request bytes. Bounded:
// memory keeps the last kMaxKeptBytes of lines, the file stops at kMaxFileBytes with a last line
// saying so.

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace devserver {

// A text for an event line: control bytes become '?', so each event keeps one line.
std::string Printable(const std::string &s);

class EventLog {
public:
    static constexpr size_t kMaxKeptBytes = 1u << 20;
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr const char *kFileFullLine = "event record full: later events are not written";

    // path empty: memory only.
    explicit EventLog(const std::string &path);
    ~EventLog();
    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;

    void Add(const std::string &line);
    static constexpr size_t kMaxReaders = 8;

    // The lines since the last call, each ending in '\n'. A named reader (a player of a road
    // with several clients) has a cursor of its own; past kMaxReaders names, false.
    std::string TakeSinceLastStatus();
    bool TakeSinceLastStatus(const std::string &reader, std::string *pOut);
    // Every line still kept.
    std::string All();

private:
    std::mutex m_mutex;
    std::FILE *m_file = nullptr;
    std::string m_all;
    size_t m_statusFrom = 0;
    std::map<std::string, size_t> m_readers;
    size_t m_fileBytes = 0;
};

} // namespace devserver
