// The engine against plain GL and plain libpng doing the same work.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <cmath>
#include <png.h>
#include <vector>

#include "platform/engine/defaults.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/image.h"
#include "platform/engine/layer.h"
#include "platform/engine/matrix.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "support/engine_harness.h"
#include "support/picture_writers.h"

namespace {

constexpr int kSprites = 2000;
// Neighbouring sprites never share a texture, since i % 8 changes at each step, so drawing in
// index order needs a texture bind for each of the 2000 sprites.
constexpr int kTextures = 8;

// Needs a current GL context, so callers build the harness first. Each texture carries a reference
// taken here, which the caller gives back with release() before the harness goes.
std::vector<eng::Texture *> MakeTextures() {
    std::vector<eng::Texture *> out;
    for (int i = 0; i < kTextures; ++i) {
        testsupport::Picture p = testsupport::MakeTestPicture(32, 32);
        eng::Texture *t = eng::Texture::createWithRGBA(p.rgba.data(), p.rgba.size(), 32, 32);
        t->retain();
        out.push_back(t);
    }
    return out;
}

// Sprite i: texture i % 8, additive every fifth, spread over the frame.
float PosX(int i) {
    // Centres run from 20 to 1219 across and, in PosY, from 20 to 699 up, inside the 1280 x 720
    // frame. Sprite 40 lands at x = 1480 % 1200 + 20 = 300 and y = 2120 % 680 + 20 = 100.
    return static_cast<float>((i * 37) % 1200 + 20);
}
float PosY(int i) {
    return static_cast<float>((i * 53) % 680 + 20);
}
bool Additive(int i) {
    // One additive sprite and then four normal ones make two blend changes in every five sprites,
    // 800 a frame in index order.
    return i % 5 == 0;
}

void BM_SpriteFrame_ours(benchmark::State &state) {
    testsupport::EngineHarness h(1280, 720, 1280, 720);
    if (!h.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<eng::Texture *> textures = MakeTextures();
    eng::Scene *scene = eng::Scene::create();
    for (int i = 0; i < kSprites; ++i) {
        eng::Sprite *s = eng::Sprite::createWithTexture(textures[i % kTextures]);
        s->setPosition(PosX(i), PosY(i));
        s->setRotation(static_cast<float>(i % 90));
        if (Additive(i))
            s->setBlendFunc(eng::defaults::kBlendAdditive);
        scene->addChild(s);
    }
    h.director().runWithScene(scene);
    // Two frames outside the measure, so first-frame work is not timed.
    h.step(2);
    for (auto _ : state)
        h.step(1); // visit, transform, draw, glFinish
    for (eng::Texture *t : textures)
        t->release();
}

// Draws the same sprites with direct GL calls. The matrices are worked out once before the loop,
// so its time holds state changes, uniforms and draws but no transform work, which the engine's
// frame includes.
void BM_SpriteFrame_ref(benchmark::State &state) {
    testsupport::EngineHarness h(1280, 720, 1280, 720);
    if (!h.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<eng::Texture *> textures = MakeTextures();
    eng::ShaderProgram *prog = eng::ShaderCache::instance().program(eng::ShaderCache::kPositionTextureColor);
    GLint uMvp = prog->uniformLocation(eng::kUniformMVPMatrix);
    // 24 bytes: position at 0, colour at 12, texture coordinates at 16. The attribute pointers
    // below take their stride and offsets from this layout.
    struct V {
        float x, y, z;
        unsigned char c[4];
        float u, v;
    };
    // Triangle strip order: top left, bottom left, top right, bottom right. The quad is centred on
    // the origin so that each matrix turns it about its middle.
    V quad[4] = {{-16, 16, 0, {255, 255, 255, 255}, 0, 0},
                 {-16, -16, 0, {255, 255, 255, 255}, 0, 1},
                 {16, 16, 0, {255, 255, 255, 255}, 1, 0},
                 {16, -16, 0, {255, 255, 255, 255}, 1, 1}};
    std::vector<eng::Mat4> mvps(kSprites);
    const eng::Mat4 &proj = eng::MatrixStack::instance().projection();
    for (int i = 0; i < kSprites; ++i) {
        float r = static_cast<float>(i % 90) * 3.14159265f / 180.0f;
        eng::AffineTransform t;
        t.a = std::cos(r), t.b = -std::sin(r), t.c = std::sin(r), t.d = std::cos(r);
        t.tx = PosX(i), t.ty = PosY(i);
        // The sprite's own transform applies first, then the projection.
        mvps[i] = proj * eng::Mat4::fromAffine(t, 0);
    }
    glUseProgram(prog->program());
    for (int a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Neither start value can match: generated texture names are never 0 and want is 0 or 1.
        // The first sprite of each frame therefore sets both states.
        GLuint bound = 0;
        int blend = -1;
        for (int i = 0; i < kSprites; ++i) {
            int want = Additive(i) ? 1 : 0;
            if (want != blend) {
                glBlendFunc(GL_SRC_ALPHA, want ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
                blend = want;
            }
            GLuint tex = textures[i % kTextures]->name();
            if (tex != bound) {
                glBindTexture(GL_TEXTURE_2D, tex);
                bound = tex;
            }
            glUniformMatrix4fv(uMvp, 1, GL_FALSE, mvps[i].m);
            // The pointers lead to client memory, which GLES2 accepts only while no buffer is
            // bound to GL_ARRAY_BUFFER. quad must stay alive until the draw.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), &quad[0].x);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), &quad[0].c);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), &quad[0].u);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // Waits for the drawing to complete, so its cost falls inside the measured frame, as in
        // the engine's step.
        glFinish();
    }
    // The loop changed program, blend and texture behind the engine's back, so its record of GL
    // state has to be dropped before the engine draws again.
    eng::glstate::invalidateAll();
    for (eng::Texture *t : textures)
        t->release();
}

std::vector<unsigned char> BenchPng() {
    testsupport::Picture p = testsupport::MakeTestPicture(512, 512);
    return testsupport::EncodePng(p);
}

void BM_DecodePng_ours(benchmark::State &state) {
    std::vector<unsigned char> png = BenchPng();
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
    for (auto _ : state) {
        bool ok = eng::Image::decode(png.data(), png.size(), pixels, &w, &h);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_DecodePng_ref(benchmark::State &state) {
    std::vector<unsigned char> png = BenchPng();
    // 512 x 512 pixels of 4 bytes, 1,048,576 in all, allocated once outside the timed loop.
    std::vector<unsigned char> pixels(512 * 512 * 4);
    for (auto _ : state) {
        png_image image{};
        // libpng's simplified API wants the struct zeroed and the version set before reading
        // begins.
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Set after the header is read, because that call fills in the file's own format; the
        // finishing call then converts to RGBA. Its row stride of 0 means tightly packed rows,
        // here 2048 bytes each.
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(BM_SpriteFrame_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteFrame_ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng_ref)->Unit(benchmark::kMillisecond);
