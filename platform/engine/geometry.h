/*
 * Plain value types for 2D positions, sizes, rectangles, colours, blending and affine transforms.
 * They hold no resources and copy freely, and their defaults are usable as they stand except for
 * the blend pair, which has none.
 */
#pragma once

#include <cstdint>

namespace eng {

struct Vec2 {
    float x = 0, y = 0;
    Vec2() = default;
    Vec2(float x_, float y_) : x(x_), y(y_) {}
    // Compares floats exactly, with no tolerance, so values reached by different arithmetic may
    // differ.
    bool operator==(const Vec2 &o) const { return x == o.x && y == o.y; }
};

struct Size {
    float width = 0, height = 0;
    Size() = default;
    Size(float w, float h) : width(w), height(h) {}
    bool operator==(const Size &o) const { return width == o.width && height == o.height; }
};

// The min and max edges are in order only for sizes of 0 or more; a rectangle with negative width
// contains no point.
struct Rect {
    Vec2 origin;
    Size size;
    Rect() = default;
    Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    float minX() const { return origin.x; }
    float maxX() const { return origin.x + size.width; }
    float minY() const { return origin.y; }
    float maxY() const { return origin.y + size.height; }
    // Touching edges count as an overlap: x ranges 0 to 10 and 10 to 15 intersect, because 10 < 10
    // is false. A point on any edge is likewise contained, so x = 10 can lie in both.
    bool intersects(const Rect &o) const {
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    bool contains(const Vec2 &p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    Color3B() = default;
    Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    bool operator==(const Color3B &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Defaults to opaque white.
struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    Color4B() = default;
    Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color4B &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Colour with components 0..1.
struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    Color4F() = default;
    Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
};

// Plain GL enum values so that batches can compare them as numbers.
struct BlendFunc {
    // Without an initialiser, a local BlendFunc holds indeterminate values, so both factors must
    // be set before comparing.
    uint32_t src;
    uint32_t dst;
    bool operator==(const BlendFunc &o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc &o) const { return !(*this == o); }
};

// x' = a x + c y + tx, y' = b x + d y + ty
struct AffineTransform {
    // The defaults form the identity, which leaves points unchanged.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(const Vec2 &p) const { return Vec2(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty); }
    // this after other: p -> this(other(p))
    AffineTransform concat(const AffineTransform &o) const;
    AffineTransform inverse() const;
    Rect applyToRect(const Rect &r) const;
};

} // namespace eng
