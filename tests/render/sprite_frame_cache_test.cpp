/*
 * Exercises the two-level sprite texture cache with fake textures that count their references. A
 * request made while a frame is open looks in the per-frame cache, then in the retained cache, and
 * then calls the loader. The per-frame cache also remembers failures until the frame ends, while
 * the retained cache keeps textures across frames in least-recently-used order under a byte budget
 * and an age limit. Tests must bracket requests with BeginFrame and EndFrame to get caching at
 * all, and they check results through loader calls, counters and the balance of retains and
 * releases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/get_ini_data.h"
#include "render/sprite_frame_cache.h"
#include "support/log_capture.h"
#include "support/world_scene.h"

namespace {

// Counts its references; pixel size chosen by the test.
struct FakeTexture {
    // The cache charges four bytes per pixel, so 512 x 512 counts as 1 MiB.
    int w = 1, h = 1;
    int refs = 1; // the loader's own
    // Counted apart from refs so a test can check that the cache gave back as many references as
    // it took.
    int retains = 0, releases = 0;
    void retain() {
        ++refs;
        ++retains;
    }
    // Does not delete at zero: the loader's map owns the object, so the counts can still be read
    // afterwards.
    void release() {
        --refs;
        ++releases;
    }
    int pixelsWide() const { return w; }
    int pixelsHigh() const { return h; }
};

using Textures =
    G1SpriteFrameTextures<FakeTexture, SPRFRAMSINFO, G1_SPRITE_FRAME_CACHE_SLOTS, G1_RETAINED_SPRITE_CACHE_SLOTS>;

// A loader over named fake textures: a path it does not know fails.
struct CountingLoader {
    std::map<std::string, std::unique_ptr<FakeTexture>> textures;
    std::vector<std::string> seen;

    // Adding a path again replaces its texture and destroys the old one, so an earlier pointer for
    // that path must no longer be in use.
    FakeTexture *Add(const std::string &lowerPath, int w = 1, int h = 1) {
        auto &t = textures[lowerPath];
        t = std::make_unique<FakeTexture>();
        t->w = w;
        t->h = h;
        return t.get();
    }
    Textures::Loader Fn() {
        // Captures this, so the loader object has to outlive the cache that holds the function.
        return [this](const char *p, int32_t frame, uint32_t, SPRFRAMSINFO *g) -> FakeTexture * {
            // Noted before the checks, so failed calls count as loads too. The null case gets a
            // text of its own because a std::string cannot be built from a null pointer.
            seen.push_back(p ? p : "<null>");
            if (!p || frame < 0)
                return nullptr;
            auto it = textures.find(p);
            if (it == textures.end())
                return nullptr;
            if (g) {
                *g = SPRFRAMSINFO{};
                g->nWidth = static_cast<uint16_t>(it->second->w);
                // Claims just enough frames for the requested one to be the last, for example 4
                // for frame 3.
                g->nFrames = static_cast<uint16_t>(frame + 1);
            }
            return it->second.get();
        };
    }
};

class SpriteFrameCaches : public ::testing::Test {
protected:
    void SetUp() override {
        m_p = std::make_unique<Textures>(m_Loader.Fn());
        clock = std::make_unique<testsupport::ManualClock>();
    }
    // Destroys the cache while the fake textures still exist, so its releases land on live
    // objects.
    void TearDown() override { m_p.reset(); }
    FakeTexture *Get(const char *path, int frame = 0, bool reload = false, uint32_t variant = 0) {
        SPRFRAMSINFO g{};
        return c().Load(path, frame, reload, variant, &g);
    }
    Textures &c() { return *m_p; }
    // Counts calls to the loader, failed ones included, since seen was last cleared.
    size_t loads() const { return m_Loader.seen.size(); }

    CountingLoader m_Loader;
    std::unique_ptr<Textures> m_p;
    std::unique_ptr<testsupport::ManualClock> clock;
};

// Pins exact hash values, because the slots are their low bits. 0xFB66665D goes to slot 0x065D in
// the frame cache and 0x265D in the retained one, whose mask keeps one bit more. The third and
// fourth rows differ only in the variant, the third and fifth only in the frame.
TEST(SpriteFrameHash, FnvOverPathFrameAndVariant) {
    struct Row {
        const char *path;
        int32_t frame;
        uint32_t variant;
        uint32_t hash, frameSlot, retainedSlot;
    } rows[] = {
        {"", 0, 0, 0x117697CDu, 0x17CD, 0x17CD},
        {"a", 0, 0, 0x2EF3DB0Cu, 0x1B0C, 0x1B0C},
        {"\\spr\\npc\\body.spr", 3, 0, 0xFB66665Du, 0x065D, 0x265D},
        {"\\spr\\npc\\body.spr", 3, 999, 0x54655F78u, 0x1F78, 0x1F78},
        {"\\spr\\npc\\body.spr", -1, 0, 0xB894A4D1u, 0x04D1, 0x24D1},
    };
    for (const Row &r : rows) {
        const uint32_t h = G1SpriteFrameHash(r.path, std::strlen(r.path), r.frame, r.variant);
        EXPECT_EQ(h, r.hash) << r.path << " " << r.frame << " " << r.variant;
        EXPECT_EQ(h & Textures::FrameCache::kMask, r.frameSlot);
        EXPECT_EQ(h & Textures::RetainedCache::kMask, r.retainedSlot);
    }
}

TEST_F(SpriteFrameCaches, RequestSequences) {
    FakeTexture *k = m_Loader.Add("k.spr");
    m_Loader.Add("a.spr");

    // Same key twice in one frame: one load, then a per-frame hit.
    c().BeginFrame();
    EXPECT_EQ(Get("k.spr"), k);
    EXPECT_EQ(Get("k.spr"), k);
    EXPECT_EQ(loads(), 1u);
    EXPECT_EQ(c().Frame().m_uHits, 1u);
    EXPECT_EQ(c().Frame().m_uMisses, 1u);

    // A failing key three times: one negative load, two negative hits; the next frame loads again.
    EXPECT_EQ(Get("missing.spr"), nullptr);
    EXPECT_EQ(Get("missing.spr"), nullptr);
    EXPECT_EQ(Get("missing.spr"), nullptr);
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(c().Stats().negativeLoads, 1u);
    EXPECT_EQ(c().Stats().negativeHits, 2u);
    // Closing the frame forgets the failure but not K, which the retained cache holds. That is why
    // "missing.spr" loads again and "k.spr" does not.
    c().EndFrame(nullptr, nullptr);
    c().BeginFrame();
    EXPECT_EQ(Get("missing.spr"), nullptr);
    EXPECT_EQ(loads(), 3u);

    // K again in the next frame: a retained hit that leaves K at the tail.
    EXPECT_EQ(Get("k.spr"), k);
    EXPECT_EQ(loads(), 3u);
    EXPECT_EQ(c().Stats().retainedHits, 1u);
    // Head and tail are slot numbers, so the expected position comes from the hash; 5 is the
    // length of "k.spr".
    const uint32_t kSlot = G1SpriteFrameHash("k.spr", 5, 0, 0) & Textures::RetainedCache::kMask;
    m_Loader.Add("other.spr");
    Get("other.spr");
    EXPECT_NE(c().Retained().Tail(), static_cast<int32_t>(kSlot));
    c().EndFrame(nullptr, nullptr);
    // A new frame is needed here: within the old one K would be served by the per-frame cache and
    // its place in the retained list would not be tested.
    c().BeginFrame();
    Get("k.spr");
    EXPECT_EQ(c().Retained().Tail(), static_cast<int32_t>(kSlot));
    EXPECT_EQ(c().Retained().Head(),
              static_cast<int32_t>(G1SpriteFrameHash("other.spr", 9, 0, 0) & Textures::RetainedCache::kMask));

    // Case is part of the key; the loader sees the lower-cased path both times.
    m_Loader.seen.clear();
    // The upper-case request is a separate key, so the same texture ends up retained under two
    // entries.
    Get("A.spr");
    Get("a.spr");
    EXPECT_EQ(m_Loader.seen, (std::vector<std::string>{"a.spr", "a.spr"}));
    EXPECT_NE(c().Retained().Find(G1SpriteFrameHash("A.spr", 5, 0, 0), "A.spr", 5, 0, 0), -1);
    EXPECT_NE(c().Retained().Find(G1SpriteFrameHash("a.spr", 5, 0, 0), "a.spr", 5, 0, 0), -1);

    // Reload with K retained: one load, K's entry gone, nothing stored.
    c().EndFrame(nullptr, nullptr);
    c().BeginFrame();
    m_Loader.seen.clear();
    // The used count before the reload, to show that a reload adds nothing to the per-frame cache
    // either.
    const uint32_t usedBefore = c().Frame().UsedCount();
    EXPECT_EQ(Get("k.spr", 0, true), k);
    EXPECT_EQ(m_Loader.seen.size(), 1u);
    EXPECT_EQ(c().Retained().Find(G1SpriteFrameHash("k.spr", 5, 0, 0), "k.spr", 5, 0, 0), -1);
    EXPECT_EQ(c().Frame().UsedCount(), usedBefore);
    c().EndFrame(nullptr, nullptr);
}

// Outside a frame each request goes straight to the loader: three requests, three loads, no
// counters moved and no reference taken.
TEST_F(SpriteFrameCaches, NoFrameOpenTouchesNoCache) {
    FakeTexture *k = m_Loader.Add("k.spr");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Get("k.spr"), k);
    EXPECT_EQ(loads(), 3u);
    EXPECT_EQ(c().Frame().UsedCount(), 0u);
    EXPECT_EQ(c().Retained().Head(), -1);
    EXPECT_EQ(c().Frame().m_uHits + c().Frame().m_uMisses, 0u);
    EXPECT_EQ(k->retains, 0);
}

TEST_F(SpriteFrameCaches, LongPathsAndBadRequestsAreServedUncached) {
    // 5 + 295 = 300 characters, too long to be stored as a key. The loader must still get the
    // whole path, lower-cased and not cut.
    const std::string longPath = "\\SPR\\" + std::string(295, 'X');
    std::string lower = longPath;
    for (char &ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    FakeTexture *t = m_Loader.Add(lower);
    c().BeginFrame();
    EXPECT_EQ(Get(longPath.c_str()), t);
    EXPECT_EQ(Get(longPath.c_str()), t);
    ASSERT_EQ(m_Loader.seen.size(), 2u);
    EXPECT_EQ(m_Loader.seen[0].size(), 300u);
    EXPECT_EQ(m_Loader.seen[0], lower);
    EXPECT_EQ(c().Frame().UsedCount(), 0u);
    EXPECT_EQ(c().Retained().Head(), -1);

    // No path: the loader refuses, nothing stored. A negative frame: one negative entry.
    EXPECT_EQ(Get(nullptr), nullptr);
    EXPECT_EQ(Get(nullptr), nullptr);
    EXPECT_EQ(c().Frame().UsedCount(), 0u);
    m_Loader.Add("k.spr");
    // The first request stores the failure and the second finds it. One negative hit in total also
    // shows that the two null requests were not answered from the cache.
    EXPECT_EQ(Get("k.spr", -1), nullptr);
    EXPECT_EQ(Get("k.spr", -1), nullptr);
    EXPECT_EQ(c().Frame().UsedCount(), 1u);
    EXPECT_EQ(c().Stats().negativeHits, 1u);
    c().EndFrame(nullptr, nullptr);
}

TEST_F(SpriteFrameCaches, BudgetEvictsLeastRecentlyUsedFirst) {
    // 31 textures of 1 MiB and one of 1 MiB - 1 KiB: 32 MiB - 1 KiB retained.
    std::vector<FakeTexture *> tex;
    std::vector<std::string> names;
    c().BeginFrame();
    for (int i = 0; i < 32; ++i) {
        names.push_back("t" + std::to_string(i) + ".spr");
        // The last one is 256 x 1023 x 4 = 1047552 bytes, 1 KiB less than 1 MiB, which leaves
        // exactly 1 KiB of the budget free.
        tex.push_back(i == 31 ? m_Loader.Add(names.back(), 256, 1023) : m_Loader.Add(names.back(), 512, 512));
        ASSERT_EQ(Get(names.back().c_str()), tex.back());
    }
    ASSERT_EQ(c().Retained().Total(), G1_RETAINED_SPRITE_BUDGET - 1024);
    c().EndFrame(nullptr, nullptr);
    c().BeginFrame();
    // t0 used in this frame: it goes to the tail and is evicted last.
    Get(names[0].c_str());
    // Needs 1 MiB with 1 KiB free, so one entry has to go. With t0 moved to the tail the oldest is
    // t1, and dropping it makes enough room for t2 to stay.
    FakeTexture *big = m_Loader.Add("big.spr", 512, 512);
    EXPECT_EQ(Get("big.spr"), big);
    auto retained = [&](const std::string &n) {
        return c().Retained().Find(G1SpriteFrameHash(n.c_str(), n.size(), 0, 0), n.c_str(), n.size(), 0, 0) != -1;
    };
    EXPECT_FALSE(retained(names[1]));
    EXPECT_TRUE(retained(names[2]));
    EXPECT_TRUE(retained(names[0]));
    EXPECT_TRUE(retained("big.spr"));

    // Above the whole budget, or of size 0: returned and not retained.
    FakeTexture *huge = m_Loader.Add("huge.spr", 4097, 2048);
    FakeTexture *empty = m_Loader.Add("empty.spr", 0, 16);
    EXPECT_EQ(Get("huge.spr"), huge);
    EXPECT_EQ(Get("empty.spr"), empty);
    EXPECT_FALSE(retained("huge.spr"));
    EXPECT_FALSE(retained("empty.spr"));
    c().EndFrame(nullptr, nullptr);

    // Every reference taken is given back.
    c().Retained().Clear();
    for (const auto &kv : m_Loader.textures)
        EXPECT_EQ(kv.second->retains, kv.second->releases) << kv.first;
    EXPECT_EQ(c().Retained().Total(), 0u);
}

TEST_F(SpriteFrameCaches, AgeingAndStampWrap) {
    m_Loader.Add("old.spr");
    m_Loader.Add("new.spr");
    c().BeginFrame();
    Get("old.spr");
    Get("new.spr");
    c().EndFrame(nullptr, nullptr);
    auto retained = [&](const char *n) {
        return c().Retained().Find(G1SpriteFrameHash(n, std::strlen(n), 0, 0), n, std::strlen(n), 0, 0) != -1;
    };
    for (int i = 0; i < 30; ++i) {
        c().Retained().Tick();
        // Touches only "new.spr", one tick later than "old.spr" was last used. At tick 31 its age
        // is 30 and it stays, while the other has reached 31 and goes.
        if (i == 0) {
            c().BeginFrame();
            Get("new.spr");
            c().EndFrame(nullptr, nullptr);
        }
    }
    EXPECT_TRUE(retained("old.spr")); // untouched for 30 ticks
    c().Retained().Tick();
    EXPECT_FALSE(retained("old.spr")); // 31
    EXPECT_TRUE(retained("new.spr"));

    // The next tick overflows the stamp. Ages could no longer be compared across the wrap, so the
    // cache drops its entries and starts again at 1.
    c().Retained().m_uStamp = 0xFFFFFFFFu;
    c().Retained().Tick();
    EXPECT_EQ(c().Retained().Head(), -1);
    EXPECT_EQ(c().Retained().m_uStamp, 1u);
    for (const auto &kv : m_Loader.textures)
        EXPECT_EQ(kv.second->retains, kv.second->releases) << kv.first;
}

TEST_F(SpriteFrameCaches, LoadStatisticsEvery256RequestsAfter5s) {
    m_Loader.Add("k.spr", 4, 4);
    testsupport::LogCapture log;
    Get("k.spr"); // opens the window
    clock->advanceMs(5000);
    // Opened after the first request, which was therefore not cached: "k.spr" loads once more
    // inside the frame, giving positive_loads=2.
    c().BeginFrame();
    // 127 requests for each path. "gone.spr" fails once and is then remembered 126 times; repeats
    // of "k.spr" are per-frame hits, so retained_hits stays 0.
    for (int i = 0; i < 254; ++i)
        Get(i % 2 ? "k.spr" : "gone.spr");
    EXPECT_EQ(log.count("G1TextureLoads"), 0u); // 255 requests
    Get("k.spr");
    c().EndFrame(nullptr, nullptr);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(log.count("G1TextureLoads"), 1u);
    EXPECT_EQ(log.count("requests=256 negative_hits=126 negative_loads=1 positive_loads=2 retained_hits=0 "
                        "retained_bytes=64"),
              1u)
        << (lines.empty() ? "" : lines.back());
    // Reporting starts the statistics over.
    EXPECT_EQ(c().Stats().requests, 0u);
}

} // namespace
