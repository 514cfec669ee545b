/*
 * Keeps one quad per sprite in step with its texture, rectangle, flips, colour and opacity, then
 * draws it or hands it to a batching sink. Setters that change the picture or its colour rebuild
 * the affected part of m_quad at once, so draw() uses the corners exactly as stored. The create
 * functions lead to initWithTexture(), which sets the program, then the texture, then the
 * rectangle. The texture and frame are retained while set and released when replaced or when the
 * sprite dies.
 */
#include "platform/engine/sprite.h"

#include <utility>

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture_cache.h"

namespace eng {

namespace {
QuadSink g_quadSink = nullptr;
} // namespace

// Quads the old sink still holds are drawn before the switch, so they keep their place in the
// drawing order.
void setQuadSink(QuadSink sink) {
    glstate::flushPending();
    g_quadSink = sink;
}

QuadSink quadSink() {
    return g_quadSink;
}

// m_quad{} zeroes each corner, z included; the update methods never write z, so it stays 0 until
// someone sets it through quad().
Sprite::Sprite() : m_blend(defaults::kBlendNormal), m_quad{} {
    m_anchor = Vec2(defaults::kSprite.anchorX, defaults::kSprite.anchorY);
    m_ignoreAnchor = defaults::kSprite.ignoreAnchor;
    updateQuadColor();
}

Sprite::~Sprite() {
    if (m_frame)
        m_frame->release();
    if (m_texture)
        m_texture->release();
}

Sprite *Sprite::create() {
    return createObject<Sprite>();
}

Sprite *Sprite::create(const std::string &file) {
    Sprite *s = new Sprite();
    if (!s->initWithFile(file)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite *Sprite::createWithTexture(Texture *texture) {
    if (!texture)
        return nullptr;
    const Size &cs = texture->contentSize();
    return createWithTexture(texture, Rect(0, 0, cs.width, cs.height), false);
}

Sprite *Sprite::createWithTexture(Texture *texture, const Rect &rect, bool rotated) {
    Sprite *s = new Sprite();
    if (!s->initWithTexture(texture, rect, rotated)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

// createWithTexture() first treats the bare rectangle as the full size; setSpriteFrame() then puts
// in the frame's original size and offset and retains the frame.
Sprite *Sprite::createWithSpriteFrame(SpriteFrame *frame) {
    if (!frame)
        return nullptr;
    Sprite *s = createWithTexture(frame->texture(), frame->rect(), frame->isRotated());
    if (s)
        s->setSpriteFrame(frame);
    return s;
}

void Sprite::setSpriteFrame(SpriteFrame *frame) {
    if (!frame)
        return;
    // Retained before the old one is released, so setting the frame already held cannot drop its
    // last reference.
    frame->retain();
    if (m_frame)
        m_frame->release();
    m_frame = frame;
    setTexture(frame->texture());
    setTextureRect(frame->rect(), frame->isRotated(), frame->originalSize(), frame->offset());
}

bool Sprite::init() {
    return initWithTexture(nullptr, Rect(), false);
}

bool Sprite::initWithTexture(Texture *texture, const Rect &rect, bool rotated) {
    static const std::string kProgram = ShaderCache::kPositionTextureColor; // spelt once, not per sprite
    setShaderProgram(ShaderCache::instance().program(kProgram));
    // The geometry pass inside setTexture() still sees the previous rectangle; setTextureRect()
    // below rebuilds the quad with the new one.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithFile(const std::string &file) {
    Texture *t = TextureCache::instance().addImage(file);
    if (!t)
        return false;
    const Size &cs = t->contentSize();
    return initWithTexture(t, Rect(0, 0, cs.width, cs.height), false);
}

void Sprite::setTexture(Texture *texture) {
    // Setting the same texture again changes nothing, so a blend function set by hand since then
    // survives.
    if (texture == m_texture)
        return;
    if (texture)
        texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    // Null, or a texture that carries no blend function, leaves m_blend as it was, even if it came
    // from an earlier texture.
    if (texture && texture->hasBlendFunc())
        m_blend = texture->blendFunc();
    // u and v are fractions of the texture's content size, so they change with the texture even
    // when the rectangle does not.
    updateQuadGeometry();
}

void Sprite::setTextureRect(const Rect &rect, bool rotated, const Size &untrimmedSize, const Vec2 &offset) {
    m_rect = rect;
    m_rotated = rotated;
    m_untrimmed = untrimmedSize;
    m_offset = offset;
    setContentSize(untrimmedSize);
    updateQuadGeometry();
}

void Sprite::setFlippedX(bool flip) {
    m_flipX = flip;
    updateQuadGeometry();
}

void Sprite::setFlippedY(bool flip) {
    m_flipY = flip;
    updateQuadGeometry();
}

void Sprite::setColor(const Color3B &color) {
    Node::setColor(color);
    updateQuadColor();
}

void Sprite::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    updateQuadColor();
}

void Sprite::updateQuadColor() {
    Color4B c(m_color.r, m_color.g, m_color.b, m_opacity);
    m_quad.tl.color = m_quad.bl.color = m_quad.tr.color = m_quad.br.color = c;
}

void Sprite::updateQuadGeometry() {
    // Corners in local space: a trimmed rectangle sits centred in its untrimmed size, moved by
    // its offset (mirrored with the flip, as the picture is).
    float x0 = (m_untrimmed.width - m_rect.size.width) * 0.5f + (m_flipX ? -m_offset.x : m_offset.x);
    float y0 = (m_untrimmed.height - m_rect.size.height) * 0.5f + (m_flipY ? -m_offset.y : m_offset.y);
    // With an untrimmed size of 100x60, a 40x20 rectangle and offset (5, -3), x0 = 30 + 5 = 35 and
    // y0 = 20 - 3 = 17, so the quad runs to (75, 37). Flipped in x, x0 = 30 - 5 = 25.
    float x1 = x0 + m_rect.size.width, y1 = y0 + m_rect.size.height;
    m_quad.tl.x = x0, m_quad.tl.y = y1;
    m_quad.bl.x = x0, m_quad.bl.y = y0;
    m_quad.tr.x = x1, m_quad.tr.y = y1;
    m_quad.br.x = x1, m_quad.br.y = y0;

    struct UV {
        float u, v;
    } tl{0, 0}, bl{0, 0}, tr{0, 0}, br{0, 0};
    // With no texture or an empty content size, u and v stay 0 and nothing is divided by zero.
    if (m_texture && m_texture->contentSize().width > 0 && m_texture->contentSize().height > 0) {
        float tw = m_texture->contentSize().width, th = m_texture->contentSize().height;
        // The rectangle's size is the upright one, so a rotated picture covers its height across
        // the texture and its width down it.
        float w = m_rotated ? m_rect.size.height : m_rect.size.width;
        float h = m_rotated ? m_rect.size.width : m_rect.size.height;
        float l = m_rect.origin.x / tw, r = (m_rect.origin.x + w) / tw;
        float t = m_rect.origin.y / th, b = (m_rect.origin.y + h) / th;
        if (m_rotated) { // stored turned a quarter clockwise in the texture
            // A 40x20 picture at (10, 30) in a 200x100 texture covers 20 across and 40 down: l =
            // 0.05, r = 0.15, t = 0.3, b = 0.7. Its upright top edge runs down the right side,
            // from tl (0.15, 0.3) to tr (0.15, 0.7).
            tl = {r, t}, tr = {r, b}, bl = {l, t}, br = {l, b};
        } else {
            tl = {l, t}, tr = {r, t}, bl = {l, b}, br = {r, b};
        }
    }
    // Flips swap only texture coordinates, after the rotation is resolved, so they act on the
    // upright picture and tl stays the top left corner in space. Both flips together turn the
    // picture by half a turn.
    if (m_flipX)
        std::swap(tl, tr), std::swap(bl, br);
    if (m_flipY)
        std::swap(tl, bl), std::swap(tr, br);
    m_quad.tl.u = tl.u, m_quad.tl.v = tl.v;
    m_quad.bl.u = bl.u, m_quad.bl.v = bl.v;
    m_quad.tr.u = tr.u, m_quad.tr.v = tr.v;
    m_quad.br.u = br.u, m_quad.br.v = br.v;
    updateQuadColor();
}

void Sprite::clipToView(float scale) {
    m_clip = true;
    m_clipScale = scale;
}

// Tests the world box of the content size, not of the quad, so a trimmed sprite counts as visible
// while its untrimmed area touches the view.
bool Sprite::outsideView() const {
    Rect box = nodeToWorldTransform().applyToRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
    const Director &d = Director::instance();
    Rect view(d.visibleOrigin().x, d.visibleOrigin().y, d.visibleSize().width, d.visibleSize().height);
    return !box.intersects(view);
}

// Uses the colour program from the cache rather than m_program, and draws directly without
// offering the quad to the sink.
void Sprite::drawSolid() {
    if (m_rect.size.width <= 0 || m_rect.size.height <= 0)
        return;
    ShaderProgram *prog = ShaderCache::instance().program(ShaderCache::kPositionColor);
    if (!prog || !prog->program())
        return;
    if (m_clip && outsideView())
        return;
    prog->use();
    prog->setUniformsForBuiltins();
    glstate::blendFunc(m_blend.src, m_blend.dst);
    glstate::enableVertexAttribs(glstate::kAttribPosition | glstate::kAttribColor);
    // The attribute pointers lead straight into m_quad, which GL reads during glDrawArrays(); this
    // relies on no buffer being bound to GL_ARRAY_BUFFER.
    const unsigned char *base = reinterpret_cast<const unsigned char *>(&m_quad);
    constexpr GLsizei kStride = sizeof(QuadVertex);
    glVertexAttribPointer(glstate::kLocPosition, 3, GL_FLOAT, GL_FALSE, kStride, base + offsetof(QuadVertex, x));
    glVertexAttribPointer(glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(QuadVertex, color));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    addDrawCalls(1);
}

void Sprite::draw() {
    if (!m_texture) {
        drawSolid();
        return;
    }
    if (!m_program || !m_program->program())
        return;
    if (m_clip && outsideView())
        return;
    // Asked after the program and culling checks, so a culled sprite never reaches the sink. True
    // means the sink took the quad, and its draw call is not counted here; false falls through to
    // drawing it alone.
    if (g_quadSink && g_quadSink(this, &m_quad, 1, m_texture, m_blend))
        return;
    m_program->use();
    m_program->setUniformsForBuiltins();
    glstate::blendFunc(m_blend.src, m_blend.dst);
    glstate::bindTexture2D(m_texture->name());
    glstate::enableVertexAttribs(glstate::kAttribPosColorTex);
    const unsigned char *base = reinterpret_cast<const unsigned char *>(&m_quad);
    constexpr GLsizei kStride = sizeof(QuadVertex);
    glVertexAttribPointer(glstate::kLocPosition, 3, GL_FLOAT, GL_FALSE, kStride, base + offsetof(QuadVertex, x));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(QuadVertex, color));
    glVertexAttribPointer(glstate::kLocTexCoords, 2, GL_FLOAT, GL_FALSE, kStride, base + offsetof(QuadVertex, u));
    // Corners stored TL, BL, TR, BR: a triangle strip as they are.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    addDrawCalls(1);
}

} // namespace eng
