// The over-head part of a crowded frame: 100 monsters and 100 players with names (7 texts), life
// bars and fills, and 100 damage numbers, refreshed and drawn through the overhead and damage
// layers; against the same frame with every batch path off. Main-thread CPU time.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/code_page.h"
#include "core/npc/fly_char.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/matrix.h"
#include "render/damage_text.h"
#include "render/overhead.h"
#include "support/files.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/npc_world.h"
#include "support/world_scene.h"

namespace {

constexpr int kMonsters = 100;
constexpr int kPlayers = 100;
constexpr int kFirst = 200;
constexpr int kNames = 7;
constexpr int kX0 = testsupport::NpcWorld::CENTRE_X * 512 + 100;
constexpr int kY0 = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;
constexpr double kBudgetMs = 16.7;

double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Crowd {
    testsupport::NpcWorld npcs;
    testsupport::WorldScene world{0, 720};
    testsupport::IniLayoutReader layout;
    KFlyChar texts[kMonsters];

    Crowd() {
        testsupport::WriteFile(npcs.dir.file(testsupport::kGameWorldLayoutPath), testsupport::GameWorldLayoutText());
        for (int i = 0; i < kMonsters + kPlayers; ++i) {
            const int kind = i < kMonsters ? 0 : 1;
            KNpc &n = npcs.AddNpc(kFirst + i, kind, -1, kX0 + 6 * (i % 40), kY0 + 40 * (i / 40));
            std::snprintf(n.m_Name, sizeof(n.m_Name), "%s%d", g_Utf8ToTcvn("Kiếm Khách ").c_str(), i % kNames);
            n.m_Series = -1; // no series icon to look up
        }
        for (int i = 0; i < kMonsters; ++i) {
            std::snprintf(texts[i].m_szText, sizeof(texts[i].m_szText), "-%d", 100 + i);
            texts[i].m_btKind = FLY_CHAR_KIND_DAMAGE_TAKEN;
            texts[i].m_btRed = 255;
            texts[i].m_fRise = static_cast<float>(i % 90);
        }
    }
    void frame() {
        for (int i = 0; i < kMonsters + kPlayers; ++i)
            world.DrawPrimitives_NpcOther(kFirst + i, Npc[kFirst + i].m_Kind, false);
        for (int i = 0; i < kMonsters; ++i) {
            int x = 0, y = 0;
            Npc[kFirst + i].GetMpsPos(&x, &y);
            world.DrawPrimitives_NpcBlood(kFirst + i, 0, &texts[i], x, y, static_cast<int>(texts[i].m_fRise), false);
        }
        eng::MatrixStack::instance().loadIdentity();
        world.m_pNpcOverheadLayer->visit();
        world.m_pDamageLayer->visit();
        glFinish();
    }
};

void Run(benchmark::State &state, bool bBatch) {
    setenv("DEBUG_G1_EFFECT_BATCH", bBatch ? "1" : "0", 1);
    setenv("DEBUG_G1_NAME_BATCH", bBatch ? "1" : "0", 1);
    {
        Crowd c;
        c.frame();
        c.frame();
        uint32_t draws = 0;
        double total = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            const double t0 = ThreadCpuSeconds();
            eng::resetDrawCalls();
            c.frame();
            draws = eng::drawCallCount();
            const double dt = ThreadCpuSeconds() - t0;
            total += dt;
            ++frames;
            state.SetIterationTime(dt);
        }
        const double ms = frames ? 1000.0 * total / static_cast<double>(frames) : 0;
        state.counters["draw_calls"] = draws;
        state.counters["cpu_ms"] = ms;
        state.counters["budget_ratio"] = ms / kBudgetMs;
    }
    unsetenv("DEBUG_G1_EFFECT_BATCH");
    unsetenv("DEBUG_G1_NAME_BATCH");
}

void BM_CrowdedFrame_ours(benchmark::State &state) {
    Run(state, true);
}
BENCHMARK(BM_CrowdedFrame_ours)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_CrowdedFrame_ref(benchmark::State &state) {
    Run(state, false);
}
BENCHMARK(BM_CrowdedFrame_ref)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
