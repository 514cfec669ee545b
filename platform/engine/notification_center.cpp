/*
 * Keeps one flat list of handlers keyed by target and name, and calls the matching ones in the
 * order they were added when a name is posted. Removal only marks an entry, and compact() erases
 * the marked ones once no post is running. That lets a handler add, remove or post again while
 * post() is walking the list by index.
 */
#include "platform/engine/notification_center.h"

#include <algorithm>

namespace eng {

NotificationCenter &NotificationCenter::instance() {
    static NotificationCenter s;
    return s;
}

void NotificationCenter::addObserver(const void *target, const std::string &name, Handler handler) {
    // During a post the replaced entry stays in the list, marked, and the new one goes to the end.
    removeObserver(target, name);
    m_observers.push_back(Observer{target, name, std::move(handler), m_nextId++, false});
}

void NotificationCenter::removeObserver(const void *target, const std::string &name) {
    for (Observer &o : m_observers)
        if (o.target == target && o.name == name)
            o.removed = true;
    compact();
}

void NotificationCenter::removeAllObservers(const void *target) {
    for (Observer &o : m_observers)
        if (o.target == target)
            o.removed = true;
    compact();
}

void NotificationCenter::compact() {
    if (m_posting)
        return; // entries stay, marked, until the outermost post ends
    m_observers.erase(
        std::remove_if(m_observers.begin(), m_observers.end(), [](const Observer &o) { return o.removed; }),
        m_observers.end());
}

void NotificationCenter::post(const std::string &name, Ref *object) {
    ++m_posting;
    // Observers added during the post wait for the next one.
    size_t n = m_observers.size();
    for (size_t i = 0; i < n; ++i) {
        if (m_observers[i].removed || m_observers[i].name != name)
            continue;
        Handler h = m_observers[i].handler; // the entry may move while it runs
        h(object);
    }
    // In a nested post the count is still above zero here, so compact() leaves the erasing to the
    // outer one.
    --m_posting;
    compact();
}

size_t NotificationCenter::observerCount() const {
    size_t n = 0;
    for (const Observer &o : m_observers)
        n += o.removed ? 0 : 1;
    return n;
}

void NotificationCenter::reset() {
    m_observers.clear();
    m_posting = 0;
}

} // namespace eng
