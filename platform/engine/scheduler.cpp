/*
 * Keeps a flat list of timed callbacks on nodes and fires the due ones once per frame, after the
 * actions have advanced. A live entry is identified by its target and step function, with a null
 * function standing for the node's per-frame update. During an update, removals only mark entries
 * dead and compact() erases them at the end, so callbacks can change the list while it is walked.
 * Targets are not retained by their entries, so a node must be unscheduled before it is freed.
 */
#include "platform/engine/scheduler.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/action_manager.h"
#include "platform/engine/node.h"

namespace eng {

Scheduler &Scheduler::instance() {
    // Never destroyed: nodes released by static destructors at exit still unschedule here.
    static Scheduler *s = new Scheduler();
    return *s;
}

int64_t Scheduler::toMicros(float seconds) {
    // Written as a negated comparison so that NaN gives 0 too, like negative times.
    if (!(seconds > 0))
        return 0;
    return std::llround(static_cast<double>(seconds) * 1e6);
}

Scheduler::Entry *Scheduler::find(const Node *target, StepFn fn) {
    for (Entry &e : m_entries)
        if (!e.dead && e.target == target && e.fn == fn)
            return &e;
    return nullptr;
}

void Scheduler::add(Node *target, StepFn fn, int64_t interval, bool once) {
    if (!target)
        return;
    if (Entry *e = find(target, fn)) {
        // Rescheduling keeps the elapsed time of a repeating step, but a one-shot starts its delay
        // again.
        e->interval = interval;
        e->once = once;
        if (once)
            e->elapsed = 0;
        return;
    }
    m_entries.push_back(Entry{target, fn, interval, 0, m_frame, once, false});
}

void Scheduler::kill(Entry &e) {
    e.dead = true;
    m_dirty = true;
    // Outside an update the entry is erased at once, so the caller's reference is invalid
    // afterwards.
    if (!m_inUpdate)
        compact();
}

void Scheduler::compact() {
    if (!m_dirty)
        return;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry &e) { return e.dead; }),
                    m_entries.end());
    m_dirty = false;
}

void Scheduler::scheduleUpdate(Node *target) {
    add(target, nullptr, 0, false);
}

void Scheduler::unscheduleUpdate(Node *target) {
    if (Entry *e = find(target, nullptr))
        kill(*e);
}

bool Scheduler::isUpdateScheduled(const Node *target) const {
    return isScheduled(target, nullptr);
}

void Scheduler::schedule(Node *target, StepFn fn, float interval) {
    // A null step is refused because it would name the per-frame update entry.
    if (fn)
        add(target, fn, toMicros(interval), false);
}

void Scheduler::scheduleOnce(Node *target, StepFn fn, float delay) {
    if (fn)
        add(target, fn, toMicros(delay), true);
}

void Scheduler::unschedule(Node *target, StepFn fn) {
    if (!fn)
        return;
    if (Entry *e = find(target, fn))
        kill(*e);
}

bool Scheduler::isScheduled(const Node *target, StepFn fn) const {
    for (const Entry &e : m_entries)
        if (!e.dead && e.target == target && e.fn == fn)
            return true;
    return false;
}

void Scheduler::unscheduleAll(Node *target) {
    bool any = false;
    // Marks first and compacts once; calling kill() here could erase entries under the loop.
    for (Entry &e : m_entries)
        if (!e.dead && e.target == target)
            e.dead = any = true;
    if (any) {
        m_dirty = true;
        if (!m_inUpdate)
            compact();
    }
}

void Scheduler::update(int64_t micros) {
    if (micros < 0)
        micros = 0;
    ActionManager::instance().update(micros);
    ++m_inUpdate;
    // Entries appended by callbacks are past n and wait for the next frame anyway.
    size_t n = m_entries.size();
    float dt = static_cast<float>(micros / 1e6);
    for (size_t i = 0; i < n; ++i) {
        Entry &e = m_entries[i];
        // The stamp test holds back an entry made in this frame until beginFrame() has moved the
        // serial on.
        if (e.dead || e.stamp == m_frame || !e.target->isRunning())
            continue;
        // Copied out because a callback may schedule something and make the vector reallocate; e
        // is not touched after the call.
        Node *target = e.target;
        StepFn fn = e.fn;
        float arg = dt;
        if (fn) {
            e.elapsed += micros;
            if (e.elapsed < e.interval)
                continue;
            // The step receives the full elapsed time, including what was carried over from its
            // last firing.
            arg = static_cast<float>(e.elapsed / 1e6);
            if (e.once) {
                // Marked dead before the call, so a one-shot that schedules itself again gets a
                // new entry.
                e.dead = true;
                m_dirty = true;
            } else {
                // With an interval of 100000, an elapsed 123000 carries 23000 over. An elapsed
                // 250000 would leave 150000, is capped to 100000 and so fires again in the next
                // frame.
                e.elapsed = e.interval > 0 ? e.elapsed - e.interval : 0;
                if (e.elapsed > e.interval) // a long frame fires once; do not build up a backlog
                    e.elapsed = e.interval;
            }
        }
        // The callback may remove and free its own node; hold it until the call returns.
        target->retain();
        if (fn)
            (target->*fn)(arg);
        else
            target->update(arg);
        target->release();
    }
    --m_inUpdate;
    if (!m_inUpdate)
        compact();
}

void Scheduler::reset() {
    m_entries.clear();
    m_dirty = false;
}

} // namespace eng
