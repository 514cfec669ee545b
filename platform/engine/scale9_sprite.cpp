#include "platform/engine/scale9_sprite.h"

#include <cstddef>

#include "platform/engine/defaults.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture_cache.h"

namespace eng {

Scale9Sprite::Scale9Sprite() : m_blend(defaults::kBlendNormal) {
    m_anchor = Vec2(defaults::kSprite.anchorX, defaults::kSprite.anchorY);
    m_ignoreAnchor = defaults::kSprite.ignoreAnchor;
}

Scale9Sprite::~Scale9Sprite() {
    if (m_texture)
        m_texture->release();
}

bool Scale9Sprite::init() {
    setShaderProgram(ShaderCache::instance().program(ShaderCache::kPositionTextureColor));
    return true;
}

Scale9Sprite *Scale9Sprite::create(const std::string &file) {
    Scale9Sprite *s = new Scale9Sprite();
    if (!s->initWithFile(file)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Scale9Sprite *Scale9Sprite::create(const std::string &file, const Size &size) {
    Scale9Sprite *s = create(file);
    if (s)
        s->setContentSize(size);
    return s;
}

Scale9Sprite *Scale9Sprite::createWithTexture(Texture *texture) {
    Scale9Sprite *s = createObject<Scale9Sprite>();
    s->setTexture(texture);
    return s;
}

bool Scale9Sprite::initWithFile(const std::string &file) {
    init();
    return file.empty() || setFile(file);
}

bool Scale9Sprite::setFile(const std::string &file) {
    if (file.empty()) {
        setTexture(nullptr);
        return true;
    }
    Texture *t = TextureCache::instance().addImage(file);
    if (!t)
        return false;
    setTexture(t);
    return true;
}

void Scale9Sprite::setTexture(Texture *texture) {
    Size cs = texture ? texture->contentSize() : Size();
    setPicture(texture, Rect(0, 0, cs.width, cs.height));
}

void Scale9Sprite::setSpriteFrame(SpriteFrame *frame) {
    if (!frame)
        setPicture(nullptr, Rect());
    else
        setPicture(frame->texture(), frame->rect());
}

void Scale9Sprite::setPicture(Texture *texture, const Rect &rect) {
    if (texture)
        texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    m_rect = rect;
    if (texture && m_contentSize.width <= 0 && m_contentSize.height <= 0)
        setContentSize(rect.size);
}

Size Scale9Sprite::originalSize() const {
    return m_texture ? m_rect.size : Size();
}

void Scale9Sprite::draw() {
    if (!m_texture || !m_program || !m_program->program())
        return;
    Size pic = m_rect.size;
    Size tex = m_texture->contentSize();
    float W = m_contentSize.width, H = m_contentSize.height;
    if (pic.width <= 0 || pic.height <= 0 || W <= 0 || H <= 0)
        return;
    float capW = pic.width / 3, capH = pic.height / 3;
    float l = capW, r = capW, b = capH, t = capH;
    if (W < l + r)
        l = r = W / 2;
    if (H < b + t)
        b = t = H / 2;
    const float xs[4] = {0, l, W - r, W};
    const float ys[4] = {0, b, H - t, H}; // bottom up
    if (tex.width <= 0 || tex.height <= 0)
        return;
    float u0 = m_rect.minX() / tex.width, du = pic.width / tex.width / 3;
    float v0 = m_rect.minY() / tex.height, dv = pic.height / tex.height / 3;
    const float us[4] = {u0, u0 + du, u0 + 2 * du, u0 + 3 * du};
    const float vs[4] = {v0 + 3 * dv, v0 + 2 * dv, v0 + dv, v0}; // v counts from the top row
    Color4B c(m_color.r, m_color.g, m_color.b, m_opacity);
    QuadVertex v[54];
    int n = 0;
    auto put = [&](int i, int j) { v[n++] = QuadVertex{xs[i], ys[j], 0, c, us[i], vs[j]}; };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            put(i, j), put(i + 1, j), put(i, j + 1);
            put(i + 1, j), put(i + 1, j + 1), put(i, j + 1);
        }
    m_program->use();
    m_program->setUniformsForBuiltins();
    glstate::blendFunc(m_blend.src, m_blend.dst);
    glstate::bindTexture2D(m_texture->name());
    glstate::enableVertexAttribs(glstate::kAttribPosColorTex);
    constexpr GLsizei kStride = sizeof(QuadVertex);
    glVertexAttribPointer(glstate::kLocPosition, 3, GL_FLOAT, GL_FALSE, kStride, &v[0].x);
    glVertexAttribPointer(glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, &v[0].color);
    glVertexAttribPointer(glstate::kLocTexCoords, 2, GL_FLOAT, GL_FALSE, kStride, &v[0].u);
    glDrawArrays(GL_TRIANGLES, 0, n);
    addDrawCalls(1);
}

} // namespace eng
