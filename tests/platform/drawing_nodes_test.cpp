// Render textures, draw nodes, clipping nodes and progress timers on Mesa; one unit per pixel.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <vector>

#include "platform/engine/clipping_node.h"
#include "platform/engine/director.h"
#include "platform/engine/draw_node.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/image.h"
#include "platform/engine/layer.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "support/engine_harness.h"

namespace {

using namespace eng;
using testsupport::Pixel;

// w x h texels, top row first, coloured by fn(x, y).
template <class F> Texture *Picture(int w, int h, F fn) {
    // Rows are packed without gaps, 4 bytes per texel. Widening to size_t before multiplying keeps
    // the product out of int range limits.
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Pixel p = fn(x, y);
            unsigned char *o = &px[(static_cast<size_t>(y) * w + x) * 4];
            o[0] = p.r, o[1] = p.g, o[2] = p.b, o[3] = p.a;
        }
    // Nearest filtering makes one texel land on one pixel unblended, so tests can compare single
    // texels.
    Texture *t = Texture::createWithRGBA(px.data(), px.size(), w, h);
    t->setFilter(Texture::Filter::Nearest);
    return t;
}

// Gives each texel of a 4x4 picture its own colour. For x = 1, y = 3, i is 13, so red is 216,
// green 47 and blue 60. Neighbouring values of i differ by 16 in red and green, far above the test
// tolerances, so a shifted or flipped picture is caught. With i at most 15, red stays at 248 or
// less and fits a byte.
Pixel Texel16(int x, int y) {
    int i = y * 4 + x;
    return Pixel{static_cast<uint8_t>(16 * i + 8), static_cast<uint8_t>(255 - 16 * i), static_cast<uint8_t>(x * 60),
                 255};
}

// With the anchor at (0, 0) the position is the sprite's lower left corner, so it can be read as
// pixel coordinates. The sprite is returned so the call can be nested.
Sprite *At(Sprite *s, float x, float y) {
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(x, y);
    return s;
}

// Compares red, green and blue; alpha is left out, so a test that cares about alpha must look at
// it itself.
bool Near(const Pixel &a, const Pixel &b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

const Pixel kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kWhite{255, 255, 255, 255}, kGreen{0, 255, 0, 255},
    kBlue{0, 0, 255, 255};

// Gives each test a fresh 256x256 harness with a running, empty scene. Tests add nodes, step one
// frame and read pixels back, with y counted upward from the bottom.
class DrawingTest : public ::testing::Test {
public:
    testsupport::EngineHarness h{256, 256};
    Scene *scene = nullptr;
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        scene = Scene::create();
        h.director().runWithScene(scene);
    }
    // Allows 2 per channel for rounding in blending and readback, and prints the colour found when
    // the check fails.
    void Expect(int x, int y, Pixel want, const char *what) {
        Pixel p = h.pixel(x, y);
        EXPECT_TRUE(Near(p, want, 2)) << what << " at (" << x << "," << y << "): " << int(p.r) << "," << int(p.g) << ","
                                      << int(p.b);
    }
};

// Draws the picture into the render texture during the frame, as game code does from a draw.
class Composer : public Node {
public:
    // Neither pointer is owned here. The picture is no child of this node either, so the test must
    // retain both for as long as frames are drawn.
    RenderTexture *rt = nullptr;
    Sprite *picture = nullptr;
    void draw() override {
        // What is drawn between begin and end goes into the texture. end() must follow before the
        // node returns, or the nodes drawn later in the same frame would not reach the screen.
        rt->beginWithClear(0.12f, 0.15f, 0.18f, 1);
        picture->visit();
        rt->end();
    }
};

