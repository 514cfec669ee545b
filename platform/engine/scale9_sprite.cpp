/*
 * Stretches a picture to the node's content size by cutting it into a 3 x 3 grid and drawing up to
 * nine quads. Whole textures and sprite frames both end in setPicture, which stores one
 * description of the picture: texture, rectangle, rotation, offset and untrimmed size. From this
 * and the current content size, quads works out the geometry anew on each call, so nothing has to
 * be refreshed after a resize. draw offers the quads to a sink first and sends them to GL itself
 * only when they are not taken.
 */
#include "platform/engine/scale9_sprite.h"

#include <algorithm>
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
    // A sprite that fails to load is deleted before it is autoreleased, so it is never released a
    // second time.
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

// An empty name removes the picture and counts as success. A file that fails to load leaves the
// present picture in place.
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

// Describes the texture as an untrimmed, unrotated frame, so that slicing needs just one path.
// Null gives zero sizes.
void Scale9Sprite::setTexture(Texture *texture) {
    Size cs = texture ? texture->contentSize() : Size();
    setPicture(texture, Rect(0, 0, cs.width, cs.height), false, Vec2(), cs);
}

// The frame's values are copied and only its texture is retained; the frame itself is not kept.
void Scale9Sprite::setSpriteFrame(SpriteFrame *frame) {
    if (!frame)
        setPicture(nullptr, Rect(), false, Vec2(), Size());
    else
        setPicture(frame->texture(), frame->rect(), frame->isRotated(), frame->offset(), frame->originalSize());
}

void Scale9Sprite::setPicture(Texture *texture, const Rect &rect, bool rotated, const Vec2 &offset,
                              const Size &original) {
    // Retained before the old one is released, so setting the same texture again cannot destroy
    // it.
    if (texture)
        texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    m_rect = rect;
    m_rotated = rotated;
    m_offset = offset;
    m_original = original;
    // Both sides must be unset: 0 x 0 takes the picture's size, while 200 x 0 stays as it is and
    // draws nothing.
    if (texture && m_contentSize.width <= 0 && m_contentSize.height <= 0)
        setContentSize(original);
}

Size Scale9Sprite::originalSize() const {
    return m_texture ? m_original : Size();
}

