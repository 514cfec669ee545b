// Pixels drawn by the engine on Mesa, frame = design = 256 x 256, one unit per pixel.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <cstring>
#include <vector>

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/image.h"
#include "platform/engine/layer.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/picture_writers.h"

namespace {

using eng::Color4B;
using eng::Sprite;
using eng::Texture;
using testsupport::Pixel;

// Builds a w x h texture with the same RGBA value in each texel. Its name, blend function and
// filter can still be changed by the caller.
Texture *SolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a, int w = 8, int h = 8) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    Texture *t = Texture::createWithRGBA(px.data(), px.size(), w, h);
    // Nearest filtering keeps texel edges sharp, which the exact comparisons with tolerance 0 rely
    // on.
    t->setFilter(Texture::Filter::Nearest);
    return t;
}

// 4 x 4 texels of 16 distinct colours, top row first.
std::vector<unsigned char> SixteenColours() {
    std::vector<unsigned char> px(64);
    for (int i = 0; i < 16; ++i) {
        // Red rises by 16 per texel, from 8 to 248, so no two texels match. Green falls from 255
        // to 15, and blue repeats along a row as 0, 60, 120, 180. A swapped row, column or channel
        // therefore changes the picture.
        px[i * 4 + 0] = static_cast<unsigned char>(16 * i + 8);
        px[i * 4 + 1] = static_cast<unsigned char>(255 - 16 * i);
        px[i * 4 + 2] = static_cast<unsigned char>((i % 4) * 60);
        px[i * 4 + 3] = 255;
    }
    return px;
}

// Gives each test its own engine harness and a running empty scene. The members are public because
// the case table further down reaches them from captureless lambdas through a reference to the
// fixture.
class RenderTest : public ::testing::Test {
public:
    testsupport::EngineHarness h{256, 256, 256, 256};
    eng::Scene *scene = nullptr;
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so tests can use the scene
        // without checking it.
        ASSERT_TRUE(h.ok());
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
    }
    Sprite *AddSprite(Texture *t, float x, float y, int z = 0, float scale = 1) {
        Sprite *s = Sprite::createWithTexture(t);
        // With the anchor at the bottom-left corner, the position is the first pixel covered. An 8
        // x 8 sprite at (100, 100) then fills 100..107 on both axes.
        s->setAnchorPoint(eng::Vec2(0, 0));
        s->setPosition(x, y);
        s->setScale(scale);
        scene->addChild(s, z);
        return s;
    }
    // Colour only: the frame's alpha follows the blend function, not what is shown.
    void ExpectPixel(int x, int y, Pixel want, int tol, const char *name) {
        std::string why;
        EXPECT_TRUE(h.expectRect(x, y, 1, 1, want, tol, name, &why, false)) << why;
    }
};

