// Whole logic frames (KSubWorldSet::MainLoop) with full pools in the 3x3 window: 1023 NPCs
// and 499 missiles of every move kind, cast by 63 of the NPCs at the others, their enemies. budget_ratio is the mean frame time over the 55 ms
// frame budget; allocs_per_frame counts allocations inside the timed frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "bench/counting_new.h"
#include "core/npc/missle_res.h"
#include "core/world/scene_place.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world_set.h"
#include "support/map_writer.h"
#include "support/missile_world.h"

#include "quiet_scene_place.h"

namespace {

// A map whose rectangle spans regions 0..11 in both directions.
testsupport::MapFileInfo MapInfo11() {
    testsupport::MapFileInfo info;
    info.right = 11;
    info.bottom = 11;
    return info;
}

using testsupport::MissileLaunch;
using testsupport::MissileWorld;

// The scene place open on the fixture map (empty regions), its loader idle.
void OpenScenePlace(const std::string &root, KScenePlaceC &place) {
    for (int ry = 0; ry < 12; ++ry)
        for (int rx = 0; rx < 12; ++rx)
            testsupport::WriteRegionFile(root, "maps\\test", rx, ry, testsupport::RegionFileBuilder().Bytes());
    testsupport::WriteMapFile(root, "test", MapInfo11());
    place.Initialize();
    for (int i = 0; i < 500 && !place.IsReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    place.OpenPlace(MissileWorld::MAP_ID);
    place.SetFocusPosition(5 * 512 + 256, 7 * 1024 + 512);
    place.Breathe();
    for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    place.Breathe();
}

// Leaves as handles only: the allocation check counts the missile and NPC frame alone (the
// tree's own re-keying allocates in the scene place).
class HandleLeaves final : public QuietScenePlaceBase {
public:
    uint64_t MoveObject(unsigned, int i, int, int, int, uint64_t &h, int) override { return h = h ? h : i + 1u; }
};

enum { LAUNCHERS = 64 };
enum { KIND_STILL = 0, KIND_STRAIGHT = 1, KIND_ORBIT = 3, KIND_SPIRAL = 4, KIND_HOMING = 5, KIND_RETURN = 100 };

struct Pools {
    MissileWorld w;
    KSubWorldSet set;
    KScenePlaceC place;
    HandleLeaves handles;
    std::mt19937 rng{1};
    bool bAnimated;
    bool bAllKinds;

    Pools(bool bAnim, bool bAll) : bAnimated(bAnim), bAllKinds(bAll) {
        w.SetFrame(1000);
        const int kinds[] = {KIND_STRAIGHT, KIND_ORBIT, KIND_SPIRAL, KIND_HOMING, KIND_STILL, KIND_RETURN};
        for (int t = 0; t < 6; ++t) {
            std::vector<std::pair<std::string, std::string>> cells{
                {"MissleHeight", "10"}, {"LifeTime", "1000000000"}, {"MoveKind", std::to_string(kinds[t])},
                {"Param1", "1"}};
            if (kinds[t] == KIND_STILL)
                cells.insert(cells.end(), {{"DmgInterval", "3"}, {"DmgRange", "3"}});
            if (bAnimated)
                cells.insert(cells.end(), {{"AnimFile4", "hit.spr"}, {"AnimFileInfo4", "8,1,1"}});
            w.SetTemplate(t + 1, cells);
        }
        std::uniform_int_distribution<int> region(0, 8), cx(0, 15), cy(0, 31);
        // The launchers (camp 1) and everyone else (camp 2), their enemies.
        for (int n = 1; n < MAX_NPC; ++n) {
            const int r = region(rng);
            w.PlaceNpc(n, (4 + r % 3) * 512 + cx(rng) * 32 + 16, (6 + r / 3) * 1024 + cy(rng) * 32 + 16, 0,
                       n < LAUNCHERS ? 1 : 2);
        }
        g_pSound = nullptr;
        g_pGameWorld = nullptr; // no main scene: no draw calls
        if (bAllKinds) {
            OpenScenePlace(w.dir.path(), place);
            g_SetScenePlace(&place);
        } else {
            g_SetScenePlace(&handles);
        }
        g_SetStandInObserver(nullptr); // the recorder keeps every call
        Refill();
    }
    // The kind of the k-th missile of every hundred.
    int TemplateFor(int k) const {
        const int p = k % 100;
        if (!bAllKinds)
            return p < 34 ? 5 : (p < 67 ? 2 : 4); // still, orbit, homing
        if (p < 40)
            return 1;
        if (p < 55)
            return 2;
        if (p < 65)
            return 3;
        if (p < 80)
            return 4;
        if (p < 90)
            return 5;
        return 6;
    }
    void Refill() {
        std::uniform_int_distribution<int> launcher(1, LAUNCHERS - 1), npc(LAUNCHERS, MAX_NPC - 1), speed(20, 32),
            dir(0, 63), range(1, 3);
        for (int k = MissleSet.GetCount(); k < MAX_MISSLE - 1; ++k) {
            const int nLauncher = launcher(rng);
            MissileLaunch l;
            l.nTemplate = TemplateFor(k);
            l.nLauncher = nLauncher;
            Npc[nLauncher].GetMpsPos(&l.x, &l.y);
            l.nDir = dir(rng);
            l.nTarget = npc(rng);
            KMissle *m = w.Launch(l);
            if (!m)
                break;
            m->m_MissleRes.Clear();
            m->m_nSpeed = speed(rng);
            m->m_nCollidRange = 1 + (k & 1);
            if (m->m_nMoveKind != KIND_STILL)
                m->m_nDmgRange = range(rng);
        }
    }
    void AfterFrame() {
        for (int n = 1; n < MAX_NPC; ++n)
            Npc[n].m_LastSyncFrame = w.World().m_dwCurrentTime;
    }
};

void Run(benchmark::State &state, Pools &p) {
    p.set.MainLoop(); // warm-up
    p.AfterFrame();
    p.Refill();
    long nAllocs = 0;
    int64_t nFrames = 0;
    const long nDrops = g_GetSkillSpecialDrops();
    for (auto _ : state) {
        const long nBefore = g_Allocations.load(std::memory_order_relaxed);
        p.set.MainLoop();
        nAllocs += g_Allocations.load(std::memory_order_relaxed) - nBefore;
        ++nFrames;
        state.PauseTiming();
        p.AfterFrame();
        if (p.bAllKinds)
            p.Refill();
        state.ResumeTiming();
    }
    int nNpcs = 0;
    for (int r = 0; r < MAX_REGION; ++r)
        nNpcs += p.w.World().m_Region[r].m_NpcList.GetNodeCount();
    state.counters["missiles_live"] = MissleSet.GetCount();
    state.counters["npcs_live"] = nNpcs;
    state.counters["allocs_per_frame"] = nFrames ? double(nAllocs) / nFrames : 0;
    state.counters["effects_dropped"] = double(g_GetSkillSpecialDrops() - nDrops); // effect pool full
    state.counters["budget_ratio"] = benchmark::Counter(double(nFrames) * 0.055, benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}

void BM_MissleFrame(benchmark::State &state) {
    static Pools *s_pPools = new Pools(true, true);
    Run(state, *s_pPools);
}
BENCHMARK(BM_MissleFrame)->Unit(benchmark::kMillisecond);

void BM_MissleFrameNoEffects(benchmark::State &state) {
    static Pools *s_pPools = nullptr;
    if (!s_pPools) {
        // One pool world per process: the first case's is dropped.
        s_pPools = new Pools(false, false);
    }
    Run(state, *s_pPools);
}
BENCHMARK(BM_MissleFrameNoEffects)->Unit(benchmark::kMillisecond);

} // namespace
