#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// The diagnostic trace of the town services and the money transfer: one line per event in the
// platform log (tag "AutoTown") and in a size-limited file of the writable folder. Its owner (the
// automatic player's brain) holds one; each is guarded by its own lock, and the caller takes the
// state snapshot before calling.
namespace towntrace {

enum {
    EV_MONEY_SENT = 1,
    EV_MONEY_SYNC_BEFORE = 2,
    EV_MONEY_SYNC_AFTER = 3,
    EV_SHOW_MESSAGE = 4,
    EV_SWITCH = 5,
    EV_WAIT = 6,
    EV_QUESTION = 7,
    EV_HANDOVER = 8,
    EV_ADVANCE = 10,
    EV_PANEL_TOUCH = 11,
    EV_ANSWER = 12,
    EV_LAST = 12,
};

enum : uint32_t {
    BUFFER_SIZE = 16384,
    LINE_MAX = 1023,
    FILE_LIMIT = 262144,
    RATE_LIMIT = 64,
    RATE_WINDOW_MS = 1000,
    MONEY_RECENT_MS = 30001,
    WAIT_REPEAT_MS = 10000,
    FLUSH_MS = 1000,
};

extern const char *const kLogName;  // "auto-town-trace.log"
extern const char *const kPrevName; // "auto-town-trace.prev.log"
extern const char *const kTag;      // "AutoTown"

// The player's and the automatic player's state as one line shows it.
struct Snapshot {
    int on = 0, step = -1, ticks = 0, cash = -1, box = -1, tradeCash = -1, map = -1, ready = 0, fight = -1;
    int locked = -1, itemLocked = -1, trading = -1, inventoryReady = 0, exchange = -1, task83 = -1, shop = -1;
    int uiBox = -1, uiShop = -1;
};

class Trace {
public:
    Trace() = default;
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

    // One event; the time is the base layer's monotonic clock.
    void Event(const Snapshot &s, int nEvent, int a, int b, int c);
    // The same at a given time (milliseconds of that clock).
    void EventAt(const Snapshot &s, int nEvent, int a, int b, int c, uint64_t uNow);
    // Writes what waits in the line buffer.
    void Flush();
    // The request counter (events 1 seen).
    uint64_t Requests() const;

private:
    struct State {
        uint64_t uRequests = 0;
        uint64_t uLastMoneyTime = 0;
        int nLastDir = -1, nLastAmount = 0, nLastQueued = -1;
        bool bMoneySeen = false;
        uint64_t uWindowStart = 0;
        uint32_t uWindowCount = 0;
        bool bWindowOpen = false;
        int nLastWaitStep = -1, nLastWaitA = 0;
        uint64_t uLastWaitTime = 0;
        bool bWaitSeen = false;
        char buffer[BUFFER_SIZE];
        uint32_t uFill = 0;
        uint64_t uLastFlush = 0;
    };
    // The buffer to the file; a missing folder or a failed rename loses this write only.
    void FlushLocked(uint64_t uNow);

    mutable std::mutex m_Lock;
    State m_State;
};

} // namespace towntrace
