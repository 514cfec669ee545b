// One drawn frame of 1023 composed NPCs in the window (KNpc::Paint and PaintFlyChar, two
// floating texts each, no after-images), the same with every NPC out of view, and one logic
// frame's unchanged sprite push, against a main scene and a scene place that do nothing.
// budget_ratio: the frame's time over its budget (16.7 ms drawn, 55 ms logic).
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/image_store.h"
#include "core/npc/npc_res_list.h"
#include "core/world/stand_in.h"
#include "counting_new.h"
#include "quiet_scene_place.h"
#include "support/npc_draw_preset.h"
#include "support/npc_world.h"
#include "support/sprite_pak.h"

namespace {

// Measures three per-frame costs over one crowd of NPCs: painting in view, painting out of view,
// and pushing sprite state. The crowd is built once in Scene and shared by the benchmarks through
// TheScene, with the global world and place pointers aimed at its own do-nothing members. Measure
// runs a frame once untimed and then reports allocations and time against a budget. FX and FY are
// the scene focus around which the NPCs are laid out.
enum { FX = 10000, FY = 20000 };

struct NullWorld final : iGameWorld {};

class NullPlace final : public QuietScenePlaceBase {
public:
    void GetSceneFocus(int &nId, int &nX, int &nY) override {
        nId = 0;
        nX = nFocusX;
        nY = FY;
    }
    // The one thing the benchmarks vary: moving the focus puts the whole crowd in or out of view
    // without touching an NPC.
    int nFocusX = FX;
};

struct Scene {
    testsupport::NpcWorld w;
    testsupport::SpritePak pak;
    NullWorld world;
    NullPlace place;

    // The resource files and the sprite are written before the pak is opened and the resource list
    // is initialised, and the list must be ready before an NPC's m_DataRes is initialised from it.
    Scene() {
        m_ImageStore.Init();
        testsupport::NpcResWriter rw;
        testsupport::AddNpcDrawPreset(rw);
        rw.WriteToDisk(pak.dir().path());
        pak.AddWhole("\\spr\\use_item.spr", testsupport::PresetSprite(7, 1, 100));
        pak.Open();
        g_SetStandInObserver(nullptr);
        g_NpcResList.Init();
        g_pGameWorld = &world;
        g_SetScenePlace(&place);
        for (int n = 1; n < MAX_NPC; ++n) {
            KNpc &npc = Npc[n];
            npc.m_Index = n;
            // Every tenth NPC is of kind 1, which makes 102 of the 1023.
            npc.m_Kind = n % 10 == 0 ? 1 : 0;
            npc.m_ActionFrames = 20;
            npc.m_CurrentFrame = 10;
            npc.m_Dir = n % 64;
            npc.m_DataRes.Init("MainMan", &g_NpcResList, 1);
            Push(npc, n);
            npc.AddFlyChar(1, n);
            npc.AddFlyChar(0, n);
        }
    }
    // Columns 20 apart, 50 to a row: x runs from FX - 500 to FX + 480.
    static int X(int n) { return FX - 500 + (n % 50) * 20; }
    // Rows 50 apart: n = 1023 is in row 20, so y runs from FY - 600 to FY + 400.
    static int Y(int n) { return FY - 600 + (n / 50) * 50; }
    // Copies the NPC's action, equipment and state fields into its m_DataRes, then sets its grid
    // position. The constructor and PushAll share it, so a timed push goes through the same calls
    // as the setup.
    static void Push(KNpc &npc, int n) {
        KNpcRes &r = npc.m_DataRes;
        r.SetAction(npc.m_ClientAction);
        r.SetArmor(npc.m_ArmorType, npc.m_MantleType, npc.m_ArmorExtra);
        r.SetHelm(npc.m_HelmType, npc.m_HelmExtra);
        r.SetHorse(npc.m_HorseType);
        r.SetWeapon(npc.m_WeaponType);
        r.SetRideHorse(npc.m_RideHorse);
        r.SetState(n, npc.m_StateGraphics, &g_NpcResList);
        r.SetPos(n, X(n), Y(n), 0, 0);
    }
    void Paint() {
        for (int n = 1; n < MAX_NPC; ++n) {
            Npc[n].Paint();
            Npc[n].PaintFlyChar();
        }
    }
    void PushAll() {
        for (int n = 1; n < MAX_NPC; ++n)
            Push(Npc[n], n);
    }
};

// Built on first use and never deleted, so the globals that point into it stay valid until the
// process ends.
Scene &TheScene() {
    static Scene *s_pScene = new Scene;
    return *s_pScene;
}

// The allocation count starts after the warm frame, so one-time work stays out of it. budget_ratio
// is mean frame time over budgetMs: 8.35 ms against 16.7 gives 0.5.
template <typename F> void Measure(benchmark::State &state, double budgetMs, F frame) {
    frame(); // warm
    const long before = g_Allocations.load();
    long frames = 0;
    double ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    const long n = g_Allocations.load() - before;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(n) / static_cast<double>(frames) : 0;
    state.counters["budget_ratio"] = frames ? ms / static_cast<double>(frames) / budgetMs : 0;
}

void BM_NpcPaintVisible(benchmark::State &state) {
    Scene &s = TheScene();
    s.place.nFocusX = FX;
    Measure(state, 16.7, [&] { s.Paint(); });
}
BENCHMARK(BM_NpcPaintVisible);

void BM_NpcPaintOutOfView(benchmark::State &state) {
    Scene &s = TheScene();
    // Puts the focus at x = 110000, while the rightmost NPC stands at 10480. It is set back
    // afterwards because the scene is shared.
    s.place.nFocusX = FX + 100000;
    Measure(state, 16.7, [&] { s.Paint(); });
    s.place.nFocusX = FX;
}
BENCHMARK(BM_NpcPaintOutOfView);

void BM_NpcSpritePush(benchmark::State &state) {
    Scene &s = TheScene();
    Measure(state, 55.0, [&] { s.PushAll(); });
}
BENCHMARK(BM_NpcSpritePush);

} // namespace
