// The overhead refresh of 200 players: names whose suffix toggles every frame (each refresh a
// cache hit) against the same labels rasterised anew; and the steady refresh with the batched
// draw of the overhead layer against plain nodes drawn by the engine. Main-thread CPU time.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/label.h"
#include "platform/engine/matrix.h"
#include "render/name_text_cache.h"
#include "render/overhead.h"
#include "support/files.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/npc_world.h"
#include "support/world_scene.h"

namespace {

// Measures how much main-thread CPU time the overhead labels of a crowd take, once for changing
// names and once for an unchanged scene. Crowd places the players in one region and offers the
// three steps the benchmarks combine: toggle changes the state behind the name suffix, refresh
// updates the overheads and draw visits their layer. The references take only names from the crowd
// and drive their own labels or nodes. Each benchmark builds its own Crowd and warms it up before
// timing where it needs to.
constexpr int kPlayers = 200;
constexpr int kFirst = 200;
// The crowd starts 100 units right and 200 down from the corner of the centre region. Player 199
// is in column 39 of row 4, so it stands at offset (256, 360), still inside the 512 by 1024
// region.
constexpr int kX0 = testsupport::NpcWorld::CENTRE_X * 512 + 100;
constexpr int kY0 = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;

double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Crowd {
    testsupport::NpcWorld npcs;
    testsupport::WorldScene world;
    testsupport::IniLayoutReader layout;

    Crowd() {
        testsupport::WriteFile(npcs.dir.file(testsupport::kGameWorldLayoutPath), testsupport::GameWorldLayoutText());
        for (int i = 0; i < kPlayers; ++i) {
            KNpc &n = npcs.AddNpc(kFirst + i, 1, -1, kX0 + 4 * (i % 40), kY0 + 40 * (i / 40));
            // The index makes each name different, so no two players can share a text. The
            // converted string is a temporary that lives until snprintf returns, and a name too
            // long for the field is cut to fit.
            std::snprintf(n.m_Name, sizeof(n.m_Name), "%s%d", g_Utf8ToTcvn("Kiếm Khách ").c_str(), i);
        }
    }
    void refresh() {
        for (int i = 0; i < kPlayers; ++i)
            world.DrawPrimitives_NpcOther(kFirst + i, 1, false);
    }
    void toggle(bool on) {
        for (int i = 0; i < kPlayers; ++i)
            Npc[kFirst + i].m_FrozenState = on ? 1 : 0;
    }
    // Resetting the matrix stack gives each visit the same starting transform, and glFinish brings
    // the completion of the GL work inside the caller's timing.
    void draw() {
        eng::MatrixStack::instance().loadIdentity();
        world.m_pNpcOverheadLayer->visit();
        glFinish();
    }
};

void BM_NameRefresh_ours(benchmark::State &state) {
    Crowd c;
    // Both texts of every name in the cache.
    for (int f = 0; f < 2; ++f) {
        // The suffix is on in the first pass and off in the second. The crowd therefore enters the
        // timed loop without it, and the first timed pass, which turns it on, already changes
        // every name.
        c.toggle(f == 0);
        c.refresh();
    }
    bool on = false;
    for (auto _ : state) {
        on = !on;
        c.toggle(on);
        const double t0 = ThreadCpuSeconds();
        c.refresh();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
    }
    // Read once after the loop from shared statistics that are not reset here, so it is not a
    // per-frame figure.
    state.counters["reused"] = G1NameTextStatsShared().reused;
}
BENCHMARK(BM_NameRefresh_ours)->UseManualTime();

void BM_NameRefresh_ref(benchmark::State &state) {
    Crowd c;
    std::vector<G1NpcNameLabel *> labels;
    std::vector<std::string> texts[2];
    constexpr auto kFrozen = g_MakeTcvn("(Băng)");
    for (int i = 0; i < kPlayers; ++i) {
        G1NpcNameLabel *l = G1NpcNameLabel::create();
        // Holds a reference for as long as the plain pointer is used; the loop at the end gives it
        // back.
        l->retain();
        labels.push_back(l);
        const std::string name = Npc[kFirst + i].m_Name;
        texts[0].push_back(tcvn2utf8(name, 1));
        // The suffix is joined while both parts are still in TCVN, and the whole is converted
        // afterwards. All conversion happens before the loop, so only setString is timed.
        texts[1].push_back(tcvn2utf8(name + kFrozen.str(), 1));
    }
    int k = 0;
    for (auto _ : state) {
        // Starts with the suffixed texts and then alternates, so no label is given the string it
        // already holds.
        k ^= 1;
        const double t0 = ThreadCpuSeconds();
        for (int i = 0; i < kPlayers; ++i)
            labels[static_cast<size_t>(i)]->setString(texts[k][static_cast<size_t>(i)]);
        state.SetIterationTime(ThreadCpuSeconds() - t0);
    }
    for (G1NpcNameLabel *l : labels)
        l->release();
}
BENCHMARK(BM_NameRefresh_ref)->UseManualTime();

void BM_OverheadSteady_ours(benchmark::State &state) {
    Crowd c;
    c.refresh();
    c.draw(); // the self test
    uint32_t draws = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        eng::resetDrawCalls();
        c.refresh();
        c.draw();
        draws = eng::drawCallCount();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
    }
    state.counters["draws"] = draws;
}
BENCHMARK(BM_OverheadSteady_ours)->UseManualTime();

void BM_OverheadSteady_ref(benchmark::State &state) {
    Crowd c;
    eng::Node *layer = eng::Node::create();
    // A separate layer keeps the plain nodes apart from the crowd's own overhead layer. Only this
    // one is visited below, so the draw count covers these labels alone.
    c.world.scene()->addChild(layer, 6);
    std::vector<eng::Node *> nodes;
    std::vector<eng::Label *> names;
    for (int i = 0; i < kPlayers; ++i) {
        eng::Node *n = eng::Node::create();
        eng::Label *l = eng::Label::create(tcvn2utf8(Npc[kFirst + i].m_Name, 1), G1_OVERHEAD_FONT, 14);
        n->addChild(l, 1);
        layer->addChild(n, 1);
        nodes.push_back(n);
        names.push_back(l);
    }
    uint32_t draws = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        eng::resetDrawCalls();
        for (int i = 0; i < kPlayers; ++i) {
            const float x = static_cast<float>(4 * (i % 40)), y = static_cast<float>(40 * (i / 40));
            nodes[static_cast<size_t>(i)]->setPosition(x, y);
            names[static_cast<size_t>(i)]->setPosition(0, 10);
            // Each node is moved twice per frame, so its position really changes even though the
            // scene looks still: player 45 goes to (20, 40) and then to (20, 41).
            nodes[static_cast<size_t>(i)]->setPosition(x, y + 1);
            names[static_cast<size_t>(i)]->setColor(eng::Color3B(255, 168, 94));
        }
        eng::MatrixStack::instance().loadIdentity();
        layer->visit();
        glFinish();
        draws = eng::drawCallCount();
        state.SetIterationTime(ThreadCpuSeconds() - t0);
    }
    state.counters["draws"] = draws;
}
BENCHMARK(BM_OverheadSteady_ref)->UseManualTime();

} // namespace
