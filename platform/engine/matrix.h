#pragma once

#include <vector>

#include "platform/engine/geometry.h"

namespace eng {

// Column-major 4 x 4 matrix, as GL takes it.
struct Mat4 {
    float m[16];
    Mat4() { setIdentity(); }
    void setIdentity();
    static Mat4 ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
    // An affine 2D transform with a z translation.
    static Mat4 fromAffine(const AffineTransform &t, float z);
    Mat4 operator*(const Mat4 &o) const;
};

// The model-view stack and the projection; MVP = projection x model-view top.
class MatrixStack {
public:
    static MatrixStack &instance();

    void push();
    void pop();
    void load(const Mat4 &m);
    void loadIdentity();
    void multiply(const Mat4 &m);
    // multiply(Mat4::fromAffine(t, z)), without the zero terms.
    void multiplyAffine(const AffineTransform &t, float z);
    const Mat4 &top() const { return m_stack.back(); }

    void setProjection(const Mat4 &p) { m_projection = p; }
    const Mat4 &projection() const { return m_projection; }
    Mat4 mvp() const { return m_projection * m_stack.back(); }

    void reset();

private:
    MatrixStack() : m_stack(1) {}
    std::vector<Mat4> m_stack;
    Mat4 m_projection;
};

} // namespace eng
