// Textures, the texture cache and restoring them after a GL context loss.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <vector>

#include "platform/engine/defaults.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/image.h"
#include "platform/engine/layer.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/picture_writers.h"

namespace {

using eng::Sprite;
using eng::Texture;
using eng::TextureCache;
using testsupport::Pixel;

// Builds an opaque single-colour RGBA buffer of w * h * 4 bytes. The cast makes the multiplication
// run in size_t rather than int.
std::vector<unsigned char> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    return px;
}

// Members are built in order, so the harness exists before the cache reference is taken. Picture
// names used by the tests resolve inside a temporary directory of their own.
class TextureTest : public ::testing::Test {
protected:
    testsupport::EngineHarness h{128, 128, 128, 128};
    testsupport::TempDir dir;
    TextureCache &cache = TextureCache::instance();
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs without a working
        // GL context.
        ASSERT_TRUE(h.ok());
        eng::FileUtils::instance().reset();
        eng::FileUtils::instance().setAssetsPath(dir.path());
    }
    // The file utilities are a singleton and would otherwise keep pointing at this test's
    // temporary directory.
    void TearDown() override { eng::FileUtils::instance().reset(); }
};

TEST_F(TextureTest, RgbaUnderKeyAndRefusals) {
    auto px = Solid(4, 4, 1, 2, 3);
    Texture *t = cache.addRGBA("123-0", px.data(), px.size(), 4, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cache.textureForKey("123-0"), t);
    EXPECT_EQ(cache.textureForKey("123-1"), nullptr);
    EXPECT_EQ(t->pixelsWide(), 4);
    EXPECT_EQ(t->contentSize(), eng::Size(4, 4));
    // The explicit length keeps the zero byte inside the key. Keys are compared over their full
    // length, so "a" must not find this entry.
    std::string binaryKey("a\0b", 3);
    EXPECT_NE(cache.addRGBA(binaryKey, px.data(), px.size(), 2, 2), nullptr);
    EXPECT_NE(cache.textureForKey(binaryKey), nullptr);
    EXPECT_EQ(cache.textureForKey("a"), nullptr);

    // A 4x4 picture needs 64 bytes and the first row offers 63. For -4 x -4 the product is again
    // 64, so a check of the byte count alone would let it through; each side has to be positive.
    // The last row is one pixel wider than the limit.
    struct Bad {
        size_t len;
        int w, h;
    } bad[] = {{px.size() - 1, 4, 4},
               {px.size(), 0, 4},
               {px.size(), 4, 0},
               {px.size(), -4, -4},
               {px.size(), eng::maxTextureSize() + 1, 1}};
    for (const Bad &b : bad) {
        EXPECT_EQ(cache.addRGBA("bad", px.data(), b.len, b.w, b.h), nullptr) << b.len << " " << b.w << "x" << b.h;
        EXPECT_EQ(cache.textureForKey("bad"), nullptr);
    }
    // Re-initialised in place: same object, new size.
    auto big = Solid(8, 2, 9, 9, 9);
    // Content size is given apart from the pixel size: 8x2 pixels shown as 16x4. The object stays
    // the same, so pointers held elsewhere remain valid.
    EXPECT_TRUE(t->initWithRGBA(big.data(), big.size(), 8, 2, eng::Size(16, 4)));
    EXPECT_EQ(cache.textureForKey("123-0"), t);
    EXPECT_EQ(t->pixelsWide(), 8);
    EXPECT_EQ(t->contentSize(), eng::Size(16, 4));
}

