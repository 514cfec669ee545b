/*
 * A node that owns a texture and a framebuffer drawing into it. begin() saves the current
 * framebuffer, viewport and projection in members and redirects drawing to the texture; end() puts
 * them back, so the two calls must be paired. The texture can outlive this object, and its restore
 * hook, replaced on destruction, rebuilds it after a context loss.
 */
#include "platform/engine/render_texture.h"

#include "platform/engine/defaults.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/image.h"
#include "platform/engine/texture.h"
#include "platform/host/log.h"

namespace eng {

RenderTexture *RenderTexture::create(int width, int height) {
    RenderTexture *rt = new RenderTexture();
    if (!rt->initWithSize(width, height)) {
        delete rt;
        return nullptr;
    }
    rt->autorelease();
    return rt;
}

namespace {

// Uploads transparent black, four bytes a pixel; the cast comes first so that the product is
// computed in size_t, not int.
bool FillEmpty(Texture *t, int w, int h) {
    std::vector<unsigned char> zeros(static_cast<size_t>(w) * h * 4, 0);
    return t->initWithRGBA(zeros.data(), zeros.size(), w, h);
}

// A framebuffer with the texture as its colour; 0 when GL refuses it. The binding is kept.
GLuint MakeFramebuffer(GLuint texture) {
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    if (!ok) {
        glDeleteFramebuffers(1, &fbo);
        return 0;
    }
    return fbo;
}

} // namespace

RenderTexture::~RenderTexture() {
    if (m_fbo)
        glDeleteFramebuffers(1, &m_fbo);
    if (m_texture) {
        // A sprite may keep showing the texture; it no longer has a framebuffer to restore.
        const int w = m_w, h = m_h;
        // Replaces the hook from initWithSize(), which captures this; the size is captured by
        // value because the object will be gone when the hook runs.
        m_texture->setRestoreHook([w, h](Texture *self) { return FillEmpty(self, w, h); });
        m_texture->release();
    }
}

bool RenderTexture::initWithSize(int w, int h) {
    if (w <= 0 || h <= 0 || w > maxTextureSize() || h > maxTextureSize())
        return false;
    std::vector<unsigned char> zeros(static_cast<size_t>(w) * h * 4, 0);
    Texture *t = Texture::createWithRGBA(zeros.data(), zeros.size(), w, h);
    if (!t)
        return false;
    // This object's own reference, given back below if the framebuffer fails, otherwise in the
    // destructor.
    t->retain();
    const GLuint fbo = MakeFramebuffer(t->name());
    if (!fbo) {
        t->release();
        return false;
    }
    // After a context loss the picture is gone anyway; it comes back empty.
    t->setRestoreHook([this](Texture *self) { return restoreTarget(self); });
    m_texture = t;
    m_fbo = fbo;
    m_w = w, m_h = h;
    setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
    setAnchorPoint(Vec2(defaults::kSprite.anchorX, defaults::kSprite.anchorY));
    return true;
}

bool RenderTexture::restoreTarget(Texture *texture) {
    m_fbo = 0; // forgotten, not deleted: it belonged to the lost context
    if (!FillEmpty(texture, m_w, m_h))
        return false;
    m_fbo = MakeFramebuffer(texture->name());
    if (!m_fbo)
        host::log(host::LogLevel::Warn, "engine", "render texture %dx%d lost its framebuffer", m_w, m_h);
    // True even without a framebuffer, since the texture itself is back; with m_fbo at 0, begin()
    // and readPixels() refuse to work.
    return true;
}

void RenderTexture::begin() {
    // A second begin() before end() must not run: it would save this framebuffer as the old one,
    // and end() would never return to the real target.
    if (!m_fbo || m_begun)
        return;
    m_begun = true;
    // Pending draws belong to the old target, so they go out before the binding changes.
    glstate::flushPending();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFbo);
    glGetIntegerv(GL_VIEWPORT, m_oldViewport);
    MatrixStack &ms = MatrixStack::instance();
    m_oldProjection = ms.projection();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_w, m_h);
    // One unit is one pixel, with the origin at the bottom left of the texture.
    ms.setProjection(Mat4::ortho(0, static_cast<float>(m_w), 0, static_cast<float>(m_h), -defaults::kDepthRange,
                                 defaults::kDepthRange));
    // Nodes visited from here start from the texture's origin, not from the transform of whatever
    // is being drawn; end() pops this entry.
    ms.push();
    ms.loadIdentity();
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    // begin() does nothing without a framebuffer, and clearing then would wipe the current target.
    if (!m_begun)
        return;
    // The clear colour is global GL state, so the caller's value is read and put back.
    GLfloat old[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, old);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(old[0], old[1], old[2], old[3]);
}

void RenderTexture::end() {
    if (!m_begun)
        return;
    m_begun = false;
    // Flushed while the texture is still bound, or the last draws would land in the old
    // framebuffer.
    glstate::flushPending();
    MatrixStack &ms = MatrixStack::instance();
    ms.pop();
    ms.setProjection(m_oldProjection);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFbo));
    glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

bool RenderTexture::readPixels(unsigned char *out, size_t len) const {
    if (!m_fbo || !out || len < static_cast<size_t>(m_w) * m_h * 4)
        return false;
    // Draws still pending have to reach the framebuffer before it is read.
    glstate::flushPending();
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL returns the bottom row first.
    glReadPixels(0, 0, m_w, m_h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    return true;
}

bool RenderTexture::readPixels(std::vector<unsigned char> &out) const {
    // Tested before the resize, so that out is left untouched on failure.
    if (!m_fbo)
        return false;
    // Four bytes a pixel: 64x32 takes 8192.
    out.resize(static_cast<size_t>(m_w) * m_h * 4);
    return readPixels(out.data(), out.size());
}

} // namespace eng
