#include "render/effect_layer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/clock.h"
#include "platform/engine/defaults.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/matrix.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/shader.h"
#include "platform/engine/texture.h"
#include "platform/host/log.h"
#include "platform/host/properties.h"
#include "render/npc_sprite_batch.h"
#include "render/overhead.h"

namespace {

constexpr int kOverheadTestSize = 256;
constexpr unsigned kOverheadTestBytes = kOverheadTestSize * kOverheadTestSize * 4;
// Out of 262144 channel bytes, so just under 0.1 percent may differ by more than 2.
constexpr unsigned kOverheadTestMaxOver2 = 261;
constexpr unsigned kOverheadTestMinPainted = 500;
constexpr unsigned kOverheadTestPaintedGreen = 80;

// The two standard programs, looked up once per collected tree (main thread) under keys built
// once: a lookup by a literal builds a string, and once per node that was the most of a
// crowded frame's allocations.
const eng::ShaderProgram *s_pTextured = nullptr, *s_pColoured = nullptr;
const std::string &TexturedKey() {
    static const std::string k(eng::ShaderCache::kPositionTextureColor);
    return k;
}
const std::string &ColouredKey() {
    static const std::string k(eng::ShaderCache::kPositionColor);
    return k;
}

bool SameBlend(const eng::BlendFunc &b, uint32_t src, uint32_t dst) {
    return b.src == src && b.dst == dst;
}

double NowMs() {
    return static_cast<double>(g_ClockMs());
}

// Only the first character counts: "0" switches off, while "false" or an empty value leaves the
// feature on.
bool PropertyOff(const char *name) {
    char value[host::kPropValueMax] = {};
    host::getSystemProperty(name, value);
    return value[0] == '0';
}

} // namespace

// ---- the collector

