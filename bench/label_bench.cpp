// A label taking a new 40-character Vietnamese text and drawing it (glyph cache warm), against
// FreeType rendering the same 40 glyphs into a bitmap itself.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <GLES2/gl2.h>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/file_utils.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/ref.h"
#include "platform/engine/utf8.h"
#include "support/engine_harness.h"

namespace {

constexpr const char *kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kSize = 16;

// 40 code points each; alternated so every set is a change.
const char *const kTexts[2] = {"Đang hoán binh... 3 giây. Nhạc nền(50) x", "Nhập nội dung tài khoản người chơi mới ạ"};

void BM_LabelSetText_ours(benchmark::State &state) {
    testsupport::EngineHarness h(256, 256, 256, 256);
    if (!h.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    eng::Scene *scene = eng::Scene::create();
    eng::Label *label = eng::Label::create(kTexts[1], ".Arial", kSize);
    label->setAnchorPoint(eng::Vec2(0, 0));
    scene->addChild(label);
    h.director().runWithScene(scene);
    h.step();
    // The label alone: the director's clear and swap are no part of what is measured.
    h.director().setProjection2D();
    int i = 0;
    for (auto _ : state) {
        label->setString(kTexts[i++ & 1]);
        label->visit();              // issued; Mesa flushes its command buffer by itself
        eng::drainAutoreleasePool(); // what the frame's end does
    }
}
BENCHMARK(BM_LabelSetText_ours)->Unit(benchmark::kMicrosecond);

void BM_LabelSetText_ref(benchmark::State &state) {
    std::vector<unsigned char> bytes;
    if (!eng::FileUtils::instance().readWholeFile(kFont, bytes)) {
        state.SkipWithError("no font");
        return;
    }
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, kSize);
    std::vector<uint32_t> cps[2] = {eng::utf8Decode(kTexts[0]), eng::utf8Decode(kTexts[1])};
    std::vector<unsigned char> bitmap(static_cast<size_t>(512) * 32);
    int i = 0;
    for (auto _ : state) {
        const std::vector<uint32_t> &text = cps[i++ & 1];
        int pen = 0;
        for (uint32_t cp : text) {
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER))
                continue;
            const FT_Bitmap &bm = face->glyph->bitmap;
            for (unsigned y = 0; y < bm.rows && y < 32; ++y)
                for (unsigned x = 0; x < bm.width; ++x) {
                    int tx = pen + face->glyph->bitmap_left + static_cast<int>(x);
                    if (tx >= 0 && tx < 512) {
                        unsigned char &d = bitmap[y * 512 + static_cast<unsigned>(tx)];
                        d = std::max(d, bm.buffer[static_cast<int>(y) * bm.pitch + static_cast<int>(x)]);
                    }
                }
            pen += static_cast<int>(face->glyph->advance.x >> 6);
        }
        benchmark::DoNotOptimize(bitmap.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_LabelSetText_ref)->Unit(benchmark::kMicrosecond);

} // namespace
