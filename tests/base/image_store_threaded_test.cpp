/*
 * Four threads share one KImageStore2 and one KGetIniData, mixing image requests, frame reads,
 * parameter reads, frees and frame-info writes over 40 sprite names. A stub texture cache stands
 * in for the global one during the run. Totals and record order are checked after the threads are
 * joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "base/spr_texture_cache.h"
#include "base/sprintf.h"
#include "support/sprite_pak.h"

namespace {

// Only the drop request can come from a worker here; it is counted.
class CountingCache : public iSprTextureCache {
public:
    eng::Texture *Find(const char *) override { return nullptr; }
    eng::Texture *AddRGBA(const char *, const unsigned char *, size_t, int, int, bool) override { return nullptr; }
    eng::Texture *AddEncoded(const char *, const unsigned char *, size_t) override { return nullptr; }
    bool Reinit(eng::Texture *, const unsigned char *, size_t, int, int) override { return false; }
    void SetAdditiveBlend(eng::Texture *) override {}
    void SetRestoreHook(eng::Texture *, RestoreHook) override {}
    void RemoveUnused() override { ++drops; }
    // Atomic because several workers may ask for a drop at the same moment.
    std::atomic<int> drops{0};
};

TEST(ImageStoreThreaded, RequestsFreesAndFrameInfoFromSeveralThreads) {
    testsupport::SpritePak pak;
    testsupport::SprWriter w;
    w.width = w.height = 2;
    w.palette = {{1, 2, 3}};
    w.AddFrame(1, 1, 0, 0, {{0, 255}});
    w.AddFrame(1, 1, 0, 0, {{0, 128}});
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        char buf[32];
        t_snprintf(buf, sizeof buf, "spr\\t%02d.spr", i);
        names.push_back(buf);
        // Odd names are stored whole and even ones frame by frame, so both pack layouts are under
        // load.
        if (i % 2)
            pak.AddWhole(buf, w);
        else
            pak.AddFrameWise(buf, w);
    }
    ASSERT_TRUE(pak.Open());
    CountingCache cache;
    iSprTextureCache *prev = g_SetSprTextureCache(&cache);
    KImageStore2 store;
    KGetIniData info;
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round)
                for (int i = 0; i < 40; ++i) {
                    // Threads start 7 names apart: thread 3 begins at 21 and wraps to 0 at i = 19,
                    // so a round still visits all 40.
                    const std::string &n = names[(i + t * 7) % 40];
                    uint32_t id = 0;
                    int16_t hint = 0;
                    void *data = nullptr, *obj = nullptr;
                    int wise = 0, len = 0;
                    if (store.GetImage(n.c_str(), id, hint, (i + round) % 2, ISI_T_SPR, data, obj, wise, len))
                        ++served;
                    store.GetSprFrameData(n.c_str(), id, hint, 1, len);
                    KImageParam p;
                    store.GetImageParam(n.c_str(), ISI_T_SPR, &p);
                    if ((i + t) % 13 == 0)
                        store.FreeImage(n.c_str());
                    KSprFrameInfo rec{};
                    rec.nFrames = i;
                    info.StoreFrameInfo(n, rec);
                    info.FindFrameInfo(names[(i + 1) % 40], rec);
                }
        });
    for (auto &th : threads)
        th.join();
    // The stub is a local, so the old cache must be back before the test returns, but not while
    // workers still run.
    g_SetSprTextureCache(prev);
    // That is 4800 requests, and each must succeed even if another thread has just freed the name.
    EXPECT_EQ(served.load(), 4 * 30 * 40);
    EXPECT_GT(cache.drops.load(), 0);
    EXPECT_LE(store.GetCount(), 40);
    // Strictly rising ids prove that the records are sorted and that no id is held twice.
    for (int i = 1; i < store.GetCount(); ++i)
        EXPECT_LT(store.GetRecord(i - 1)->uId, store.GetRecord(i)->uId);
    EXPECT_EQ(info.FrameInfoCount(), 40u);
}

} // namespace
