// Frame animations, the animation cache and the sprite-frame cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/animation.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture_cache.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/picture_writers.h"

namespace {

using namespace eng;

// A tenth of a second in microseconds, the unit stepMicros takes. It equals one frame of the 0.1 s
// animations below, so one such step moves them on by one picture.
constexpr int64_t kTenth = 100000;

// Registers a 4x4 RGBA picture under the key and returns its texture. All four channels, alpha
// included, hold v; the tests tell textures apart by pointer, not by colour.
Texture *Solid(const std::string &key, uint8_t v) {
    std::vector<unsigned char> px(4 * 4 * 4, v);
    return TextureCache::instance().addRGBA(key, px.data(), px.size(), 4, 4);
}

// The harness is the first member, so it is built before the scene and sprite and destroyed after
// the test body is done with them. The sprite shows just the 2x2 rectangle at (1, 1) of a 4x4
// texture, so a restore that brought back the texture but not the rectangle would be noticed.
struct AnimStage {
    testsupport::EngineHarness h;
    Scene *scene = nullptr;
    Sprite *sprite = nullptr;
    Texture *orig = nullptr;
    // The one frame run here comes before the sprite exists, so animation time in a test is made
    // up solely of the steps that the test takes itself.
    AnimStage() {
        scene = Scene::create();
        h.director().runWithScene(scene);
        h.step();
        orig = Solid("orig", 1);
        sprite = Sprite::createWithTexture(orig, Rect(1, 1, 2, 2));
        scene->addChild(sprite);
    }
    // Builds an animation over the textures "f0", "f1" and so on. Each texture must be in the
    // cache before its key is added, because the frame is made by looking the key up. The delay is
    // in seconds per frame, and loops of -1 means without end.
    Animation *make(int frames, float delay, int loops, bool restore) {
        Animation *a = Animation::create();
        for (int i = 0; i < frames; ++i) {
            std::string key = "f" + std::to_string(i);
            Solid(key, static_cast<uint8_t>(10 + i));
            EXPECT_TRUE(a->addSpriteFrameWithTextureKey(key));
        }
        a->setDelayPerUnit(delay);
        a->setLoops(loops);
        a->setRestoreOriginalFrame(restore);
        return a;
    }
    // Looks the texture up by the key that make() used, so tests can compare pointers without
    // keeping the textures themselves.
    Texture *frame(int i) { return TextureCache::instance().textureForKey("f" + std::to_string(i)); }
};

TEST(Animation, LoopsForEverFrameByFrame) {
    AnimStage s;
    s.sprite->runAction(Animate::create(s.make(3, 0.1f, -1, false)));
    // The check comes before the step, so entry 0 is the picture that runAction shows before any
    // time has passed. At 0.3 s all three frames have had their 0.1 s and the list starts over
    // with frame 0.
    int expect[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.sprite->texture(), s.frame(expect[i])) << "at " << i / 10.0 << " s";
        s.h.stepMicros(1, kTenth);
    }
    EXPECT_EQ(s.sprite->numberOfRunningActions(), 1u);
}

TEST(Animation, RestoresTheOriginalPictureOnStopAndAtTheEnd) {
    {
        AnimStage s;
        Action *a = s.sprite->runAction(Animate::create(s.make(3, 0.1f, -1, true)));
        s.h.stepMicros(1, kTenth);
        // 0.1 s and 0.05 s make 0.15 s, the middle of frame 1 (0.1 to 0.2 s), which keeps the
        // check away from a frame boundary.
        s.h.stepMicros(1, 50000);
        EXPECT_EQ(s.sprite->texture(), s.frame(1));
        s.sprite->stopAction(a);
        EXPECT_EQ(s.sprite->texture(), s.orig);
        EXPECT_EQ(s.sprite->textureRect().origin.x, 1);
        EXPECT_EQ(s.sprite->textureRect().size.width, 2);
    }
    {
        AnimStage s; // 15 frames at 0.05 s, once
        s.sprite->runAction(Animate::create(s.make(15, 0.05f, 1, true)));
        // 14 steps of 0.05 s reach 0.70 s, where the last picture, index 14, begins. It must still
        // get its full 0.05 s before the original returns.
        s.h.stepMicros(14, 50000);
        EXPECT_EQ(s.sprite->texture(), s.frame(14));
        s.h.stepMicros(1, 50000); // 0.75 s
        EXPECT_EQ(s.sprite->texture(), s.orig);
        EXPECT_EQ(s.sprite->textureRect().size.height, 2);
        EXPECT_EQ(s.sprite->numberOfRunningActions(), 0u);
    }
    {
        AnimStage s; // a trimmed original frame keeps its offset
        // The frame is a 2x2 cut from a 4x4 picture, shifted by (1, -1). The animation's frames
        // are whole textures without an offset, so the offset must go to zero while it runs and
        // come back with the original.
        s.sprite->setSpriteFrame(SpriteFrame::create(s.orig, Rect(1, 1, 2, 2), false, Vec2(1, -1), Size(4, 4)));
        s.sprite->runAction(Animate::create(s.make(2, 0.1f, 1, true)));
        s.h.stepMicros(1, kTenth);
        EXPECT_EQ(s.sprite->offsetPosition(), Vec2());
        // Two more steps lead to 0.3 s, past the end at 0.2 s, so the restore has taken place.
        s.h.stepMicros(2, kTenth);
        EXPECT_EQ(s.sprite->texture(), s.orig);
        EXPECT_EQ(s.sprite->offsetPosition(), Vec2(1, -1));
        EXPECT_EQ(s.sprite->untrimmedSize(), Size(4, 4));
    }
}

