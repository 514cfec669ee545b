// The texture-release request and memory counter are touched from the host's other thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/engine/layer.h"
#include "platform/engine/texture_cache.h"
#include "support/engine_harness.h"

namespace {

// The release is split in two: the request leaves the cache as it is, and the texture goes when a
// frame ends on the main thread.
TEST(TextureRelease, RequestFromAnotherThreadActsAtNextFrameEnd) {
    testsupport::EngineHarness h(64, 64);
    ASSERT_TRUE(h.ok());
    // Sixteen pixels of four bytes make 64, the least the counter may report below.
    unsigned char px[64] = {0};
    eng::TextureCache::instance().addRGBA("1-0", px, sizeof(px), 4, 4);
    h.director().runWithScene(eng::Scene::create());
    h.step(1);

    std::atomic<int64_t> seen{0};
    std::thread java([&] {
        seen = eng::textureMemoryBytes();
        eng::requestTextureRelease();
    });
    java.join();
    // The join above has already ordered the other thread's write before this read.
    EXPECT_GE(seen.load(), 64);
    EXPECT_NE(eng::TextureCache::instance().textureForKey("1-0"), nullptr);
    h.step(1);
    EXPECT_EQ(eng::TextureCache::instance().textureForKey("1-0"), nullptr);

    // Raised while frames run on the main thread.
    eng::TextureCache::instance().addRGBA("1-1", px, sizeof(px), 4, 4);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop)
            (void)eng::textureMemoryBytes();
    });
    // The raiser is joined before the frames run, so the request is already pending, while the
    // reader keeps polling the counter through the release itself.
    std::thread raiser([] { eng::requestTextureRelease(); });
    raiser.join();
    h.step(2);
    stop = true;
    reader.join();
    EXPECT_EQ(eng::TextureCache::instance().textureForKey("1-1"), nullptr);
}

} // namespace
