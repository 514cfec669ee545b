/*
 * Collects textured quads from several sprites into one vertex array and draws them with one call,
 * each vertex carrying the number of the texture unit it samples. Append adds a quad and Flush
 * draws what is waiting; a change of blend, state or space, a full array or a full texture list
 * forces a flush. NPC containers come in through DrawContainer, which picks streaming across
 * containers, one batch per container, or the engine's normal visit. A batched way is used only
 * after SelfTest has drawn the same scene both ways and found the pictures alike.
 */
#include "render/npc_sprite_batch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/clock.h"
#include "platform/engine/defaults.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/matrix.h"
#include "platform/engine/node.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/shader.h"
#include "platform/engine/texture.h"
#include "platform/host/log.h"
#include "render/map_node.h"

namespace {

constexpr GLuint kLocSampler = 3;
constexpr GLsizei kStride = sizeof(G1NpcSpriteBatch::Vertex);

// The four corners of a quad carry the same slot, so v_sampler stays at that whole number across
// the quad, apart from rounding. The fragment tests compare against values ending in .5 so that
// such rounding cannot pick a neighbouring unit.
const char *const kVertexSource = R"(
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

// The fragment program for n units: the slot picks its sampler by halving the range, so a
// fragment takes log2(n) tests rather than up to n.
void PickSampler(std::string &out, unsigned first, unsigned count, int depth) {
    const std::string pad(static_cast<size_t>(4 * depth), ' ');
    if (count == 1) {
        out += pad + "t = texture2D(u_tex" + std::to_string(first) + ", v_uv);\n";
        return;
    }
    const unsigned half = count / 2;
    // For 8 units the first test is v_sampler < 3.5, which sends slots 0 to 3 one way and 4 to 7
    // the other. With an odd count the second half takes the extra unit: 5 splits into 0 to 1 and
    // 2 to 4.
    out += pad + "if (v_sampler < " + std::to_string(first + half - 1) + ".5) {\n";
    PickSampler(out, first, half, depth + 1);
    out += pad + "} else {\n";
    PickSampler(out, first + half, count - half, depth + 1);
    out += pad + "}\n";
}

// Needs at least one unit, because PickSampler stops at a count of 1 and would not end for 0.
std::string FragmentSource(unsigned units) {
    std::string s = "precision lowp float;\n"
                    "varying lowp vec4 v_color;\n"
                    "varying mediump vec2 v_uv;\n"
                    "varying mediump float v_sampler;\n";
    for (unsigned i = 0; i < units; ++i)
        s += "uniform sampler2D u_tex" + std::to_string(i) + ";\n";
    s += "void main() {\n    vec4 t;\n";
    PickSampler(s, 0, units, 1);
    s += "    gl_FragColor = v_color * t;\n}\n";
    return s;
}

int GlTextureUnits() {
    // Starts at 0 so that a query which writes nothing counts as having no units, not as a random
    // number.
    GLint n = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &n);
    return n;
}

G1NpcSpriteBatch::UnitQuery g_UnitQuery = GlTextureUnits;

// Empties the error queue so that the check at the end of SelfTest sees errors raised during the
// test. The bound of 64 ends the loop even if GL goes on reporting errors.
void ClearGlErrors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

// Returns the query used before, so that a caller can put it back; null selects the GL one. A
// change has no effect on a program already made, since the query is asked in CreateProgram.
G1NpcSpriteBatch::UnitQuery G1NpcSpriteBatch::SetUnitQuery(UnitQuery query) {
    UnitQuery old = g_UnitQuery;
    g_UnitQuery = query ? query : GlTextureUnits;
    return old;
}

G1NpcSpriteBatch *G1NpcSpriteBatch::Shared() {
    static G1NpcSpriteBatch *const s_pBatch = new G1NpcSpriteBatch();
    return s_pBatch;
}

