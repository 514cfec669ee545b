#include "platform/engine/render_texture.h"

#include "platform/engine/defaults.h"
#include "platform/engine/image.h"
#include "platform/engine/texture.h"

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

RenderTexture::~RenderTexture() {
    if (m_fbo)
        glDeleteFramebuffers(1, &m_fbo);
    if (m_texture)
        m_texture->release();
}

bool RenderTexture::initWithSize(int w, int h) {
    if (w <= 0 || h <= 0 || w > maxTextureSize() || h > maxTextureSize())
        return false;
    std::vector<unsigned char> zeros(static_cast<size_t>(w) * h * 4, 0);
    Texture *t = Texture::createWithRGBA(zeros.data(), zeros.size(), w, h);
    if (!t)
        return false;
    t->retain();
    // After a context loss the picture is gone anyway; it comes back empty.
    t->setRestoreHook([w, h](Texture *self) {
        std::vector<unsigned char> z(static_cast<size_t>(w) * h * 4, 0);
        return self->initWithRGBA(z.data(), z.size(), w, h);
    });
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name(), 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    if (!ok) {
        glDeleteFramebuffers(1, &fbo);
        t->release();
        return false;
    }
    m_texture = t;
    m_fbo = fbo;
    m_w = w, m_h = h;
    setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
    setAnchorPoint(Vec2(defaults::kSprite.anchorX, defaults::kSprite.anchorY));
    return true;
}

void RenderTexture::begin() {
    if (!m_fbo || m_begun)
        return;
    m_begun = true;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFbo);
    glGetIntegerv(GL_VIEWPORT, m_oldViewport);
    MatrixStack &ms = MatrixStack::instance();
    m_oldProjection = ms.projection();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_w, m_h);
    ms.setProjection(Mat4::ortho(0, static_cast<float>(m_w), 0, static_cast<float>(m_h), -defaults::kDepthRange,
                                 defaults::kDepthRange));
    ms.push();
    ms.loadIdentity();
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    if (!m_begun)
        return;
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
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_w, m_h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    return true;
}

bool RenderTexture::readPixels(std::vector<unsigned char> &out) const {
    if (!m_fbo)
        return false;
    out.resize(static_cast<size_t>(m_w) * m_h * 4);
    return readPixels(out.data(), out.size());
}

} // namespace eng