// out needs room for MAX_QUADS entries; the return value tells how many were filled.
int Scale9Sprite::quads(SpriteQuad *out) const {
    if (!m_texture)
        return 0;
    const Size pic = m_original;
    const Size tex = m_texture->contentSize();
    const float W = m_contentSize.width, H = m_contentSize.height;
    const float rw = m_rect.size.width, rh = m_rect.size.height;
    // Also protects the divisions below, by the rectangle, the texture size and the thirds of the
    // picture.
    if (pic.width <= 0 || pic.height <= 0 || W <= 0 || H <= 0 || rw <= 0 || rh <= 0 || tex.width <= 0 ||
        tex.height <= 0)
        return 0;
    // A picture 90 wide has caps of 30. At a content width of 200 the slice lines are 0, 30, 170
    // and 200; at 40 the caps shrink to 20 each and the centre column has no width.
    float l = pic.width / 3, r = l, b = pic.height / 3, t = b;
    if (W < l + r)
        l = r = W / 2;
    if (H < b + t)
        b = t = H / 2;
    // The slice lines on screen and in the untrimmed picture, bottom up.
    const float xs[4] = {0, l, W - r, W};
    const float ys[4] = {0, b, H - t, H};
    const float px[4] = {0, pic.width / 3, pic.width * 2 / 3, pic.width};
    const float py[4] = {0, pic.height / 3, pic.height * 2 / 3, pic.height};
    // Where the frame's rectangle lies in the picture.
    const float tx0 = (pic.width - rw) / 2 + m_offset.x, tx1 = tx0 + rw;
    // The offset is measured between centres: a picture 90 high with a frame 60 high and an offset
    // of 5 is covered from 15 + 5 = 20 up to 80.
    const float ty0 = (pic.height - rh) / 2 + m_offset.y, ty1 = ty0 + rh;
    auto uv = [&](float x, float y, float &u, float &v) {
        const float fx = (x - tx0) / rw, fTop = (ty1 - y) / rh; // v counts from the top row
        // m_rect has the upright size, so in the texture the area is rh wide and rw high. For a 60
        // x 20 frame at the origin, the picture's top left corner is read at (20, 0) and its top
        // right at (20, 60).
        if (m_rotated) { // stored turned a quarter clockwise: the picture's top is the right edge
            u = (m_rect.origin.x + (1 - fTop) * rh) / tex.width;
            v = (m_rect.origin.y + fx * rw) / tex.height;
        } else {
            u = (m_rect.origin.x + fx * rw) / tex.width;
            v = (m_rect.origin.y + fTop * rh) / tex.height;
        }
    };
    const Color4B c(m_color.r, m_color.g, m_color.b, m_opacity);
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // The part of the slice the frame covers, mapped to the slice's place on screen.
            const float cx0 = std::max(px[i], tx0), cx1 = std::min(px[i + 1], tx1);
            const float cy0 = std::max(py[j], ty0), cy1 = std::min(py[j + 1], ty1);
            // A slice that lies wholly in the trimmed margin gives no quad. If the frame covers 40
            // to 80 of 90, the left slice from 0 to 30 is skipped and the middle one starts at 40.
            if (cx0 >= cx1 || cy0 >= cy1)
                continue;
            auto put = [&](QuadVertex &q, float x, float y) {
                q.x = xs[i] + (x - px[i]) / (px[i + 1] - px[i]) * (xs[i + 1] - xs[i]);
                q.y = ys[j] + (y - py[j]) / (py[j + 1] - py[j]) * (ys[j + 1] - ys[j]);
                q.z = 0;
                q.color = c;
                uv(x, y, q.u, q.v);
            };
            SpriteQuad &q = out[n++];
            put(q.bl, cx0, cy0), put(q.br, cx1, cy0), put(q.tl, cx0, cy1), put(q.tr, cx1, cy1);
        }
    return n;
}

void Scale9Sprite::draw() {
    if (!m_program || !m_program->program())
        return;
    SpriteQuad q[MAX_QUADS];
    const int nQuads = quads(q);
    if (nQuads == 0)
        return;
    // A sink that returns true has taken the quads, and no draw call is counted here. Otherwise
    // drawing goes on below.
    if (QuadSink sink = quadSink(); sink && sink(this, q, nQuads, m_texture, m_blend))
        return;
    QuadVertex v[MAX_QUADS * 6];
    int n = 0;
    for (int k = 0; k < nQuads; ++k) {
        // Two triangles per quad, sharing the diagonal from bottom right to top left.
        v[n++] = q[k].bl, v[n++] = q[k].br, v[n++] = q[k].tl;
        v[n++] = q[k].br, v[n++] = q[k].tr, v[n++] = q[k].tl;
    }
    // The program must be current before its uniforms are set, since GL writes uniforms to the
    // program in use.
    m_program->use();
    m_program->setUniformsForBuiltins();
    glstate::blendFunc(m_blend.src, m_blend.dst);
    glstate::bindTexture2D(m_texture->name());
    glstate::enableVertexAttribs(glstate::kAttribPosColorTex);
    constexpr GLsizei kStride = sizeof(QuadVertex);
    // The attributes are read straight from the local array when glDrawArrays runs, so v has to
    // live until then. Colour bytes are normalised, turning 255 into 1.0.
    glVertexAttribPointer(glstate::kLocPosition, 3, GL_FLOAT, GL_FALSE, kStride, &v[0].x);
    glVertexAttribPointer(glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, &v[0].color);
    glVertexAttribPointer(glstate::kLocTexCoords, 2, GL_FLOAT, GL_FALSE, kStride, &v[0].u);
    glDrawArrays(GL_TRIANGLES, 0, n);
    addDrawCalls(1);
}

} // namespace eng
