// One logic frame of the world set over the nine regions holding 1023 NPCs (standing,
// sitting and hurt, 23 of them players), against the bare walk of the same region lists.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include "core/world/core_option.h"
#include "core/world/stand_in.h"
#include "support/npc_world.h"

#include "quiet_scene_place.h"

namespace {

enum { WORLD_FRAME = 5000 };

// The world's scene place records every call as text; the frame runs against one that keeps
// nothing (open ground, leaves as handles), so that only the frame's own work is timed.
class QuietScenePlace final : public QuietScenePlaceBase {
public:
    uint64_t MoveObject(unsigned, int i, int, int, int, uint64_t &h, int nLayers) override {
        return h = nLayers ? (h ? h : i + 1u) : 0;
    }
};

struct Frame {
    testsupport::NpcWorld w;
    KSubWorldSet set;
    QuietScenePlace quiet;

    Frame() {
        w.SetFrame(WORLD_FRAME);
        w.AddPlayer(5 * 512 + 100, 7 * 1024 + 200);
        int nPlayers = 1;
        for (int n = 1, k = 0; n < MAX_NPC; ++n, ++k) {
            if (n == testsupport::NpcWorld::PLAYER_NPC)
                continue;
            // Spread over the nine regions (4..6 x 6..8), one NPC per cell at most.
            const int r = k % 9, cell = k / 9;
            const int x = (4 + r % 3) * 512 + (cell % 16) * 32 + 16;
            const int y = (6 + r / 3) * 1024 + (cell / 16) * 32 + 16;
            const bool bPlayer = nPlayers < 23 && k % 40 == 0;
            KNpc &npc = w.AddNpc(n, bPlayer ? 1 : 0, bPlayer ? -1 : 0, x, y);
            nPlayers += bPlayer;
            switch (k % 3) {
            case 1:
                npc.DoSit(-1);
                break;
            case 2:
                npc.DoHurt(1 << 30, x, y); // stays hurt in place
                break;
            default:
                break;
            }
        }
        g_SetStandInObserver(nullptr);
        g_SetScenePlace(&quiet);
    }
    void Run() {
        w.World().m_dwCurrentTime = WORLD_FRAME; // no NPC times out between runs
        set.MainLoop();
    }
    void BareWalk() {
        for (int r = 0; r < MAX_REGION; ++r)
            for (KNode *p = w.World().m_Region[r].m_NpcList.GetHead(); p; p = p->GetNext())
                ++Npc[static_cast<KIndexNode *>(p)->m_nIndex].m_ActiveFrames;
    }
};

Frame &TheFrame() {
    static Frame *s_pFrame = new Frame;
    return *s_pFrame;
}

void BM_NpcFrame_ours(benchmark::State &state) {
    Frame &f = TheFrame();
    SetCoreOption(CORE_OPTION_SHOWN_PLAYERS, 0);
    for (auto _ : state)
        f.Run();
}
BENCHMARK(BM_NpcFrame_ours);

void BM_NpcFrame_ref(benchmark::State &state) {
    Frame &f = TheFrame();
    for (auto _ : state) {
        f.BareWalk();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NpcFrame_ref);

// The shown-players list rebuilt by every NPC on every 18th frame, against no list.
void BM_NpcShownPlayers_ours(benchmark::State &state) {
    Frame &f = TheFrame();
    SetCoreOption(CORE_OPTION_SHOWN_PLAYERS, 100);
    for (auto _ : state)
        f.Run();
    SetCoreOption(CORE_OPTION_SHOWN_PLAYERS, 0);
}
BENCHMARK(BM_NpcShownPlayers_ours);

void BM_NpcShownPlayers_ref(benchmark::State &state) {
    Frame &f = TheFrame();
    SetCoreOption(CORE_OPTION_SHOWN_PLAYERS, 0);
    for (auto _ : state)
        f.Run();
}
BENCHMARK(BM_NpcShownPlayers_ref);

} // namespace
