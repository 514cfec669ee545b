/*
 * Composes and inverts 2D affine transforms and maps rectangles through them.
 */
#include "platform/engine/geometry.h"

#include <algorithm>

namespace eng {

// A move by 10 concatenated with a scale by 2 scales first: x = 3 gives 16.
AffineTransform AffineTransform::concat(const AffineTransform &o) const {
    AffineTransform t;
    t.a = a * o.a + c * o.b;
    t.b = b * o.a + d * o.b;
    t.c = a * o.c + c * o.d;
    t.d = b * o.c + d * o.d;
    t.tx = a * o.tx + c * o.ty + tx;
    t.ty = b * o.tx + d * o.ty + ty;
    return t;
}

AffineTransform AffineTransform::inverse() const {
    float det = a * d - b * c;
    AffineTransform t;
    // A transform that flattens the plane, such as a scale by 0, has no inverse; the identity is
    // returned instead.
    if (det == 0)
        return t;
    float k = 1.0f / det;
    t.a = d * k;
    t.b = -b * k;
    t.c = -c * k;
    t.d = a * k;
    t.tx = (c * ty - d * tx) * k;
    t.ty = (b * tx - a * ty) * k;
    return t;
}

// Rotation can make any corner the outermost, so all four are mapped and their upright bounding
// box is returned.
Rect AffineTransform::applyToRect(const Rect &r) const {
    Vec2 p[4] = {apply(Vec2(r.minX(), r.minY())), apply(Vec2(r.maxX(), r.minY())), apply(Vec2(r.minX(), r.maxY())),
                 apply(Vec2(r.maxX(), r.maxY()))};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2 &q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace eng