TEST_F(RenderTest, TexelsFillTheirScreenPixelsUprightAndFlipped) {
    std::vector<unsigned char> px = SixteenColours();
    Texture *t = Texture::createWithRGBA(px.data(), px.size(), 4, 4);
    t->setFilter(Texture::Filter::Nearest);
    // Scale 2 turns the 4 texels into 8 pixels: x 10..17 and y 20..27.
    Sprite *s = AddSprite(t, 10, 20, 0, 2);
    struct Case {
        bool fx, fy;
        const char *name;
    } cases[] = {{false, false, "texels_upright"}, {true, false, "texels_flip_x"}, {false, true, "texels_flip_y"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s->setFlippedX(c.fx);
        s->setFlippedY(c.fy);
        h.step(1);
        for (int ty = 0; ty < 4; ++ty)
            for (int tx = 0; tx < 4; ++tx) {
                // Screen column tx shows source column 3 - tx when flipped, so column 0 shows
                // texel 3. Rows work the same way.
                int sx = c.fx ? 3 - tx : tx, sy = c.fy ? 3 - ty : ty;
                const unsigned char *p = &px[(sy * 4 + sx) * 4];
                // Texel row 0 is the top row: screen rows 26..27 (GL counts from the bottom).
                int x0 = 10 + tx * 2, y0 = 20 + (3 - ty) * 2;
                std::string why;
                EXPECT_TRUE(h.expectRect(x0, y0, 2, 2, Pixel{p[0], p[1], p[2], 255}, 0, c.name, &why))
                    << "texel " << tx << "," << ty << ": " << why;
            }
        // These two pixels lie just left of the bottom row and just right of the top row. They
        // must stay black, or the sprite is shifted or too wide.
        ExpectPixel(9, 20, Pixel{0, 0, 0, 255}, 0, c.name);
        ExpectPixel(18, 27, Pixel{0, 0, 0, 255}, 0, c.name);
    }
}

TEST_F(RenderTest, BlendingAndOrderTable) {
    // Each case builds a fresh scene and reads the centre of the overlap.
    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas cannot capture and receive the fixture as an
        // argument.
        void (*build)(RenderTest &);
        Pixel want;
        int tol;
    } cases[] = {
        {"red_z1_over_blue",
         [](RenderTest &t) {
             // Red is added first yet must end on top, so z has to win over the order of adding.
             t.AddSprite(SolidTexture(255, 0, 0, 255), 100, 100, 1);
             t.AddSprite(SolidTexture(0, 0, 255, 255), 100, 100, 0);
         },
         Pixel{255, 0, 0, 255}, 0},
        {"reordered_blue_over_red",
         [](RenderTest &t) {
             Sprite *red = t.AddSprite(SolidTexture(255, 0, 0, 255), 100, 100, 1);
             t.AddSprite(SolidTexture(0, 0, 255, 255), 100, 100, 0);
             // A frame is drawn before the reorder, so children that were already sorted have to
             // be sorted again.
             t.h.step();
             t.scene->reorderChild(red, -1);
         },
         Pixel{0, 0, 255, 255}, 0},
        {"equal_z_later_on_top",
         [](RenderTest &t) {
             t.AddSprite(SolidTexture(255, 0, 0, 255), 100, 100);
             t.AddSprite(SolidTexture(0, 255, 0, 255), 100, 100);
         },
         Pixel{0, 255, 0, 255}, 0},
        {"white_half_opacity_on_black",
         [](RenderTest &t) { t.AddSprite(SolidTexture(255, 255, 255, 255), 100, 100)->setOpacity(128); },
         Pixel{128, 128, 128, 255}, 1},
        {"colour_layer_half_red_over_blue",
         [](RenderTest &t) {
             t.AddSprite(SolidTexture(0, 0, 255, 255), 100, 100);
             // Alpha 128 keeps 127/255 of what is below: red becomes 128 and blue 127. The 64 x 64
             // layer covers the whole sprite.
             auto *l = eng::ColorLayer::create(Color4B(255, 0, 0, 128), 64, 64);
             l->setIgnoreAnchorPointForPosition(true);
             l->setPosition(90, 90);
             t.scene->addChild(l, 5);
         },
         Pixel{128, 0, 127, 255}, 1},
        {"additive_red_over_blue",
         [](RenderTest &t) {
             t.AddSprite(SolidTexture(0, 0, 255, 255), 100, 100);
             Texture *red = SolidTexture(255, 0, 0, 255);
             // Additive blending does not dim what lies below, so blue stays at 255 while red adds
             // 128.
             red->setBlendFunc(eng::defaults::kBlendAdditive);
             t.AddSprite(red, 100, 100, 1)->setOpacity(128);
         },
         Pixel{128, 0, 255, 255}, 1},
        {"white_tinted_red",
         [](RenderTest &t) {
             t.AddSprite(SolidTexture(255, 255, 255, 255), 100, 100)->setColor(eng::Color3B(255, 0, 0));
         },
         Pixel{255, 0, 0, 255}, 0},
        {"vertex_z_hides_nothing",
         [](RenderTest &t) {
             // The vertex z values are set against the drawing order, and two corners are pulled
             // out of plane. Blue must still win, since child order decides and not depth.
             t.AddSprite(SolidTexture(255, 0, 0, 255), 100, 100, 0)->setVertexZ(1000);
             Sprite *b = t.AddSprite(SolidTexture(0, 0, 255, 255), 100, 100, 1);
             b->setVertexZ(-1000);
             b->quad().tl.z = b->quad().br.z = 20;
         },
         Pixel{0, 0, 255, 255}, 0},
        {"hidden_draws_nothing",
         [](RenderTest &t) { t.AddSprite(SolidTexture(255, 255, 255, 255), 100, 100)->setVisible(false); },
         Pixel{0, 0, 0, 255}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The builders add to the fixture's scene member, so it must point to the new scene before
        // they run.
        scene = eng::Scene::create();
        h.director().replaceScene(scene);
        // One frame runs on the empty scene before the case adds its nodes; the next step draws
        // them.
        h.step();
        c.build(*this);
        h.step();
        // 104 is the middle of the 8 pixels that start at 100.
        ExpectPixel(104, 104, c.want, c.tol, c.name);
    }
}

TEST_F(RenderTest, StandardProgramsAreComparableByPointer) {
    eng::ShaderCache &sc = eng::ShaderCache::instance();
    Sprite *s = AddSprite(SolidTexture(1, 1, 1, 255), 0, 0);
    auto *l = eng::ColorLayer::create(Color4B(1, 2, 3, 4));
    EXPECT_EQ(s->shaderProgram(), sc.program(eng::ShaderCache::kPositionTextureColor));
    EXPECT_EQ(l->shaderProgram(), sc.program(eng::ShaderCache::kPositionColor));
    // A bare node draws nothing itself and has no program.
    EXPECT_EQ(eng::Node::create()->shaderProgram(), nullptr);
    // The alpha given to the layer becomes its opacity, and the other three values its colour.
    EXPECT_EQ(l->displayedOpacity(), 4);
    EXPECT_EQ(l->displayedColor(), eng::Color3B(1, 2, 3));
}

TEST_F(RenderTest, DrawCallCounter) {
    Sprite *hidden = AddSprite(SolidTexture(255, 255, 255, 255), 0, 0);
    hidden->setVisible(false);
    h.step();
    EXPECT_EQ(eng::drawCallCount(), 0u);
    for (int i = 0; i < 3; ++i)
        AddSprite(SolidTexture(255, 255, 255, 255), 10.0f * i, 0);
    scene->addChild(eng::ColorLayer::create(Color4B(0, 255, 0, 255), 10, 10), -1);
    h.step();
    // Three visible sprites, each with its own texture, and one colour layer make four calls. The
    // hidden sprite adds none.
    EXPECT_EQ(eng::drawCallCount(), 4u);
}

TEST_F(RenderTest, ClipToViewCullsOnlyWhollyOutsideSprites) {
    // The frame is 256 wide. This sprite starts at 300 and is wholly outside, while the next
    // covers 252..259 and straddles the edge.
    Sprite *out = AddSprite(SolidTexture(255, 0, 0, 255), 300, 10);
    out->clipToView(1.0f);
    Sprite *edge = AddSprite(SolidTexture(0, 255, 0, 255), 252, 10);
    edge->clipToView(1.0f);
    // With 0.5 read as half of the 8 units, the sprite shrinks to x 252..255 and y 10..13, which
    // still contains the pixel checked below.
    edge->setVertexRect(eng::Rect(0, 0, 0.5f, 0.5f));
    h.step();
    EXPECT_EQ(eng::drawCallCount(), 1u);
    ExpectPixel(253, 12, Pixel{0, 255, 0, 255}, 0, "clip_edge");
}

// Game code binds its own textures with raw GL; after forgetting the unit the sprite draws its own.
TEST_F(RenderTest, RawBindThenForgetUnitDrawsOwnTexture) {
    Texture *green = SolidTexture(0, 255, 0, 255);
    AddSprite(green, 50, 50);
    h.step();
    ExpectPixel(52, 52, Pixel{0, 255, 0, 255}, 0, "raw_before");
    Texture *red = SolidTexture(255, 0, 0, 255);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, red->name());
    // Unit 3 is left active and the array buffer unbound, as game code might do. The next frame
    // has to draw correctly from that state.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, red->name());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Binding behind the engine's back leaves its record of the unit out of date. Without this
    // call it could take green as still bound and draw with red.
    eng::glstate::forgetUnit(0);
    eng::glstate::forgetUnit(3);
    h.step();
    ExpectPixel(52, 52, Pixel{0, 255, 0, 255}, 0, "raw_after_forget");
}