G1NpcSpriteBatch::G1NpcSpriteBatch() : m_Vertices{} {
    for (unsigned q = 0; q < kMaxQuads; ++q) {
        // The indices never change, so they are filled once. Corners are stored as bl, br, tl, tr,
        // and the two triangles share the edge from br to tl: quad 2 starts at vertex 8 and gets
        // 8, 9, 10, 10, 9, 11. Indices have 16 bits, so kMaxQuads times 4 must not exceed 65536.
        uint16_t *p = m_Indices + q * 6;
        const uint16_t v = static_cast<uint16_t>(q * 4);
        p[0] = v, p[1] = v + 1, p[2] = v + 2, p[3] = v + 2, p[4] = v + 1, p[5] = v + 3;
    }
    m_dLastReportMs = static_cast<double>(g_ClockMs());
    eng::NotificationCenter::instance().addObserver(this, eng::kEventComeToBackground,
                                                    [this](eng::Ref *o) { Background(o); });
}

G1NpcSpriteBatch::~G1NpcSpriteBatch() {
    eng::NotificationCenter::instance().removeAllObservers(this);
    if (m_pProgram)
        m_pProgram->release();
    if (m_pWhiteTexture)
        m_pWhiteTexture->release();
}

void G1NpcSpriteBatch::ResetShared() {
    Shared()->ResetState();
}

void G1NpcSpriteBatch::ResetState() {
    // Waiting quads are thrown away here, not drawn.
    DropPending();
    if (m_pProgram)
        m_pProgram->release();
    m_pProgram = nullptr;
    if (m_pWhiteTexture)
        m_pWhiteTexture->release();
    m_pWhiteTexture = nullptr;
    std::memset(m_Textures, 0, sizeof(m_Textures));
    m_nQuads = m_nTextures = m_nFrame = 0;
    m_nNodes = m_nSprites = m_nDraws = m_nFallbacks = 0;
    m_uBlendSrc = m_uBlendDst = m_uServerState = 0;
    // With both ways disallowed, containers take the normal visit until one is allowed again.
    // Forgetting the creation attempt lets EnsureProgram build a new program.
    m_bPerNodeAllowed = m_bCreationAttempted = m_bPerNodeTestRun = m_bPerNodeTestPassed = false;
    m_bStreamAllowed = m_bStreamTestRun = m_bStreamTestPassed = false;
    m_bOverheadTestRun = m_bOverheadTestPassed = false;
    m_nOverheadFrames = m_nOverheadQuads = m_nOverheadDraws = 0;
    m_dOverheadReportMs = 0;
    m_dLastReportMs = static_cast<double>(g_ClockMs());
    // The engine's reset forgets observers; register again (adding twice replaces).
    eng::NotificationCenter::instance().addObserver(this, eng::kEventComeToBackground,
                                                    [this](eng::Ref *o) { Background(o); });
}

bool G1NpcSpriteBatch::CreateProgram() {
    // Set before anything can fail, so that a device which cannot build the program is not asked
    // again for each container. Background and ResetState clear it.
    m_bCreationAttempted = true;
    const int units = g_UnitQuery();
    if (units < static_cast<int>(kMinTextures))
        return false;
    const unsigned n = units < static_cast<int>(kMaxTextures) ? static_cast<unsigned>(units) : kMaxTextures;
    eng::ShaderProgram *p = new eng::ShaderProgram();
    if (!p->initWithSources(kVertexSource, FragmentSource(n).c_str())) {
        p->release();
        return false;
    }
    // GL fixes attribute locations when the program is linked, so these calls must come before
    // link.
    p->bindAttribLocation(eng::kAttribPosition, eng::glstate::kLocPosition);
    p->bindAttribLocation(eng::kAttribColor, eng::glstate::kLocColor);
    p->bindAttribLocation(eng::kAttribTexCoord, eng::glstate::kLocTexCoords);
    p->bindAttribLocation("a_sampler", kLocSampler);
    if (!p->link()) {
        p->release();
        return false;
    }
    m_pProgram = p;
    m_nUnits = n;
    // A new program holds no matrix yet, so the first Flush has to send one even if it equals the
    // last one sent.
    m_bMvpSent = false;
    m_nMvpLocation = p->uniformLocation(eng::kUniformMVPMatrix);
    return BindSamplers();
}

