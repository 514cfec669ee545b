#include "platform/host/log.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

struct ObserverEntry {
    int id;
    LogObserver fn;
    int inflight = 0;     // guarded by Observers().lock
    bool removed = false; // guarded by Observers().lock
};

struct ObserverList {
    std::mutex lock;
    std::condition_variable idle;
    std::vector<std::shared_ptr<ObserverEntry>> list;
    int nextId = 1;
};

ObserverList &Observers() {
    static ObserverList *o = new ObserverList(); // lines may still come during exit
    return *o;
}

// The observers this thread is inside (nested when an observer logs).
thread_local std::vector<const ObserverEntry *> t_calling;

bool AnyObservers() {
    ObserverList &o = Observers();
    std::lock_guard<std::mutex> g(o.lock);
    return !o.list.empty();
}

void NotifyObservers(LogLevel level, const std::string &tag, const std::string &body) {
    ObserverList &o = Observers();
    std::vector<std::shared_ptr<ObserverEntry>> snapshot;
    {
        std::lock_guard<std::mutex> g(o.lock);
        if (o.list.empty())
            return;
        snapshot = o.list;
    }
    std::string line;
    line.reserve(tag.size() + body.size() + 4);
    line += logLevelLetter(level);
    line += "/" + tag + ": " + body;
    for (auto &e : snapshot) {
        {
            // Checked per call, so one removed meanwhile (even by an earlier observer here) is skipped.
            std::lock_guard<std::mutex> g(o.lock);
            if (e->removed)
                continue;
            ++e->inflight;
        }
        t_calling.push_back(e.get());
        e->fn(line);
        t_calling.pop_back();
        std::lock_guard<std::mutex> g(o.lock);
        --e->inflight;
        if (e->removed)
            o.idle.notify_all();
    }
}

} // namespace

int addLogObserver(LogObserver observer) {
    ObserverList &o = Observers();
    auto e = std::make_shared<ObserverEntry>();
    e->fn = std::move(observer);
    std::lock_guard<std::mutex> g(o.lock);
    e->id = o.nextId++;
    o.list.push_back(e);
    return e->id;
}

void removeLogObserver(int id) {
    ObserverList &o = Observers();
    std::unique_lock<std::mutex> g(o.lock);
    auto it = std::find_if(o.list.begin(), o.list.end(), [id](const auto &e) { return e->id == id; });
    if (it == o.list.end())
        return;
    std::shared_ptr<ObserverEntry> e = *it;
    o.list.erase(it);
    e->removed = true;
    // Calls of this thread (removal from inside the observer) cannot finish before we return.
    int own = static_cast<int>(std::count(t_calling.begin(), t_calling.end(), e.get()));
    o.idle.wait(g, [&] { return e->inflight <= own; });
}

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
    const char *t = tag ? tag : "";
    const char *b = text ? text : "";
    const size_t n = strnlen(b, kLogLineMax - 1);
    // Standard error alone takes no copy: a line logged from a frame's work allocates nothing.
    {
        std::lock_guard<std::mutex> g(LogMutex());
        if (Sink()) {
            // Handed over in texts kept under the lock: once their room has grown, a line (the
            // renderer's periodic reports among them) is passed on without an allocation.
            static std::string s_tag, s_text;
            s_tag.assign(t);
            s_text.assign(b, n);
            Sink()(level, s_tag, s_text);
        } else
            std::fprintf(stderr, "%c/%s: %.*s\n", logLevelLetter(level), t, static_cast<int>(n), b);
    }
    if (AnyObservers())
        NotifyObservers(level, std::string(t), std::string(b, n));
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