// A rectangle stored a quarter turn clockwise in its texture shows upright.
TEST_F(RenderTest, RotatedRectangleShowsUpright) {
    const unsigned char px[8] = {255, 0, 0, 255, 0, 0, 255, 255}; // red | blue, one row
    Texture *t = Texture::createWithRGBA(px, sizeof(px), 2, 1);
    t->setFilter(Texture::Filter::Nearest);
    Sprite *s = Sprite::create();
    s->setTexture(t);
    // The rectangle gives the upright size, 1 x 2, although the texels lie as 2 x 1. A clockwise
    // turn moves the top to the right, so blue, the right texel, belongs on top.
    s->setTextureRect(eng::Rect(0, 0, 1, 2), true, eng::Size(1, 2));
    s->setAnchorPoint(eng::Vec2(0, 0));
    s->setPosition(40, 40);
    s->setScale(4);
    scene->addChild(s);
    h.step();
    EXPECT_EQ(s->contentSize(), eng::Size(1, 2));
    // Scale 4 makes the sprite 4 x 8 pixels from (40, 40): y 44..47 is the top half and 40..43 the
    // bottom half.
    ExpectPixel(41, 46, Pixel{0, 0, 255, 255}, 0, "rotated_top");
    ExpectPixel(41, 41, Pixel{255, 0, 0, 255}, 0, "rotated_bottom");
}

