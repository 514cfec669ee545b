// A repeated request for a present sprite with the id and position hint kept by
// the caller, in a store of 1,024 images, against a plain binary search of the same
// id among the same 1,024 ids.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/image_store.h"
#include "base/sprintf.h"
#include "platform/host/log.h"
#include "support/sprite_pak.h"

namespace {

// Puts 1,024 tiny sprites in a pak, loads each through one store, and then times asking again for
// the one at index 341. The reference does a binary search for the id of that same name. Both
// sides take their names from Names, so they work on the same set.
constexpr int kImages = 1024;

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < kImages; ++i) {
        char buf[32];
        t_snprintf(buf, sizeof buf, "spr\\bench%04d.spr", i);
        names.push_back(buf);
    }
    return names;
}

std::vector<uint32_t> SortedIds() {
    std::vector<uint32_t> ids;
    for (const std::string &n : Names())
        ids.push_back(KImageStore2::ImageNameToId(n.c_str()));
    // lower_bound needs ascending order, and ids computed from names need not follow the order of
    // the names.
    std::sort(ids.begin(), ids.end());
    return ids;
}

static void BM_ImageStoreRepeatedRequest_ours(benchmark::State &state) {
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {}); // balance lines
    {
        testsupport::SpritePak pak;
        testsupport::SprWriter w;
        w.width = w.height = 1;
        w.palette = {{1, 2, 3}};
        w.AddFrame(1, 1, 0, 0, {{0, 255}});
        std::vector<std::string> names = Names();
        for (const std::string &n : names)
            pak.AddWhole(n, w);
        pak.Open();
        KImageStore2 store;
        for (const std::string &n : names) {
            // Each name starts with a zero id and hint, so nothing carries over from the sprite
            // before.
            uint32_t id = 0;
            int16_t hint = 0;
            void *data = nullptr, *obj = nullptr;
            int wise = 0, len = 0;
            store.GetImage(n.c_str(), id, hint, 0, ISI_T_SPR, data, obj, wise, len);
        }
        const char *name = names[kImages / 3].c_str();
        uint32_t id = 0;
        int16_t hint = 0;
        void *data = nullptr, *obj = nullptr;
        int wise = 0, len = 0;
        // Runs before timing starts, so the loop begins with the id and hint as this request left
        // them.
        store.GetImage(name, id, hint, 0, ISI_T_SPR, data, obj, wise, len);
        for (auto _ : state) {
            SPRHEAD *h = store.GetImage(name, id, hint, 0, ISI_T_SPR, data, obj, wise, len);
            benchmark::DoNotOptimize(h);
            benchmark::DoNotOptimize(data);
        }
    }
    // Comes after the inner block has closed, so whatever the store and pak log while being
    // destroyed still goes to the silent sink.
    host::setLogSink(nullptr);
}
BENCHMARK(BM_ImageStoreRepeatedRequest_ours);

static void BM_ImageStoreRepeatedRequest_ref(benchmark::State &state) {
    std::vector<uint32_t> ids = SortedIds();
    uint32_t id = KImageStore2::ImageNameToId(Names()[kImages / 3].c_str());
    for (auto _ : state) {
        // Makes the compiler treat id as possibly changed; otherwise it could do the search once
        // and move it out of the loop.
        benchmark::DoNotOptimize(id);
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_ImageStoreRepeatedRequest_ref);

} // namespace