TEST_F(DrawingTest, RenderTextureComposesAndRestoresTheScreen) {
    RenderTexture *rt = RenderTexture::create(64, 64);
    ASSERT_NE(rt, nullptr);
    rt->retain(); // kept past the frame's pool
    rt->texture()->setFilter(Texture::Filter::Nearest);
    // cleared
    rt->clear(0.12f, 0.15f, 0.18f, 1);
    std::vector<unsigned char> px;
    ASSERT_TRUE(rt->readPixels(px));
    ASSERT_EQ(px.size(), 64u * 64 * 4);
    // The clear colour in bytes: 0.12 * 255 = 30.6, 0.15 * 255 = 38.25 and 0.18 * 255 = 45.9 round
    // to 31, 38 and 46. A difference of 1 allows for other rounding.
    for (size_t i = 0; i < px.size(); i += 4)
        ASSERT_TRUE(Near(Pixel{px[i], px[i + 1], px[i + 2], px[i + 3]}, Pixel{31, 38, 46, 255}, 1)) << i / 4;

    // composed inside a frame, then shown flipped in y, with a plain sprite drawn after it
    auto *composer = new Composer();
    composer->autorelease();
    composer->rt = rt;
    composer->picture = At(Sprite::createWithTexture(Picture(4, 4, Texel16)), 8, 12);
    // The picture is never added to the scene, so without this retain it would go with the pool.
    // It is released at the end of the test.
    composer->picture->retain();
    // Order -1 draws the composer before the sprite that shows the texture, so the picture is in
    // the texture by the time it is shown in the same frame.
    scene->addChild(composer, -1);
    Sprite *shown = At(Sprite::createWithTexture(rt->texture()), 100, 100);
    shown->setFlippedY(true);
    scene->addChild(shown);
    // Order 1 draws this one after the render texture has ended. It lands on the right pixels only
    // if the screen's target and view settings were put back.
    scene->addChild(At(Sprite::createWithTexture(Picture(4, 4, Texel16)), 20, 30), 1);
    h.step();
    ASSERT_TRUE(rt->readPixels(px));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // The picture's corner is at (8, 12) in rows of 64 pixels. Rows are read from the
            // bottom up while Texel16 counts from the top, so j = 0 must hold texel row 3.
            const unsigned char *p = &px[(static_cast<size_t>(12 + j) * 64 + 8 + i) * 4];
            EXPECT_TRUE(Near(Pixel{p[0], p[1], p[2], 255}, Texel16(i, 3 - j), 1))
                << "in the texture " << i << "," << j << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
            Expect(100 + 8 + i, 100 + 12 + j, Texel16(i, 3 - j), "shown upright");
            Expect(20 + i, 30 + j, Texel16(i, 3 - j), "drawn after");
        }
    composer->picture->release();
    rt->release();
}

// The context goes (every GL name dies) and comes back: the render texture is empty, has a
// framebuffer again and takes a new picture, which a sprite showing its texture then shows.
TEST_F(DrawingTest, RenderTextureDrawsAgainAfterAContextLoss) {
    RenderTexture *rt = RenderTexture::create(32, 32);
    ASSERT_NE(rt, nullptr);
    rt->retain();
    rt->clear(1, 0, 0, 1);
    std::vector<unsigned char> px;
    ASSERT_TRUE(rt->readPixels(px));
    ASSERT_EQ(px[0], 255);

    // Imitates the loss by deleting the GL names behind the engine's back, while the texture
    // objects live on with names that no longer mean anything.
    for (Texture *t : Texture::liveTextures()) {
        GLuint n = t->name();
        glDeleteTextures(1, &n);
    }
    // A local copy is needed because GL takes the names by address. The render texture itself
    // still holds the dead name until the restore.
    GLuint fbo = rt->framebuffer();
    glDeleteFramebuffers(1, &fbo);
    // The order matters: the tracked GL state goes first, as it describes the lost context, then
    // the textures are built again, and the director's defaults are set last.
    glstate::invalidateAll();
    Texture::restoreAll();
    Director::instance().setGLDefaults();
    ASSERT_NE(rt->framebuffer(), 0u);
    ASSERT_TRUE(rt->readPixels(px));
    // A sum of zero means that alpha is zero as well, so nothing of the red drawn before the loss
    // is left.
    EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0) << "the picture comes back empty";

    auto *composer = new Composer();
    composer->autorelease();
    composer->rt = rt;
    composer->picture = At(Sprite::createWithTexture(Picture(4, 4, Texel16)), 8, 12);
    composer->picture->retain();
    scene->addChild(composer, -1);
    Sprite *shown = At(Sprite::createWithTexture(rt->texture()), 100, 100);
    shown->setFlippedY(true);
    scene->addChild(shown);
    h.step();
    // A dead name still used somewhere in the frame could raise a GL error, even where the pixels
    // happen to look right.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(rt->readPixels(px));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const unsigned char *p = &px[(static_cast<size_t>(12 + j) * 32 + 8 + i) * 4];
            EXPECT_TRUE(Near(Pixel{p[0], p[1], p[2], 255}, Texel16(i, 3 - j), 1))
                << "in the texture " << i << "," << j << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
            Expect(100 + 8 + i, 100 + 12 + j, Texel16(i, 3 - j), "shown after the loss");
        }
    // (102, 102) lies inside the 32x32 texture shown at (100, 100) but outside the 4x4 picture,
    // which starts at (108, 112), so the background of the composed texture shows here.
    Expect(100 + 2, 100 + 2, Pixel{31, 38, 46, 255}, "the composer's clear colour");

    // A texture that outlives its render texture restores as a plain empty picture.
    Texture *kept = RenderTexture::create(8, 8)->texture();
    // This retain is the one hold on the texture once its render texture is gone, so the later
    // restore works on a texture without its former owner.
    kept->retain();
    h.step(); // the render texture goes with the frame's pool
    Texture::restoreAll();
    EXPECT_EQ(kept->pixelsWide(), 8);
    EXPECT_NE(kept->name(), 0u);
    kept->release();
    // These releases balance the retains above. They come after the last step, since the composer
    // in the scene uses both pointers whenever a frame is drawn.
    composer->picture->release();
    rt->release();
}

