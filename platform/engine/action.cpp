/*
 * Changes nodes over time, in whole microseconds. An action is used in the order startWithTarget,
 * repeated advance, stop; advance returns -1 while it still runs and otherwise the time left over
 * when it ended. The composites hand that rest to the next child, so a chain loses no time at its
 * joints. Tweens turn elapsed time into a fraction 0..1 for update, which sets the node's value.
 * Factories return autoreleased objects, and an action that holds others retains them until its
 * destructor.
 */
#include "platform/engine/action.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/node.h"
#include "platform/engine/scheduler.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// The caller gets no lasting reference: to keep the action beyond the pool's next drain it has to
// be retained.
template <class T> T *Autoreleased(T *a) {
    a->autorelease();
    return a;
}

} // namespace

void Action::startWithTarget(Node *target) {
    m_target = target;
    m_done = false;
}

// A null target is also the signal by which composites notice that they were stopped during a
// child's advance.
void Action::stop() {
    m_target = nullptr;
}

void FiniteTimeAction::setDuration(float seconds) {
    m_duration = Scheduler::toMicros(seconds);
}

// ---- tweens

void ActionInterval::startWithTarget(Node *target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
}

int64_t ActionInterval::advance(int64_t micros) {
    m_elapsed += micros;
    // The end value is set exactly once the time is up, and the excess is returned: with 500000
    // due and 480000 elapsed, a step of 30000 returns 10000. A duration of 0 ends on the first
    // call and returns the whole step.
    if (m_elapsed >= m_duration) {
        update(1.0f);
        m_done = true;
        return m_elapsed - m_duration;
    }
    // Divided as double because large microsecond counts do not fit a float exactly.
    update(static_cast<float>(static_cast<double>(m_elapsed) / static_cast<double>(m_duration)));
    return -1;
}

DelayTime *DelayTime::create(float seconds) {
    DelayTime *a = new DelayTime();
    a->setDuration(seconds);
    return Autoreleased(a);
}

FadeTo *FadeTo::create(float seconds, uint8_t opacity) {
    FadeTo *a = new FadeTo();
    a->setDuration(seconds);
    a->m_to = opacity;
    return Autoreleased(a);
}

FadeIn *FadeIn::create(float seconds) {
    FadeIn *a = new FadeIn();
    a->setDuration(seconds);
    a->m_to = 255;
    return Autoreleased(a);
}

FadeOut *FadeOut::create(float seconds) {
    FadeOut *a = new FadeOut();
    a->setDuration(seconds);
    a->m_to = 0;
    return Autoreleased(a);
}

void FadeTo::startWithTarget(Node *target) {
    ActionInterval::startWithTarget(target);
    // The start value is read when the action starts, not when it is created, so a fade within a
    // sequence goes on from what the earlier steps left.
    m_from = target ? target->opacity() : 0;
}

void FadeTo::update(float t) {
    if (!m_target)
        return;
    // Rounded and clamped before the narrowing cast, which would otherwise wrap. From 255 to 0 at
    // t 0.25 this gives 191.
    long v = std::lround(m_from + (m_to - m_from) * static_cast<double>(t));
    m_target->setOpacity(static_cast<uint8_t>(std::clamp(v, 0L, 255L)));
}

ScaleTo *ScaleTo::create(float seconds, float scale) {
    return create(seconds, scale, scale);
}

ScaleTo *ScaleTo::create(float seconds, float sx, float sy) {
    ScaleTo *a = new ScaleTo();
    a->setDuration(seconds);
    a->m_toX = sx, a->m_toY = sy;
    return Autoreleased(a);
}

void ScaleTo::startWithTarget(Node *target) {
    ActionInterval::startWithTarget(target);
    if (target)
        m_fromX = target->scaleX(), m_fromY = target->scaleY();
}

void ScaleTo::update(float t) {
    if (!m_target)
        return;
    if (t == 1.0f) { // the end value exactly
        m_target->setScaleX(m_toX);
        m_target->setScaleY(m_toY);
        return;
    }
    m_target->setScaleX(m_fromX + (m_toX - m_fromX) * t);
    m_target->setScaleY(m_fromY + (m_toY - m_fromY) * t);
}

MoveBy *MoveBy::create(float seconds, const Vec2 &delta) {
    MoveBy *a = new MoveBy();
    a->setDuration(seconds);
    a->m_delta = delta;
    return Autoreleased(a);
}

void MoveBy::startWithTarget(Node *target) {
    ActionInterval::startWithTarget(target);
    if (target)
        m_start = target->position();
}

