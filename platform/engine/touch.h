#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"

namespace eng {

class Node;

// One finger, from its touch-began to its end. The dispatcher owns it; handlers may keep the
// pointer (retain it to keep it past the end).
class Touch : public Ref {
public:
    int id() const { return m_id; }
    // Engine coordinates (origin bottom left, y up, design units).
    const Vec2 &location() const { return m_point; }
    const Vec2 &previousLocation() const { return m_prev; }
    const Vec2 &startLocation() const { return m_start; }
    // View coordinates (origin top left, y down, design units).
    const Vec2 &locationInView() const { return m_pointView; }
    const Vec2 &previousLocationInView() const { return m_prevView; }
    const Vec2 &startLocationInView() const { return m_startView; }
    // The location in a node's space.
    Vec2 locationInNode(const Node *node) const;

    Touch() = default;
    // Frame pixels from the top left; the first call also sets the start.
    void setPixels(int id, float pixelX, float pixelY);

private:
    int m_id = 0;
    bool m_started = false;
    Vec2 m_point, m_prev, m_start;
    Vec2 m_pointView, m_prevView, m_startView;
};

// The touches of one event for all-at-once handlers, in the order the host gave them.
class TouchSet {
public:
    using const_iterator = std::vector<Touch *>::const_iterator;
    const_iterator begin() const { return m_touches.begin(); }
    const_iterator end() const { return m_touches.end(); }
    size_t count() const { return m_touches.size(); }
    bool empty() const { return m_touches.empty(); }
    // The first touch, or null.
    Touch *anyObject() const { return m_touches.empty() ? nullptr : m_touches.front(); }

    void add(Touch *t) { m_touches.push_back(t); }
    void remove(Touch *t);
    bool contains(const Touch *t) const;

private:
    std::vector<Touch *> m_touches;
};

// Passed along with every handler call; carries nothing.
class TouchEvent {};

// What a touch handler implements. A targeted handler gets touches one by one: ccTouchBegan
// returns true to claim the touch, and only claimed touches reach its moved, ended and
// cancelled. An all-at-once handler gets the set of touches no targeted handler swallowed.
// The defaults claim nothing and ignore everything.
class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    virtual bool ccTouchBegan(Touch *touch, TouchEvent *event);
    virtual void ccTouchMoved(Touch *touch, TouchEvent *event);
    virtual void ccTouchEnded(Touch *touch, TouchEvent *event);
    virtual void ccTouchCancelled(Touch *touch, TouchEvent *event);
    virtual void ccTouchesBegan(TouchSet *touches, TouchEvent *event);
    virtual void ccTouchesMoved(TouchSet *touches, TouchEvent *event);
    virtual void ccTouchesEnded(TouchSet *touches, TouchEvent *event);
    virtual void ccTouchesCancelled(TouchSet *touches, TouchEvent *event);
};

} // namespace eng