bool G1NpcSpriteBatch::BindSamplers() {
    m_pProgram->updateUniforms();
    // Uniforms are set on the program in use, so it is made current first. Sampler i reads unit i,
    // the same number under which Flush binds m_Textures[i] and Append writes the slot.
    m_pProgram->use();
    for (int i = 0; i < static_cast<int>(m_nUnits); ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "u_tex%d", i);
        m_pProgram->setUniformInt(m_pProgram->uniformLocation(name), i);
    }
    return true;
}

// Builds the program on first need. After a failed attempt it returns false at once, until the
// attempt flag is cleared.
bool G1NpcSpriteBatch::EnsureProgram() {
    if (m_pProgram)
        return true;
    if (m_bCreationAttempted)
        return false;
    return CreateProgram() && m_pProgram;
}

// The callback that Append registers with the GL state layer while quads wait. Flush and
// DropPending withdraw it.
void G1NpcSpriteBatch::FlushShared() {
    G1NpcSpriteBatch *batch = Shared();
    if (batch->m_nQuads > 0)
        batch->Flush();
}

// Forgets the waiting quads without drawing them and takes the engine's sprites off the batch.
// They come back only through SetEngineSprites.
void G1NpcSpriteBatch::DropPending() {
    eng::glstate::holdPending(nullptr);
    m_nQuads = m_nTextures = 0;
    if (m_bEngineSprites) {
        m_bEngineSprites = false;
        eng::setQuadSink(nullptr);
    }
}

void G1NpcSpriteBatch::Flush() {
    // Withdrawn first, because m_nQuads stays above 0 until the end and a callback during the
    // state calls below could enter this method again.
    eng::glstate::holdPending(nullptr);
    if (m_nQuads == 0 || !m_pProgram) {
        m_nQuads = m_nTextures = 0;
        return;
    }
    m_pProgram->use();
    // Only this batch draws with its program: the matrix needs sending only when it changed.
    const eng::Mat4 &mvp = m_PendingMvp;
    if (!m_bMvpSent || std::memcmp(mvp.m, m_SentMvp.m, sizeof(mvp.m)) != 0) {
        glUniformMatrix4fv(m_nMvpLocation, 1, GL_FALSE, mvp.m);
        m_SentMvp = mvp;
        m_bMvpSent = true;
    }
    eng::glstate::setServerState(m_uServerState);
    eng::glstate::blendFunc(m_uBlendSrc, m_uBlendDst);
    eng::glstate::enableVertexAttribs(eng::glstate::kAttribPosColorTex);
    // The vertices and indices lie in ordinary memory. With a buffer bound, GL would take the
    // pointers below as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Through the cache, so the engine's next sprite bind is not skipped on a stale entry.
    for (unsigned i = 0; i < m_nTextures; ++i)
        eng::glstate::bindTexture2DN(static_cast<int>(i), m_Textures[i]);
    const unsigned char *base = reinterpret_cast<const unsigned char *>(m_Vertices);
    glEnableVertexAttribArray(kLocSampler);
    glVertexAttribPointer(eng::glstate::kLocPosition, 4, GL_FLOAT, GL_FALSE, kStride, base + offsetof(Vertex, x));
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(eng::glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, base + offsetof(Vertex, r));
    glVertexAttribPointer(eng::glstate::kLocTexCoords, 2, GL_FLOAT, GL_FALSE, kStride, base + offsetof(Vertex, u));
    glVertexAttribPointer(kLocSampler, 1, GL_FLOAT, GL_FALSE, kStride, base + offsetof(Vertex, slot));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_nQuads * 6), GL_UNSIGNED_SHORT, m_Indices);
    // This attribute belongs to the batch alone. Left enabled, it would still point into
    // m_Vertices during later draws.
    glDisableVertexAttribArray(kLocSampler);
    eng::glstate::activeTexture(0);
    ++m_nDraws;
    m_nSprites += m_nQuads;
    m_nTextures = 0;
    m_nQuads = 0;
    eng::addDrawCalls(1);
}

