// One frame of the timed-state step over 1023 NPCs with six counting states each (none expiring),
// against decrementing the same number of nodes in std::list<int> lists.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <vector>

#include "core/npc/npc.h"
#include "core/world/stand_in.h"

namespace {

enum { NPCS = 1023, STATES = 6, LONG_FRAMES = 1 << 30 };

struct StateWorld {
    std::vector<std::unique_ptr<KNpc>> npcs;
    std::vector<std::list<int>> lists;

    StateWorld() {
        g_SetStandInObserver(nullptr);
        for (int n = 0; n < NPCS; ++n) {
            npcs.push_back(std::make_unique<KNpc>());
            KNpc &npc = *npcs.back();
            npc.m_RegionIndex = 4;
            npc.m_CurrentLifeMax = npc.m_BaseLifeMax = 200;
            npc.m_CurrentLife = 200;
            for (int s = 0; s < STATES; ++s)
                npc.SetStateSkillEffect(0, 100 + s, 1, 0, nullptr, 0, LONG_FRAMES, 0);
            lists.emplace_back(STATES, LONG_FRAMES);
        }
    }
};

StateWorld &World() {
    static StateWorld *s_pWorld = new StateWorld;
    return *s_pWorld;
}

void BM_ProcessState_ours(benchmark::State &state) {
    StateWorld &w = World();
    for (auto _ : state) {
        for (auto &p : w.npcs)
            benchmark::DoNotOptimize(p->ProcessState());
    }
    state.SetItemsProcessed(state.iterations() * NPCS);
}
BENCHMARK(BM_ProcessState_ours);

void BM_ProcessState_ref(benchmark::State &state) {
    StateWorld &w = World();
    for (auto _ : state) {
        for (auto &l : w.lists)
            for (int &v : l)
                benchmark::DoNotOptimize(--v);
    }
    state.SetItemsProcessed(state.iterations() * NPCS);
}
BENCHMARK(BM_ProcessState_ref);

} // namespace
