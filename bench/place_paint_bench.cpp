// One paint of the shared 5 x 3 paint place by the real scene place into the real renderer, every
// region already composed, with 100 building calls, plus the engine's frame and glFinish;
// against 100 plain engine sprites made from the same cached textures and 15 sprites moved, with
// the same frame.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/world/core_option.h"
#include "core/world/scene_place.h"
#include "core/world/sub_world.h"
#include "platform/engine/sprite.h"
#include "platform/host/log.h"
#include "render/sprite_frame_cache.h"
#include "support/core_pools.h"
#include "support/files.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/map_draw_layout.h"
#include "support/map_writer.h"
#include "support/paint_place.h"
#include "support/sprite_pak.h"
#include "support/world_scene.h"

namespace {

// 15 point leaves and 15 animated above-head objects, plus these.
constexpr int kExtraPoints = 70;
// Matches the real place's total of 15 + 15 + 70. The counter in BM_PlacePaint_ours reports what
// was really listed, so a drift between the two shows in the output.
constexpr int kBuildings = 100;
constexpr int kRegions = 15;

// The sprites, the map and the reference's textures are made from this one spec, so they agree on
// names and counts.
testsupport::PaintPlaceSpec Spec() {
    testsupport::PaintPlaceSpec spec;
    spec.nExtraPoints = kExtraPoints;
    return spec;
}

// The world scene with the place's sprites and layout; false when something is missing.
bool Prepare(testsupport::WorldScene &world, testsupport::SpritePak &pak) {
    // An empty sink drops log lines, so that writing them does not enter the timing.
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    // The pictures have to be in the pak before pak.Open() below.
    for (auto &s : testsupport::PaintPlaceSprites(Spec()))
        pak.AddWhole(s.first, s.second);
    if (!world.ok() || !pak.Open())
        return false;
    const std::string root = pak.dir().path();
    if (!testsupport::WriteFile(pak.dir().file(testsupport::kGameWorldLayoutPath),
                                testsupport::GameWorldLayoutText(testsupport::MapDrawLayoutSections())))
        return false;
    testsupport::WriteMapList(root, {{1, "paint", ""}});
    if (!testsupport::WriteMapFile(root, "paint", testsupport::MapFileInfo{}) ||
        !testsupport::WritePaintMap(root, Spec()))
        return false;
    // The image store and the frame info are globals shared by both benchmarks, so a run starts
    // them over here and again in Done.
    m_ImageStore.Init();
    _getinidata.ClearFrameInfo();
    SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);
    g_nMapScale = 1.0f;
    return true;
}

void Done() {
    m_ImageStore.Init();
    _getinidata.ClearFrameInfo();
}