TEST_F(DrawingTest, RenderTextureRefusals) {
    EXPECT_EQ(RenderTexture::create(0, 0), nullptr);
    EXPECT_EQ(RenderTexture::create(maxTextureSize() + 1, 4), nullptr);
    // Built without create(), so it has nothing to read from. The 7 in the buffer shows that a
    // refused read leaves the caller's memory as it was.
    RenderTexture never;
    unsigned char out[16] = {7};
    EXPECT_FALSE(never.readPixels(out, sizeof(out)));
    EXPECT_EQ(out[0], 7);
    RenderTexture *rt = RenderTexture::create(2, 2);
    // 2 x 2 pixels of 4 bytes need 16 bytes, so 15 is one too few and the read must be refused,
    // not cut short.
    EXPECT_FALSE(rt->readPixels(out, 15)); // short buffer
}

TEST_F(DrawingTest, DrawNodeRectangleWithBorder) {
    DrawNode *d = DrawNode::create();
    EXPECT_EQ(d->shaderProgram(), ShaderCache::instance().program(ShaderCache::kPositionColor));
    d->drawRect(Vec2(10, 10), Vec2(30, 30), Color4F(1, 0, 0, 1), 1, Color4F(1, 1, 1, 1));
    // The count is taken before the next two calls, a polygon of two points and a segment of no
    // length. Neither may add vertices, even though both ask for a visible width or border.
    size_t n = d->vertices().size();
    Vec2 two[2] = {Vec2(0, 0), Vec2(5, 5)};
    d->drawPolygon(two, 2, Color4F(0, 1, 0, 1), 1, Color4F(0, 1, 0, 1));
    d->drawSegment(Vec2(3, 3), Vec2(3, 3), 4, Color4F(0, 1, 0, 1));
    EXPECT_EQ(d->vertices().size(), n); // nothing for degenerate shapes
    scene->addChild(d);
    h.step();
    Expect(20, 20, kRed, "inside");
    Expect(15, 25, kRed, "inside");
    Expect(5, 20, kBlack, "outside");
    Expect(40, 20, kBlack, "outside");
    // The 1-pixel border straddles each edge line; the pixel column it lands on is the edge.
    auto white = [&](int x, int y) { return Near(h.pixel(x, y), kWhite, 2); };
    EXPECT_TRUE(white(9, 20) || white(10, 20)) << "left edge";
    EXPECT_TRUE(white(29, 20) || white(30, 20)) << "right edge";
    EXPECT_TRUE(white(20, 9) || white(20, 10)) << "bottom edge";
    EXPECT_TRUE(white(20, 29) || white(20, 30)) << "top edge";
}

