/*
 * Draws a sprite cut down to the part its percentage shows. The setters only store state; each
 * draw() turns the percentage into a band per axis, cuts the sprite's quad at those fractions and
 * offers the result to the quad sink, or draws it directly with GL. The sprite is retained for as
 * long as it is set.
 */
#include "platform/engine/progress_timer.h"

#include <algorithm>

#include "platform/engine/defaults.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite.h"

namespace eng {
namespace {

// The band [lo, hi] of one axis in 0..1.
void Band(float midpoint, float rate, float alpha, float *lo, float *hi) {
    // Rate 0 gives size 1, the whole axis at every percentage.
    float size = (1 - rate) + alpha * rate;
    float m = std::clamp(midpoint, 0.0f, 1.0f);
    *lo = m - size / 2, *hi = m + size / 2;
    // A band past an edge is shifted, not cut, so it keeps its size: midpoint 0, rate 1, alpha
    // 0.25 gives -0.125..0.125, then 0..0.25.
    if (*lo < 0)
        *hi -= *lo, *lo = 0;
    if (*hi > 1)
        *lo -= *hi - 1, *hi = 1;
    *lo = std::max(0.0f, *lo);
}

// Blends only x, y, u and v; the rest, colour included, is copied from a, so At() gives each
// corner the bottom-left vertex's colour.
QuadVertex Lerp(const QuadVertex &a, const QuadVertex &b, float t) {
    QuadVertex v = a;
    v.x = a.x + (b.x - a.x) * t, v.y = a.y + (b.y - a.y) * t;
    v.u = a.u + (b.u - a.u) * t, v.v = a.v + (b.v - a.v) * t;
    return v;
}

// The point of the sprite's quad at fractions (fx from the left, fy from the bottom).
QuadVertex At(const SpriteQuad &q, float fx, float fy) {
    return Lerp(Lerp(q.bl, q.br, fx), Lerp(q.tl, q.tr, fx), fy);
}

} // namespace

ProgressTimer::ProgressTimer() {
    m_anchor = Vec2(defaults::kSprite.anchorX, defaults::kSprite.anchorY);
    m_ignoreAnchor = defaults::kSprite.ignoreAnchor;
}

ProgressTimer *ProgressTimer::create(Sprite *sprite) {
    if (!sprite)
        return nullptr;
    ProgressTimer *p = new ProgressTimer();
    p->setShaderProgram(ShaderCache::instance().program(ShaderCache::kPositionTextureColor));
    p->setSprite(sprite);
    p->autorelease();
    return p;
}

ProgressTimer::~ProgressTimer() {
    if (m_sprite)
        m_sprite->release();
}

void ProgressTimer::setSprite(Sprite *sprite) {
    if (sprite == m_sprite)
        return;
    // Retained first, in case the old sprite held the last reference to the new one.
    if (sprite)
        sprite->retain();
    if (m_sprite)
        m_sprite->release();
    m_sprite = sprite;
    if (sprite)
        setContentSize(sprite->contentSize());
}

void ProgressTimer::setPercentage(float percent) {
    m_percent = std::clamp(percent, 0.0f, 100.0f);
}

void ProgressTimer::setColor(const Color3B &color) {
    Node::setColor(color);
    if (m_sprite)
        m_sprite->setColor(color);
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (m_sprite)
        m_sprite->setOpacity(opacity);
}

void ProgressTimer::draw() {
    // Zero needs its own test: with a rate below 1 the band is not empty at alpha 0.
    if (!m_sprite || !m_sprite->texture() || !m_program || !m_program->program() || m_percent <= 0)
        return;
    float alpha = m_percent / 100.0f;
    float x0, x1, y0, y1;
    Band(m_midpoint.x, m_rate.x, alpha, &x0, &x1);
    Band(m_midpoint.y, m_rate.y, alpha, &y0, &y1);
    const SpriteQuad &q = m_sprite->quad();
    // TL, BL, TR, BR: a strip.
    QuadVertex v[4] = {At(q, x0, y1), At(q, x0, y0), At(q, x1, y1), At(q, x1, y0)};
    // A sink that returns false has not taken the quad, and the direct drawing below follows.
    if (QuadSink sink = quadSink()) {
        const SpriteQuad part{v[0], v[1], v[2], v[3]};
        if (sink(this, &part, 1, m_sprite->texture(), m_sprite->blendFunc()))
            return;
    }
    m_program->use();
    m_program->setUniformsForBuiltins();
    const BlendFunc &b = m_sprite->blendFunc();
    glstate::blendFunc(b.src, b.dst);
    glstate::bindTexture2D(m_sprite->texture()->name());
    glstate::enableVertexAttribs(glstate::kAttribPosColorTex);
    constexpr GLsizei kStride = sizeof(QuadVertex);
    // The pointers lead into the local v, so the draw call must be made before this function
    // returns.
    glVertexAttribPointer(glstate::kLocPosition, 3, GL_FLOAT, GL_FALSE, kStride, &v[0].x);
    glVertexAttribPointer(glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, &v[0].color);
    glVertexAttribPointer(glstate::kLocTexCoords, 2, GL_FLOAT, GL_FALSE, kStride, &v[0].u);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    addDrawCalls(1);
}

} // namespace eng
