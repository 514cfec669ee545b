#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/action.h"
#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"

namespace eng {

class Sprite;
class SpriteFrame;
class Texture;

// Frames shown one after the other, delay seconds each, loops times (-1: without end).
// Retains its frames.
class Animation : public Ref {
public:
    static Animation *create();
    static Animation *create(const std::vector<SpriteFrame *> &frames, float delayPerFrame, int loops = 1);
    ~Animation() override;

    void addSpriteFrame(SpriteFrame *frame);
    // A picture file ("touch/c1.png") through the texture cache, as a whole-texture frame.
    // False (nothing added) when unreadable.
    bool addSpriteFrameWithFile(const std::string &path);
    // A texture already in the texture cache under a key. False when absent.
    bool addSpriteFrameWithTextureKey(const std::string &key);
    bool addSpriteFrameWithTexture(Texture *texture, const Rect &rect);

    const std::vector<SpriteFrame *> &frames() const { return m_frames; }
    void setDelayPerUnit(float seconds) { m_delay = seconds; }
    float delayPerUnit() const { return m_delay; }
    void setLoops(int loops) { m_loops = loops; }
    int loops() const { return m_loops; }
    // The sprite gets its previous texture and rectangle back when the animation ends or stops.
    void setRestoreOriginalFrame(bool on) { m_restore = on; }
    bool restoreOriginalFrame() const { return m_restore; }

private:
    Animation() = default;
    std::vector<SpriteFrame *> m_frames;
    float m_delay = 0;
    int m_loops = 1;
    bool m_restore = false;
};

// Animations under names ("%d_%d_%d"). Adding under an existing name replaces the entry;
// missing names give null. Main thread only.
class AnimationCache {
public:
    static AnimationCache &instance();
    void addAnimation(Animation *animation, const std::string &name);
    Animation *animationByName(const std::string &name) const;
    void removeAnimationByName(const std::string &name);
    void removeAllAnimations();
    size_t count() const { return m_animations.size(); }

private:
    AnimationCache() = default;
    std::map<std::string, Animation *> m_animations;
};

// Plays an animation on a sprite (other targets are left alone). At elapsed time e the frame
// shown is floor(e / delay) mod the frame count. An animation without frames completes at
// once; a delay of 0 or below shows the last frame at once and completes.
class Animate : public FiniteTimeAction {
public:
    // Null without an animation.
    static Animate *create(Animation *animation);
    ~Animate() override;
    void startWithTarget(Node *target) override;
    void stop() override;
    int64_t advance(int64_t micros) override;
    Animation *animation() const { return m_animation; }

private:
    void show(size_t index);
    void save(Sprite *sprite);
    void restore();

    Animation *m_animation = nullptr;
    int64_t m_delay = 0;
    int64_t m_elapsed = 0;
    bool m_forever = false;
    int m_shown = -1;
    bool m_saved = false;
    Texture *m_origTexture = nullptr;
    Rect m_origRect;
    bool m_origRotated = false;
    Size m_origSize;
    Vec2 m_origOffset;
    SpriteFrame *m_origFrame = nullptr;
};

} // namespace eng
