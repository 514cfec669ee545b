// Building the description of an item with a script, eight magic attributes and a set, the
// second time (the script's answer cached), against the same description built without the
// script line.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/player/item.h"
#include "core/player/player.h"
#include "platform/engine/ref.h"
#include "scene/game_world.h"
#include "support/desc_layouts.h"
#include "support/scene_harness.h"
#include "support/skill_table_writer.h"
#include "ui/items/desc.h"

namespace {

constexpr int kItem = 10;
constexpr int kMagicFire = 63;

bool Prepare(testsupport::SceneHarness &h) {
    testsupport::MergeLayouts(h.layout, testsupport::DescLayouts());
    if (!h.ok() || !h.Build() || !testsupport::SceneHarness::game())
        return false;
    if (!testsupport::WriteLevelScript(h.pak.dir().path(), "\\script\\item\\bench.lua",
                                       "function GetDesc(v) return \"value \" .. v end"))
        return false;
    KItem &it = Item[kItem];
    it = KItem();
    it.SetID(777);
    it.m_wGenre = 0;
    it.m_nDetailType = 2;
    it.m_btClass = 2;
    it.m_shSetNum = 5;
    it.m_nStackNum = 1;
    it.m_nCurrentDur = 10;
    std::strcpy(it.m_szName, "Bench");
    std::strcpy(it.m_szScript, "\\script\\item\\bench.lua");
    it.m_nExtraValue = 7;
    for (int i = 0; i < ITEM_MAGIC_COUNT; ++i)
        it.m_aryMagicAttrib[i] = KMagicAttrib{kMagicFire, {i + 1, 0, i + 2}, 0};
    return true;
}

void Build(benchmark::State &state, bool bWithScript) {
    testsupport::SceneHarness h;
    if (!Prepare(h)) {
        state.SkipWithError("no main scene");
        return;
    }
    KuiDesc::ClearScriptCache();
    // Without a script path the description has no script line.
    if (!bWithScript)
        Item[kItem].m_szScript[0] = 0;
    const KUiItemdObject obj{4, kItem, -1, 0, 0, 1, 1, DESC_CELL_PLACE_BAG, 600, 100, 40, 40};
    // The first build loads the script; every measured one is a second time.
    if (KuiDesc *p = KuiDesc::create(DESC_KIND_ITEM, obj, DESC_SOURCE_BAG, nullptr, nullptr))
        benchmark::DoNotOptimize(p);
    eng::drainAutoreleasePool();
    for (auto _ : state) {
        KuiDesc *p = KuiDesc::create(DESC_KIND_ITEM, obj, DESC_SOURCE_BAG, nullptr, nullptr);
        benchmark::DoNotOptimize(p);
        eng::drainAutoreleasePool();
    }
    KuiDesc::ClearScriptCache();
}

void BM_ItemDesc_script(benchmark::State &state) {
    Build(state, true);
}
void BM_ItemDesc_noScript(benchmark::State &state) {
    Build(state, false);
}

BENCHMARK(BM_ItemDesc_script)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemDesc_noScript)->Unit(benchmark::kMicrosecond);

} // namespace
