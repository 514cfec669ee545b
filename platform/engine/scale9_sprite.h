#pragma once

#include <string>

#include "platform/engine/node.h"
#include "platform/engine/texture.h"

namespace eng {

// A picture stretched to the content size in nine parts: the corners keep their size, the edges
// stretch along their side, the centre both ways. The insets are a third of the picture on each
// side; a content size smaller than two caps shrinks the caps in proportion. Drawn with the node's
// colour and opacity. Without a picture (or with a 0 x 0 one, or a size of 0) it draws nothing.
class SpriteFrame;
struct SpriteQuad;

class Scale9Sprite : public Node {
public:
    // An empty file name gives a sprite without a picture; null when the file is unreadable.
    static Scale9Sprite *create(const std::string &file);
    static Scale9Sprite *create(const std::string &file, const Size &size);
    static Scale9Sprite *createWithTexture(Texture *texture);

    bool init() override;
    bool initWithFile(const std::string &file);
    // Keeps the content size (or takes the picture's when none was set yet).
    void setTexture(Texture *texture);
    // A frame's picture: a trimmed or rotated frame is sliced as its untrimmed, upright original
    // (the trimmed-away margins stay empty).
    void setSpriteFrame(SpriteFrame *frame);
    Texture *texture() const { return m_texture; }
    bool setFile(const std::string &file);
    // The picture's (untrimmed) size in design units.
    Size originalSize() const;

    void draw() override;
    void setBlendFunc(const BlendFunc &blend) { m_blend = blend; }
    const BlendFunc &blendFunc() const { return m_blend; }
    // The parts it draws as quads in its own space, bottom row first, with its colour and
    // opacity: what draw() sends, for a caller that batches them. 0 when it draws nothing.
    enum { MAX_QUADS = 9 };
    int quads(SpriteQuad *out) const;

    Scale9Sprite();
    ~Scale9Sprite() override;

private:
    void setPicture(Texture *texture, const Rect &rect, bool rotated, const Vec2 &offset, const Size &original);
    Texture *m_texture = nullptr;
    Rect m_rect; // of the texture, design units; its size is the upright size
    bool m_rotated = false;
    Vec2 m_offset;   // of the rectangle's centre from the picture's
    Size m_original; // the untrimmed picture
    BlendFunc m_blend;
};

} // namespace eng