void G1NpcSpriteBatch::AppendQuad(const eng::SpriteQuad &quad, GLuint texture, const eng::BlendFunc &blend,
                                  uint32_t serverState, const eng::AffineTransform &t, float zOffset) {
    Append(quad, texture, blend, serverState, t, zOffset, false);
}

void G1NpcSpriteBatch::Append(const eng::SpriteQuad &quad, GLuint texture, const eng::BlendFunc &blend,
                              uint32_t serverState, const eng::AffineTransform &t, float zOffset, bool eye) {
    // One draw has one blend function, one server state and one matrix, so a quad that differs in
    // any of them first sends off what is waiting.
    if (m_nQuads > 0 && (m_nQuads >= kMaxQuads || blend.src != m_uBlendSrc || blend.dst != m_uBlendDst ||
                         serverState != m_uServerState || eye != m_bEyeSpace))
        Flush();
    unsigned slot = 0;
    while (slot < m_nTextures && m_Textures[slot] != texture)
        ++slot;
    if (slot == m_nTextures) {
        // A new texture takes the next free slot. With 8 units in use, a ninth texture flushes the
        // eight and starts the next batch at slot 0.
        if (m_nTextures < m_nUnits) {
            m_Textures[m_nTextures++] = texture;
        } else {
            Flush();
            m_Textures[0] = texture;
            m_nTextures = 1;
            slot = 0;
        }
    }
    // The first quad fixes the matrix for the whole batch. Later quads are not checked against the
    // stack, so a caller that does not pass eye must keep the model-view unchanged, or flush,
    // between its quads.
    if (m_nQuads == 0) {
        const eng::MatrixStack &ms = eng::MatrixStack::instance();
        m_PendingMvp = eye ? ms.projection() : ms.mvp();
        m_bEyeSpace = eye;
        eng::glstate::holdPending(&FlushShared);
    }
    m_uBlendSrc = blend.src;
    m_uBlendDst = blend.dst;
    m_uServerState = serverState;
    Vertex *v = m_Vertices + m_nQuads * 4;
    const float fSlot = static_cast<float>(slot);
    for (const eng::QuadVertex *c : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        // The transform is applied here and not by GL, which lets sprites with different
        // transforms share a draw. With a = 2, c = 0 and tx = 10, a corner at x = 3 lands on 16.
        v->x = t.a * c->x + t.c * c->y + t.tx;
        v->y = t.b * c->x + t.d * c->y + t.ty;
        v->z = zOffset + c->z;
        v->w = 1;
        v->r = c->color.r, v->g = c->color.g, v->b = c->color.b, v->a = c->color.a;
        v->u = c->u, v->v = c->v;
        v->slot = fSlot;
        ++v;
    }
    ++m_nQuads;
}

void G1NpcSpriteBatch::AppendSprite(eng::Sprite *sprite, const eng::AffineTransform &t, float zOffset) {
    AppendQuad(sprite->quad(), sprite->texture()->name(), sprite->blendFunc(), sprite->glServerState(), t, zOffset);
    sprite->setOrderOfArrival(0);
}

