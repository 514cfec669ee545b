#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"

namespace eng {

class Node;

// Something a node does over time, run by the ActionManager (Node::runAction).
//
// Time is integer microseconds. advance() moves an action on and, when it completes, returns
// the time past its end (>= 0) so that the next action of a sequence or the next loop of a
// repeat starts with it and nothing drifts; while running it returns -1. Start values are
// taken in startWithTarget(). Durations below 0 count as 0; an action of duration 0 completes
// on its first advance with t = 1.
class Action : public Ref {
public:
    virtual void startWithTarget(Node *target);
    // Ends the action early or after its end; afterwards the target is null.
    virtual void stop();
    virtual int64_t advance(int64_t micros) = 0;
    bool isDone() const { return m_done; }
    Node *target() const { return m_target; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node *m_target = nullptr;
    bool m_done = false;
    int m_tag = -1;
};

// An action with a known duration (microseconds).
class FiniteTimeAction : public Action {
public:
    int64_t durationMicros() const { return m_duration; }
    float duration() const { return static_cast<float>(m_duration / 1e6); }

protected:
    void setDuration(float seconds);
    int64_t m_duration = 0;
};

// A tween: sees t = elapsed / duration, clamped to 0..1; the last step is update(1).
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node *target) override;
    int64_t advance(int64_t micros) override;
    // t in 0..1 (eases may go past within their curve).
    virtual void update(float t) = 0;

protected:
    int64_t m_elapsed = 0;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime *create(float seconds);
    void update(float) override {}
};

// Opacity to a value: the rounded interpolation, clamped to 0..255.
class FadeTo : public ActionInterval {
public:
    static FadeTo *create(float seconds, uint8_t opacity);
    void startWithTarget(Node *target) override;
    void update(float t) override;

protected:
    int m_from = 0, m_to = 0;
};
class FadeIn : public FadeTo {
public:
    static FadeIn *create(float seconds);
};
class FadeOut : public FadeTo {
public:
    static FadeOut *create(float seconds);
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo *create(float seconds, float scale);
    static ScaleTo *create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node *target) override;
    void update(float t) override;

private:
    float m_fromX = 1, m_fromY = 1, m_toX = 1, m_toY = 1;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy *create(float seconds, const Vec2 &delta);
    void startWithTarget(Node *target) override;
    void update(float t) override;

private:
    Vec2 m_start, m_delta;
};

// Degrees, clockwise like Node::setRotation.
class RotateBy : public ActionInterval {
public:
    static RotateBy *create(float seconds, float degrees);
    void startWithTarget(Node *target) override;
    void update(float t) override;

private:
    float m_start = 0, m_delta = 0;
};

// Wraps a tween and bends its time.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node *target) override;
    void stop() override;
    void update(float t) override;
    virtual float ease(float t) const = 0;

protected:
    bool initWithAction(ActionInterval *inner);
    ActionInterval *m_inner = nullptr;
};
// sin(t * pi / 2)
class EaseSineOut : public ActionEase {
public:
    static EaseSineOut *create(ActionInterval *inner);
    float ease(float t) const override;
};
// -(cos(pi * t) - 1) / 2
class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut *create(ActionInterval *inner);
    float ease(float t) const override;
};

// Runs a callback once, on its first advance.
class CallFunc : public FiniteTimeAction {
public:
    static CallFunc *create(std::function<void()> fn);
    int64_t advance(int64_t micros) override;

private:
    std::function<void()> m_fn;
};

// One after the other; null entries are skipped.
class Sequence : public FiniteTimeAction {
public:
    static Sequence *create(std::initializer_list<FiniteTimeAction *> actions);
    static Sequence *create(const std::vector<FiniteTimeAction *> &actions);
    ~Sequence() override;
    void startWithTarget(Node *target) override;
    void stop() override;
    int64_t advance(int64_t micros) override;

private:
    std::vector<FiniteTimeAction *> m_actions;
    size_t m_index = 0;
};

// Together; the duration is the longest.
class Spawn : public FiniteTimeAction {
public:
    static Spawn *create(std::initializer_list<FiniteTimeAction *> actions);
    ~Spawn() override;
    void startWithTarget(Node *target) override;
    void stop() override;
    int64_t advance(int64_t micros) override;

private:
    std::vector<FiniteTimeAction *> m_actions;
    std::vector<bool> m_finished;
    int64_t m_elapsed = 0;
};

// n times; a count of 0 or below completes at once. Each loop restarts the inner action.
class Repeat : public FiniteTimeAction {
public:
    static Repeat *create(FiniteTimeAction *inner, int times);
    ~Repeat() override;
    void startWithTarget(Node *target) override;
    void stop() override;
    int64_t advance(int64_t micros) override;

private:
    FiniteTimeAction *m_inner = nullptr;
    int m_times = 0, m_count = 0;
};

// Without end; an inner action of duration 0 runs once per frame.
class RepeatForever : public Action {
public:
    static RepeatForever *create(FiniteTimeAction *inner);
    ~RepeatForever() override;
    void startWithTarget(Node *target) override;
    void stop() override;
    int64_t advance(int64_t micros) override;

private:
    FiniteTimeAction *m_inner = nullptr;
};

} // namespace eng