TEST(Animation, DegenerateAnimationsCompleteAtOnce) {
    AnimStage s;
    // No frames and no delay both give a total length of zero. One step must finish both actions,
    // and since restore is off, the last picture of the second one, f2, stays on the sprite.
    s.sprite->runAction(Animate::create(s.make(0, 0.1f, 1, false)));
    s.sprite->runAction(Animate::create(s.make(3, 0, 1, false))); // last frame at once
    s.h.stepMicros(1, kTenth);
    EXPECT_EQ(s.sprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(s.sprite->texture(), s.frame(2));
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}

TEST(Animation, FramesFromFilesThenACall) {
    AnimStage s;
    testsupport::TempDir dir;
    // File utilities are shared by the whole process. The relative "touch/..." names below are
    // found through this path, and the reset at the end keeps the temporary directory from leaking
    // into later tests.
    FileUtils::instance().setWritablePath(dir.path());
    FileUtils::instance().createDirectory(dir.path() + "/touch");
    std::vector<unsigned char> png = testsupport::EncodePng(testsupport::MakeTestPicture(4, 4));
    for (int i = 1; i <= 3; ++i)
        testsupport::WriteFile(dir.path() + "/touch/c" + std::to_string(i) + ".png", png);
    Animation *a = Animation::create();
    for (int i = 1; i <= 4; ++i) // c4 is missing: refused, nothing added
        EXPECT_EQ(a->addSpriteFrameWithFile("touch/c" + std::to_string(i) + ".png"), i <= 3) << i;
    ASSERT_EQ(a->frames().size(), 3u);
    a->setDelayPerUnit(0.1f);
    a->setRestoreOriginalFrame(true);
    int called = 0;
    // Three frames of 0.1 s put the call at 0.3 s: not yet made after two steps, made once on the
    // third. By then the original picture is back too.
    s.sprite->runAction(Sequence::create({Animate::create(a), CallFunc::create([&] { ++called; })}));
    s.h.stepMicros(2, kTenth);
    EXPECT_EQ(called, 0);
    s.h.stepMicros(1, kTenth);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(s.sprite->texture(), s.orig);
    FileUtils::instance().reset();
}

TEST(Animation, Caches) {
    AnimStage s;
    AnimationCache &ac = AnimationCache::instance();
    Animation *a = s.make(2, 0.1f, 1, false), *b = s.make(1, 0.1f, 1, false);
    ac.addAnimation(a, "1_2_3");
    EXPECT_EQ(ac.animationByName("1_2_3"), a);
    EXPECT_EQ(ac.animationByName("1_2_4"), nullptr);
    ac.addAnimation(b, "1_2_3"); // replaces
    EXPECT_EQ(ac.animationByName("1_2_3"), b);
    ac.removeAllAnimations();
    EXPECT_EQ(ac.animationByName("1_2_3"), nullptr);

    SpriteFrameCache &fc = SpriteFrameCache::instance();
    // The cache holds both frames, but the sprite takes hold of "7-1" alone. Once the pool has let
    // go, "7-2" has no owner besides the cache, which is what makes it unused and lets the
    // clean-up drop it.
    fc.addSpriteFrame(SpriteFrame::create(s.frame(0)), "7-1");
    fc.addSpriteFrame(SpriteFrame::create(s.frame(1)), "7-2");
    s.sprite->setSpriteFrame(fc.spriteFrameByName("7-1"));
    s.h.step(); // the pool lets the new frames go
    fc.removeUnusedSpriteFrames();
    EXPECT_NE(fc.spriteFrameByName("7-1"), nullptr);
    EXPECT_EQ(fc.spriteFrameByName("7-2"), nullptr);
    EXPECT_EQ(fc.spriteFrameByName("nope"), nullptr);
}

} // namespace