void G1NpcSpriteBatch::SetEngineSprites(bool on) {
    if (on) {
        eng::ShaderCache &cache = eng::ShaderCache::instance();
        m_pStandard = cache.program(eng::ShaderCache::kPositionTextureColor);
        m_pColoured = cache.program(eng::ShaderCache::kPositionColor);
        // A request to turn on is granted only if both engine programs, the batch's own program
        // and the white texture exist and the overhead test has passed. Otherwise the sink stays
        // off, or is taken away if it was set.
        on = m_pStandard && m_pColoured && m_pProgram && m_pWhiteTexture && m_bOverheadTestPassed;
    }
    if (on != m_bEngineSprites) {
        m_bEngineSprites = on;
        eng::setQuadSink(on ? &TakeEngineQuads : nullptr);
    }
}

bool G1NpcSpriteBatch::TakeEngineQuads(const eng::Node *node, const eng::SpriteQuad *quads, int count,
                                       const eng::Texture *texture, const eng::BlendFunc &blend) {
    G1NpcSpriteBatch *batch = Shared();
    // False leaves the quads to the engine. A node with a program other than the expected one is
    // refused, since the batch would draw it with its own shader.
    if (!batch->m_bEngineSprites || node->shaderProgram() != (texture ? batch->m_pStandard : batch->m_pColoured))
        return false;
    // A flat model-view (2D affine and a z shift) only: anything else is the engine's to draw.
    const float *m = eng::MatrixStack::instance().top().m;
    if (m[2] != 0 || m[3] != 0 || m[6] != 0 || m[7] != 0 || m[8] != 0 || m[9] != 0 || m[10] != 1 || m[11] != 0 ||
        m[15] != 1)
        return false;
    eng::AffineTransform t;
    // The matrix is stored by columns: 0, 1, 4 and 5 hold the 2D part, and 12 to 14 the shift in
    // x, y and z.
    t.a = m[0], t.b = m[1], t.c = m[4], t.d = m[5], t.tx = m[12], t.ty = m[13];
    // Untextured quads sample the white texel: the colour alone, as the engine's colour program.
    const GLuint name = texture ? texture->name() : batch->m_pWhiteTexture->name();
    // The full model-view goes into the vertices, hence the true at the end: the batch then needs
    // just the projection, and nodes with different model-views can share a draw.
    for (int i = 0; i < count; ++i)
        batch->Append(quads[i], name, blend, node->glServerState(), t, m[14], true);
    return true;
}

// Waiting quads and the program are given up, and the test results with them, since GL objects may
// not outlast the time in the background. The next batchable container builds the program again
// and repeats its test.
void G1NpcSpriteBatch::Background(eng::Ref *) {
    DropPending();
    if (m_pProgram)
        m_pProgram->release();
    m_pProgram = nullptr;
    m_bCreationAttempted = false;
    m_bPerNodeTestRun = m_bPerNodeTestPassed = false;
    m_bStreamTestRun = m_bStreamTestPassed = false;
    m_bOverheadTestRun = m_bOverheadTestPassed = false;
    m_nQuads = 0;
    m_nTextures = 0;
}

void G1NpcSpriteBatch::ReportIfDue(double nowMs) {
    if (nowMs - m_dLastReportMs < kReportWindowMs)
        return;
    // Mode 2 means both ways are allowed, 0 streaming alone, and 1 covers the rest, including
    // neither. The verified value follows streaming when that is allowed, and the per-node test
    // otherwise.
    const int nMode = m_bPerNodeAllowed && m_bStreamAllowed ? 2 : (m_bStreamAllowed ? 0 : 1);
    const bool bVerified = m_bStreamAllowed ? m_bStreamTestPassed : m_bPerNodeTestPassed;
    host::log(host::LogLevel::Info, kLogTag, "mode=%d verified=%d nodes=%u sprites=%u draws=%u fallback=%u", nMode,
              bVerified ? 1 : 0, m_nNodes, m_nSprites, m_nDraws, m_nFallbacks);
    m_nNodes = m_nSprites = m_nDraws = m_nFallbacks = 0;
    m_dLastReportMs = nowMs;
}

// ---- container drawing

