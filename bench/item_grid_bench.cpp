// The bag's per-frame refresh of a full page (30 cells: labels and one item-mark query each)
// against rebuilding the same page with UpdateData; and building and issuing the strips of 30
// border lights of 36 x 36 against 30 DrawNode::drawRect calls of the same cells. Both pairs in
// the same run, on the main scene with the real facade.
#include <benchmark/benchmark.h>

#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "platform/engine/director.h"
#include "platform/engine/draw_node.h"
#include "platform/engine/layer.h"
#include "support/item_maker.h"
#include "support/item_window_layouts.h"
#include "support/scene_harness.h"
#include "ui/items/border_light.h"
#include "ui/items/item_panel.h"

namespace {

// The main scene with the bag open over a full first page.
struct BagPage {
    testsupport::SceneHarness h;
    KuiItem *bag = nullptr;

    BagPage() {
        if (!h.ok())
            return;
        testsupport::MergeLayouts(h.layout, testsupport::ItemWindowLayouts());
        if (!h.Build() || !testsupport::SceneHarness::game())
            return;
        if (Player[CLIENT_PLAYER_INDEX].m_nIndex <= 0)
            h.world.AddPlayer(5 * 512 + 256, 7 * 1024 + 512);
        ItemSet.Init();
        KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
        list.Init(CLIENT_PLAYER_INDEX);
        for (int i = 0; i < 30; ++i) {
            testsupport::ItemSpec spec = i % 2 ? testsupport::Potion(3, 10) : testsupport::Equipment(2);
            spec.nEnhance = i % 11;
            spec.nClass = i % 4;
            const int n = testsupport::MakePoolItem(spec);
            if (n)
                list.Add(n, ITEM_PLACE_BAG, i % 5, i / 5);
        }
        h.UseRealFacade();
        GameWorld *w = testsupport::SceneHarness::game();
        w->OpenInventory();
        bag = dynamic_cast<KuiItem *>(w->childByTag(GW_TAG_ITEM));
        h.step();
    }
    ~BagPage() {
        h.UseRecordingFacade();
        ItemSet.Init();
    }
};

void BM_BagPage_Refresh(benchmark::State &state) {
    BagPage page;
    if (!page.bag) {
        state.SkipWithError("no bag");
        return;
    }
    for (auto _ : state)
        page.bag->grid().Refresh();
    state.counters["cells"] = static_cast<double>(page.bag->grid().cells().size());
}
BENCHMARK(BM_BagPage_Refresh);

void BM_BagPage_Rebuild(benchmark::State &state) {
    BagPage page;
    if (!page.bag) {
        state.SkipWithError("no bag");
        return;
    }
    for (auto _ : state)
        page.bag->grid().Redraw();
    state.counters["cells"] = static_cast<double>(page.bag->grid().cells().size());
}
BENCHMARK(BM_BagPage_Rebuild);

// 30 cells of 36 x 36 in a 5 x 6 grid, drawn each iteration.
void BM_BorderLights_Strips(benchmark::State &state) {
    testsupport::EngineHarness engine(320, 320, 320, 320);
    if (!engine.ok()) {
        state.SkipWithError("no GL");
        return;
    }
    eng::Scene *scene = eng::Scene::create();
    for (int i = 0; i < 30; ++i) {
        BorderLight *p = BorderLight::create(1 + i % 3, 0, eng::Size(36, 36));
        p->setContentSize(eng::Size(36, 36));
        p->setPosition(static_cast<float>(44 * (i % 5)), static_cast<float>(44 * (i / 5)));
        scene->addChild(p);
    }
    engine.director().runWithScene(scene);
    for (auto _ : state)
        engine.step(1);
}
BENCHMARK(BM_BorderLights_Strips);

void BM_BorderLights_DrawRects(benchmark::State &state) {
    testsupport::EngineHarness engine(320, 320, 320, 320);
    if (!engine.ok()) {
        state.SkipWithError("no GL");
        return;
    }
    eng::Scene *scene = eng::Scene::create();
    for (int i = 0; i < 30; ++i) {
        eng::DrawNode *p = eng::DrawNode::create();
        const eng::Vec2 o(static_cast<float>(44 * (i % 5)), static_cast<float>(44 * (i / 5)));
        p->drawRect(o, eng::Vec2(o.x + 36, o.y + 36), eng::Color4F(0.7f, 0.2f, 1, 0.4f), 2,
                    eng::Color4F(0.7f, 0.2f, 1, 1));
        scene->addChild(p);
    }
    engine.director().runWithScene(scene);
    for (auto _ : state)
        engine.step(1);
}
BENCHMARK(BM_BorderLights_DrawRects);

} // namespace
