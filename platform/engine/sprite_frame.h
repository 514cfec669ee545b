#pragma once

#include <map>
#include <string>

#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"

namespace eng {

class Texture;

// A texture and a rectangle of it (design units), with the rotated flag, the offset of the
// trimmed picture and its original size. The offset is where the trimmed rectangle's centre
// lies from the original picture's centre, x to the right and y up; the rectangle's size is
// the picture's upright size (a rotated frame covers it turned in the texture). Retains the
// texture.
class SpriteFrame : public Ref {
public:
    // Null without a texture.
    static SpriteFrame *create(Texture *texture, const Rect &rect, bool rotated = false, const Vec2 &offset = Vec2(),
                               const Size &originalSize = Size());
    // The whole texture.
    static SpriteFrame *create(Texture *texture);
    ~SpriteFrame() override;

    Texture *texture() const { return m_texture; }
    const Rect &rect() const { return m_rect; }
    bool isRotated() const { return m_rotated; }
    const Vec2 &offset() const { return m_offset; }
    const Size &originalSize() const { return m_original; }

private:
    SpriteFrame() = default;
    Texture *m_texture = nullptr;
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_offset;
    Size m_original;
};

// Frames under names. Adding under an existing name replaces the entry; look-ups of missing
// names give null. Main thread only.
class SpriteFrameCache {
public:
    static SpriteFrameCache &instance();

    void addSpriteFrame(SpriteFrame *frame, const std::string &name);
    SpriteFrame *spriteFrameByName(const std::string &name) const;
    void removeSpriteFrameByName(const std::string &name);
    // Drops the frames nothing but the cache holds (a sprite showing one keeps it).
    void removeUnusedSpriteFrames();
    void removeAllSpriteFrames();
    size_t count() const { return m_frames.size(); }

private:
    SpriteFrameCache();
    std::map<std::string, SpriteFrame *> m_frames;
};

} // namespace eng