namespace {

const eng::ShaderProgram *StandardProgram() {
    // Kept as a string so that the key is not built again on each call. The program is looked up
    // afresh each time.
    static const std::string s_Key = eng::ShaderCache::kPositionTextureColor;
    return eng::ShaderCache::instance().program(s_Key);
}

bool FitChild(eng::Node *child, const eng::ShaderProgram *standard) {
    // The exact type is required, because a derived class may draw in its own way, which copying
    // its quad would miss.
    if (typeid(*child) != typeid(eng::Sprite))
        return false;
    eng::Sprite *s = static_cast<eng::Sprite *>(child);
    // The batch copies one quad and nothing more, so a child with children, camera, grid or
    // clipping needs the normal visit. The texture must exist, as AppendSprite reads its name
    // without a test.
    return s->childCount() == 0 && !s->hasCamera() && !s->hasGrid() && !s->batchNode() && !s->isClippedToView() &&
           s->texture() && s->shaderProgram() == standard;
}

} // namespace

bool G1NpcSpriteBatch::IsBatchableChild(eng::Node *child) {
    return FitChild(child, StandardProgram());
}

// One unfit visible child turns down the whole container, so that batched and normally drawn
// children are not mixed and their order holds. Hidden children are passed over here as they are
// in drawing, and a container without children fits.
bool G1NpcSpriteBatch::IsBatchable(eng::Node *node) const {
    if (node->hasCamera())
        return false;
    const eng::ShaderProgram *standard = StandardProgram();
    for (eng::Node *c : node->children())
        if (c->isVisible() && !FitChild(c, standard))
            return false;
    return true;
}

// Puts the container's transform into the vertices and leaves the matrix stack alone, so
// containers drawn one after another can share a draw. The caller must have checked IsBatchable,
// because the children are cast to sprites unseen.
void G1NpcSpriteBatch::StreamDraw(eng::Node *node) {
    const eng::AffineTransform t = node->nodeToParentTransform();
    const float zn = node->vertexZ();
    node->sortAllChildren();
    for (eng::Node *c : node->children())
        if (c->isVisible())
            AppendSprite(static_cast<eng::Sprite *>(c), t.concat(c->nodeToParentTransform()), zn + c->vertexZ());
    node->setOrderOfArrival(0);
    ++m_nNodes;
}

void G1NpcSpriteBatch::PerNodeDraw(eng::Node *node) {
    eng::MatrixStack &ms = eng::MatrixStack::instance();
    ms.push();
    ms.multiplyAffine(node->nodeToParentTransform(), node->vertexZ());
    node->sortAllChildren();
    // Whatever is still waiting is lost here, so DrawContainer flushes before it calls this
    // method.
    m_nTextures = 0;
    m_nQuads = 0;
    for (eng::Node *c : node->children())
        if (c->isVisible())
            AppendSprite(static_cast<eng::Sprite *>(c), c->nodeToParentTransform(), c->vertexZ());
    // The next container has another matrix, so its quads must not join this batch.
    if (m_nQuads > 0)
        Flush();
    node->setOrderOfArrival(0);
    ms.pop();
    ++m_nNodes;
}