TEST_F(DrawingTest, ClippingNodesCutAndIntersect) {
    // Clipping is done in the stencil buffer, so without stencil bits the checks below would mean
    // nothing. The test stops here if the surface has fewer than 8.
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_GE(bits, 8);
    // Makes the shape that a clipping node cuts by. Its corner is at the node's own origin, so
    // moving the clipping node moves the cut with it.
    auto square = [](float side) {
        DrawNode *d = DrawNode::create();
        d->drawRect(Vec2(0, 0), Vec2(side, side), Color4F(1, 1, 1, 1), 0, Color4F());
        return d;
    };
    Texture *green = Picture(100, 100, [](int, int) { return Pixel{0, 255, 0, 255}; });
    // one clip: 50 x 50 at (50, 50) over a 100 x 100 sprite from (25, 25)
    ClippingNode *clip = ClippingNode::create(square(50));
    clip->setContentSize(Size(50, 50));
    clip->setPosition(50, 50);
    clip->addChild(At(Sprite::createWithTexture(green), -25, -25));
    scene->addChild(clip);
    // nested: outer (140..200), inner from (170, 170) 50 wide: both hold 170..200
    ClippingNode *outer = ClippingNode::create(square(60));
    outer->setPosition(140, 140);
    ClippingNode *inner = ClippingNode::create(square(50));
    inner->setPosition(30, 30);
    inner->addChild(At(Sprite::createWithTexture(green), -30, -30));
    outer->addChild(inner);
    scene->addChild(outer);
    h.step();
    Expect(75, 75, kGreen, "inside the clip");
    Expect(51, 98, kGreen, "inside the clip");
    Expect(40, 40, kBlack, "sprite outside the clip");
    Expect(110, 110, kBlack, "sprite outside the clip");
    // The inner clip alone would reach from 170 to 220. The outer one ends at 200, so (210, 210)
    // must stay black while (185, 185), inside both, is green.
    Expect(185, 185, kGreen, "intersection");
    Expect(150, 150, kBlack, "outer only");
    Expect(210, 210, kBlack, "inner only");
}

TEST_F(DrawingTest, ProgressBarCutsFromTheLeft) {
    // The picture is red in its left half and blue in its right, so a bar that cuts it can be told
    // from one that squeezes it.
    Texture *halves = Picture(100, 10, [](int x, int) {
        return x < 50 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255};
    });
    ProgressTimer *bar = ProgressTimer::create(Sprite::createWithTexture(halves));
    ASSERT_NE(bar, nullptr);
    // The midpoint at x = 0 holds the left edge in place, and the change rate (1, 0) lets the
    // percentage act on the width alone, leaving the height whole.
    bar->setMidpoint(Vec2(0, 0));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setAnchorPoint(Vec2(0, 0));
    bar->setPosition(10, 10);
    bar->setPercentage(30);
    scene->addChild(bar);
    ProgressTimer *bar2 = ProgressTimer::create(Sprite::createWithTexture(halves));
    bar2->setMidpoint(Vec2(0, 0));
    bar2->setBarChangeRate(Vec2(1, 0));
    bar2->setAnchorPoint(Vec2(0, 0));
    bar2->setPosition(10, 50);
    // Values above 100 are held at 100. The 75 set afterwards is what gets drawn.
    bar2->setPercentage(150);
    EXPECT_EQ(bar2->percentage(), 100);
    bar2->setPercentage(75);
    scene->addChild(bar2);
    h.step();
    // 30 % of 100 pixels fills columns 0 to 29, so 29 is the last red one and 30 the first black
    // one.
    for (int x : {0, 15, 29})
        Expect(10 + x, 15, kRed, "filled");
    for (int x : {30, 31, 60, 99})
        Expect(10 + x, 15, kBlack, "not yet");
    // Squeezed into 75 pixels, the picture would turn blue at 37.5, so red at 40 shows that it is
    // cut. Column 70 is then blue as in the full picture, and 76 is past the end.
    Expect(10 + 40, 55, kRed, "75 %, left half");
    Expect(10 + 70, 55, kBlue, "75 %, cut not squeezed");
    Expect(10 + 76, 55, kBlack, "75 %, past the fill");
    // The picture is 10 pixels high from y = 10, so 19 is its top row and 20 is already outside.
    Expect(10 + 29, 19, kRed, "full height");
    Expect(10 + 29, 20, kBlack, "above");
}

} // namespace