TEST_F(TextureTest, PicturePathGivesSameTextureAndUnreadableGivesNullSprite) {
    testsupport::Picture pic = testsupport::MakeTestPicture(8, 4);
    ASSERT_TRUE(testsupport::WriteFile(dir.file("ui/a.png"), testsupport::EncodePng(pic)));
    Texture *a = cache.addImage("ui/a.png");
    ASSERT_NE(a, nullptr);
    // The path serves as the key, so a second request returns the cached object.
    EXPECT_EQ(cache.addImage("ui/a.png"), a);
    EXPECT_EQ(a->contentSize(), eng::Size(8, 4));
    Sprite *s = Sprite::create("ui/a.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture(), a);
    EXPECT_EQ(s->contentSize(), eng::Size(8, 4));

    testsupport::LogCapture log;
    EXPECT_EQ(Sprite::create("ui/missing.png"), nullptr);
    ASSERT_TRUE(testsupport::WriteFile(dir.file("ui/bad.png"), std::string("not a picture")));
    EXPECT_EQ(Sprite::create("ui/bad.png"), nullptr);
    // A failed load leaves no entry behind under its path.
    EXPECT_EQ(cache.textureForKey("ui/missing.png"), nullptr);
}

TEST_F(TextureTest, RemoveUnusedDropsOnlyTexturesNoOneHolds) {
    auto px = Solid(2, 2, 0, 0, 0);
    Texture *held = cache.addRGBA("1-0", px.data(), px.size(), 2, 2);
    cache.addRGBA("1-1", px.data(), px.size(), 2, 2);
    Texture *kept = cache.addRGBA("1-2", px.data(), px.size(), 2, 2);
    kept->retain(); // a game-code reference
    eng::Scene *scene = eng::Scene::create();
    // The sprite in the running scene holds "1-0", retain() holds "1-2", and "1-1" has no holder
    // besides the cache once the pool has drained.
    scene->addChild(Sprite::createWithTexture(held));
    h.director().runWithScene(scene);
    h.step(1); // the pool lets go of the new textures
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.textureForKey("1-0"), held);
    EXPECT_EQ(cache.textureForKey("1-1"), nullptr);
    EXPECT_EQ(cache.textureForKey("1-2"), kept);
    kept->release();
    // Removal by key drops the entry, whereas removeUnusedTextures() first looks at who else holds
    // the texture.
    cache.removeTextureForKey("1-2");
    EXPECT_EQ(cache.textureForKey("1-2"), nullptr);
}

TEST_F(TextureTest, MemoryCounterFollowsLiveTextures) {
    // Drains the pool first, so textures from setup cannot die in the middle of the measurement.
    h.step(1);
    int64_t before = eng::textureMemoryBytes();
    auto px = Solid(16, 16, 0, 0, 0);
    cache.addRGBA("mem", px.data(), px.size(), 16, 16);
    // 16 * 16 * 4 bytes = 1024.
    EXPECT_EQ(eng::textureMemoryBytes(), before + 1024);
    // Until this frame ends the pool still holds the texture, and removing the key would not bring
    // the counter down.
    h.step(1);
    cache.removeTextureForKey("mem");
    EXPECT_EQ(eng::textureMemoryBytes(), before);
}

