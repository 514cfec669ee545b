/*
 * Turns automatic-play events into one-line text records, sends each to the host log and collects
 * them in a memory buffer that is appended to a size-limited file. An event passes a range check,
 * a relevance filter, a rate limit and a repeat check before it is formatted. One mutex guards the
 * shared state, so the public methods lock it and FlushLocked expects it held.
 */
#include "autoplay/town_trace.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "base/clock.h"
#include "platform/engine/file_utils.h"
#include "platform/host/log.h"

namespace towntrace {

const char *const kLogName = "auto-town-trace.log";
const char *const kPrevName = "auto-town-trace.prev.log";
const char *const kTag = "AutoTown";

namespace {

bool IsDialogEvent(int nEvent) {
    return nEvent == EV_QUESTION || nEvent == EV_HANDOVER || nEvent == EV_ADVANCE || nEvent == EV_PANEL_TOUCH ||
           nEvent == EV_ANSWER;
}

std::string PathOf(const char *pName) {
    std::string s = eng::FileUtils::instance().writablePath();
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s + pName;
}

} // namespace

void Trace::FlushLocked(uint64_t uNow) {
    State &st = m_State;
    st.uLastFlush = uNow;
    const uint32_t n = st.uFill;
    // Emptied before the file is opened: a failure below drops these lines, but the buffer has
    // room again for the caller.
    st.uFill = 0;
    if (n == 0 || n > FILE_LIMIT)
        return;
    const std::string log = PathOf(kLogName);
    FILE *f = std::fopen(log.c_str(), "ab");
    if (!f)
        return;
    long nSize = 0;
    if (std::fseek(f, 0, SEEK_END) == 0)
        nSize = std::ftell(f);
    if (nSize < 0)
        nSize = 0;
    // A log that would outgrow the limit replaces the previous one and starts anew. One already
    // over the limit is not kept but truncated by the "wb" open. If the rename fails, the old log
    // stays and this batch is lost.
    if (static_cast<uint64_t>(nSize) + n > FILE_LIMIT) {
        std::fclose(f);
        if (static_cast<uint64_t>(nSize) <= FILE_LIMIT) {
            const std::string prev = PathOf(kPrevName);
            std::remove(prev.c_str());
            if (std::rename(log.c_str(), prev.c_str()) != 0)
                return;
        }
        f = std::fopen(log.c_str(), "wb");
        if (!f)
            return;
    }
    std::fwrite(st.buffer, 1, n, f);
    std::fflush(f);
    std::fclose(f);
}

void Trace::EventAt(const Snapshot &s, int nEvent, int a, int b, int c, uint64_t uNow) {
    if (nEvent < EV_MONEY_SENT || nEvent > EV_LAST)
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    State &st = m_State;
    // Kept in the state because every later line repeats the request number, direction, amount and
    // queued value of the latest money request.
    if (nEvent == EV_MONEY_SENT) {
        ++st.uRequests;
        st.uLastMoneyTime = uNow;
        st.nLastDir = a;
        st.nLastAmount = b;
        st.nLastQueued = c;
        st.bMoneySeen = true;
    }
    if (nEvent != EV_MONEY_SENT && nEvent != EV_SWITCH) {
        const bool bRecent = st.bMoneySeen && uNow - st.uLastMoneyTime < MONEY_RECENT_MS;
        // Steps 0 to 41 are town work; 42 is idle. With the play on at step 42 and no recent money
        // request, a dialog event still passes, but a wait event is dropped.
        const bool bServices = s.on && s.step >= 0 && s.step < 42;
        const bool bDialog = IsDialogEvent(nEvent);
        if (!bServices && !bRecent && !(bDialog && s.on))
            return;
        if (bDialog) {
            if (!st.bWindowOpen || uNow - st.uWindowStart >= RATE_WINDOW_MS) {
                st.bWindowOpen = true;
                st.uWindowStart = uNow;
                st.uWindowCount = 0;
            }
            if (st.uWindowCount >= RATE_LIMIT)
                return;
            ++st.uWindowCount;
        }
    }
    if (nEvent == EV_WAIT) {
        // A suppressed repeat leaves the time unchanged, so a steady wait is still logged once per
        // interval.
        if (st.bWaitSeen && st.nLastWaitStep == s.step && st.nLastWaitA == a &&
            uNow - st.uLastWaitTime < WAIT_REPEAT_MS)
            return;
        st.bWaitSeen = true;
        st.nLastWaitStep = s.step;
        st.nLastWaitA = a;
        st.uLastWaitTime = uNow;
    }
    char line[LINE_MAX + 1];
    const int n = std::snprintf(
        line, sizeof(line),
        "v=1 t=%llu ev=%d req=%llu a=%d b=%d c=%d dir=%d amount=%d queued=%d on=%d step=%d sent=%d expectCash=%d "
        "expectBox=%d ticks=%d cash=%d box=%d tradeCash=%d map=%d ready=%d fight=%d locked=%d itemLocked=%d "
        "trading=%d inventoryReady=%d exchange=%d task83=%d shop=%d uiBox=%d uiShop=%d\n",
        static_cast<unsigned long long>(uNow), nEvent, static_cast<unsigned long long>(st.uRequests), a, b, c,
        st.nLastDir, st.nLastAmount, st.nLastQueued, s.on, s.step, -1, -1, -1, s.ticks, s.cash, s.box, s.tradeCash,
        s.map, s.ready, s.fight, s.locked, s.itemLocked, s.trading, s.inventoryReady, s.exchange, s.task83, s.shop,
        s.uiBox, s.uiShop);
    // A length above LINE_MAX means snprintf cut the text, so the record is dropped rather than
    // stored without its newline.
    if (n <= 1 || n > static_cast<int>(LINE_MAX))
        return;
    host::log(host::LogLevel::Info, kTag, "%.*s", n - 1, line);
    const uint32_t uLen = static_cast<uint32_t>(n);
    if (uLen > BUFFER_SIZE - st.uFill)
        FlushLocked(uNow);
    std::memcpy(st.buffer + st.uFill, line, uLen);
    st.uFill += uLen;
    // These three events reach the file at once. Others wait for a full buffer or the interval,
    // which is tested only when a line is added, so Flush writes any remainder.
    if (nEvent == EV_SHOW_MESSAGE || nEvent == EV_SWITCH || nEvent == EV_WAIT || st.uFill == BUFFER_SIZE ||
        uNow - st.uLastFlush >= FLUSH_MS)
        FlushLocked(uNow);
}

void Trace::Event(const Snapshot &s, int nEvent, int a, int b, int c) {
    EventAt(s, nEvent, a, b, c, g_ClockMs());
}

void Trace::Flush() {
    std::lock_guard<std::mutex> lock(m_Lock);
    FlushLocked(g_ClockMs());
}

uint64_t Trace::Requests() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_State.uRequests;
}

} // namespace towntrace