// A trimmed frame draws where its rectangle lay in the untrimmed picture: the same pixels as the
// whole picture, upright and flipped, from a plain texture and from a rotated one.
TEST_F(RenderTest, TrimmedFrameDrawsAtItsOffset) {
    const int W = 16, H = 12, L = 9, T = 2, TW = 5, TH = 3;
    testsupport::Picture whole = testsupport::MakeTrimmablePicture(W, H, L, T, TW, TH);
    testsupport::Picture trimmed = testsupport::CropPicture(whole, L, T, TW, TH);
    auto upload = [](const testsupport::Picture &p) {
        Texture *t = Texture::createWithRGBA(p.rgba.data(), p.rgba.size(), p.width, p.height);
        t->setFilter(Texture::Filter::Nearest);
        return t;
    };
    // The rectangle's centre from the picture's centre, x right and y up.
    const eng::Vec2 off(L + TW / 2.0f - W / 2.0f, H / 2.0f - (T + TH / 2.0f));
    eng::SpriteFrame *plain =
        eng::SpriteFrame::create(upload(trimmed), eng::Rect(0, 0, TW, TH), false, off, eng::Size(W, H));
    // The stored picture is TH x TW after the turn, but the rectangle still names the upright TW x
    // TH.
    eng::SpriteFrame *turned = eng::SpriteFrame::create(upload(testsupport::RotateClockwise(trimmed)),
                                                        eng::Rect(0, 0, TW, TH), true, off, eng::Size(W, H));
    // The untrimmed picture is the reference. At scale 2 it covers 32 x 24 pixels, so the three
    // sprites at x 10, 60 and 110 do not touch.
    Sprite *ref = AddSprite(upload(whole), 10, 10, 0, 2);
    Sprite *sprites[2] = {Sprite::createWithSpriteFrame(plain), Sprite::createWithSpriteFrame(turned)};
    for (int i = 0; i < 2; ++i) {
        Sprite *s = sprites[i];
        s->setAnchorPoint(eng::Vec2(0, 0));
        s->setPosition(60.0f + 50 * i, 10);
        s->setScale(2);
        scene->addChild(s);
        // Content size is that of the untrimmed picture, so anchors and layout do not change when
        // a frame is trimmed.
        EXPECT_EQ(s->contentSize(), eng::Size(W, H));
        EXPECT_EQ(s->offsetPosition(), off);
    }
    struct Case {
        bool fx, fy;
        const char *name;
    } cases[] = {{false, false, "offset_upright"}, {true, false, "offset_flip_x"}, {false, true, "offset_flip_y"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A flip has to mirror the offset as well as the texels: flipped in x, the rectangle's
        // centre moves from 3.5 right of the middle to 3.5 left.
        for (Sprite *s : {ref, sprites[0], sprites[1]})
            s->setFlippedX(c.fx), s->setFlippedY(c.fy);
        h.step();
        std::vector<Pixel> want = h.readPixels(10, 10, 2 * W, 2 * H);
        int lit = 0;
        for (const Pixel &p : want)
            lit += p.r || p.g || p.b;
        // Guards against two black areas comparing as equal. The rectangle covers 4 x 5 x 3 = 60
        // pixels, and the 4 subtracted allow one black texel.
        ASSERT_GE(lit, 4 * TW * TH - 4) << "the picture shows";
        for (int i = 0; i < 2; ++i) {
            std::vector<Pixel> got = h.readPixels(60 + 50 * i, 10, 2 * W, 2 * H);
            int diff = 0;
            for (size_t k = 0; k < got.size(); ++k)
                diff += got[k].r != want[k].r || got[k].g != want[k].g || got[k].b != want[k].b;
            EXPECT_EQ(diff, 0) << (i ? "rotated" : "plain");
            // The picture is written on a mismatch, to show what was drawn.
            if (diff)
                h.writeFramePng(testsupport::TestOutputDir() + "/" + c.name + ".png");
        }
    }
    sprites[0]->setTextureRect(eng::Rect(0, 0, TW, TH));
    EXPECT_EQ(sprites[0]->offsetPosition(), eng::Vec2()) << "a rectangle set by hand has no offset";
}

TEST_F(RenderTest, FramePngIsTheReadBackTopRowFirst) {
    auto *l = eng::ColorLayer::create(Color4B(0, 255, 0, 255), 256, 10); // bottom band
    scene->addChild(l);
    h.step();
    testsupport::TempDir dir;
    ASSERT_TRUE(h.writeFramePng(dir.file("frame.png")));
    std::vector<unsigned char> bytes = testsupport::ReadFile(dir.file("frame.png"));
    eng::Image img;
    ASSERT_TRUE(img.initWithData(bytes.data(), bytes.size()));
    ASSERT_EQ(img.width(), 256);
    std::vector<Pixel> back = h.readPixels(0, 0, 256, 256);
    for (int y = 0; y < 256; y += 5) {
        // Frame row y counts from the bottom and image rows from the top, so row 0 is compared
        // with image row 255. Comparing whole rows with memcmp relies on Pixel being four packed
        // bytes in RGBA order.
        const unsigned char *row = &img.pixels()[static_cast<size_t>(255 - y) * 256 * 4];
        ASSERT_EQ(std::memcmp(row, &back[static_cast<size_t>(y) * 256], 256 * 4), 0) << "row " << y;
    }
    // The green band fills frame rows 0..9, so the first pixel read back is green.
    EXPECT_EQ(back[0].g, 255);
    EXPECT_EQ(img.pixels()[1], 0); // top row first: the top is black
}

TEST_F(RenderTest, QuadCornersOrderAndDepthsSurviveChanges) {
    std::vector<unsigned char> px(64 * 32 * 4, 255);
    Texture *t = Texture::createWithRGBA(px.data(), px.size(), 64, 32);
    Sprite *s = Sprite::createWithTexture(t, eng::Rect(16, 8, 32, 16));
    // A reference to the sprite's live quad, not a copy. The checks at the end see the changes
    // made through the setters.
    const eng::SpriteQuad &q = s->quad();
    struct Corner {
        const eng::QuadVertex &v;
        float x, y, u, v_;
    } corners[] = {
        {q.tl, 0, 16, 16.0f / 64, 8.0f / 32},
        {q.bl, 0, 0, 16.0f / 64, 24.0f / 32},
        {q.tr, 32, 16, 48.0f / 64, 8.0f / 32},
        {q.br, 32, 0, 48.0f / 64, 24.0f / 32},
    };
    for (const Corner &c : corners) {
        EXPECT_FLOAT_EQ(c.v.x, c.x);
        EXPECT_FLOAT_EQ(c.v.y, c.y);
        EXPECT_FLOAT_EQ(c.v.u, c.u);
        EXPECT_FLOAT_EQ(c.v.v, c.v_);
    }
    EXPECT_EQ(s->contentSize(), eng::Size(32, 16));

    eng::SpriteQuad &m = s->quad();
    // Four different depths, so a setter that resets them or swaps them between corners is caught.
    // The setters below may rewrite position, texture coordinates and colour, but not z.
    m.tl.z = 10, m.bl.z = -5, m.tr.z = 3, m.br.z = 7;
    s->setTextureRect(eng::Rect(0, 0, 8, 8));
    s->setColor(eng::Color3B(1, 2, 3));
    s->setOpacity(9);
    s->setFlippedX(true);
    s->setFlippedY(true);
    EXPECT_FLOAT_EQ(q.tl.z, 10);
    EXPECT_FLOAT_EQ(q.bl.z, -5);
    EXPECT_FLOAT_EQ(q.tr.z, 3);
    EXPECT_FLOAT_EQ(q.br.z, 7);
    EXPECT_EQ(q.br.color, Color4B(1, 2, 3, 9));
    // Flipping exchanges texture coordinates and leaves the corners in place: the right edge stays
    // at 8, the width of the new rectangle.
    EXPECT_FLOAT_EQ(q.tr.x, 8);
    EXPECT_FLOAT_EQ(q.tl.u, 8.0f / 64); // flipped x: the top-left corner shows the right edge
}

} // namespace

