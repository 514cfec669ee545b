#pragma once

#include <vector>

#include "platform/engine/node.h"

namespace eng {

// Segments and polygons collected as triangles and drawn in one call.
//
// draw() may be overridden (a border light draws its own triangle strips): it has the node's
// program (the standard position-colour program: positions as two floats at kLocPosition,
// colours as four normalised bytes at kLocColor), blendFunc() and glServerState() to use.
class DrawNode : public Node {
public:
    struct Vertex {
        float x, y;
        Color4B color;
    };

    static DrawNode *create();
    bool init() override;

    // A quad of the given full width along the segment; zero length draws nothing.
    void drawSegment(const Vec2 &from, const Vec2 &to, float width, const Color4F &color);
    // Filled as a triangle fan; a border of borderWidth > 0 is drawn as segments over the edges.
    // Fewer than 3 points draw nothing.
    void drawPolygon(const Vec2 *points, int count, const Color4F &fill, float borderWidth, const Color4F &border);
    void drawRect(const Vec2 &origin, const Vec2 &destination, const Color4F &fill, float borderWidth,
                  const Color4F &border);
    void clear() { m_vertices.clear(); }
    const std::vector<Vertex> &vertices() const { return m_vertices; }

    void setBlendFunc(const BlendFunc &blend) { m_blend = blend; }
    const BlendFunc &blendFunc() const { return m_blend; }

    void draw() override;

private:
    std::vector<Vertex> m_vertices; // triangles
    BlendFunc m_blend{0, 0};
};

} // namespace eng
