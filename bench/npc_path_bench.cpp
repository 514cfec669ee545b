// NPC path work on the main thread. Pairs named *_ours and *_ref are compared by
// scripts/test --bench.
//  - WalkingFrame: 1023 NPCs walking through a picture with scattered walls, one frame of
//    ServeMove each, against exactly the obstacle queries that frame made, replayed alone.
//  - AccessTest: the worst case, an open field with an unreachable target so the ring fills,
//    against a plain breadth-first search (vector queue, visited bitmap) over the same window
//    with the same qualification test.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/world/direction.h"
#include "core/world/stand_in.h"
#include "support/npc_world.h"
#include "support/picture_place.h"

namespace {

using testsupport::NpcWorld;
using testsupport::PicturePlace;

// The 3 x 3 window around the centre region, as one picture of 48 x 96 cells with about one
// wall cell in twelve.
std::vector<std::string> ScatteredWalls() {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> d(0, 11);
    std::vector<std::string> rows(96, std::string(48, '.'));
    for (auto &row : rows)
        for (char &c : row)
            if (d(gen) == 0)
                c = '#';
    return rows;
}

// One fine obstacle test as the steering asks it.
struct KBarrierQuery {
    int nSlot, nCellX, nCellY, nFineX, nFineY, nDx, nDy;
};

struct WalkSnapshot {
    int nRegion, nMapX, nMapY, nOffX, nOffY, nDir, nDoing, nDestX, nDestY;
    KNpcFindPath path;
};

struct Walkers {
    NpcWorld w;
    PicturePlace place{w.place, NpcWorld::CENTRE_X, NpcWorld::CENTRE_Y};
    std::vector<int> npcs;
    std::vector<WalkSnapshot> start;
    std::vector<PicturePlace::Query> frameQueries;
    // The frame's sub-world obstacle tests: every NPC's straight step, when that is all the
    // frame asked (one scene query per NPC); empty otherwise.
    std::vector<KBarrierQuery> frameBarrierTests;