// Tries streaming first, then one batch per container, then the normal visit. A container that one
// way turns down, or whose test failed, goes on to the next.
void G1NpcSpriteBatch::DrawContainer(MapContainerNode *node) {
    const bool bNpc = node->isNpcContainer();
    if (bNpc && m_bStreamAllowed) {
        if (!node->isVisible())
            return;
        if (node->hasGrid() || node->hasCamera() || !IsBatchable(node)) {
            ++m_nFallbacks;
        } else if (EnsureProgram()) {
            if (!m_bStreamTestRun) {
                // The test uses the same vertex array and texture list and draws into its own
                // target, so quads meant for the current target go out first.
                if (m_nQuads > 0)
                    Flush();
                m_bStreamTestRun = true;
                m_bStreamTestPassed = SelfTest(true);
            }
            if (m_bStreamTestPassed) {
                if (node->isVisible())
                    StreamDraw(node);
                return;
            }
        }
    }
    // Pending quads keep the matrix they were appended under: a normal visit may follow them.
    eng::MatrixStack &ms = eng::MatrixStack::instance();
    ms.push();
    // Every return from here on needs its own pop to match the push above.
    if (bNpc && m_bPerNodeAllowed) {
        if (!node->isVisible()) {
            ms.pop();
            return;
        }
        if (node->hasGrid() || !IsBatchable(node)) {
            ++m_nFallbacks;
        } else if (EnsureProgram()) {
            if (!m_bPerNodeTestRun) {
                m_bPerNodeTestRun = true;
                m_bPerNodeTestPassed = SelfTest(false);
            }
            if (m_bPerNodeTestPassed) {
                if (m_nQuads > 0)
                    Flush();
                if (node->isVisible())
                    PerNodeDraw(node);
                ms.pop();
                return;
            }
        }
    }
    node->visitNormally();
    ms.pop();
}

// ---- self test

void G1NpcSpriteBatch::SelfTestTexels(int i, uint8_t out[16 * 16 * 4]) {
    for (int j = 0; j < 256; ++j) {
        // The colours depend on i, so a quad that samples the wrong texture shows up in the
        // comparison. For i = 1 and j = 2 the texel is 43, 19, 73 with alpha 82; alpha runs from
        // 80 to 255.
        out[j * 4 + 0] = static_cast<uint8_t>((3 * j + 37 * i) % 256);
        out[j * 4 + 1] = static_cast<uint8_t>((j + 17 * i) % 256);
        out[j * 4 + 2] = static_cast<uint8_t>((7 * j + 59 * i) % 256);
        out[j * 4 + 3] = static_cast<uint8_t>(80 + j % 176);
    }
}

G1SelfTestVerdict G1NpcSpriteBatch::ComparePictures(const uint8_t *reference, const uint8_t *candidate, size_t len,
                                                    unsigned glError) {
    G1SelfTestVerdict v;
    for (size_t i = 0; i < len; ++i) {
        const unsigned d = static_cast<unsigned>(std::abs(int(reference[i]) - int(candidate[i])));
        // A difference of up to 2 per channel passes as rounding.
        if (d > 2)
            ++v.nChannelsOver2;
        if (d > v.nMaxDelta)
            v.nMaxDelta = d;
    }
    for (size_t p = 0; p + 3 < len; p += 4)
        if (reference[p] > 40)
            ++v.nPainted;
    // More than 500 painted pixels are required, or two blank pictures would pass as equal. Up to
    // 130 channels may differ by more than 2.
    v.bPass = v.nPainted > 500 && v.nChannelsOver2 <= 130 && glError == GL_NO_ERROR;
    return v;
}