void MoveBy::update(float t) {
    // Set from the start position, not added to the present one. Other changes to the position
    // during the run are overwritten, and two such moves at once do not add up.
    if (m_target)
        m_target->setPosition(m_start.x + m_delta.x * t, m_start.y + m_delta.y * t);
}

RotateBy *RotateBy::create(float seconds, float degrees) {
    RotateBy *a = new RotateBy();
    a->setDuration(seconds);
    a->m_delta = degrees;
    return Autoreleased(a);
}

void RotateBy::startWithTarget(Node *target) {
    ActionInterval::startWithTarget(target);
    if (target)
        m_start = target->rotation();
}

void RotateBy::update(float t) {
    // Measured from the starting rotation, so rounding does not pile up from step to step.
    if (m_target)
        m_target->setRotation(m_start + m_delta * t);
}

// ---- eases

ActionEase::~ActionEase() {
    if (m_inner)
        m_inner->release();
}

bool ActionEase::initWithAction(ActionInterval *inner) {
    // The factories ignore this result: with a null inner action they still return an ease, one
    // that changes nothing.
    if (!inner)
        return false;
    inner->retain();
    m_inner = inner;
    // The ease runs on its own clock with the inner action's length.
    m_duration = inner->durationMicros();
    return true;
}

void ActionEase::startWithTarget(Node *target) {
    ActionInterval::startWithTarget(target);
    if (m_inner)
        m_inner->startWithTarget(target);
}

void ActionEase::stop() {
    if (m_inner)
        m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // Calls the inner update directly, so the inner action's own elapsed time does not advance. At
    // 1 the curve is bypassed, so that a rounding error cannot miss the end value.
    if (m_inner)
        m_inner->update(t == 1.0f ? 1.0f : ease(t));
}

EaseSineOut *EaseSineOut::create(ActionInterval *inner) {
    EaseSineOut *a = new EaseSineOut();
    a->initWithAction(inner);
    return Autoreleased(a);
}

float EaseSineOut::ease(float t) const {
    // Fast at first, then slowing: half the time gives about 0.71 of the way.
    return std::sin(t * kPi / 2);
}

EaseSineInOut *EaseSineInOut::create(ActionInterval *inner) {
    EaseSineInOut *a = new EaseSineInOut();
    a->initWithAction(inner);
    return Autoreleased(a);
}

float EaseSineInOut::ease(float t) const {
    // Slow at both ends: a quarter of the time gives about 0.15 of the way, half gives 0.5.
    return -(std::cos(kPi * t) - 1) / 2;
}

// ---- instants

CallFunc *CallFunc::create(std::function<void()> fn) {
    CallFunc *a = new CallFunc();
    a->m_fn = std::move(fn);
    return Autoreleased(a);
}

int64_t CallFunc::advance(int64_t micros) {
    m_done = true;
    if (m_fn) {
        // The callback may stop this action (its node removed); keep it alive through the call.
        retain();
        // A copy is called, so the function stays whole even if the callback replaces m_fn.
        std::function<void()> fn = m_fn;
        fn();
        release();
    }
    // An instant takes no time, so the whole step passes on to what follows.
    return micros;
}

// ---- composites

namespace {

void RetainAll(std::vector<FiniteTimeAction *> &out, const FiniteTimeAction *const *p, size_t n) {
    // Null entries are skipped, so the stored list may be shorter than the one given.
    for (size_t i = 0; i < n; ++i)
        if (p[i]) {
            const_cast<FiniteTimeAction *>(p[i])->retain();
            out.push_back(const_cast<FiniteTimeAction *>(p[i]));
        }
}

void ReleaseAll(std::vector<FiniteTimeAction *> &v) {
    for (FiniteTimeAction *a : v)
        a->release();
    v.clear();
}

} // namespace

Sequence *Sequence::create(std::initializer_list<FiniteTimeAction *> actions) {
    return create(std::vector<FiniteTimeAction *>(actions));
}

Sequence *Sequence::create(const std::vector<FiniteTimeAction *> &actions) {
    Sequence *s = new Sequence();
    RetainAll(s->m_actions, actions.data(), actions.size());
    for (FiniteTimeAction *a : s->m_actions)
        s->m_duration += a->durationMicros();
    return Autoreleased(s);
}

Sequence::~Sequence() {
    ReleaseAll(m_actions);
}

void Sequence::startWithTarget(Node *target) {
    Action::startWithTarget(target);
    m_index = 0;
    // Later children start when their turn comes and so read their start values then.
    if (!m_actions.empty())
        m_actions[0]->startWithTarget(target);
}

void Sequence::stop() {
    // Only the current child can be running; the earlier ones were stopped as they ended.
    if (m_index < m_actions.size() && m_actions[m_index]->target())
        m_actions[m_index]->stop();
    Action::stop();
}