namespace {

// Design units to frame pixels: fixed width doubles both axes and shows a taller visible area.
TEST(RenderResolution, FixedWidthScalesDesignUnitsToPixels) {
    // 512 / 256 gives a scale of 2. The frame's 384 pixels are then 192 units high, more than the
    // 144 of the design.
    testsupport::EngineHarness h(512, 384, 256, 144, eng::ResolutionPolicy::FixedWidth);
    ASSERT_TRUE(h.ok());
    ASSERT_FLOAT_EQ(h.director().visibleSize().height, 192);
    eng::Scene *scene = eng::Scene::create();
    h.director().runWithScene(scene);
    Sprite *s = Sprite::createWithTexture(SolidTexture(255, 255, 0, 255));
    // The top-right corner of the visible area, in engine coordinates.
    s->setAnchorPoint(eng::Vec2(1, 1));
    // Anchored at its top-right corner, the 8-unit sprite ends at the visible corner and covers 16
    // x 16 pixels there: x 496..511, y 368..383.
    s->setPosition(256, 192);
    scene->addChild(s);
    h.step();
    std::string why;
    EXPECT_TRUE(h.expectRect(512 - 16, 384 - 16, 16, 16, Pixel{255, 255, 0, 255}, 0, "fixed_width_in", &why, false))
        << why;
    // The pixel diagonally outside, (495, 367), must be black, which bounds the scale from above.
    EXPECT_TRUE(h.expectRect(512 - 17, 384 - 17, 1, 1, Pixel{0, 0, 0, 255}, 0, "fixed_width_out", &why, false)) << why;
}

} // namespace