void G1NpcSpriteBatch::VisitOverhead(eng::Node *node, const eng::AffineTransform &parent, float zBase,
                                     const std::type_info &label, bool root) {
    if (!node || !node->isVisible())
        return;
    if (root) {
        s_pTextured = eng::ShaderCache::instance().program(TexturedKey());
        s_pColoured = eng::ShaderCache::instance().program(ColouredKey());
    }
    bool normal = node->hasCamera() || node->hasGrid();
    const eng::AffineTransform t = parent.concat(node->nodeToParentTransform());
    const float z = zBase + node->vertexZ();
    const std::type_info &type = typeid(*node);
    if (!normal && (root || type == typeid(eng::Node))) {
        node->sortAllChildren();
        for (eng::Node *c : node->children())
            VisitOverhead(c, t, z, label, false);
        node->setOrderOfArrival(0);
        return;
    }
    // A bubble: its background's slices, then its text's pieces, in the order the engine draws them.
    if (!normal && (type == typeid(eng::Scale9Sprite) || type == typeid(eng::RichText))) {
        eng::SpriteQuad quads[eng::Scale9Sprite::MAX_QUADS];
        int nQuads = 0;
        const eng::Scale9Sprite *s9 = nullptr;
        if (type == typeid(eng::RichText)) {
            static_cast<eng::RichText *>(node)->renderedSize(); // laid out now when its elements changed
        } else {
            s9 = static_cast<const eng::Scale9Sprite *>(node);
            nQuads = s9->quads(quads);
            if (nQuads > 0 && s9->shaderProgram() != s_pTextured)
                normal = true;
        }
        if (!normal) {
            node->sortAllChildren();
            const std::vector<eng::Node *> &kids = node->children();
            size_t k = 0;
            for (; k < kids.size() && kids[k]->zOrder() < 0; ++k)
                VisitOverhead(kids[k], t, z, label, false);
            for (int q = 0; q < nQuads; ++q)
                AppendQuad(quads[q], s9->texture()->name(), s9->blendFunc(), s9->glServerState(), t, z);
            m_nOverheadQuads += static_cast<unsigned>(nQuads);
            for (; k < kids.size(); ++k)
                VisitOverhead(kids[k], t, z, label, false);
            node->setOrderOfArrival(0);
            return;
        }
    }
    if (!normal && !node->children().empty())
        normal = true;
    if (!normal) {
        if (type == typeid(eng::Label) || type == label || type == typeid(eng::Sprite)) {
            eng::Sprite *s = static_cast<eng::Sprite *>(node);
            if (s->batchNode() || s->isClippedToView() || !s->texture() || s->shaderProgram() != s_pTextured) {
                normal = true;
            } else {
                // A label's quad spans its texture whatever the view scale: appended as it is.
                AppendQuad(s->quad(), s->texture()->name(), s->blendFunc(), s->glServerState(), t, z);
                ++m_nOverheadQuads;
                s->setOrderOfArrival(0);
                return;
            }
        } else if (type == typeid(eng::ColorLayer) && node->shaderProgram() == s_pColoured && m_pWhiteTexture) {
            eng::ColorLayer *l = static_cast<eng::ColorLayer *>(node);
            const eng::Color3B &c = l->displayedColor();
            const uint8_t a = l->displayedOpacity();
            eng::BlendFunc blend = l->blendFunc();
            using namespace eng::defaults;
            if (a == 255 && SameBlend(blend, kGlSrcAlpha, kGlOneMinusSrcAlpha)) {
                // Opaque: both blends give the same pixels, so join whichever is pending.
                const bool pendingJoinable = m_nQuads > 0 && m_uBlendDst == kGlOneMinusSrcAlpha &&
                                             (m_uBlendSrc == kGlSrcAlpha || m_uBlendSrc == kGlOne);
                blend = pendingJoinable ? eng::BlendFunc{m_uBlendSrc, m_uBlendDst}
                                        : eng::BlendFunc{kGlOne, kGlOneMinusSrcAlpha};
            }
            const eng::Size &sz = l->contentSize();
            eng::SpriteQuad q;
            const eng::Color4B col(c.r, c.g, c.b, a);
            q.bl = {0, 0, 0, col, 0.5f, 0.5f};
            q.br = {sz.width, 0, 0, col, 0.5f, 0.5f};
            q.tl = {0, sz.height, 0, col, 0.5f, 0.5f};
            q.tr = {sz.width, sz.height, 0, col, 0.5f, 0.5f};
            AppendQuad(q, m_pWhiteTexture->name(), blend, l->glServerState(), t, z);
            ++m_nOverheadQuads;
            l->setOrderOfArrival(0);
            return;
        } else {
            normal = true;
        }
    }
    if (m_nQuads > 0)
        Flush();
    eng::MatrixStack &ms = eng::MatrixStack::instance();
    ms.push();
    ms.multiplyAffine(parent, zBase);
    node->visit();
    ms.pop();
}

bool G1NpcSpriteBatch::EnsureOverheadDrawing() {
    if (!EnsureProgram())
        return false;
    if (!m_pWhiteTexture) {
        const unsigned char white[4] = {255, 255, 255, 255};
        // Kept pixels: the engine's restore after a context loss refills it.
        m_pWhiteTexture = eng::Texture::createWithRGBA(white, sizeof(white), 1, 1, eng::Size(), true);
        if (!m_pWhiteTexture)
            return false;
        m_pWhiteTexture->retain();
    }
    if (!m_bOverheadTestRun) {
        // Set before the test runs, so a failure is final and the layers keep to the engine's
        // drawing. A missing white texture returns earlier and is tried again at the next call.
        m_bOverheadTestRun = true;
        m_bOverheadTestPassed = TestOverhead(G1_OVERHEAD_FONT);
    }
    return m_bOverheadTestPassed;
}

