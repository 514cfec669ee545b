// The root's draw of 200 NPC containers of 7 sprites over 7 shared textures on the stream path
// (1,400 quads, 22 draw calls), against a raw GL loop writing the same transformed quads into a
// client array and issuing the same draw calls with the same binds. Main-thread CPU time, with
// glFinish after each draw.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <ctime>
#include <vector>

#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/matrix.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite.h"
#include "render/map_node.h"
#include "render/map_node_root.h"
#include "render/npc_sprite_batch.h"
#include "support/world_scene.h"

namespace {

// Times the drawing of one fixed crowd of layered sprites in two ways, through the map node root
// and through plain GL calls. Crowd fills the NPC layer of a WorldScene, and one frame runs before
// either timed loop. The measured side repaints the containers off the clock and then times a
// visit of the root. The reference flattens the same sprites into a list of quads once, then times
// transforming, binding and drawing them. Both hand in their own seconds, so both are registered
// with manual time.
constexpr int kContainers = 200;
constexpr int kParts = 7;

// Reads CPU time used by the calling thread, so time it spends asleep, for instance while glFinish
// waits, is not counted. Only the difference of two readings is meaningful.
double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Crowd {
    std::vector<eng::Texture *> textures;
    std::vector<MapContainerNode *> containers;

    explicit Crowd(testsupport::WorldScene &w) {
        // One texture per part, shared by the whole crowd. The colour sums stay within a byte: for
        // the last part, i = 6, red is 220 and blue is 50.
        for (int i = 0; i < kParts; ++i)
            textures.push_back(testsupport::SolidTexture(static_cast<uint8_t>(40 + 30 * i), 120,
                                                         static_cast<uint8_t>(200 - 25 * i), 255, 16, 24));
        for (int n = 0; n < kContainers; ++n) {
            MapContainerNode *c = MapContainerNode::create();
            // The container number is shifted past the low 16 bits to sit beside the kind, and it
            // counts from 1, so it is not zero even for the first container.
            c->setTag64(kMapNodeKindNpc | (static_cast<int64_t>(n + 1) << 16));
            c->setPosition(static_cast<float>((n % 20) * 12), static_cast<float>((n / 20) * 24));
            for (int i = 0; i < kParts; ++i) {
                eng::Sprite *s = eng::Sprite::createWithTexture(textures[static_cast<size_t>(i)]);
                s->setPosition(static_cast<float>(2 * i), static_cast<float>(i % 3));
                // Sorting by i % 3 gives the parts as 0, 3, 6, 1, 4, 2, 5 when ties keep the order
                // of adding, so neighbouring quads do not share a texture.
                c->addChild(s, i % 3);
            }
            w.m_pNpcLayer->addChild(c);
            containers.push_back(c);
        }
    }
    void paint() {
        for (MapContainerNode *c : containers)
            c->refreshRender();
    }
};

void BM_NpcStreamDraw_ours(benchmark::State &state) {
    testsupport::WorldScene w;
    Crowd crowd(w);
    // The first frame runs the self test.
    w.frame({}, [&] { crowd.paint(); });
    uint32_t draws = 0;
    for (auto _ : state) {
        // Repainting stays before the first clock reading, so the result holds only the visit and
        // glFinish.
        crowd.paint();
        eng::MatrixStack::instance().loadIdentity();
        // Cleared on each pass, so draws ends as the count of the last frame and not a running
        // total.
        eng::resetDrawCalls();
        const double t0 = ThreadCpuSeconds();
        w.m_pMapNodeRoot->visit();
        glFinish();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
        draws = eng::drawCallCount();
    }
    state.counters["draws"] = draws;
}
BENCHMARK(BM_NpcStreamDraw_ours)->UseManualTime();

void BM_NpcStreamDraw_ref(benchmark::State &state) {
    testsupport::WorldScene w;
    Crowd crowd(w);
    w.frame({}, [&] { crowd.paint(); });
    eng::ShaderProgram *program = G1NpcSpriteBatch::Shared()->Program();
    if (!program) {
        state.SkipWithError("no batch program");
        return;
    }
    // Each quad: its local corners and its affine transform into the layer's space.
    struct Quad {
        eng::SpriteQuad q;
        eng::AffineTransform t;
        GLuint texture;
    };
    std::vector<Quad> quads;
    for (MapContainerNode *c : crowd.containers) {
        // The list copies the children in the order found, which fixes both the drawing order and
        // the order in which texture units fill, so they must be sorted first.
        c->sortAllChildren();
        for (eng::Node *n : c->children()) {
            // The cast relies on the containers holding nothing but sprites, which is all that
            // Crowd adds.
            eng::Sprite *s = static_cast<eng::Sprite *>(n);
            quads.push_back(
                {s->quad(), c->nodeToParentTransform().concat(s->nodeToParentTransform()), s->texture()->name()});
        }
    }
    std::vector<G1NpcSpriteBatch::Vertex> vertices(G1NpcSpriteBatch::kMaxVertices);
    std::vector<uint16_t> indices(G1NpcSpriteBatch::kMaxIndices);
    // The index pattern is the same for every batch, so it is built once. Quad 2 starts at vertex
    // 8 and gives 8, 9, 10 and 10, 9, 11. With corners written as bottom left, bottom right, top
    // left, top right, both triangles wind the same way. Changing the corner order below means
    // changing this too.
    for (unsigned q = 0; q < G1NpcSpriteBatch::kMaxQuads; ++q) {
        const uint16_t v = static_cast<uint16_t>(4 * q);
        uint16_t *p = &indices[q * 6];
        p[0] = v, p[1] = v + 1, p[2] = v + 2, p[3] = v + 2, p[4] = v + 1, p[5] = v + 3;
    }
    const GLint uMvp = glGetUniformLocation(program->program(), eng::kUniformMVPMatrix);
    uint32_t draws = 0;
    for (auto _ : state) {
        eng::MatrixStack::instance().loadIdentity();
        const double t0 = ThreadCpuSeconds();
        glUseProgram(program->program());
        const eng::Mat4 mvp = eng::MatrixStack::instance().mvp();
        glUniformMatrix4fv(uMvp, 1, GL_FALSE, mvp.m);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        draws = 0;
        // A batch takes up to kMaxQuads quads and the last one takes the remainder, so the vertex
        // array is refilled from its start each time.
        for (size_t first = 0; first < quads.size(); first += G1NpcSpriteBatch::kMaxQuads) {
            const size_t n = std::min<size_t>(G1NpcSpriteBatch::kMaxQuads, quads.size() - first);
            // Units in order of first use, as a batch fills them.
            GLuint units[G1NpcSpriteBatch::kMaxTextures];
            size_t used = 0;
            for (size_t k = 0; k < n; ++k) {
                const Quad &q = quads[first + k];
                // A linear search finds the texture among those already used in this batch. Its
                // position is both the unit it is bound to below and the slot number stored in the
                // vertices. The search adds entries without a limit, so kParts must not exceed
                // kMaxTextures.
                size_t slot = 0;
                while (slot < used && units[slot] != q.texture)
                    ++slot;
                if (slot == used)
                    units[used++] = q.texture;
                G1NpcSpriteBatch::Vertex *v = &vertices[k * 4];
                for (const eng::QuadVertex *c : {&q.q.bl, &q.q.br, &q.q.tl, &q.q.tr}) {
                    v->x = q.t.a * c->x + q.t.c * c->y + q.t.tx;
                    v->y = q.t.b * c->x + q.t.d * c->y + q.t.ty;
                    v->z = c->z;
                    v->w = 1;
                    v->r = c->color.r, v->g = c->color.g, v->b = c->color.b, v->a = c->color.a;
                    v->u = c->u, v->v = c->v;
                    v->slot = static_cast<float>(slot);
                    ++v;
                }
            }
            // With no buffer bound, GL takes the pointers below as client memory; with one bound,
            // it would read them as offsets into that buffer. Client arrays are read during the
            // draw call, so the next batch may overwrite them.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            for (size_t i = 0; i < used; ++i) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
                glBindTexture(GL_TEXTURE_2D, units[i]);
            }
            const unsigned char *base = reinterpret_cast<const unsigned char *>(vertices.data());
            constexpr GLsizei kStride = sizeof(G1NpcSpriteBatch::Vertex);
            for (GLuint a = 0; a < 4; ++a)
                glEnableVertexAttribArray(a);
            // Offsets follow the vertex layout: four position floats fill bytes 0 to 15, four
            // colour bytes start at 16, two texture coordinates at 20 and the slot at 28. Colour
            // is normalised, so 255 arrives as 1.0. A change to Vertex must be repeated here.
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kStride, base + 0);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, base + 16);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride, base + 20);
            glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, kStride, base + 28);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, indices.data());
            glDisableVertexAttribArray(3);
            glActiveTexture(GL_TEXTURE0);
            ++draws;
        }
        glFinish();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
    }
    // The engine's cache no longer knows what is bound.
    eng::glstate::invalidateAll();
    state.counters["draws"] = draws;
}
BENCHMARK(BM_NpcStreamDraw_ref)->UseManualTime();

} // namespace
