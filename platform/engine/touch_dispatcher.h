#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/engine/defaults.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_input.h"

namespace eng {

// Delivers the host's touches to handlers by priority. Main thread only.
//
// For each event:
// 1. targeted handlers, ascending priority (-128000 first); at equal priority the handler
//    registered later is asked first. ccTouchBegan returning true claims the touch; moved, ended
//    and cancelled go to the claimers only, in the same order. A swallowing claimer takes the
//    touch out of what is passed on; a non-swallowing one (a joystick) leaves it in;
// 2. then all-at-once handlers, ascending priority, with the touches left (never an empty set).
//
// Registering or removing during a dispatch takes effect after it; a handler removed during a
// dispatch gets nothing more, even within it, and its claims are dropped. A handler that is also
// a Ref (every node) is retained while registered, so a panel that closes itself from
// ccTouchBegan is freed only after the dispatch returns. A handler that is not a Ref must remove
// itself before it is destroyed.
//
// Registering a handler that is already registered changes nothing: remove it first to change
// its priority (Layer does).
class TouchDispatcher {
public:
    static constexpr int kMaxTouches = defaults::kMaxTouchesPerEvent;

    static TouchDispatcher &instance();

    void addTargetedDelegate(TouchDelegate *delegate, int priority, bool swallows);
    void addStandardDelegate(TouchDelegate *delegate, int priority);
    void removeDelegate(TouchDelegate *delegate);
    void removeAllDelegates();
    bool isRegistered(const TouchDelegate *delegate) const;

    // Off: events are dropped (touches already down are forgotten).
    void setDispatchEvents(bool on);
    bool isDispatchEvents() const { return m_enabled; }

    // The host entry: touches in frame pixels from the top left. A count of 0 does nothing; more
    // than kMaxTouches are cut. A began for an id already down first cancels the old touch;
    // moves and ends for unknown ids are ignored.
    void handleTouches(TouchPhase phase, int count, const int *ids, const float *xs, const float *ys);

    // Engine reset: every handler and touch is dropped.
    void reset();

private:
    TouchDispatcher() = default;
    struct Handler {
        TouchDelegate *delegate;
        int priority;
        bool targeted;
        bool swallows;
        bool dead;
        std::set<int> claimed;
    };
    struct Pending {
        bool add;
        Handler handler;
    };
    void insert(const Handler &h);
    void erase(TouchDelegate *delegate);
    void applyPending();
    void dispatch(TouchPhase phase, std::vector<Touch *> &touches);
    static void retainDelegate(TouchDelegate *d);
    static void releaseDelegate(TouchDelegate *d);

    std::vector<Handler *> m_targeted;
    std::vector<Handler *> m_standard;
    std::vector<Pending> m_pending;
    std::map<int, Touch *> m_down;
    int m_dispatching = 0;
    bool m_enabled = true;
};

} // namespace eng
