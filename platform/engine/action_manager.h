#pragma once

#include <cstdint>
#include <vector>

namespace eng {

class Action;
class Node;

// Runs actions on nodes, in the scheduler's step, before the updates and steps.
//
// It retains each running action and its target, so a callback that removes its own node (a
// countdown whose last call closes the panel holding the label) cannot leave it stepping a freed
// node: the target is released only after its step, once the action is dropped.
// An action advances only while its target is running; one run during a frame starts counting
// with the next frame. Main thread only.
class ActionManager {
public:
    static ActionManager &instance();

    // Starts the action on the target (start values are taken now). Null arguments are ignored.
    void addAction(Action *action, Node *target);
    void removeAction(Action *action);
    void removeActionByTag(int tag, Node *target);
    void removeAllActionsFromTarget(Node *target);
    Action *actionByTag(int tag, const Node *target) const;
    unsigned runningActionsInTarget(const Node *target) const;

    void update(int64_t micros);
    // Drops everything (engine reset).
    void reset();

private:
    ActionManager() = default;
    struct Entry {
        Action *action;
        Node *target;
        uint64_t stamp;
        bool dead;
    };
    void kill(Entry &e);
    void compact();

    std::vector<Entry> m_entries;
    int m_inUpdate = 0;
    bool m_dirty = false;
};

} // namespace eng
