/*
 * Describes named pieces of textures for sprites to show, and caches them by name. A frame holds
 * its texture, and the cache holds its frames, so a texture stays alive as long as a frame of it
 * does. Purging relies on reference counts to tell which frames are still used elsewhere.
 */
#include "platform/engine/sprite_frame.h"

#include "platform/engine/retained_map.h"
#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"

namespace eng {

SpriteFrame *SpriteFrame::create(Texture *texture, const Rect &rect, bool rotated, const Vec2 &offset,
                                 const Size &originalSize) {
    if (!texture)
        return nullptr;
    SpriteFrame *f = new SpriteFrame();
    texture->retain();
    f->m_texture = texture;
    f->m_rect = rect;
    f->m_rotated = rotated;
    f->m_offset = offset;
    // A missing or empty original size means an untrimmed picture: a 60x40 rectangle then counts
    // as 60x40 in full.
    f->m_original = originalSize.width > 0 && originalSize.height > 0 ? originalSize : rect.size;
    f->autorelease();
    return f;
}

SpriteFrame *SpriteFrame::create(Texture *texture) {
    if (!texture)
        return nullptr;
    const Size &cs = texture->contentSize();
    return create(texture, Rect(0, 0, cs.width, cs.height));
}

SpriteFrame::~SpriteFrame() {
    if (m_texture)
        m_texture->release();
}

namespace {
void PurgeUnusedFrames() {
    SpriteFrameCache::instance().removeUnusedSpriteFrames();
}
} // namespace

SpriteFrameCache::SpriteFrameCache() {}

SpriteFrameCache &SpriteFrameCache::instance() {
    static SpriteFrameCache s;
    // The memory-warning path purges frames before textures; re-armed after an engine reset.
    setUnusedSpriteFramesHook(&PurgeUnusedFrames);
    return s;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame *frame, const std::string &name) {
    retainedMapPut(m_frames, name, frame);
}

SpriteFrame *SpriteFrameCache::spriteFrameByName(const std::string &name) const {
    return retainedMapFind(m_frames, name);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string &name) {
    retainedMapErase(m_frames, name);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        // A count of 1 is the cache's own reference. Releasing it destroys the frame, which lets
        // go of its texture in turn.
        if (it->second->refCount() == 1) {
            it->second->release();
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteFrameCache::removeAllSpriteFrames() {
    std::map<std::string, SpriteFrame *> frames;
    // The map is emptied before the releases, so destructors run against a cache that no longer
    // lists these frames. Frames held elsewhere live on.
    frames.swap(m_frames);
    for (auto &kv : frames)
        kv.second->release();
}

} // namespace eng
