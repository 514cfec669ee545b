// One draw of an open big map with a 998-point route and 1,000 flag markers, all already made,
// against a plain loop that computes the same 1,998 positions into a reused array and sets them
// on 1,998 plain nodes held in a vector.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "platform/engine/texture_cache.h"
#include "scene/big_map.h"
#include "scene/game_world.h"
#include "support/scene_harness.h"

namespace {

// Times KuiMaxMap::draw on a fully populated map, and beside it a bare loop that does only the
// position arithmetic and the setPosition calls. Fixture::Open fills the shared state first
// (layout keys, cached picture, route, flags), then opens the map through the game world's
// callback and draws it once, so the timed draws repeat work on a map already set up. The route
// and the flags live in globals, which is why the fixture empties them when it goes.
constexpr const char *kPicture = "\\maps\\bench_map.jpg";
constexpr int kRoute = 998;
constexpr int kFlags = 1000;

struct Fixture {
    testsupport::SceneHarness h;
    KuiMaxMap *map = nullptr;

    bool Open() {
        auto set = [this](const char *section, const char *key, const char *value) {
            testsupport::SetLayoutKey(h.layout, KuiMaxMap::kLayoutFile, section, key, value);
        };
        set("KuiMaxMap.Generated.C", "A", "2");
        set("KuiMaxMap.Generated.C", "B", "2");
        set("KuiMaxMap.Generated.C", "W", "200");
        set("KuiMaxMap.Generated.C", "H", "150");
        if (!h.ok() || !h.Build())
            return false;
        GameWorld *w = testsupport::SceneHarness::game();
        if (!w)
            return false;
        // 64 * 64 pixels of 4 bytes, all 255: an opaque white picture of 16,384 bytes.
        std::vector<unsigned char> rgba(64 * 64 * 4, 255);
        // The cache key is the picture's file id in decimal followed by "-0".
        const std::string key = std::to_string(g_FileName2Id(kPicture)) + "-0";
        if (!eng::TextureCache::instance().addRGBA(key, rgba.data(), rgba.size(), 64, 64))
            return false;
        w->m_MapDraw.miniMap.maxMapPicPath = kPicture;
        w->m_MapDraw.miniMap.bPictureShown = true;
        auto *marks = dynamic_cast<KAutoPlayMarks *>(g_pAutoPlay);
        if (!marks)
            return false;
        marks->m_WalkingPos.clear();
        // Points lie one 16 x 32 step apart, so the last, i = 997, is (15952, 31904).
        for (int i = 0; i < kRoute; ++i)
            marks->m_WalkingPos.push_back({16 * i, 32 * i});
        m_mapFlagMap.clear();
        for (int i = 0; i < kFlags; ++i) {
            KFlagMap f = {};
            f.nId = i;
            f.nType = 1;
            std::snprintf(f.szContent, sizeof f.szContent, "flag %d", i);
            // Flags fill 40 columns by 25 rows, so no two share a cell: flag 41 is at (1, 1), flag
            // 999 at (39, 24).
            f.nX = i % 40;
            f.nY = i / 40;
            m_mapFlagMap.push_back(f);
        }
        // The route and flags must be in place by now, because the callback opens the map and the
        // draw below makes their markers.
        w->maxmapCallBackFunc(nullptr);
        map = dynamic_cast<KuiMaxMap *>(w->childByTag(GW_TAG_MAX_MAP));
        if (!map || !map->window())
            return false;
        map->draw(); // every marker made
        return true;
    }
    // Runs before h is destroyed, and also after an Open that stopped early, so the cast is tested
    // again here.
    ~Fixture() {
        if (auto *marks = dynamic_cast<KAutoPlayMarks *>(g_pAutoPlay))
            marks->m_WalkingPos.clear();
        m_mapFlagMap.clear();
    }
};

void BM_MaxMapDraw_ours(benchmark::State &state) {
    Fixture f;
    if (!f.Open()) {
        state.SkipWithError("no big map");
        return;
    }
    for (auto _ : state)
        f.map->draw();
}
BENCHMARK(BM_MaxMapDraw_ours)->Unit(benchmark::kMicrosecond);

void BM_MaxMapDraw_ref(benchmark::State &state) {
    std::vector<eng::Node *> nodes;
    for (int i = 0; i < kRoute + kFlags; ++i) {
        eng::Node *n = eng::Node::create();
        // The vector holds bare pointers, so each node is retained here and released once after
        // the loop.
        n->retain();
        nodes.push_back(n);
    }
    std::vector<eng::Vec2> at(nodes.size());
    const int cw = 200, ch = 150, fx = 1000, fy = 2000;
    for (auto _ : state) {
        // Integer division truncates toward zero. For i = 0, x is 100 + (-1000 / 16) - 1 = 100 -
        // 62 - 1 = 37, and y is 75 - (-2000 / 32 - 1) = 75 + 63 = 138.
        for (int i = 0; i < kRoute; ++i)
            at[i] = eng::Vec2(static_cast<float>(cw / 2 + (16 * i - fx) / 16 - 1),
                              static_cast<float>(ch / 2 - ((32 * i - fy) / 32 - 1)));
        for (int i = 0; i < kFlags; ++i) {
            // The added 8 moves the point inside its cell before the division. Flag 0 gives u =
            // -992 and v = -1992, hence the same (37, 138) as the first route point.
            const int u = (i % 40) * 16 - fx + 8, v = (i / 40) * 32 - fy + 8;
            at[kRoute + i] =
                eng::Vec2(static_cast<float>(cw / 2 + u / 16 - 1), static_cast<float>(ch / 2 - (v / 32 - 1)));
        }
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->setPosition(at[i]);
        benchmark::DoNotOptimize(at.data());
    }
    for (eng::Node *n : nodes)
        n->release();
}
BENCHMARK(BM_MaxMapDraw_ref)->Unit(benchmark::kMicrosecond);

} // namespace