TEST_F(TextureTest, AdditiveBlendPassesToSprite) {
    auto px = Solid(2, 2, 0, 0, 0);
    Texture *t = Texture::createWithRGBA(px.data(), px.size(), 2, 2);
    t->setBlendFunc(eng::defaults::kBlendAdditive);
    Sprite *s = Sprite::createWithTexture(t);
    // The sprite takes its blend mode from the texture when it is created, so the mode has to be
    // set on the texture beforehand.
    EXPECT_EQ(s->blendFunc(), eng::defaults::kBlendAdditive);
    Texture *plain = Texture::createWithRGBA(px.data(), px.size(), 2, 2);
    EXPECT_EQ(Sprite::createWithTexture(plain)->blendFunc(), eng::defaults::kBlendNormal);
    EXPECT_EQ(eng::defaults::kBlendAdditive.src, static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_EQ(eng::defaults::kBlendAdditive.dst, static_cast<uint32_t>(GL_ONE));
    EXPECT_EQ(eng::defaults::kBlendNormal.dst, static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
}

TEST_F(TextureTest, EncodedBytesUnderKey) {
    testsupport::Picture pic = testsupport::MakeTestPicture(6, 5);
    auto jpg = testsupport::EncodeJpeg(pic);
    // The key is a plain label here: the picture comes from the bytes passed in, and no such file
    // exists in the directory.
    Texture *t = cache.addEncoded("24.jpg", jpg.data(), jpg.size());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelsWide(), 6);
    EXPECT_EQ(t->pixelsHigh(), 5);
    const unsigned char junk[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(cache.addEncoded("junk", junk, sizeof(junk)), nullptr);
}

// Delete every GL object, then run the re-creation steps one by one.
TEST_F(TextureTest, ContextLossRestoresTexturesAndPrograms) {
    // Four textures cover the ways back after a loss: pixels kept in memory, a restore hook, a
    // picture file, and no source at all. Each gets a sprite at its own x, so the frame drawn
    // after the loss shows which of them returned.
    eng::Scene *scene = eng::Scene::create();
    h.director().runWithScene(scene);
    auto place = [&](Texture *t, float x) {
        // Nearest filtering and a corner anchor put the 8x8 sprite on whole pixels with hard
        // edges, which allows a colour check with tolerance 0.
        t->setFilter(Texture::Filter::Nearest);
        Sprite *s = Sprite::createWithTexture(t);
        s->setAnchorPoint(eng::Vec2(0, 0));
        s->setPosition(x, 10);
        scene->addChild(s);
    };
    auto red = Solid(8, 8, 255, 0, 0);
    // The final true asks the texture to keep its pixels, so it can be uploaded again without a
    // hook or a file.
    Texture *kept = cache.addRGBA("kept", red.data(), red.size(), 8, 8, eng::Size(), true);
    place(kept, 10);

    auto green = Solid(8, 8, 0, 255, 0);
    Texture *hooked = cache.addRGBA("hooked", green.data(), green.size(), 8, 8);
    int hookCalls = 0;
    Texture *hookArg = nullptr;
    // The hook refers to green by reference, so that buffer has to stay alive until the reload. It
    // refills the texture it is given and does not create another one.
    hooked->setRestoreHook([&](Texture *t) {
        ++hookCalls;
        hookArg = t;
        return t->initWithRGBA(green.data(), green.size(), 8, 8);
    });
    place(hooked, 30);

    testsupport::Picture pic;
    pic.width = pic.height = 8;
    pic.rgba = Solid(8, 8, 0, 0, 255);
    ASSERT_TRUE(testsupport::WriteFile(dir.file("blue.png"), testsupport::EncodePng(pic)));
    Texture *file = cache.addImage("blue.png");
    ASSERT_NE(file, nullptr);
    place(file, 50);

    auto white = Solid(8, 8, 255, 255, 255);
    // Neither kept pixels, a hook nor a file stands behind this one, so it cannot come back.
    Texture *raw = cache.addRGBA("raw", white.data(), white.size(), 8, 8);
    place(raw, 70);

    // The pointers are kept to check later that the programs are rebuilt in place and code holding
    // them need not look them up again.
    eng::ShaderProgram *ptc = eng::ShaderCache::instance().program(eng::ShaderCache::kPositionTextureColor);
    eng::ShaderProgram *pc = eng::ShaderCache::instance().program(eng::ShaderCache::kPositionColor);
    h.step(1);
    std::string why;
    EXPECT_TRUE(h.expectRect(12, 12, 4, 4, Pixel{255, 0, 0, 255}, 0, "loss_before", &why)) << why;

    // The context goes: every GL name dies.
    for (Texture *t : Texture::liveTextures()) {
        GLuint n = t->name();
        glDeleteTextures(1, &n);
    }
    glDeleteProgram(ptc->program());
    glDeleteProgram(pc->program());
    eng::NotificationCenter::instance().post(eng::kEventComeToBackground);

    testsupport::LogCapture log;
    // The order matters: cached GL state still describes deleted objects and has to be forgotten
    // before programs and textures are created and bound anew. The director's defaults are applied
    // last.
    eng::glstate::invalidateAll();
    eng::ShaderCache::instance().reloadDefaults();
    cache.reloadAllTextures();
    eng::Director::instance().setGLDefaults();

    EXPECT_EQ(eng::ShaderCache::instance().program(eng::ShaderCache::kPositionTextureColor), ptc);
    EXPECT_EQ(eng::ShaderCache::instance().program(eng::ShaderCache::kPositionColor), pc);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hookArg, hooked);
    EXPECT_EQ(log.count("cannot be restored"), 1u);
    EXPECT_EQ(raw->pixelsWide(), 1);

    h.step(1);
    struct Case {
        int x;
        Pixel want;
        const char *name;
    } cases[] = {
        {12, {255, 0, 0, 255}, "loss_kept"}, {32, {0, 255, 0, 255}, "loss_hook"}, {52, {0, 0, 255, 255}, "loss_file"}};
    // Each 4x4 sample starts 2 pixels inside its 8x8 sprite, for example x = 12 for the one placed
    // at 10, so it lies clear of the edges.
    for (const Case &c : cases)
        EXPECT_TRUE(h.expectRect(c.x, 12, 4, 4, c.want, 0, c.name, &why)) << c.name << ": " << why;
}

} // namespace
