/*
 * Keeps a flat list of running actions and steps them in the order they were added. Removal has
 * two stages: kill() marks an entry dead and stops its action, then compact() erases dead entries
 * and gives back the references addAction() took. While update() walks the list, m_inUpdate holds
 * compaction back, so callbacks can add or remove actions without shifting the indices in use.
 */
#include "platform/engine/action_manager.h"

#include "platform/engine/action.h"
#include "platform/engine/node.h"
#include "platform/engine/scheduler.h"

namespace eng {

ActionManager &ActionManager::instance() {
    // Never destroyed: nodes released by static destructors at exit still unschedule here.
    static ActionManager *s = new ActionManager();
    return *s;
}

void ActionManager::addAction(Action *action, Node *target) {
    if (!action || !target)
        return;
    action->retain();
    target->retain();
    m_entries.push_back(Entry{action, target, Scheduler::instance().frameSerial(), false});
    action->startWithTarget(target);
}

void ActionManager::kill(Entry &e) {
    if (e.dead)
        return;
    // Marked before stop(), so a nested removal of the same entry returns at once.
    e.dead = true;
    m_dirty = true;
    // A null target means the action has already been stopped; it is not stopped twice.
    if (e.action->target())
        e.action->stop();
}

void ActionManager::compact() {
    if (!m_dirty || m_inUpdate)
        return;
    // Cleared before the releases below, which may remove more actions and so enter compact()
    // again; the dead entries sit in a local list that such a call cannot touch.
    m_dirty = false;
    std::vector<Entry> gone;
    size_t w = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].dead)
            gone.push_back(m_entries[i]);
        else
            m_entries[w++] = m_entries[i];
    }
    m_entries.resize(w);
    // Released after the list is consistent: a target may die here and its children with it.
    for (Entry &e : gone) {
        e.action->release();
        e.target->release();
    }
}

void ActionManager::removeAction(Action *action) {
    for (Entry &e : m_entries)
        if (e.action == action && !e.dead) {
            kill(e);
            break;
        }
    compact();
}

void ActionManager::removeActionByTag(int tag, Node *target) {
    for (Entry &e : m_entries)
        if (!e.dead && e.target == target && e.action->tag() == tag) {
            kill(e);
            break;
        }
    compact();
}

void ActionManager::removeAllActionsFromTarget(Node *target) {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].dead && m_entries[i].target == target)
            kill(m_entries[i]); // stop() may not add actions; indices stay valid
    compact();
}

Action *ActionManager::actionByTag(int tag, const Node *target) const {
    for (const Entry &e : m_entries)
        if (!e.dead && e.target == target && e.action->tag() == tag)
            return e.action;
    return nullptr;
}

unsigned ActionManager::runningActionsInTarget(const Node *target) const {
    unsigned n = 0;
    for (const Entry &e : m_entries)
        if (!e.dead && e.target == target)
            ++n;
    return n;
}

void ActionManager::update(int64_t micros) {
    uint64_t frame = Scheduler::instance().frameSerial();
    ++m_inUpdate;
    // Taken once: entries appended by callbacks lie past n and wait for a later update.
    size_t n = m_entries.size();
    for (size_t i = 0; i < n; ++i) {
        Entry &e = m_entries[i];
        if (e.dead || e.stamp == frame || !e.target->isRunning())
            continue;
        Action *action = e.action;
        int64_t left = action->advance(micros);
        // The entry may have moved (actions added) or died (the target was cleaned up) meanwhile.
        Entry &now = m_entries[i];
        if (left >= 0 && !now.dead)
            kill(now);
    }
    // Lowered first, because compact() returns early while the count is above zero.
    --m_inUpdate;
    compact();
}

void ActionManager::reset() {
    for (Entry &e : m_entries)
        kill(e);
    compact();
}

} // namespace eng
