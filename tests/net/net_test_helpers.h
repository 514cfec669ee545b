/*
 * Shared tools for tests that drive a CGameClient, whose results turn up at some later moment. The
 * waiting helpers poll a condition with short sleeps and give up after a time-out, and the
 * draining helper is built on the same loop. Beside them are a recorder for analytics events, a
 * descriptor count and a byte pattern.
 */
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "net/game_client.h"
#include "platform/host/app_event.h"
#include "support/loopback_server.h"

namespace nettest {

using testsupport::Bytes;

// Records analytics events while it lives.
class EventLog {
public:
    struct Event {
        std::string name;
        int64_t a;
    };
    // The recorder holds this, so the destructor must unset it before the members go away. The
    // mutex is there because events may come from another thread.
    EventLog() {
        host::setAppEventRecorder([this](const std::string &n, int64_t a, int64_t) {
            std::lock_guard<std::mutex> g(m_mutex);
            m_events.push_back({n, a});
        });
    }
    ~EventLog() { host::setAppEventRecorder(nullptr); }

    std::vector<Event> all() {
        // Returns a copy, so callers walk it without holding the lock while new events come in.
        std::lock_guard<std::mutex> g(m_mutex);
        return m_events;
    }
    // Names of the events, leaving out those not starting with prefix.
    std::vector<std::string> names(const std::string &prefix = "") {
        std::vector<std::string> out;
        for (const Event &e : all())
            if (e.name.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e.name);
        return out;
    }
    int count(const std::string &name) {
        int n = 0;
        for (const Event &e : all())
            n += e.name == name;
        return n;
    }
    // The first event of that name within timeoutMs.
    bool waitFor(const std::string &name, Event *out = nullptr, int timeoutMs = 5000) {
        // Counts sleeps, not the clock, so the real wait can be longer. A time-out of 0 still
        // looks once.
        for (int waited = 0; waited <= timeoutMs; waited += 2) {
            for (const Event &e : all())
                if (e.name == name) {
                    if (out)
                        *out = e;
                    return true;
                }
            usleep(2000);
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<Event> m_events;
};

inline bool WaitUntil(const std::function<bool()> &cond, int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 1) {
        if (cond())
            return true;
        usleep(1000);
    }
    return false;
}

// Drains until a payload, a null, or the time-out. False on the time-out.
inline bool DrainOne(CGameClient &c, Bytes &out, bool *gotNull = nullptr, int timeoutMs = 5000) {
    // A null ends the wait with success and an empty out; a pointer with length 0 means nothing
    // yet and polls on. gotNull is only ever set to true, so the caller clears it first. On a
    // time-out out keeps its old content.
    bool ok = WaitUntil(
        [&] {
            unsigned int n = 0;
            const unsigned char *p = c.GetPackFromServer(n);
            if (!p) {
                if (gotNull)
                    *gotNull = true;
                out.clear();
                return true;
            }
            if (n == 0)
                return false;
            out.assign(p, p + n);
            return true;
        },
        timeoutMs);
    return ok;
}

// Waits until the staging holds at least n bytes.
inline bool WaitStaged(CGameClient &c, size_t stagingSize, size_t n) {
    // The free room shrinks as bytes are staged. n must not exceed stagingSize, or the subtraction
    // wraps.
    return WaitUntil([&] { return c.GetReadAdmissionSize(stagingSize) <= stagingSize - n; });
}

// The count includes "." and "..", and the descriptor opendir itself holds, so compare two counts
// rather than reading one alone. It is 0 when the directory can't be opened.
inline int OpenFdCount() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// Gives 1, 32, 63 and so on for seed 1. As 31 is odd, the values repeat only after 256 bytes, so
// shifted or lost data shows.
inline Bytes Pattern(size_t n, unsigned seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 31 + seed);
    return b;
}

// Small pools for tests: staging 64 KiB + slack, socket buffers 64 KiB.
constexpr size_t kStaging = 262144;
// The caller owns the client.
inline CGameClient *NewClient(int game) { return new CGameClient(2, 2, kStaging, 131072, game); }

} // namespace nettest
