/*
 * Builds lists of sprite frames, keeps them under names, and plays them on a sprite as an action.
 * Animate::create() turns delay, frame count and loops into microseconds; startWithTarget() saves
 * the sprite's look if asked and shows the first frame; advance() then picks a frame from the
 * elapsed time. Stopping goes through restore(), which puts the saved look back. Animations,
 * frames and the saved texture are held by retain and release.
 */
#include "platform/engine/animation.h"

#include "platform/engine/retained_map.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture_cache.h"

namespace eng {

Animation *Animation::create() {
    Animation *a = new Animation();
    a->autorelease();
    return a;
}

Animation *Animation::create(const std::vector<SpriteFrame *> &frames, float delay, int loops) {
    Animation *a = create();
    for (SpriteFrame *f : frames)
        a->addSpriteFrame(f);
    a->m_delay = delay;
    a->m_loops = loops;
    return a;
}

Animation::~Animation() {
    for (SpriteFrame *f : m_frames)
        f->release();
}

void Animation::addSpriteFrame(SpriteFrame *frame) {
    // Null frames are dropped, so an animation built from a list can be shorter than that list.
    if (!frame)
        return;
    frame->retain();
    m_frames.push_back(frame);
}

bool Animation::addSpriteFrameWithTexture(Texture *texture, const Rect &rect) {
    SpriteFrame *f = SpriteFrame::create(texture, rect);
    if (!f)
        return false;
    addSpriteFrame(f);
    return true;
}

bool Animation::addSpriteFrameWithFile(const std::string &path) {
    Texture *t = TextureCache::instance().addImage(path);
    if (!t)
        return false;
    addSpriteFrame(SpriteFrame::create(t));
    return true;
}

bool Animation::addSpriteFrameWithTextureKey(const std::string &key) {
    Texture *t = TextureCache::instance().textureForKey(key);
    if (!t)
        return false;
    addSpriteFrame(SpriteFrame::create(t));
    return true;
}

// ---- cache

AnimationCache &AnimationCache::instance() {
    static AnimationCache s;
    return s;
}

void AnimationCache::addAnimation(Animation *animation, const std::string &name) {
    retainedMapPut(m_animations, name, animation);
}

Animation *AnimationCache::animationByName(const std::string &name) const {
    return retainedMapFind(m_animations, name);
}

void AnimationCache::removeAnimationByName(const std::string &name) {
    retainedMapErase(m_animations, name);
}

void AnimationCache::removeAllAnimations() {
    // The map is emptied before any release, so code run by a dying animation finds an empty
    // cache, not entries about to go.
    std::map<std::string, Animation *> all;
    all.swap(m_animations);
    for (auto &kv : all)
        kv.second->release();
}

// ---- the action

Animate *Animate::create(Animation *animation) {
    if (!animation)
        return nullptr;
    Animate *a = new Animate();
    animation->retain();
    a->m_animation = animation;
    // Delay, loop count and duration are fixed here, so later setter calls on the animation do not
    // change this action. The frame list, however, is read afresh in advance().
    a->m_delay = Scheduler::toMicros(animation->delayPerUnit());
    a->m_forever = animation->loops() < 0;
    int64_t frames = static_cast<int64_t>(animation->frames().size());
    if (a->m_delay <= 0 || frames == 0)
        a->m_duration = 0;
    else if (!a->m_forever)
        a->m_duration = a->m_delay * frames * animation->loops();
    a->autorelease();
    return a;
}

Animate::~Animate() {
    if (m_origTexture)
        m_origTexture->release();
    if (m_origFrame)
        m_origFrame->release();
    m_animation->release();
}

void Animate::startWithTarget(Node *target) {
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_shown = -1;
    // The same action can be started again, so originals kept from an earlier run are let go
    // before new ones are saved.
    if (m_origTexture)
        m_origTexture->release();
    if (m_origFrame)
        m_origFrame->release();
    m_origTexture = nullptr;
    m_origFrame = nullptr;
    m_saved = false;
    Sprite *s = dynamic_cast<Sprite *>(target);
    if (!s)
        return;
    // Must come before show(0), or the animation's own first frame would be saved as the original.
    if (m_animation->restoreOriginalFrame())
        save(s);
    if (!m_animation->frames().empty() && m_delay > 0)
        show(0);
}

void Animate::save(Sprite *s) {
    m_origTexture = s->texture();
    if (m_origTexture)
        m_origTexture->retain();
    m_origFrame = s->spriteFrame();
    if (m_origFrame)
        m_origFrame->retain();
    m_origRect = s->textureRect();
    m_origRotated = s->isTextureRectRotated();
    m_origSize = s->untrimmedSize();
    m_origOffset = s->offsetPosition();
    m_saved = true;
}

void Animate::show(size_t index) {
    // Many steps fall within one frame's delay; the sprite is touched only when the index changes.
    // The -1 set at start matches no index, so the first call goes through.
    if (static_cast<int>(index) == m_shown)
        return;
    Sprite *s = dynamic_cast<Sprite *>(m_target);
    if (!s)
        return;
    m_shown = static_cast<int>(index);
    s->setSpriteFrame(m_animation->frames()[index]);
}

void Animate::restore() {
    Sprite *s = dynamic_cast<Sprite *>(m_target);
    if (!s || !m_saved)
        return;
    if (m_origFrame)
        s->setSpriteFrame(m_origFrame);
    // Applied after the frame, so the saved texture and rectangle have the last word over what
    // setSpriteFrame() set.
    s->setTexture(m_origTexture);
    s->setTextureRect(m_origRect, m_origRotated, m_origSize, m_origOffset);
    m_saved = false;
}

void Animate::stop() {
    // Runs before the base stop(), which clears the target that restore() needs.
    restore();
    FiniteTimeAction::stop();
}

int64_t Animate::advance(int64_t micros) {
    const std::vector<SpriteFrame *> &frames = m_animation->frames();
    if (frames.empty()) {
        m_done = true;
        // No time was used, so the whole step is passed on to whatever follows.
        return micros;
    }
    if (m_delay <= 0) {
        show(frames.size() - 1);
        m_done = true;
        return micros;
    }
    m_elapsed += micros;
    if (!m_forever && m_elapsed >= m_duration) {
        // Shown explicitly, since the modulo below would wrap to frame 0 at the exact end. With a
        // duration of 800000, an elapsed time of 830000 returns 30000 as the time left over.
        show(frames.size() - 1);
        m_done = true;
        return m_elapsed - m_duration;
    }
    // With a delay of 100000 and 4 frames, 650000 elapsed gives 6, and 6 mod 4 shows index 2.
    show(static_cast<size_t>((m_elapsed / m_delay) % static_cast<int64_t>(frames.size())));
    return -1;
}

} // namespace eng
