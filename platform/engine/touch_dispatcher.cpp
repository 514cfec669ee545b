/*
 * Turns the host's touch arrays into Touch objects and walks them past the registered handlers. An
 * event enters through handleTouches, which finds or creates each touch by id in m_down, updates
 * its position and passes the list to dispatch; targeted handlers are asked first and the
 * all-at-once ones get what is left. m_dispatching counts nested dispatches. While it is above
 * zero, registering and removing leave the handler lists in place: removed entries are only marked
 * dead, and the changes wait in m_pending until the outermost dispatch ends.
 */
#include "platform/engine/touch_dispatcher.h"

#include <algorithm>

#include "platform/engine/director.h"
#include "platform/engine/node.h"

namespace eng {

// ---- touch

void Touch::setPixels(int id, float px, float py) {
    Director &d = Director::instance();
    m_id = id;
    Vec2 p = d.frameToEngine(Vec2(px, py));
    Vec2 v = d.frameToView(Vec2(px, py));
    // On the first call start, previous and current are all the same point, so a new touch shows
    // no movement. Later calls shift the current point into previous before overwriting it.
    if (!m_started) {
        m_started = true;
        m_start = m_prev = p;
        m_startView = m_prevView = v;
    } else {
        m_prev = m_point;
        m_prevView = m_pointView;
    }
    m_point = p;
    m_pointView = v;
}

Vec2 Touch::locationInNode(const Node *node) const {
    return node ? node->convertToNodeSpace(m_point) : m_point;
}

void TouchSet::remove(Touch *t) {
    m_touches.erase(std::remove(m_touches.begin(), m_touches.end(), t), m_touches.end());
}

bool TouchSet::contains(const Touch *t) const {
    return std::find(m_touches.begin(), m_touches.end(), t) != m_touches.end();
}

bool TouchDelegate::ccTouchBegan(Touch *, TouchEvent *) {
    return false;
}
void TouchDelegate::ccTouchMoved(Touch *, TouchEvent *) {}
void TouchDelegate::ccTouchEnded(Touch *, TouchEvent *) {}
void TouchDelegate::ccTouchCancelled(Touch *, TouchEvent *) {}
void TouchDelegate::ccTouchesBegan(TouchSet *, TouchEvent *) {}
void TouchDelegate::ccTouchesMoved(TouchSet *, TouchEvent *) {}
void TouchDelegate::ccTouchesEnded(TouchSet *, TouchEvent *) {}
void TouchDelegate::ccTouchesCancelled(TouchSet *, TouchEvent *) {}

// ---- dispatcher

TouchDispatcher &TouchDispatcher::instance() {
    // Never destroyed: layers released by static destructors at exit still unregister here.
    static TouchDispatcher *s = new TouchDispatcher();
    return *s;
}

// TouchDelegate is not derived from Ref, so the dynamic_cast looks for a Ref elsewhere in the
// object. A handler without one is left alone here and in releaseDelegate.
void TouchDispatcher::retainDelegate(TouchDelegate *d) {
    if (Ref *r = dynamic_cast<Ref *>(d))
        r->retain();
}

void TouchDispatcher::releaseDelegate(TouchDelegate *d) {
    if (Ref *r = dynamic_cast<Ref *>(d))
        r->release();
}

// Dead entries do not count. A handler removed and then added again within one dispatch has a dead
// entry plus a waiting add, and so reports true.
bool TouchDispatcher::isRegistered(const TouchDelegate *d) const {
    for (const std::vector<Handler *> *list : {&m_targeted, &m_standard})
        for (const Handler *h : *list)
            if (h->delegate == d && !h->dead)
                return true;
    bool pending = false; // the last request decides
    for (const Pending &p : m_pending)
        if (p.handler.delegate == d)
            pending = p.add;
    return pending;
}

void TouchDispatcher::insert(const Handler &h) {
    std::vector<Handler *> &list = h.targeted ? m_targeted : m_standard;
    // Before the first of equal or higher priority: the later registration is asked first.
    auto at = std::find_if(list.begin(), list.end(), [&](const Handler *o) { return o->priority >= h.priority; });
    list.insert(at, new Handler(h));
}

void TouchDispatcher::erase(TouchDelegate *d) {
    for (std::vector<Handler *> *list : {&m_targeted, &m_standard})
        for (auto it = list->begin(); it != list->end();) {
            // Only dead entries go, each giving back the one reference taken at registration. The
            // entry leaves the list before that release, since the release may destroy the
            // handler.
            if ((*it)->delegate == d && (*it)->dead) {
                delete *it;
                it = list->erase(it);
                releaseDelegate(d);
            } else {
                ++it;
            }
        }
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate *d, int priority, bool swallows) {
    if (!d || isRegistered(d))
        return;
    retainDelegate(d);
    Handler h{d, priority, true, swallows, false, {}};
    // Inserting now would shift the indexes that a running dispatch is walking.
    if (m_dispatching)
        m_pending.push_back(Pending{true, h});
    else
        insert(h);
}

void TouchDispatcher::addStandardDelegate(TouchDelegate *d, int priority) {
    if (!d || isRegistered(d))
        return;
    // Retained at the request rather than at the insert, so a handler waiting in m_pending stays
    // alive until it is applied.
    retainDelegate(d);
    Handler h{d, priority, false, false, false, {}};
    if (m_dispatching)
        m_pending.push_back(Pending{true, h});
    else
        insert(h);
}

void TouchDispatcher::removeDelegate(TouchDelegate *d) {
    if (!d)
        return;
    // A registration still waiting is simply withdrawn.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        if (it->add && it->handler.delegate == d) {
            m_pending.erase(it);
            releaseDelegate(d);
            return;
        }
    bool found = false;
    for (std::vector<Handler *> *list : {&m_targeted, &m_standard})
        for (Handler *h : *list)
            if (h->delegate == d && !h->dead) {
                // Takes effect at once for the running dispatch, which skips dead entries. The
                // Handler object itself stays allocated because dispatch may still be using it
                // further up the stack.
                h->dead = true;
                h->claimed.clear();
                found = true;
            }
    if (!found)
        return;
    if (m_dispatching)
        m_pending.push_back(Pending{false, Handler{d, 0, false, false, true, {}}});
    else
        erase(d);
}