bool G1NpcSpriteBatch::TestOverhead(const char *font) {
    const EngineDrawingOnly engine;
    eng::RenderTexture *rt = eng::RenderTexture::create(kOverheadTestSize, kOverheadTestSize);
    eng::Node *root = eng::Node::create();
    eng::Layer *plain = eng::Layer::create();
    eng::ColorLayer *square = eng::ColorLayer::create(eng::Color4B(25, 80, 200, 170), 13, 13);
    bool ok = rt && root && plain && square && m_pWhiteTexture && m_pProgram;
    if (ok) {
        root->setPosition(5, 7);
        root->setScale(0.94f);
        for (int g = 0; g < 9 && ok; ++g) {
            eng::Node *group = eng::Node::create();
            eng::Label *l = eng::Label::create(g % 2 ? "Bang chu" : "Kiếm Khách", font ? font : G1_OVERHEAD_FONT, 14);
            eng::ColorLayer *bar = eng::ColorLayer::create(eng::Color4B(20, 220, 90, g % 3 ? 255 : 120), 54, 4);
            eng::ColorLayer *fill = eng::ColorLayer::create(eng::Color4B(255, 40, 70, 255), 24, 3);
            if (!group || !l || !l->texture() || !bar || !fill) {
                ok = false;
                break;
            }
            group->setPosition(static_cast<float>(72 * (g % 3) + 20), static_cast<float>(73 * (g / 3) + 25));
            group->setRotation(static_cast<float>(4 * ((g % 3) - 1)));
            l->setColor(eng::Color3B(255, static_cast<uint8_t>(140 + 10 * g), 240));
            l->setOpacity(g % 2 ? 255 : 190);
            bar->setPosition(-25, -14);
            fill->setPosition(-25, -14);
            group->addChild(l, 1);
            group->addChild(bar, 1);
            group->addChild(fill, 2);
            root->addChild(group, g % 3);
        }
        if (ok) {
            plain->addChild(square);
            root->addChild(plain, 1);
        }
    }
    std::vector<unsigned char> reference, candidate;
    unsigned glError = 0;
    if (ok) {
        for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
        }
        rt->beginWithClear(0.12f, 0.15f, 0.18f, 1);
        root->visit();
        rt->readPixels(reference);
        rt->end();
        rt->beginWithClear(0.12f, 0.15f, 0.18f, 1);
        const unsigned quads = m_nOverheadQuads;
        VisitOverhead(root, eng::AffineTransform(), 0, typeid(eng::Label), true);
        if (m_nQuads > 0)
            Flush();
        m_nOverheadQuads = quads;
        rt->readPixels(candidate);
        rt->end();
        glError = glGetError();
        ok = reference.size() == kOverheadTestBytes && candidate.size() == kOverheadTestBytes;
    }
    G1SelfTestVerdict v;
    if (ok) {
        for (size_t i = 0; i < kOverheadTestBytes; ++i) {
            const unsigned d = static_cast<unsigned>(std::abs(int(reference[i]) - int(candidate[i])));
            v.nChannelsOver2 += d > 2;
            if (d > v.nMaxDelta)
                v.nMaxDelta = d;
        }
        for (size_t p = 0; p < kOverheadTestBytes; p += 4)
            v.nPainted += reference[p + 1] > kOverheadTestPaintedGreen;
        v.bPass =
            v.nPainted > kOverheadTestMinPainted && v.nChannelsOver2 <= kOverheadTestMaxOver2 && glError == GL_NO_ERROR;
    }
    host::log(host::LogLevel::Info, G1_OVERHEAD_BATCH_TAG,
              "GPU_self_test=%s channels_over2=%u/%u max_delta=%u painted=%u gl_error=%u", v.bPass ? "PASS" : "FAIL",
              v.nChannelsOver2, kOverheadTestBytes, v.nMaxDelta, v.nPainted, glError);
    return v.bPass;
}

// ---- the layers

G1EffectLayer::G1EffectLayer(const char *pName) : m_pName(pName ? pName : ""), m_dLastReportMs(NowMs()) {}

