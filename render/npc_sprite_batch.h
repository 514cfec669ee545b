#pragma once

#include <GLES2/gl2.h>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "platform/engine/geometry.h"
#include "platform/engine/matrix.h"
#include "platform/engine/ref.h"
#include "platform/engine/sprite.h"

namespace eng {
class Node;
class ShaderProgram;
class Texture;
} // namespace eng
class MapContainerNode;

// The outcome of comparing the engine's picture of the self-test scene with the batch's.
struct G1SelfTestVerdict {
    unsigned nChannelsOver2 = 0;
    unsigned nMaxDelta = 0;
    unsigned nPainted = 0;
    bool bPass = false;
};

// One shared batcher of textured quads: up to 256 quads over up to 8 textures per draw call, its
// own program picking the texture per vertex. NPC containers feed it on a stream path (quads
// transformed into the parent's space, consecutive NPCs sharing calls) or a per-node path
// (quads in the container's space, flushed at its end). Anything it cannot do safely falls back
// to the engine's normal drawing without a word. Main thread only.
class G1NpcSpriteBatch : public eng::Ref {
public:
    // The program binds the driver's units up to kMaxTextures. More than 8 cost the renderer more
    // a call than the calls they save (a crowd's names and numbers each have a texture), so 8.
    enum : unsigned { kMaxQuads = 256, kMaxVertices = 1024, kMaxIndices = 1536, kMinTextures = 8, kMaxTextures = 8 };
    // Window of the "G1NpcBatch" and "G1MapDraw" lines.
    static constexpr double kReportWindowMs = 5000;
    // The root re-reads its switch property every this many frames.
    static constexpr unsigned kPropertyPeriod = 32;
    static constexpr const char *kProperty = "debug.g1.npc_batch";
    // "0" leaves the engine's sprites to the engine.
    static constexpr const char *kSpriteProperty = "debug.g1.sprite_batch";
    static constexpr const char *kLogTag = "G1NpcBatch";
    static constexpr int kSelfTestSize = 128;
    static constexpr unsigned kSelfTestBytes = kSelfTestSize * kSelfTestSize * 4;

    struct Vertex {
        float x, y, z, w;
        uint8_t r, g, b, a;
        float u, v;
        float slot;
    };
    static_assert(sizeof(Vertex) == 32, "the vertex layout is given to GL with stride 32");

    // Made on first use (thread-safe) and kept for the process.
    static G1NpcSpriteBatch *Shared();

    // Once per attempt: no program with fewer than kMinTextures units, or when a stage fails.
    bool CreateProgram();
    bool BindSamplers();
    // Draws the pending quads; callers call it only with quads pending.
    void Flush();
    // Appends one quad given in the engine's corner order (tl, bl, tr, br); flushes first when
    // the batch is full or the state differs.
    void AppendQuad(const eng::SpriteQuad &quad, GLuint texture, const eng::BlendFunc &blend, uint32_t serverState,
                    const eng::AffineTransform &t, float zOffset);
    // A sprite's quad, then the sprite's order of arrival back to 0.
    void AppendSprite(eng::Sprite *sprite, const eng::AffineTransform &t, float zOffset);

    // ---- the engine's quads (the HUD, panels, scenery: sprites, nine-slices, colour layers)
    // While on, every such node on the engine's standard programs joins the pending quads under
    // its model-view, so consecutive nodes of one blend share calls; off leaves them to the engine.
    // The map root asks for it each frame; it comes on once the overhead layers' self test has
    // passed (the same program drawing the same kinds of quads), and stays off until then.
    void SetEngineSprites(bool on);
    bool EngineSprites() const { return m_bEngineSprites; }
    // The application went to the background: program and self tests gone, pending quads dropped.
    void Background(eng::Ref *);

    // Draws a map container by the first path that can (stream, per-node, normal).
    void DrawContainer(MapContainerNode *node);
    // Every visible child is a plain engine sprite the batch can draw.
    bool IsBatchable(eng::Node *node) const;
    static bool IsBatchableChild(eng::Node *child);
    // Renders the test scene by the engine and by the path, compares, logs the line.
    bool SelfTest(bool stream);
    static G1SelfTestVerdict ComparePictures(const uint8_t *reference, const uint8_t *candidate, size_t len,
                                             unsigned glError);
    // The 16 x 16 RGBA pattern of test sprite i.
    static void SelfTestTexels(int i, uint8_t out[16 * 16 * 4]);

    // The texture-unit query (tests replace it); null restores the GL query. Returns the old one.
    using UnitQuery = int (*)();
    static UnitQuery SetUnitQuery(UnitQuery query);

    // ---- state, for the root and for tests
    unsigned QuadCount() const { return m_nQuads; }
    unsigned TextureCount() const { return m_nTextures; }
    // The textures one call binds: the driver's units up to kMaxTextures, as the last program made
    // found them (kMinTextures before).
    unsigned TextureUnits() const { return m_nUnits; }
    GLuint TextureName(unsigned i) const { return i < kMaxTextures ? m_Textures[i] : 0; }
    const Vertex &VertexAt(unsigned i) const { return m_Vertices[i < kMaxVertices ? i : 0]; }
    eng::ShaderProgram *Program() const { return m_pProgram; }
    bool CreationAttempted() const { return m_bCreationAttempted; }
    unsigned FrameCounter() const { return m_nFrame; }
    // Returns the value before the addition.
    unsigned AdvanceFrame() { return m_nFrame++; }
    void SetSwitches(bool perNode, bool stream) { m_bPerNodeAllowed = perNode, m_bStreamAllowed = stream; }
    bool PerNodeAllowed() const { return m_bPerNodeAllowed; }
    bool StreamAllowed() const { return m_bStreamAllowed; }
    bool PerNodeTestRun() const { return m_bPerNodeTestRun; }
    bool PerNodeTestPassed() const { return m_bPerNodeTestPassed; }
    bool StreamTestRun() const { return m_bStreamTestRun; }
    bool StreamTestPassed() const { return m_bStreamTestPassed; }
    unsigned NodesCount() const { return m_nNodes; }
    unsigned SpritesCount() const { return m_nSprites; }
    unsigned DrawsCount() const { return m_nDraws; }
    unsigned FallbackCount() const { return m_nFallbacks; }
    // Writes the "G1NpcBatch" window line when due, then zeroes the counters.
    void ReportIfDue(double nowMs);

