// GetRelation over every pair of 256 NPCs placed through the NPC set (mixed kinds, camps, PK
// modes, teams and sides, the client player among them), against reading the relation table
// entry [kind A][kind B][camp A][camp B] of the same pairs from the same records.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/npc/npc_set.h"
#include "core/world/stand_in.h"
#include "support/npc_builder.h"
#include "support/npc_world.h"

namespace {

enum { PLACED = 256 };

struct Crowd {
    testsupport::NpcWorld w;
    std::vector<int> npcs;

    Crowd() {
        w.AddPlayer(5 * 512 + 100, 7 * 1024 + 200);
        npcs.push_back(testsupport::NpcWorld::PLAYER_NPC);
        for (int k = 1; k < PLACED; ++k) {
            const int x = (4 + k % 3) * 512 + (k / 3 % 16) * 32 + 16;
            const int y = (6 + k / 48 % 3) * 1024 + (k / 3 / 16) * 32 + 16;
            const int n = NpcSet.Add(1, 0, x, y, 0);
            static const int kKinds[8] = {0, 0, 0, 1, 1, 3, 2, 0};
            testsupport::NpcBuilder(Npc[n])
                .Kind(kKinds[k % 8])
                .Camp(k % 9)
                .PK(k % 4)
                .Fight(k % 3 != 0)
                .Team(k % 5 == 0 ? k % 3 : -1)
                .Side(k % 7 == 0 ? k % 2 : -1)
                .Guild(k % 4);
            npcs.push_back(n);
        }
        g_SetStandInObserver(nullptr);
    }
};

Crowd &TheCrowd() {
    static Crowd *s_pCrowd = new Crowd;
    return *s_pCrowd;
}

void BM_GetRelation_ours(benchmark::State &state) {
    Crowd &c = TheCrowd();
    for (auto _ : state) {
        int sum = 0;
        for (int a : c.npcs)
            for (int b : c.npcs)
                sum += NpcSet.GetRelation(a, b);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * PLACED * PLACED);
}
BENCHMARK(BM_GetRelation_ours);

void BM_GetRelation_ref(benchmark::State &state) {
    Crowd &c = TheCrowd();
    for (auto _ : state) {
        int sum = 0;
        for (int a : c.npcs) {
            const KNpc &A = Npc[a];
            for (int b : c.npcs) {
                const KNpc &B = Npc[b];
                sum += NpcSet.TableRelation(A.m_Kind % NPC_SET_KINDS, B.m_Kind % NPC_SET_KINDS,
                                            A.m_CurrentCamp % NPC_SET_CAMPS, B.m_CurrentCamp % NPC_SET_CAMPS);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * PLACED * PLACED);
}
BENCHMARK(BM_GetRelation_ref);

} // namespace
