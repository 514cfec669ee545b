/*
 * Builds and multiplies matrices and keeps one shared model-view stack beside a projection. Row r
 * of column c sits at m[c * 4 + r], so a translation is in m[12] to m[14]. multiply() puts the new
 * matrix on the right, so it acts on points before the transforms already there.
 */
#include "platform/engine/matrix.h"

namespace eng {

void Mat4::setIdentity() {
    // The diagonal sits at indices 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

Mat4 Mat4::ortho(float l, float r, float b, float t, float n, float f) {
    Mat4 o;
    // Opposite planes must differ, or this divides by zero.
    o.m[0] = 2.0f / (r - l);
    o.m[5] = 2.0f / (t - b);
    o.m[10] = -2.0f / (f - n);
    o.m[12] = -(r + l) / (r - l);
    o.m[13] = -(t + b) / (t - b);
    o.m[14] = -(f + n) / (f - n);
    return o;
}

Mat4 Mat4::fromAffine(const AffineTransform &t, float z) {
    Mat4 o;
    o.m[0] = t.a;
    o.m[1] = t.b;
    o.m[4] = t.c;
    o.m[5] = t.d;
    o.m[12] = t.tx;
    o.m[13] = t.ty;
    o.m[14] = z;
    return o;
}

Mat4 Mat4::operator*(const Mat4 &o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

MatrixStack &MatrixStack::instance() {
    static MatrixStack s;
    return s;
}

void MatrixStack::push() {
    m_stack.push_back(m_stack.back());
}

void MatrixStack::pop() {
    // The last matrix stays, so back() is valid in the other methods.
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

void MatrixStack::load(const Mat4 &m) {
    m_stack.back() = m;
}
void MatrixStack::loadIdentity() {
    m_stack.back().setIdentity();
}
void MatrixStack::multiply(const Mat4 &m) {
    m_stack.back() = m_stack.back() * m;
}

void MatrixStack::multiplyAffine(const AffineTransform &t, float z) {
    float *m = m_stack.back().m;
    for (int row = 0; row < 4; ++row) {
        // The old columns are copied first because each new one needs several of them; the third
        // is unchanged by a 2D transform.
        float c0 = m[row], c1 = m[4 + row], c2 = m[8 + row], c3 = m[12 + row];
        m[row] = c0 * t.a + c1 * t.b;
        m[4 + row] = c0 * t.c + c1 * t.d;
        m[12 + row] = c0 * t.tx + c1 * t.ty + c2 * z + c3;
    }
}

void MatrixStack::reset() {
    m_stack.assign(1, Mat4());
    m_projection.setIdentity();
}

} // namespace eng