void TouchDispatcher::removeAllDelegates() {
    // Collected first because removeDelegate changes the very lists being read.
    std::vector<TouchDelegate *> all;
    for (std::vector<Handler *> *list : {&m_targeted, &m_standard})
        for (Handler *h : *list)
            if (!h->dead)
                all.push_back(h->delegate);
    for (const Pending &p : m_pending)
        if (p.add)
            all.push_back(p.handler.delegate);
    for (TouchDelegate *d : all)
        removeDelegate(d);
}

void TouchDispatcher::applyPending() {
    while (!m_pending.empty()) {
        std::vector<Pending> ops;
        // The batch is taken out before it is applied, because releasing a handler can run code
        // that calls back into the dispatcher and changes m_pending.
        ops.swap(m_pending);
        for (Pending &p : ops) {
            if (p.add)
                insert(p.handler); // retained when asked for
            else
                erase(p.handler.delegate);
        }
    }
}

void TouchDispatcher::setDispatchEvents(bool on) {
    m_enabled = on;
}

void TouchDispatcher::dispatch(TouchPhase phase, std::vector<Touch *> &touches) {
    if (touches.empty())
        return;
    ++m_dispatching;
    TouchEvent event;
    // A working copy: swallowed touches are taken out of it, while the caller's list stays whole
    // for its own releases.
    std::vector<Touch *> left = touches;
    for (Touch *t : touches) {
        t->retain(); // a handler may end the touch from inside (a nested host event)
        for (size_t i = 0; i < m_targeted.size(); ++i) {
            Handler *h = m_targeted[i];
            if (h->dead)
                continue;
            bool claimed = false;
            int id = t->id();
            if (phase == TouchPhase::Began) {
                claimed = h->delegate->ccTouchBegan(t, &event);
                // A handler that removed itself inside ccTouchBegan gets no claim recorded, but
                // its true result still counts for swallowing below.
                if (claimed && !h->dead)
                    h->claimed.insert(id);
            } else if (h->claimed.count(id)) {
                claimed = true;
                if (phase == TouchPhase::Moved) {
                    h->delegate->ccTouchMoved(t, &event);
                } else {
                    // Dropped before the callback, so a nested event with the same id does not
                    // find the old claim.
                    h->claimed.erase(id);
                    if (phase == TouchPhase::Ended)
                        h->delegate->ccTouchEnded(t, &event);
                    else
                        h->delegate->ccTouchCancelled(t, &event);
                }
            }
            // If a non-swallowing handler at priority 0 and a swallowing one at 1 both claim a
            // touch, both receive it, but targeted handlers after them and the all-at-once
            // handlers do not.
            if (claimed && h->swallows) {
                left.erase(std::remove(left.begin(), left.end(), t), left.end());
                break;
            }
        }
        t->release();
    }
    if (!left.empty()) {
        TouchSet set;
        for (Touch *t : left)
            set.add(t);
        // The handlers share one set object, so a change one of them makes to it is seen by the
        // next.
        for (size_t i = 0; i < m_standard.size(); ++i) {
            Handler *h = m_standard[i];
            if (h->dead)
                continue;
            switch (phase) {
            case TouchPhase::Began:
                h->delegate->ccTouchesBegan(&set, &event);
                break;
            case TouchPhase::Moved:
                h->delegate->ccTouchesMoved(&set, &event);
                break;
            case TouchPhase::Ended:
                h->delegate->ccTouchesEnded(&set, &event);
                break;
            case TouchPhase::Cancelled:
                h->delegate->ccTouchesCancelled(&set, &event);
                break;
            }
        }
    }
    // Only the outermost dispatch applies changes; an inner one would delete entries the outer
    // loop is still using.
    if (--m_dispatching == 0)
        applyPending();
}