    Walkers() {
        const auto rows = ScatteredWalls();
        place.Draw(NpcWorld::CENTRE_X - 1, NpcWorld::CENTRE_Y - 1, rows);
        std::mt19937 gen(5);
        std::uniform_int_distribution<int> dir(0, 63);
        // One NPC on every free cell of a sparse grid, kept 64 units from region edges so one
        // step never changes region.
        for (int n = 1, k = 0; n < MAX_NPC; ++k) {
            const int r = k % 9, cell = (k / 9) * 7 % 512;
            const int cx = cell % 16, cy = cell / 16;
            if (cx < 2 || cx > 13 || cy < 2 || cy > 29)
                continue;
            const int rx = NpcWorld::CENTRE_X - 1 + r % 3, ry = NpcWorld::CENTRE_Y - 1 + r / 3;
            const int col = (r % 3) * 16 + cx, row = (r / 3) * 32 + cy;
            if (rows[row][col] != '.')
                continue;
            const int x = rx * 512 + cx * 32 + 16, y = ry * 1024 + cy * 32 + 16;
            KNpc &npc = w.AddNpc(n, 0, 0, x, y);
            npc.m_PathFinder.Init(n);
            npc.m_CurrentWalkSpeed = 6;
            const int d = dir(gen);
            npc.TestWalk(x + 200 * g_nCos[d] / 1024, y + 200 * g_nSin[d] / 1024);
            npc.m_Doing = do_walk;
            npcs.push_back(n);
            ++n;
        }
        for (int n : npcs) {
            const KNpc &c = Npc[n];
            start.push_back(WalkSnapshot{c.m_RegionIndex, c.m_MapX, c.m_MapY, c.m_OffX, c.m_OffY, c.m_Dir, c.m_Doing,
                                         c.m_DestX, c.m_DestY, c.m_PathFinder});
        }
        g_SetStandInObserver(nullptr);
        // The queries of one frame, for the reference.
        place.bRecord = true;
        Frame();
        place.bRecord = false;
        frameQueries.swap(place.queries);
        Restore();
        if (frameQueries.size() == npcs.size()) {
            for (int n : npcs) {
                const KNpc &c = Npc[n];
                int x = 0, y = 0;
                c.GetMpsPos(&x, &y);
                int d = g_GetDirIndex(c.m_DestX - x, c.m_DestY - y);
                d = d < 0 ? 63 : d;
                frameBarrierTests.push_back(KBarrierQuery{c.m_RegionIndex, c.m_MapX, c.m_MapY, c.m_OffX, c.m_OffY,
                                                          6 * g_nCos[d], 6 * g_nSin[d]});
            }
        }
    }
    void Frame() {
        for (int n : npcs)
            Npc[n].ServeMove(6);
    }
    void Restore() {
        for (size_t i = 0; i < npcs.size(); ++i) {
            KNpc &c = Npc[npcs[i]];
            const WalkSnapshot &s = start[i];
            c.ReleaseCell();
            c.m_RegionIndex = s.nRegion;
            c.m_MapX = s.nMapX;
            c.m_MapY = s.nMapY;
            c.m_OffX = s.nOffX;
            c.m_OffY = s.nOffY;
            c.m_Dir = s.nDir;
            c.m_Doing = s.nDoing;
            c.m_DestX = s.nDestX;
            c.m_DestY = s.nDestY;
            c.m_PathFinder = s.path;
            c.MarkCell();
        }
    }
};

// One NPC world at a time: each benchmark's world replaces the other's pools.
struct OpenField;
Walkers *s_pWalkers = nullptr;
OpenField *s_pField = nullptr;
void DropField();

Walkers &TheWalkers() {
    if (!s_pWalkers) {
        DropField();
        s_pWalkers = new Walkers;
    }
    return *s_pWalkers;
}

void BM_WalkingFrame_ours(benchmark::State &state) {
    Walkers &k = TheWalkers();
    for (auto _ : state) {
        k.Frame();
        state.PauseTiming();
        k.Restore();
        state.ResumeTiming();
    }
    state.counters["npcs"] = static_cast<double>(k.npcs.size());
    state.counters["queries"] = static_cast<double>(k.frameQueries.size());
}
BENCHMARK(BM_WalkingFrame_ours)->Unit(benchmark::kMicrosecond);

// The frame's obstacle tests through the sub world (TestBarrierMin with the NPC test).
void BM_WalkingFrame_ref(benchmark::State &state) {
    Walkers &k = TheWalkers();
    if (k.frameBarrierTests.empty()) {
        state.SkipWithError("the frame asked more than the straight steps");
        return;
    }
    for (auto _ : state) {
        // Paired with the pause of the measured run, so both sides pay the same timer cost.
        state.PauseTiming();
        state.ResumeTiming();
        int sum = 0;
        for (const KBarrierQuery &q : k.frameBarrierTests)
            sum += SubWorld->TestBarrierMin(q.nSlot, q.nCellX, q.nCellY, q.nFineX, q.nFineY, q.nDx, q.nDy, 1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkingFrame_ref)->Unit(benchmark::kMicrosecond);

// The same frame's scene-place queries alone, below the sub world's tests.
void BM_WalkingFrameSceneQueries(benchmark::State &state) {
    Walkers &k = TheWalkers();
    for (auto _ : state) {
        state.PauseTiming();
        state.ResumeTiming();
        benchmark::DoNotOptimize(k.place.Replay(k.frameQueries));
    }
}
BENCHMARK(BM_WalkingFrameSceneQueries)->Unit(benchmark::kMicrosecond);

// ---- AccessTest

struct OpenField {
    NpcWorld w;
    PicturePlace place{w.place, NpcWorld::CENTRE_X, NpcWorld::CENTRE_Y};
    KNpc *npc = nullptr;
    int nTargetSlot = -1, nTargetX = 0, nTargetY = 0;

    OpenField() {
        const int x = NpcWorld::CENTRE_X * 512 + 256, y = NpcWorld::CENTRE_Y * 1024 + 512;
        npc = &w.AddNpc(5, 0, 0, x, y);
        // A cell of the window far outside the reach window: never qualifies, never found.
        int fx = 0, fy = 0;
        w.World().Mps2Map(x + 600, y + 900, &nTargetSlot, &nTargetX, &nTargetY, &fx, &fy);
        g_SetStandInObserver(nullptr);
    }

    bool Qualifies(int cx, int cy, int r, int x, int y) const {
        int px = 0, py = 0;
        SubWorld->NewMap2Mps(r, x, y, 16, 16, &px, &py);
        if (!(px > cx - 473 && px < cx + 473 && py > cy - 688 && py < cy + 688))
            return false;
        return SubWorld->TestBarrier(r, x, y, 5 * 1024, 5 * 1024, 0, 0) == 0 &&
               SubWorld->TestBarrier(r, x, y, 27 * 1024, 27 * 1024, 0, 0) == 0;
    }

    // Breadth-first over the cells of the window, keyed by slot and cell.
    bool Bfs() const {
        enum { W = 16, H = 32, PER = W * H };
        std::vector<uint8_t> seen(MAX_REGION * PER, 0);
        std::vector<int> queue;
        queue.reserve(2048);
        int cx = 0, cy = 0;
        npc->GetMpsPos(&cx, &cy);
        const int start = npc->m_RegionIndex * PER + npc->m_MapY * W + npc->m_MapX;
        queue.push_back(start);
        seen[start] = 1;
        static const int s_Dx[4] = {-1, 1, 0, 0}, s_Dy[4] = {0, 0, -1, 1};
        for (size_t head = 0; head < queue.size(); ++head) {
            const int e = queue[head];
            const int r0 = e / PER, x0 = e % W, y0 = (e % PER) / W;
            for (int k = 0; k < 4; ++k) {
                int r = r0, x = x0 + s_Dx[k], y = y0 + s_Dy[k];
                const KRegion &here = SubWorld->m_Region[r];
                if (x < 0 || x >= W) {
                    r = here.m_nConRegion[x < 0 ? REGION_NEIGHBOUR_LEFT : REGION_NEIGHBOUR_RIGHT];
                    x += x < 0 ? W : -W;
                } else if (y < 0 || y >= H) {
                    r = here.m_nConRegion[y < 0 ? REGION_NEIGHBOUR_UP : REGION_NEIGHBOUR_DOWN];
                    y += y < 0 ? H : -H;
                }
                if (r < 0 || r >= MAX_REGION)
                    continue;
                const int id = r * PER + y * W + x;
                if (seen[id])
                    continue;
                seen[id] = 1;
                if (!Qualifies(cx, cy, r, x, y))
                    continue;
                if (r == nTargetSlot && x == nTargetX && y == nTargetY)
                    return true;
                queue.push_back(id);
            }
        }
        return false;
    }
};

void DropField() {
    delete s_pField;
    s_pField = nullptr;
}

OpenField &TheField() {
    if (!s_pField) {
        delete s_pWalkers;
        s_pWalkers = nullptr;
        s_pField = new OpenField;
    }
    return *s_pField;
}

void BM_AccessTest_ours(benchmark::State &state) {
    OpenField &f = TheField();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.npc->AccessTest(f.nTargetSlot, f.nTargetX, f.nTargetY));
}
BENCHMARK(BM_AccessTest_ours)->Unit(benchmark::kMicrosecond);

void BM_AccessTest_ref(benchmark::State &state) {
    OpenField &f = TheField();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Bfs());
}
BENCHMARK(BM_AccessTest_ref)->Unit(benchmark::kMicrosecond);

} // namespace