bool G1NpcSpriteBatch::SelfTest(bool stream) {
    if (!EnsureProgram())
        return false;
    const EngineDrawingOnly engine;
    eng::RenderTexture *rt = eng::RenderTexture::create(kSelfTestSize, kSelfTestSize);
    eng::Node *first = eng::Node::create();
    if (!rt || !first)
        return false;
    first->setPosition(3, 5);
    first->setScale(0.94f);
    // Each of the 19 sprites has its own texture, so with fewer units the list fills up and the
    // flush in Append is tested too. Sprites are about 23 pixels wide and 19 apart, so they
    // overlap and a wrong order changes the picture. Sprite 7, for example, is turned by 12
    // degrees, flipped both ways and has z-order 3.
    for (int i = 0; i < 19; ++i) {
        uint8_t px[16 * 16 * 4];
        SelfTestTexels(i, px);
        eng::Texture *tex = eng::Texture::createWithRGBA(px, sizeof(px), 16, 16);
        if (!tex)
            return false;
        tex->setFilter(eng::Texture::Filter::Nearest);
        eng::Sprite *s = eng::Sprite::createWithTexture(tex);
        if (!s)
            return false;
        s->setPosition(static_cast<float>(19 * (i % 5) + 18), static_cast<float>(23 * (i / 5) + 17));
        s->setRotation(static_cast<float>(12 * (i % 3)));
        s->setScale(1.45f);
        s->setFlippedX(i % 2 == 1);
        s->setFlippedY(i % 3 == 1);
        s->setColor(eng::Color3B(static_cast<uint8_t>(160 + 4 * i), static_cast<uint8_t>(240 - 3 * i),
                                 static_cast<uint8_t>(190 + 2 * i)));
        s->setOpacity(static_cast<uint8_t>(120 + 6 * i));
        // Sprites 0, 7 and 14 get another blend function, which makes Append flush in the middle
        // of the container.
        if (i % 7 == 0)
            s->setBlendFunc(eng::BlendFunc{eng::defaults::kGlSrcAlpha, eng::defaults::kGlOne});
        first->addChild(s, i % 4);
    }
    eng::Node *second = nullptr;
    // Streaming needs a second container with a transform of its own, to show that two of them can
    // share a batch.
    if (stream) {
        second = eng::Node::create();
        if (!second)
            return false;
        second->setPosition(12, 9);
        second->setRotation(-7);
        second->setScale(0.87f);
        // Sorted first, so that the nine textures reused below are those of the sprites drawn
        // first.
        first->sortAllChildren();
        const std::vector<eng::Node *> &order = first->children();
        for (int k = 0; k < 9; ++k) {
            eng::Sprite *src = static_cast<eng::Sprite *>(order[static_cast<size_t>(k)]);
            eng::Sprite *s = eng::Sprite::createWithTexture(src->texture());
            if (!s)
                return false;
            s->setPosition(static_cast<float>(22 * (k % 3) + 30), static_cast<float>(22 * (k / 3) + 28));
            s->setOpacity(static_cast<uint8_t>((9 * k + 115) % 256));
            s->setScale(1.7f);
            s->setFlippedX(k % 2 == 1);
            s->setBlendFunc(src->blendFunc());
            second->addChild(s, k % 3);
        }
    }

    ClearGlErrors();
    std::vector<unsigned char> reference, candidate;
    // The first picture is drawn by the engine's own visit and serves as the reference. It is read
    // before end, while the render texture is still the target.
    rt->beginWithClear(0.12f, 0.15f, 0.18f, 1);
    first->visit();
    if (second)
        second->visit();
    rt->readPixels(reference);
    rt->end();

    if (first->hasGrid() || !IsBatchable(first))
        return false;

    rt->beginWithClear(0.12f, 0.15f, 0.18f, 1);
    if (stream) {
        for (eng::Node *n : {first, second})
            if (n->isVisible())
                StreamDraw(n);
        // Quads still waiting would be missing from the pixels read below.
        if (m_nQuads > 0)
            Flush();
    } else {
        PerNodeDraw(first);
    }
    rt->readPixels(candidate);
    rt->end();
    // Covers both passes, as the queue was emptied before the first: an error in either fails the
    // test.
    const unsigned glError = glGetError();

    // ComparePictures reads the given length from both buffers, so the sizes must be right before
    // it is called.
    if (reference.size() != kSelfTestBytes || candidate.size() != kSelfTestBytes)
        return false;
    const G1SelfTestVerdict v = ComparePictures(reference.data(), candidate.data(), kSelfTestBytes, glError);
    host::log(host::LogLevel::Info, kLogTag,
              "GPU_self_test=%s stream=%d channels_over2=%u/%u max_delta=%u painted=%u gl_error=%u",
              v.bPass ? "PASS" : "FAIL", stream ? 1 : 0, v.nChannelsOver2, kSelfTestBytes, v.nMaxDelta, v.nPainted,
              glError);
    return v.bPass;
}
