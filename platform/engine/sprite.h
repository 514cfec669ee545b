#pragma once

#include <string>

#include "platform/engine/node.h"
#include "platform/engine/texture.h"

namespace eng {

class SpriteFrame;

struct QuadVertex {
    float x, y, z;
    Color4B color;
    float u, v;
};

// Four corners in local space, in the order game code reads them.
struct SpriteQuad {
    QuadVertex tl, bl, tr, br;
};
static_assert(sizeof(QuadVertex) == 24, "vertex layout is read by game code");

// Takes the quads a node draws (a sprite's, a nine-slice's parts, a progress bar's part, a
// colour layer's rectangle with no texture), in the node's space under the current model-view,
// to draw them later together with others' (the renderer's batch, which holds them through
// glstate::holdPending); false leaves the node to draw itself. Null: every node draws itself.
// Main thread.
using QuadSink = bool (*)(const Node *node, const SpriteQuad *quads, int count, const Texture *texture,
                          const BlendFunc &blend);
void setQuadSink(QuadSink sink);
QuadSink quadSink();

// A textured quad; without a texture, its rectangle as a solid quad of its colour. The texture
// rectangle and content size are in design units, and u = x / content width of the texture
// (v likewise, from the top row).
// Changing the rectangle, colour, opacity or flip rewrites x, y, colour, u and v of the quad
// and leaves every corner z alone; the quad is drawn as stored.
class Sprite : public Node {
public:
    // A picture file through the file utilities and the texture cache; null when unreadable.
    static Sprite *create(const std::string &file);
    // Empty: no texture; give it a rectangle with setTextureRect.
    static Sprite *create();
    static Sprite *createWithTexture(Texture *texture);
    static Sprite *createWithTexture(Texture *texture, const Rect &rect, bool rotated = false);
    static Sprite *createWithSpriteFrame(SpriteFrame *frame);

    bool init() override;
    bool initWithTexture(Texture *texture, const Rect &rect, bool rotated);
    bool initWithFile(const std::string &file);

    void draw() override;
    // Kept for game sprites that fill their quad themselves; the engine never calls it.
    virtual void updateTransform() {}
    void setVertexZ(float z) override { Node::setVertexZ(z); }

    // Takes the texture's blend function when it carries one.
    void setTexture(Texture *texture);
    Texture *texture() const { return m_texture; }
    // A rectangle set by hand sits centred in the untrimmed size (no frame offset).
    void setTextureRect(const Rect &rect) { setTextureRect(rect, false, rect.size); }
    void setTextureRect(const Rect &rect, bool rotated, const Size &untrimmedSize) {
        setTextureRect(rect, rotated, untrimmedSize, Vec2());
    }
    // With the offset of a trimmed rectangle (as offsetPosition gives it).
    void setTextureRect(const Rect &rect, bool rotated, const Size &untrimmedSize, const Vec2 &offset);
    const Rect &textureRect() const { return m_rect; }
    // The frame's texture, rectangle, rotated flag, original size and offset: a trimmed frame
    // is drawn where it lay in its original picture. The frame is held until another frame is
    // set (so an unused-frames purge keeps it).
    void setSpriteFrame(SpriteFrame *frame);
    // The offset of the drawn rectangle's centre from the untrimmed centre (the frame's).
    const Vec2 &offsetPosition() const { return m_offset; }
    SpriteFrame *spriteFrame() const { return m_frame; }
    const Size &untrimmedSize() const { return m_untrimmed; }
    bool isTextureRectRotated() const { return m_rotated; }

    void setFlippedX(bool flip);
    void setFlippedY(bool flip);
    bool isFlippedX() const { return m_flipX; }
    bool isFlippedY() const { return m_flipY; }

    void setColor(const Color3B &color) override;
    void setOpacity(uint8_t opacity) override;

    void setBlendFunc(const BlendFunc &blend) { m_blend = blend; }
    const BlendFunc &blendFunc() const { return m_blend; }

    SpriteQuad &quad() { return m_quad; }
    const SpriteQuad &quad() const { return m_quad; }

    // Culling only: while on, a sprite whose world box lies wholly outside the visible view
    // draws nothing. The scale is kept for the caller.
    void clipToView(float scale);
    void setClipToView(bool on) { m_clip = on; }
    bool isClippedToView() const { return m_clip; }
    float clipScale() const { return m_clipScale; }
    // Stored only; nothing drawn depends on it.
    void setVertexRect(const Rect &rect) { m_vertexRect = rect; }
    const Rect &vertexRect() const { return m_vertexRect; }
    // No sprite batch node exists.
    Node *batchNode() const { return nullptr; }

    Sprite();
    ~Sprite() override;

protected:
    void updateQuadColor();
    void updateQuadGeometry();
    // Without a texture: the rectangle's size as a quad of the colour and opacity (nothing for 0).
    void drawSolid();
    bool outsideView() const;

    Texture *m_texture = nullptr;
    SpriteFrame *m_frame = nullptr;
    Rect m_rect;
    bool m_rotated = false;
    Size m_untrimmed;
    Vec2 m_offset;
    bool m_flipX = false, m_flipY = false;
    BlendFunc m_blend;
    SpriteQuad m_quad;
    bool m_clip = false;
    float m_clipScale = 1;
    Rect m_vertexRect;
};

} // namespace eng
