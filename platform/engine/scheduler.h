#pragma once

#include <cstdint>
#include <vector>

namespace eng {

class Node;

// A member step of a node: void step(float dt).
using StepFn = void (Node::*)(float);

// Per-frame updates, interval steps and one-shot timers of nodes, then the actions (ActionManager).
//
// Time is counted in integer microseconds: the director rounds each frame's interval once and
// every timer adds those integers, so timers do not drift with float sums.
// - A target's entries advance only while the node is running (after onEnter, before onExit);
//   scheduled earlier they wait without counting. The director's pause skips the whole step.
// - An entry made during a frame starts counting with the next frame.
// - A step fires at most once per frame; an interval step keeps the time past its interval.
// - Any callback may unschedule anything (itself included), add or remove nodes.
// Main thread only.
class Scheduler {
public:
    static Scheduler &instance();

    // Called by the director when a frame begins and for its step 2.
    void beginFrame() { ++m_frame; }
    void update(int64_t micros);
    uint64_t frameSerial() const { return m_frame; }

    void scheduleUpdate(Node *target);
    void unscheduleUpdate(Node *target);
    bool isUpdateScheduled(const Node *target) const;
    // Every interval seconds (0: every frame); scheduling a scheduled step changes its interval.
    void schedule(Node *target, StepFn fn, float interval);
    // Once, delay seconds from now.
    void scheduleOnce(Node *target, StepFn fn, float delay);
    void unschedule(Node *target, StepFn fn);
    bool isScheduled(const Node *target, StepFn fn) const;
    // The update and every step of the target.
    void unscheduleAll(Node *target);

    // Drops everything (engine reset).
    void reset();

    static int64_t toMicros(float seconds);

private:
    Scheduler() = default;
    struct Entry {
        Node *target;
        StepFn fn; // null: the per-frame update
        int64_t interval;
        int64_t elapsed;
        uint64_t stamp;
        bool once;
        bool dead;
    };
    Entry *find(const Node *target, StepFn fn);
    void add(Node *target, StepFn fn, int64_t interval, bool once);
    void kill(Entry &e);
    void compact();

    std::vector<Entry> m_entries;
    uint64_t m_frame = 0;
    int m_inUpdate = 0;
    bool m_dirty = false;
};

} // namespace eng