static void BM_PlacePaint_ours(benchmark::State &state) {
    coretest::Pools pools;
    testsupport::WorldScene world(0, 512);
    testsupport::SpritePak pak;
    testsupport::IniLayoutReader layout;
    if (!Prepare(world, pak)) {
        state.SkipWithError("no engine or data");
        return;
    }
    // Declared last, so it is destroyed before the layout, the pak, the world and the pools it was
    // opened over.
    KScenePlaceC place;
    bool ok = place.Initialize();
    // Polls for up to 500 * 2 ms, about one second. A timeout leaves ok as it is, and OpenPlace
    // then decides.
    for (int i = 0; ok && i < 500 && !place.IsReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ok = ok && place.OpenPlace(1);
    if (ok) {
        place.SetRepresentAreaSize(960, 640);
        // The middle of region (2, 1): x = 2 * 512 + 256 = 1280 and y = 1024 + 512 = 1536. That is
        // the centre of the 5 x 3 regions, with two columns and one row on either side.
        place.SetFocusPosition(2 * 512 + 256, 1 * 1024 + 512);
        // Regions load in the background. The wait ends when the loading index is -1, or after
        // about ten seconds.
        for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        place.Breathe();
        place.SetPaintEnabled(true);
    }
    SubWorld[0].m_nViewOriginX = 1024;
    SubWorld[0].m_nViewOriginY = 512;
    size_t listed = 0;
    // Runs inside the world's frame. The count is taken right after Paint, and the last frame's
    // value becomes the counter.
    auto paint = [&] {
        place.Paint();
        listed = world.m_pMapNodeRoot->listedCount();
    };
    // Three untimed frames let the regions be composed first. The child count is tested after
    // them, so a place with fewer than 15 region pictures is reported as an error instead of being
    // timed.
    for (int i = 0; i < 3; ++i)
        world.frame({}, paint);
    if (!ok || world.m_pMapLayer->childCount() < kRegions) {
        state.SkipWithError("the place did not open");
        place.ClosePlace();
        return;
    }
    for (auto _ : state) {
        world.frame({}, paint);
        // Blocks until the GL commands are done, so the time covers the drawing and not just its
        // submission.
        glFinish();
    }
    state.counters["buildings"] = static_cast<double>(listed);
    place.ClosePlace();
    world.harness().step();
    Done();
}
BENCHMARK(BM_PlacePaint_ours)->Unit(benchmark::kMicrosecond);

static void BM_PlacePaint_ref(benchmark::State &state) {
    coretest::Pools pools;
    testsupport::WorldScene world(0, 512);
    testsupport::SpritePak pak;
    testsupport::IniLayoutReader layout;
    if (!Prepare(world, pak)) {
        state.SkipWithError("no engine or data");
        return;
    }
    std::vector<eng::Texture *> textures;
    SPRFRAMSINFO info{};
    // Frame 0 of each sprite. One that gives no texture is left out, so the list may be shorter
    // than the spec and is indexed modulo its size below.
    for (auto &s : testsupport::PaintPlaceSprites(Spec()))
        if (eng::Texture *t = LoadSprFrameTexture(s.first.c_str(), 0, false, 0, &info))
            textures.push_back(t);
    if (textures.empty()) {
        state.SkipWithError("no texture");
        return;
    }
    // Holds the textures for the whole run, whatever the caches do meanwhile. The releases after
    // the loop balance this.
    for (eng::Texture *t : textures)
        t->retain();
    std::vector<eng::Sprite *> moved;
    for (int i = 0; i < kRegions; ++i) {
        eng::Sprite *s = eng::Sprite::createWithTexture(textures[0]);
        world.m_pMapLayer->addChild(s, -2);
        moved.push_back(s);
    }
    eng::Node *container = eng::Node::create();
    world.m_pBigMapLayer->addChild(container, 1);
    int step = 0;
    auto paint = [&] {
        // Drops the last frame's sprites. Without it the container would grow by 100 sprites a
        // frame.
        container->removeAllChildren(true);
        for (int i = 0; i < kBuildings; ++i) {
            eng::Sprite *s = eng::Sprite::createWithTexture(textures[static_cast<size_t>(i) % textures.size()]);
            // The modulo keeps positions inside 512 x 512: sprite 99 goes to x = 396 and y = 792 -
            // 512 = 280.
            s->setPosition(static_cast<float>(i * 4 % 512), static_cast<float>(i * 8 % 512));
            container->addChild(s, 1);
        }
        ++step;
        // A sprite's x steps through 0 to 6 and differs from the frame before, so its transform
        // cannot be reused. Its y stays fixed at 30 units a sprite.
        for (size_t i = 0; i < moved.size(); ++i)
            moved[i]->setPosition(static_cast<float>((step + i) % 7), static_cast<float>(i * 30));
    };
    for (auto _ : state) {
        world.frame({}, paint);
        glFinish();
    }
    for (eng::Texture *t : textures)
        t->release();
    world.harness().step();
    Done();
}
BENCHMARK(BM_PlacePaint_ref)->Unit(benchmark::kMicrosecond);

} // namespace
