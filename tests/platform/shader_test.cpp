// Shader programs, the matrix stack and the GL limits game code relies on.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "platform/engine/gl_state.h"
#include "platform/engine/matrix.h"
#include "platform/engine/shader.h"
#include "support/engine_harness.h"
#include "support/log_capture.h"

namespace {

using eng::Mat4;
using eng::MatrixStack;
using eng::ShaderProgram;

// The shape of a game batch program: its own attribute at 3, eight samplers, the built-in matrix.
const char *kVert = R"(
attribute highp vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute float a_sampler;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
varying mediump float v_sampler;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_uv = a_texCoord;
    v_sampler = a_sampler;
}
)";
// Both samplers are used, so the linker cannot drop u_tex7 as inactive and its location can be
// looked up.
const char *kFrag = R"(
precision lowp float;
uniform sampler2D u_tex0;
uniform sampler2D u_tex7;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
varying mediump float v_sampler;
void main() {
    gl_FragColor = v_color * (v_sampler < 0.5 ? texture2D(u_tex0, v_uv) : texture2D(u_tex7, v_uv));
}
)";

TEST(Shader, GameProgramCompilesLinksAndFindsUniforms) {
    testsupport::EngineHarness h(64, 64);
    ASSERT_TRUE(h.ok());
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    // The test assigns unit 7, so at least eight units must exist.
    EXPECT_GE(units, 8);

    ShaderProgram *p = ShaderProgram::create(kVert, kFrag);
    ASSERT_NE(p, nullptr);
    // Attribute locations take effect when a program is linked, so these four calls have to come
    // before link().
    p->bindAttribLocation(eng::kAttribPosition, 0);
    p->bindAttribLocation(eng::kAttribColor, 1);
    p->bindAttribLocation(eng::kAttribTexCoord, 2);
    p->bindAttribLocation("a_sampler", 3);
    ASSERT_TRUE(p->link());
    EXPECT_EQ(glGetAttribLocation(p->program(), "a_sampler"), 3);
    EXPECT_EQ(glGetAttribLocation(p->program(), "a_color"), 1);
    p->updateUniforms();
    // The program must be current before values are set, because glUniform calls act on the
    // program in use.
    p->use();
    GLint loc = p->uniformLocation("u_tex7");
    ASSERT_GE(loc, 0);
    p->setUniformInt(loc, 7);
    // Starts at a value the test never sets, so a failed read cannot pass for 7.
    GLint value = -1;
    glGetUniformiv(p->program(), loc, &value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(p->uniformLocation("u_missing"), -1);

    MatrixStack::instance().setProjection(Mat4::ortho(0, 64, 0, 64, -1024, 1024));
    p->setUniformsForBuiltins();
    GLfloat m[16] = {0};
    glGetUniformfv(p->program(), p->uniformLocation(eng::kUniformMVPMatrix), m);
    // Horizontal scale of an orthographic matrix is 2 / (right - left), here 2 / 64. Reading it
    // back from GL proves that the product of projection and model matrix was uploaded.
    EXPECT_FLOAT_EQ(m[0], 2.0f / 64);
    // GL keeps an error until it is read, so this covers the calls made above as well.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The standard programs bind the same locations.
    ShaderProgram *std = eng::ShaderCache::instance().program(eng::ShaderCache::kPositionTextureColor);
    ASSERT_NE(std, nullptr);
    EXPECT_EQ(glGetAttribLocation(std->program(), "a_position"), 0);
    EXPECT_EQ(glGetAttribLocation(std->program(), "a_texCoord"), 2);
    EXPECT_EQ(eng::ShaderCache::instance().program("no such key"), nullptr);
}

TEST(Shader, BadSourceFailsWithALogLine) {
    testsupport::EngineHarness h(64, 64);
    ASSERT_TRUE(h.ok());
    testsupport::LogCapture log;
    // The vertex source does not compile. Creation returns null and leaves one log line, not a
    // half-built program.
    EXPECT_EQ(ShaderProgram::create("void main() { oops }", kFrag), nullptr);
    EXPECT_EQ(log.count("shader compile failed"), 1u);
}

TEST(MatrixStack, PushPopLoadMultiplyAndMvp) {
    MatrixStack &ms = MatrixStack::instance();
    // The stack is a singleton, so levels left over from other tests are dropped first.
    ms.reset();
    eng::AffineTransform t;
    t.tx = 5, t.ty = 6;
    ms.push();
    // The second argument of fromAffine() becomes the z translation, which ends up in element 14;
    // x is in element 12.
    ms.multiply(Mat4::fromAffine(t, 2));
    EXPECT_FLOAT_EQ(ms.top().m[12], 5);
    EXPECT_FLOAT_EQ(ms.top().m[14], 2);
    ms.push();
    ms.multiply(Mat4::fromAffine(t, 0));
    // Multiplying adds to the copied top level, 5 + 5 = 10, and the pop brings back 5.
    EXPECT_FLOAT_EQ(ms.top().m[12], 10);
    ms.pop();
    EXPECT_FLOAT_EQ(ms.top().m[12], 5);
    ms.pop();
    ms.pop(); // the last level stays
    EXPECT_FLOAT_EQ(ms.top().m[12], 0);
    // The affine shortcut equals the full product.
    eng::AffineTransform r;
    // A rotation, as 0.6 and 0.8 are the cosine and sine of one angle, plus an offset. Together
    // with the off-centre projection below it fills enough of the matrix for a wrong term in the
    // shortcut to show.
    r.a = 0.6f, r.b = -0.8f, r.c = 0.8f, r.d = 0.6f, r.tx = 3, r.ty = -2;
    ms.load(Mat4::ortho(-5, 7, -3, 9, -1024, 1024) * Mat4::fromAffine(t, 4));
    Mat4 full = ms.top() * Mat4::fromAffine(r, 7);
    ms.multiplyAffine(r, 7);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ms.top().m[i], full.m[i], 1e-5) << i;
    ms.load(Mat4::fromAffine(t, 0));
    Mat4 p = Mat4::ortho(0, 100, 0, 50, -1024, 1024);
    ms.setProjection(p);
    Mat4 mvp = ms.mvp();
    // (0,0) lands at (5,6): clip x = 5 * 2/100 - 1
    EXPECT_NEAR(mvp.m[12], 5 * 0.02f - 1, 1e-6);
    // The y axis spans 50 units, so y = 6 * 2/50 - 1 = -0.76.
    EXPECT_NEAR(mvp.m[13], 6 * 0.04f - 1, 1e-6);
    // A vertex z of 1024 stays inside the clip volume.
    EXPECT_NEAR(p.m[10] * 1024 + p.m[14], -1.0f, 1e-6);
    ms.reset();
}

} // namespace
