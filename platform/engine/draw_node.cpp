/*
 * Builds shapes up as a flat list of triangles and sends them to GL in one call. Segments become
 * quads, polygons become fans with optional segment borders, and rectangles take the polygon path.
 * The list in m_vertices lasts across frames until clear(), and later shapes are drawn over
 * earlier ones.
 */
#include "platform/engine/draw_node.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/defaults.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/shader.h"

namespace eng {
namespace {

Color4B ToBytes(const Color4F &c) {
    // Clamping comes before rounding, so 0.5 gives 128 and 1.7 gives 255 instead of wrapping.
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return Color4B(b(c.r), b(c.g), b(c.b), b(c.a));
}

} // namespace

DrawNode *DrawNode::create() {
    return createObject<DrawNode>();
}

bool DrawNode::init() {
    m_blend = defaults::kBlendNormal;
    setShaderProgram(ShaderCache::instance().program(ShaderCache::kPositionColor));
    return true;
}

void DrawNode::drawSegment(const Vec2 &a, const Vec2 &b, float width, const Color4F &color) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    // Negated tests, so that NaN lengths and widths are rejected too.
    if (!(len > 0) || !(width > 0))
        return;
    // Half the width along the unit normal: from (0, 0) to (10, 0) with width 4 the offset is (0,
    // 2), giving corners at y 2 and -2.
    float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
    Color4B c = ToBytes(color);
    Vertex v0{a.x + nx, a.y + ny, c}, v1{a.x - nx, a.y - ny, c};
    Vertex v2{b.x + nx, b.y + ny, c}, v3{b.x - nx, b.y - ny, c};
    m_vertices.insert(m_vertices.end(), {v0, v1, v2, v2, v1, v3});
}

void DrawNode::drawPolygon(const Vec2 *p, int count, const Color4F &fill, float borderWidth, const Color4F &border) {
    if (!p || count < 3)
        return;
    Color4B c = ToBytes(fill);
    // Four points give triangles 0-1-2 and 0-2-3, so the outline should be convex. A fill whose
    // alpha rounds to 0 is skipped, yet the border is still added.
    if (c.a > 0)
        for (int i = 1; i + 1 < count; ++i)
            m_vertices.insert(m_vertices.end(), {Vertex{p[0].x, p[0].y, c}, Vertex{p[i].x, p[i].y, c},
                                                 Vertex{p[i + 1].x, p[i + 1].y, c}});
    if (borderWidth > 0)
        for (int i = 0; i < count; ++i)
            drawSegment(p[i], p[(i + 1) % count], borderWidth, border);
}

void DrawNode::drawRect(const Vec2 &o, const Vec2 &d, const Color4F &fill, float borderWidth, const Color4F &border) {
    // d is the opposite corner, not a size.
    Vec2 pts[4] = {o, Vec2(d.x, o.y), d, Vec2(o.x, d.y)};
    drawPolygon(pts, 4, fill, borderWidth, border);
}

void DrawNode::draw() {
    if (m_vertices.empty() || !m_program || !m_program->program())
        return;
    m_program->use();
    m_program->setUniformsForBuiltins();
    glstate::blendFunc(m_blend.src, m_blend.dst);
    glstate::enableVertexAttribs(glstate::kAttribPosition | glstate::kAttribColor);
    const Vertex *v = m_vertices.data();
    glVertexAttribPointer(glstate::kLocPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->x);
    glVertexAttribPointer(glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), &v->color);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    addDrawCalls(1);
}

} // namespace eng