// The name is kept as a pointer, not copied, so the string must outlive the layer. The result is
// autoreleased: the caller adds it to a parent or retains it.
G1EffectLayer *G1EffectLayer::create(const char *pName) {
    G1EffectLayer *p = new G1EffectLayer(pName);
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

void G1EffectLayer::visit() {
    if (!isVisible())
        return;
    // The switch is read at visits 0, 32, 64 and so on; a change can take up to 32 visible frames
    // to show.
    if (m_uVisits++ % G1_EFFECT_PROPERTY_PERIOD == 0)
        m_bBatch = !PropertyOff(G1_EFFECT_LAYER_PROPERTY);
    const auto t0 = std::chrono::steady_clock::now();
    const uint32_t draws0 = eng::drawCallCount();
    G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
    // An empty layer has nothing to batch: no reason to run the self test for it.
    if (!m_bBatch || hasCamera() || hasGrid() || children().empty()) {
        Node::visit();
    } else {
        // Quads left by earlier drawing belong beneath this layer. They must also go out before
        // the self test, which would draw them into its own texture.
        if (batch->QuadCount() > 0)
            batch->Flush();
        if (!batch->EnsureOverheadDrawing()) {
            Node::visit();
        } else {
            // The walk raises the counter that the NPC overhead layer reports, so it is restored
            // to keep effect quads out of that report.
            const unsigned quads = batch->OverheadQuads();
            batch->VisitOverhead(this, eng::AffineTransform(), 0, typeid(eng::Label), true);
            if (batch->QuadCount() > 0)
                batch->Flush();
            batch->OverheadQuads() = quads;
        }
    }
    m_dVisitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++m_uFrames;
    // The engine's global draw counter covers both the batched and the fallback path, so the
    // logged figures can be compared with the switch on and off. 600 draws in 300 frames are
    // logged as 2.0.
    m_uDraws += eng::drawCallCount() - draws0;
    const double now = NowMs();
    if (now - m_dLastReportMs >= G1_EFFECT_REPORT_MS) {
        host::log(host::LogLevel::Info, G1_EFFECT_DRAW_TAG, "layer=%s batch=%d frames=%u draws=%.1f visit_ms=%.3f",
                  m_pName, m_bBatch ? 1 : 0, m_uFrames, m_uFrames ? double(m_uDraws) / m_uFrames : 0.0,
                  m_uFrames ? m_dVisitMs / m_uFrames : 0.0);
        m_uFrames = m_uDraws = 0;
        m_dVisitMs = 0;
        m_dLastReportMs = now;
    }
}

G1NpcOverheadLayer *G1NpcOverheadLayer::create() {
    return eng::createObject<G1NpcOverheadLayer>();
}

void G1NpcOverheadLayer::visit() {
    G1NpcSpriteBatch *batch = G1NpcSpriteBatch::Shared();
    if (!isVisible())
        return;
    // Unlike the effect layers, this one reads its switch at each visit, but not while it has no
    // children.
    if (children().empty() || PropertyOff(G1_NAME_BATCH_PROPERTY) || hasCamera() || hasGrid()) {
        Node::visit();
        return;
    }
    if (batch->QuadCount() > 0)
        batch->Flush();
    if (!batch->EnsureOverheadDrawing()) {
        Node::visit();
        return;
    }
    // Taken after the self test may have run, so the test's draws are not counted.
    const unsigned draws0 = batch->DrawsCount();
    // Name labels have their own class, which the exact type comparison would otherwise send to
    // the engine.
    batch->VisitOverhead(this, eng::AffineTransform(), 0, typeid(G1NpcNameLabel), true);
    if (batch->QuadCount() > 0)
        batch->Flush();
    ++batch->OverheadFrames();
    batch->OverheadDraws() += batch->DrawsCount() - draws0;
    const double now = NowMs();
    if (now - batch->OverheadReportMs() >= G1_EFFECT_REPORT_MS) {
        host::log(host::LogLevel::Info, G1_OVERHEAD_BATCH_TAG, "frames=%u quads=%u draws=%u full_names=1",
                  batch->OverheadFrames(), batch->OverheadQuads(), batch->OverheadDraws());
        // These are totals for the period, not averages, and they live in the shared batch rather
        // than in the layer.
        batch->OverheadFrames() = batch->OverheadQuads() = batch->OverheadDraws() = 0;
        batch->OverheadReportMs() = now;
    }
}