    // ---- the effect and overhead layers (render/effect_layer.cpp)
    // Batches the subtree of the node (plain nodes, sprites, labels of the engine's or the given
    // label type, position-colour quads); anything else is drawn by the engine between flushes.
    void VisitOverhead(eng::Node *node, const eng::AffineTransform &parent, float zBase, const std::type_info &label,
                       bool root);
    // Renders the overhead test scene in the font by the engine and by the collector, compares,
    // logs the line.
    bool TestOverhead(const char *font);
    // Program (once per attempt) and white texture exist; then the overhead self test has run
    // once (both layer kinds share its result). Whether the collector may draw.
    bool EnsureOverheadDrawing();
    eng::Texture *WhiteTexture() const { return m_pWhiteTexture; }
    bool OverheadTestRun() const { return m_bOverheadTestRun; }
    bool OverheadTestPassed() const { return m_bOverheadTestPassed; }
    unsigned &OverheadQuads() { return m_nOverheadQuads; }
    unsigned &OverheadFrames() { return m_nOverheadFrames; }
    unsigned &OverheadDraws() { return m_nOverheadDraws; }
    double &OverheadReportMs() { return m_dOverheadReportMs; }

    // Back to a new batch's state: program released, white texture dropped, every counter and
    // flag cleared, the background observer registered again (between tests).
    static void ResetShared();

    ~G1NpcSpriteBatch() override;

private:
    // The self tests' reference pictures are the engine's own drawing: no sink meanwhile.
    class EngineDrawingOnly {
    public:
        EngineDrawingOnly() : m_Sink(eng::quadSink()) { eng::setQuadSink(nullptr); }
        ~EngineDrawingOnly() { eng::setQuadSink(m_Sink); }
        EngineDrawingOnly(const EngineDrawingOnly &) = delete;
        EngineDrawingOnly &operator=(const EngineDrawingOnly &) = delete;

    private:
        eng::QuadSink m_Sink;
    };

    G1NpcSpriteBatch();
    void ResetState();
    // Step 1.6 and 3.6 of the container drawing, also used by the self test.
    void StreamDraw(eng::Node *node);
    void PerNodeDraw(eng::Node *node);
    // A program exists, or is made now when not yet attempted.
    bool EnsureProgram();
    // The engine's quad sink: the shared batch takes the node's quads when it can.
    static bool TakeEngineQuads(const eng::Node *node, const eng::SpriteQuad *quads, int count,
                                const eng::Texture *texture, const eng::BlendFunc &blend);
    static void FlushShared();
    // Pending quads forgotten undrawn, the engine's sprites left to the engine.
    void DropPending();
    // Appends under the space the pending quads are in: model-view applied (eye) or not.
    void Append(const eng::SpriteQuad &quad, GLuint texture, const eng::BlendFunc &blend, uint32_t serverState,
                const eng::AffineTransform &t, float zOffset, bool eye);

    Vertex m_Vertices[kMaxVertices];
    uint16_t m_Indices[kMaxIndices];
    GLuint m_Textures[kMaxTextures] = {};
    eng::ShaderProgram *m_pProgram = nullptr;
    eng::Mat4 m_SentMvp;
    bool m_bMvpSent = false;
    GLint m_nMvpLocation = -1;
    // The matrix the pending quads are drawn under: the model-view-projection at the first
    // append, or the projection alone for quads already in eye space.
    eng::Mat4 m_PendingMvp;
    bool m_bEyeSpace = false;
    bool m_bEngineSprites = false;
    const eng::ShaderProgram *m_pStandard = nullptr, *m_pColoured = nullptr;
    unsigned m_nQuads = 0;
    unsigned m_nTextures = 0;
    unsigned m_nUnits = kMinTextures;
    unsigned m_nFrame = 0;
    unsigned m_nNodes = 0, m_nSprites = 0, m_nDraws = 0, m_nFallbacks = 0;
    uint32_t m_uBlendSrc = 0, m_uBlendDst = 0, m_uServerState = 0;
    bool m_bPerNodeAllowed = false;
    bool m_bCreationAttempted = false;
    bool m_bPerNodeTestRun = false;
    bool m_bPerNodeTestPassed = false;
    bool m_bStreamAllowed = false;
    bool m_bStreamTestRun = false;
    bool m_bStreamTestPassed = false;
    double m_dLastReportMs = 0;
    eng::Texture *m_pWhiteTexture = nullptr;
    bool m_bOverheadTestRun = false;
    bool m_bOverheadTestPassed = false;
    unsigned m_nOverheadFrames = 0, m_nOverheadQuads = 0, m_nOverheadDraws = 0;
    double m_dOverheadReportMs = 0;
};