namespace {

TEST(RenderHarness, FailedCompareWritesTheFrame) {
    testsupport::EngineHarness h(32, 32);
    ASSERT_TRUE(h.ok());
    h.director().runWithScene(eng::Scene::create());
    h.step();
    testsupport::TempDir dir;
    // Sends the failure picture to a temporary directory. The variable is removed straight after
    // the compare, so pictures from later failures do not land there.
    setenv("TEST_OUTPUT_DIR", dir.path().c_str(), 1);
    std::string why;
    // The frame is black and red is wanted, so this compare fails on purpose. The result is kept
    // in a variable because failure is the expected outcome.
    bool same = h.expectRect(0, 0, 4, 4, Pixel{255, 0, 0, 255}, 2, "wrong", &why);
    unsetenv("TEST_OUTPUT_DIR");
    EXPECT_FALSE(same);
    // The path is made of the output directory, the suite and test name, and the name passed to
    // the compare. The message must contain it.
    std::string file = dir.path() + "/RenderHarness.FailedCompareWritesTheFrame/wrong.png";
    EXPECT_NE(why.find(file), std::string::npos) << why;
    std::vector<unsigned char> png = testsupport::ReadFile(file);
    eng::Image img;
    ASSERT_TRUE(img.initWithData(png.data(), png.size()));
    // The whole 32-pixel frame is saved, not just the 4 x 4 area that was compared.
    EXPECT_EQ(img.width(), 32);
    EXPECT_TRUE(h.expectRect(0, 0, 4, 4, Pixel{0, 0, 0, 255}, 0, "right"));
}

} // namespace
