/*
 * Keeps the event record as one string of '\n'-ended lines plus an optional file, both written by
 * Add under one mutex. Each reader is a byte offset into that string: a status call hands out the
 * text from there to the end and moves the offset up.
 */
#include "tools/devserver/event_log.h"

namespace devserver {

std::string Printable(const std::string &s) {
    std::string out = s;
    for (char &c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    return out;
}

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
    if (m_all.size() > kMaxKeptBytes) {
        // the oldest whole lines go; what status has not handed out yet goes first if it must
        size_t cut = m_all.find('\n', m_all.size() - kMaxKeptBytes);
        // Offsets move back with the text. With 1048600 bytes kept the search starts at 24; a
        // newline at 30 gives a cut of 31, so an offset of 100 becomes 69 and one of 20 becomes 0.
        cut = cut == std::string::npos ? m_all.size() : cut + 1;
        m_all.erase(0, cut);
        m_statusFrom = m_statusFrom > cut ? m_statusFrom - cut : 0;
        for (auto &kv : m_readers)
            kv.second = kv.second > cut ? kv.second - cut : 0;
    }
    if (m_file) {
        const bool full = m_fileBytes + line.size() + 1 > kMaxFileBytes;
        const std::string &text = full ? std::string(kFileFullLine) : line;
        std::fputs(text.c_str(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
        m_fileBytes += text.size() + 1;
        // The notice is the last line written; with m_file null, later events go to memory only.
        if (full) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
}

std::string EventLog::TakeSinceLastStatus() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string out = m_all.substr(m_statusFrom);
    m_statusFrom = m_all.size();
    return out;
}

bool EventLog::TakeSinceLastStatus(const std::string &reader, std::string *pOut) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_readers.find(reader);
    if (it == m_readers.end()) {
        if (m_readers.size() >= kMaxReaders)
            return false;
        // A new name starts at 0, so its first answer holds every line still kept.
        it = m_readers.emplace(reader, 0).first;
    }
    *pOut = m_all.substr(it->second);
    it->second = m_all.size();
    return true;
}

std::string EventLog::All() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_all;
}

} // namespace devserver
