// The scans the automatic play runs every loop in fight mode. GetNearNpcArray over a full NPC
// pool (1023 NPCs in the 3 x 3 window, one in four hostile, the player at the centre) against
// one plain pass over the NPC set that computes each NPC's relation and distance and keeps the
// nearest hostile one; GetNearObjectArray over 255 ground objects against one plain pass that
// keeps the nearest item or money object.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>

#include "autoplay/player_ai_brain.h"
#include "core/npc/npc_set.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/stand_in.h"
#include "support/npc_world.h"

namespace {

constexpr int X = 5 * 512 + 100, Y = 7 * 1024 + 200;
constexpr int RADIUS = 1000;

struct Scene {
    testsupport::NpcWorld w;
    KPlayerAIBrain brain;

    Scene() {
        brain.Register();
        KNpc &me = w.AddPlayer(X, Y);
        me.m_FightMode = 1;
        me.m_Camp = me.m_CurrentCamp = 4;
        for (int k = 1; k < MAX_NPC; ++k) {
            if (k == testsupport::NpcWorld::PLAYER_NPC)
                continue;
            const int x = (4 + k % 3) * 512 + (k / 9 % 16) * 32 + 16;
            const int y = (6 + k / 3 % 3) * 1024 + (k / 144 % 32) * 32 + 16;
            KNpc &n = w.AddNpc(k, 0, 0, x, y);
            n.m_CurrentLife = n.m_CurrentLifeMax = 100;
            n.m_Doing = do_stand;
            // One in four of another camp and fighting: hostile; the rest share the player's camp.
            const bool bHostile = k % 4 == 0;
            n.m_Camp = n.m_CurrentCamp = bHostile ? 2 : 4;
            n.m_FightMode = bHostile ? 1 : 0;
        }
        ObjSet.ClearPool();
        for (int k = 1; k < MAX_OBJECT; ++k) {
            KObj &o = Object[k];
            o.Release();
            o.m_nIndex = k;
            o.m_nKind = k % 3 == 0 ? Obj_Kind_Money : Obj_Kind_Item;
            o.m_dwID = 9000 + k;
            o.m_nSubWorldID = 0;
            int nRegion = -1;
            const int x = (4 + k % 3) * 512 + (k / 9 % 16) * 32 + 16;
            const int y = (6 + k / 3 % 3) * 1024 + (k / 144 % 32) * 32 + 16;
            w.World().Mps2Map(x, y, &nRegion, &o.m_nMapX, &o.m_nMapY, &o.m_nOffX, &o.m_nOffY);
            o.m_nRegionIdx = nRegion;
            const int info[OBJ_ITEM_INFO_COUNT] = {0, 100 + k, 6, 1, 1, 0, 0, 0};
            std::memcpy(o.m_nItemInfo, info, sizeof(info));
            ObjSet.m_FreeIdx.Remove(k);
            ObjSet.m_UseIdx.Insert(k);
        }
        Player[CLIENT_PLAYER_INDEX].m_ItemList.Init(CLIENT_PLAYER_INDEX);
        brain.Init(CLIENT_PLAYER_INDEX);
        brain.m_Set.m_bAttackMonsters = 1;
        brain.m_Set.m_bPickMoney = brain.m_Set.m_bPickOther = brain.m_Set.m_bPickMove = 1;
        g_SetStandInObserver(nullptr);
    }
};

Scene &TheScene() {
    static Scene *s_pScene = new Scene;
    return *s_pScene;
}

void BM_NearNpc_ours(benchmark::State &state) {
    Scene &s = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.brain.GetNearNpcArray(relation_enemy, RADIUS));
}
BENCHMARK(BM_NearNpc_ours);

void BM_NearNpc_ref(benchmark::State &state) {
    TheScene();
    const int nMe = testsupport::NpcWorld::PLAYER_NPC;
    for (auto _ : state) {
        int nBest = 0, nBestDistance = INT_MAX;
        for (int k = NpcSet.GetNextIdx(0); k > 0; k = NpcSet.GetNextIdx(k)) {
            const int r = NpcSet.GetRelation(nMe, k);
            const int d = NpcSet.GetDistance(nMe, k);
            if (r == relation_enemy && d >= 0 && d <= RADIUS && d <= nBestDistance) {
                nBest = k;
                nBestDistance = d;
            }
        }
        benchmark::DoNotOptimize(nBest);
    }
}
BENCHMARK(BM_NearNpc_ref);

void BM_NearObject_ours(benchmark::State &state) {
    Scene &s = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.brain.GetNearObjectArray(RADIUS));
}
BENCHMARK(BM_NearObject_ours);

void BM_NearObject_ref(benchmark::State &state) {
    TheScene();
    const int nMe = testsupport::NpcWorld::PLAYER_NPC;
    for (auto _ : state) {
        int nBest = 0;
        uint32_t uBest = 0xFFFFFFFFu;
        for (int k = ObjSet.GetNextIdx(0); k > 0; k = ObjSet.GetNextIdx(k)) {
            const KObj &o = Object[k];
            if (o.GetKind() != Obj_Kind_Item && o.GetKind() != Obj_Kind_Money)
                continue;
            const uint32_t d2 = o.GetDistanceSquare(nMe);
            if (d2 <= uint32_t(RADIUS * RADIUS) && d2 <= uBest) {
                nBest = k;
                uBest = d2;
            }
        }
        benchmark::DoNotOptimize(nBest);
    }
}
BENCHMARK(BM_NearObject_ref);

} // namespace