int64_t Sequence::advance(int64_t micros) {
    Node *target = m_target;
    // One step may finish several children. With lengths of 100000 and 200000, a step of 130000
    // ends the first and gives 30000 to the second. An empty sequence ends at once and returns the
    // whole step.
    while (m_index < m_actions.size()) {
        FiniteTimeAction *a = m_actions[m_index];
        int64_t left = a->advance(micros);
        if (!m_target) // stopped from inside (its node was cleaned up)
            return -1;
        if (left < 0)
            return -1;
        a->stop();
        if (++m_index < m_actions.size())
            m_actions[m_index]->startWithTarget(target);
        micros = left;
    }
    m_done = true;
    return micros;
}

Spawn *Spawn::create(std::initializer_list<FiniteTimeAction *> actions) {
    Spawn *s = new Spawn();
    RetainAll(s->m_actions, actions.begin(), actions.size());
    // Children run side by side, so the longest one sets the length.
    for (FiniteTimeAction *a : s->m_actions)
        s->m_duration = std::max(s->m_duration, a->durationMicros());
    return Autoreleased(s);
}

Spawn::~Spawn() {
    ReleaseAll(m_actions);
}

void Spawn::startWithTarget(Node *target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
    // Marks children that have ended, so that they are neither advanced nor stopped again while
    // longer ones run.
    m_finished.assign(m_actions.size(), false);
    for (FiniteTimeAction *a : m_actions)
        a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (!m_finished[i] && m_actions[i]->target())
            m_actions[i]->stop();
    Action::stop();
}

int64_t Spawn::advance(int64_t micros) {
    m_elapsed += micros;
    bool all = true;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_finished[i])
            continue;
        int64_t left = m_actions[i]->advance(micros);
        if (!m_target)
            return -1;
        if (left < 0) {
            all = false;
        } else {
            m_actions[i]->stop();
            m_finished[i] = true;
        }
    }
    if (!all)
        return -1;
    m_done = true;
    // The rest is counted from the longest child: lengths of 100000 and 300000 with 310000 elapsed
    // leave 10000.
    return std::max<int64_t>(0, m_elapsed - m_duration);
}

Repeat *Repeat::create(FiniteTimeAction *inner, int times) {
    Repeat *r = new Repeat();
    if (inner)
        inner->retain();
    r->m_inner = inner;
    // A null inner action or a negative count becomes 0 repeats, so the loops below do not touch
    // m_inner.
    r->m_times = inner ? std::max(0, times) : 0;
    r->m_duration = inner ? inner->durationMicros() * r->m_times : 0;
    return Autoreleased(r);
}

Repeat::~Repeat() {
    if (m_inner)
        m_inner->release();
}

void Repeat::startWithTarget(Node *target) {
    Action::startWithTarget(target);
    m_count = 0;
    if (m_times > 0)
        m_inner->startWithTarget(target);
}

void Repeat::stop() {
    if (m_inner && m_inner->target())
        m_inner->stop();
    Action::stop();
}

int64_t Repeat::advance(int64_t micros) {
    Node *target = m_target;
    // The rest of one pass starts the next: with an inner length of 100000 and 3 repeats, a first
    // step of 250000 completes two passes and leaves the third at 50000.
    while (m_count < m_times) {
        int64_t left = m_inner->advance(micros);
        if (!m_target || left < 0)
            return -1;
        m_inner->stop();
        micros = left;
        if (++m_count >= m_times)
            break;
        m_inner->startWithTarget(target);
    }
    m_done = true;
    return micros;
}

RepeatForever *RepeatForever::create(FiniteTimeAction *inner) {
    RepeatForever *r = new RepeatForever();
    if (inner)
        inner->retain();
    r->m_inner = inner;
    return Autoreleased(r);
}

RepeatForever::~RepeatForever() {
    if (m_inner)
        m_inner->release();
}

void RepeatForever::startWithTarget(Node *target) {
    Action::startWithTarget(target);
    if (m_inner)
        m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    if (m_inner && m_inner->target())
        m_inner->stop();
    Action::stop();
}

int64_t RepeatForever::advance(int64_t micros) {
    if (!m_inner)
        return -1;
    Node *target = m_target;
    for (;;) {
        int64_t left = m_inner->advance(micros);
        // Ends the step when a callback stopped this action or the inner one is still running;
        // m_done is not set here, as the repeat has no end.
        if (!m_target || left < 0)
            return -1;
        m_inner->stop();
        m_inner->startWithTarget(target);
        // A zero-length action uses up no time and would keep this loop going without end, so it
        // runs once per step.
        if (m_inner->durationMicros() == 0)
            return -1;
        micros = left;
    }
}

} // namespace eng