void TouchDispatcher::handleTouches(TouchPhase phase, int count, const int *ids, const float *xs, const float *ys) {
    if (count <= 0 || !ids || !xs || !ys || !m_enabled)
        return;
    count = std::min(count, kMaxTouches);
    std::vector<Touch *> touches;
    if (phase == TouchPhase::Began) {
        std::vector<Touch *> stale;
        for (int i = 0; i < count; ++i) {
            auto it = m_down.find(ids[i]);
            if (it != m_down.end()) {
                stale.push_back(it->second);
                // Leaves the map before the cancel goes out, so the id is free by the time
                // handlers run. The map's reference moves to the stale list and is released after
                // the dispatch.
                m_down.erase(it);
            }
        }
        dispatch(TouchPhase::Cancelled, stale);
        for (Touch *t : stale)
            t->release();
        for (int i = 0; i < count; ++i) {
            if (m_down.count(ids[i])) // the same id twice in one event
                continue;
            Touch *t = new Touch();
            t->setPixels(ids[i], xs[i], ys[i]);
            m_down[ids[i]] = t;
            touches.push_back(t);
        }
        dispatch(phase, touches);
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto it = m_down.find(ids[i]);
        // An id repeated in one event counts once. For a move with ids 3, 3 the first position
        // wins, and the previous location is not overwritten by a second setPixels.
        if (it == m_down.end() || std::find(touches.begin(), touches.end(), it->second) != touches.end())
            continue;
        it->second->setPixels(ids[i], xs[i], ys[i]);
        touches.push_back(it->second);
        // Ended and cancelled touches leave the map before handlers run, so a nested began can
        // reuse the id. Their release waits until the dispatch is over, so handlers can still read
        // them.
        if (phase != TouchPhase::Moved)
            m_down.erase(it);
    }
    dispatch(phase, touches);
    if (phase != TouchPhase::Moved)
        for (Touch *t : touches)
            t->release();
}

void TouchDispatcher::reset() {
    removeAllDelegates();
    applyPending();
    // Touches still down are released without a cancelled call, as their handlers have been
    // removed by now.
    for (auto &kv : m_down)
        kv.second->release();
    m_down.clear();
    m_enabled = true;
}

} // namespace eng
