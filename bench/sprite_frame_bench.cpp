// 10,000 sprite-frame requests within one open drawn frame over 64 distinct keys (all hits after
// the first 64, real textures on the engine's context), against an unordered_map from the key
// text (path, frame, variant) to a pointer for the same requests.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "platform/host/log.h"
#include "render/sprite_frame_cache.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"
#include "support/world_scene.h"

namespace {

constexpr int kRequests = 10000;
constexpr int kSprites = 16;
constexpr int kFrames = 4; // 64 keys

struct Request {
    std::string path;
    int frame;
};

// The first 64 requests visit each key once in order, and the rest pick keys pseudo-randomly. The
// start value is fixed, so both benchmarks get the same sequence.
std::vector<Request> Requests() {
    std::vector<Request> keys;
    for (int s = 0; s < kSprites; ++s)
        for (int f = 0; f < kFrames; ++f)
            keys.push_back({"spr\\npc\\bench_body" + std::to_string(s) + ".spr", f});
    std::vector<Request> out;
    uint32_t x = 12345;
    for (int i = 0; i < kRequests; ++i) {
        // Unsigned arithmetic wraps by design. The index comes from the upper half because the low
        // bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        out.push_back(keys[i < 64 ? i : (x >> 16) % keys.size()]);
    }
    return out;
}

static void BM_SprFrameLookup_ours(benchmark::State &state) {
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    testsupport::WorldScene world;
    testsupport::SpritePak pak;
    std::vector<testsupport::SolidFrame> frames;
    // The first colour value is 0, 40, 80 or 120, so the four frames of a sprite differ.
    for (int f = 0; f < kFrames; ++f)
        frames.push_back({{static_cast<uint8_t>(40 * f), 100, 200}, 8, 8, 0, 0});
    for (int s = 0; s < kSprites; ++s)
        pak.AddWhole("spr\\npc\\bench_body" + std::to_string(s) + ".spr",
                     testsupport::SolidFrameSprite(8, 8, 0, 0, frames));
    if (!world.ok() || !pak.Open()) {
        state.SkipWithError("no engine or pak");
        return;
    }
    m_ImageStore.Init();
    const std::vector<Request> reqs = Requests();
    // The frame stays open over both the warm-up and the timed loop and is closed only after
    // timing.
    G1SpriteFrameCacheBeginFrame();
    SPRFRAMSINFO info{};
    // Untimed pass that loads all 64 keys. It also stops the benchmark if one fails, so the timed
    // loop does not measure failed loads.
    for (const Request &r : reqs)
        if (!LoadSprFrameTexture(r.path.c_str(), r.frame, false, 0, &info)) {
            state.SkipWithError("a frame did not load");
            return;
        }
    for (auto _ : state) {
        for (const Request &r : reqs)
            benchmark::DoNotOptimize(LoadSprFrameTexture(r.path.c_str(), r.frame, false, 0, &info));
    }
    G1SpriteFrameCacheEndFrame();
    // Counts single requests, so the reported rate is per lookup and not per pass of 10,000.
    state.SetItemsProcessed(state.iterations() * kRequests);
    m_ImageStore.Init();
    _getinidata.ClearFrameInfo();
}
BENCHMARK(BM_SprFrameLookup_ours);

static void BM_SprFrameLookup_ref(benchmark::State &state) {
    const std::vector<Request> reqs = Requests();
    std::unordered_map<std::string, void *> map;
    std::string key;
    // Builds texts such as "spr\npc\bench_body0.spr|3|0". The shared string keeps its capacity
    // between calls, but the lambda returns a copy, which is part of the measured cost.
    auto makeKey = [&key](const Request &r) {
        key.assign(r.path);
        char buf[24];
        key += '|';
        // to_chars writes no terminating zero, so the text is appended up to the returned end
        // pointer.
        key.append(buf, std::to_chars(buf, buf + sizeof buf, r.frame).ptr);
        key += '|';
        key += '0';
        return key;
    };
    // emplace ignores a key already present, so the 10,000 requests leave 64 entries and every
    // later find succeeds.
    for (const Request &r : reqs)
        map.emplace(makeKey(r), const_cast<Request *>(&r));
    for (auto _ : state) {
        for (const Request &r : reqs)
            benchmark::DoNotOptimize(map.find(makeKey(r))->second);
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_SprFrameLookup_ref);

} // namespace
