// Whole logic frames with full pools under a counting allocator: once the world runs, a frame
// with hits, their effects, floating texts and leaves moving in the paint order allocates
// nothing; nor does the overhead layer's batched draw of a named crowd, nor a whole crowded
// frame (ground, buildings, bodies, names, bars, damage numbers, missiles and effects, drawn). Its own executable, as
// the counting allocator replaces the global one (and is included by this one file).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/code_page.h"
#include "bench/counting_new.h"
#include "core/npc/fly_char.h"
#include "core/npc/missle_res.h"
#include "core/world/scene_place.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/matrix.h"
#include "platform/engine/sprite.h"
#include "render/overhead.h"
#include "support/chat_strip.h"
#include "support/crowded_frame.h"
#include "support/crowded_town.h"
#include "support/files.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/map_writer.h"
#include "support/missile_world.h"
#include "support/npc_world.h"
#include "support/world_scene.h"

namespace {

using testsupport::MissileLaunch;
using testsupport::MissileWorld;

enum { LAUNCHERS = 64 };
enum { KIND_STILL = 0, KIND_STRAIGHT = 1, KIND_ORBIT = 3, KIND_SPIRAL = 4, KIND_HOMING = 5, KIND_RETURN = 100 };

// 1023 NPCs in the 3x3 window and 499 missiles of every move kind with hit effects, cast by 63
// launchers at the others, their enemies; the scene place open on empty regions.
struct FullPools {
    MissileWorld w;
    KSubWorldSet set;
    KScenePlaceC place;
    std::mt19937 rng{1};

    FullPools() {
        w.SetFrame(1000);
        const int kinds[] = {KIND_STRAIGHT, KIND_ORBIT, KIND_SPIRAL, KIND_HOMING, KIND_STILL, KIND_RETURN};
        for (int t = 0; t < 6; ++t) {
            std::vector<std::pair<std::string, std::string>> cells{
                {"MissleHeight", "10"}, {"LifeTime", "1000000000"}, {"MoveKind", std::to_string(kinds[t])},
                {"Param1", "1"},        {"AnimFile4", "hit.spr"},   {"AnimFileInfo4", "8,1,1"}};
            if (kinds[t] == KIND_STILL)
                cells.insert(cells.end(), {{"DmgInterval", "3"}, {"DmgRange", "3"}});
            w.SetTemplate(t + 1, cells);
        }
        std::uniform_int_distribution<int> region(0, 8), cx(0, 15), cy(0, 31);
        for (int n = 1; n < MAX_NPC; ++n) {
            const int r = region(rng);
            w.PlaceNpc(n, (4 + r % 3) * 512 + cx(rng) * 32 + 16, (6 + r / 3) * 1024 + cy(rng) * 32 + 16, 0,
                       n < LAUNCHERS ? 1 : 2);
        }
        g_pSound = nullptr;
        g_pGameWorld = nullptr;
        OpenScenePlace();
        g_SetScenePlace(&place);
        g_SetStandInObserver(nullptr);
        Refill();
    }
    ~FullPools() { g_SetScenePlace(nullptr); }

    void OpenScenePlace() {
        testsupport::MapFileInfo info;
        info.right = 11;
        info.bottom = 11;
        for (int ry = 0; ry < 12; ++ry)
            for (int rx = 0; rx < 12; ++rx)
                testsupport::WriteRegionFile(w.dir.path(), "maps\\test", rx, ry,
                                             testsupport::RegionFileBuilder().Bytes());
        testsupport::WriteMapFile(w.dir.path(), "test", info);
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
    void Refill() {
        std::uniform_int_distribution<int> launcher(1, LAUNCHERS - 1), npc(LAUNCHERS, MAX_NPC - 1), speed(20, 32),
            dir(0, 63), range(1, 3);
        for (int k = MissleSet.GetCount(); k < MAX_MISSLE - 1; ++k) {
            const int nLauncher = launcher(rng);
            MissileLaunch l;
            l.nTemplate = 1 + k % 6;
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
    // The server's sync stamp, so that no NPC is dropped as lost.
    void Sync() {
        for (int n = 1; n < MAX_NPC; ++n)
            Npc[n].m_LastSyncFrame = w.World().m_dwCurrentTime;
    }
};

TEST(FrameAllocations, SteadyFramesWithFullPoolsAllocateNothing) {
    FullPools p;
    auto texts = [](int f) { // floating texts of every kind over a few NPCs, as hits and the server add them
        for (int n = LAUNCHERS; n < LAUNCHERS + 40; ++n)
            Npc[n].AddFlyChar(n % 4 == 3 ? 5 : n % 4, 10 + f);
    };
    for (int f = 0; f < 30; ++f) { // warm-up: the texts' words are converted once
        p.set.MainLoop();
        texts(f);
        p.Sync();
        p.Refill();
    }
    long nAllocs = 0;
    int nMostEffects = 0, nMostTexts = 0;
    const long nDrops = g_GetSkillSpecialDrops();
    for (int f = 0; f < 100; ++f) {
        const long nBefore = g_Allocations.load();
        p.set.MainLoop();
        texts(f);
        nAllocs += g_Allocations.load() - nBefore;
        nMostEffects = std::max(nMostEffects, KSkillSpecial::PoolLive());
        nMostTexts = std::max(nMostTexts, KFlyChar::PoolLive());
        p.Sync();
        p.Refill(); // launches stand outside the count
    }
    EXPECT_EQ(nAllocs, 0);
    EXPECT_GT(nMostEffects, 0); // hits made effects within the counted frames
    EXPECT_GT(nMostTexts, 0);
    EXPECT_EQ(g_GetSkillSpecialDrops(), nDrops); // the pool is large enough for full pools
    EXPECT_EQ(MissleSet.GetCount(), MAX_MISSLE - 1);
}

TEST(FrameAllocations, BatchedDrawOfANamedCrowdAllocatesNothing) {
    constexpr int kPlayers = 200, kFirst = 200;
    testsupport::NpcWorld npcs;
    testsupport::WorldScene world;
    testsupport::IniLayoutReader layout;
    testsupport::WriteFile(npcs.dir.file(testsupport::kGameWorldLayoutPath), testsupport::GameWorldLayoutText());
    const int x0 = testsupport::NpcWorld::CENTRE_X * 512 + 100, y0 = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;
    for (int i = 0; i < kPlayers; ++i) {
        KNpc &n = npcs.AddNpc(kFirst + i, 1, -1, x0 + 4 * (i % 40), y0 + 40 * (i / 40));
        std::snprintf(n.m_Name, sizeof(n.m_Name), "%s%d", g_Utf8ToTcvn("Kiếm Khách ").c_str(), i);
    }
    for (int i = 0; i < kPlayers; ++i)
        world.DrawPrimitives_NpcOther(kFirst + i, 1, false);
    auto draw = [&] {
        eng::MatrixStack::instance().loadIdentity();
        world.m_pNpcOverheadLayer->visit();
        glFinish();
    };
    draw(); // the collector's self test, once
    draw();
    long nAllocs = 0;
    uint32_t nDraws = 0;
    for (int f = 0; f < 20; ++f) {
        eng::resetDrawCalls();
        const long nBefore = g_Allocations.load();
        draw();
        nAllocs += g_Allocations.load() - nBefore;
        nDraws = eng::drawCallCount();
    }
    EXPECT_EQ(nAllocs, 0);
    EXPECT_GT(nDraws, 0u);
    EXPECT_LT(nDraws, static_cast<uint32_t>(kPlayers)); // batched, not a draw per name
}

TEST(FrameAllocations, SteadyCrowdedFramesAllocateNothing) {
    using testsupport::CrowdedFrame;
    CrowdedFrame c;
    ASSERT_TRUE(c.ok());
    c.frame(); // nodes, labels, bars and the ground pictures are made
    c.frame();
    long nAllocs = 0;
    uint32_t nDraws = 0;
    for (int f = 0; f < 100; ++f) {
        const long nBefore = g_Allocations.load();
        nDraws = c.frame();
        nAllocs += g_Allocations.load() - nBefore;
    }
    EXPECT_EQ(nAllocs, 0);
    // The frames still showed the crowd: its nodes stand and the batches drew it.
    testsupport::WorldScene &w = c.world();
    EXPECT_EQ(w.m_pNpcOverheadLayer->childCount(),
              static_cast<size_t>(CrowdedFrame::kMonsters + CrowdedFrame::kPlayers));
    EXPECT_EQ(w.m_pDamageLayer->childCount(), static_cast<size_t>(CrowdedFrame::kMonsters));
    EXPECT_EQ(w.m_pMissileSpecialLayer->childCount(), static_cast<size_t>(CrowdedFrame::kEffects));
    EXPECT_GT(nDraws, 0u);
    EXPECT_LT(nDraws, static_cast<uint32_t>(CrowdedFrame::kQuads));
}

// The whole client on a crowded town: the main scene's update and draw with the stream arriving,
// 200 NPCs walking with their names, titles, bars and bubbles, damage numbers rising over a third
// of them and leaving, 5 chat lines a second coming into the strip and the channel panel's pages,
// the HUD with its clock, the mini map and the bag. Steady once the pages hold their last lines
// too. Counted on the frame's thread: the loopback server's thread is the test's.
TEST(FrameAllocations, SteadyCrowdedTownFramesAllocateNothing) {
    using testsupport::CrowdedTown;
    CrowdedTown t(CrowdedTown::kWalksAndMarks);
    ASSERT_TRUE(t.ok()) << t.why();
    t.warm();
    GameWorld *w = t.game();
    ASSERT_TRUE(w->m_pChatList && w->m_pPlayerFun);
    eng::ListView *pAll = w->m_pPlayerFun->pageList(KuiPlayerFun::PAGE_ALL);
    const size_t nPageRows = KuiPlayerFun::PAGE_ROWS_MAX;
    for (int f = 0; f < (KuiPlayerFun::PAGE_ROWS_MAX + 1) * CrowdedTown::kChatEvery && pAll->items().size() < nPageRows;
         ++f)
        t.frame();
    ASSERT_EQ(pAll->items().size(), nPageRows);
    auto places = [] {
        std::vector<int> out;
        for (int i = 0; i < CrowdedTown::kCrowd; ++i) {
            int x = 0, y = 0;
            Npc[CrowdedTown::kFirstNpc + i].GetMpsPos(&x, &y);
            out.push_back(x);
        }
        return out;
    };
    const std::vector<int> before = places();
    // The strip's rows after each frame that changed them (read outside the count).
    std::vector<std::vector<std::string>> strips{testsupport::StripRows(w->m_pChatList)};
    long nAllocs = 0;
    bool bWalked = false;
    for (int f = 0; f < 100; ++f) {
        t.send();
        const long nBefore = t_ThreadAllocations;
        t.step();
        nAllocs += t_ThreadAllocations - nBefore;
        std::vector<std::string> rows = testsupport::StripRows(w->m_pChatList);
        if (rows != strips.back())
            strips.push_back(std::move(rows));
        bWalked = bWalked || places() != before;
    }
    EXPECT_EQ(nAllocs, 0);
    // The frames showed the crowd walking and hit: every overhead stands, numbers rise and the bag
    // is open.
    EXPECT_TRUE(bWalked);
    size_t nNumbers = 0;
    for (eng::Node *n : w->m_pDamageLayer->children())
        nNumbers += n->childCount();
    EXPECT_GT(nNumbers, 0u);
    EXPECT_GE(w->m_pNpcOverheadLayer->childCount(), static_cast<size_t>(CrowdedTown::kCrowd));
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_ITEM));
    // Each line that came showed as the strip's newest row, the older ones moved up by one, and
    // as the newest row of the panel's page: the stream's three texts came round in turn.
    ASSERT_GE(strips.size(), static_cast<size_t>(100 / CrowdedTown::kChatEvery));
    for (size_t k = 1; k < strips.size(); ++k) {
        const std::vector<std::string> &was = strips[k - 1], &now = strips[k];
        ASSERT_EQ(now.size(), static_cast<size_t>(KuiChatList::ROWS_KEPT));
        EXPECT_EQ(std::vector<std::string>(now.begin(), now.end() - 1),
                  std::vector<std::string>(was.begin() + 1, was.end()));
        EXPECT_NE(now.back(), was.back());
        if (k >= 3) {
            const std::string &then = strips[k - 3].back();
            EXPECT_EQ(now.back().substr(now.back().find(": ")), then.substr(then.find(": ")));
        }
    }
    const std::vector<std::string> page = testsupport::ListRows(pAll);
    ASSERT_EQ(page.size(), nPageRows);
    const std::string &newest = strips.back().back();
    EXPECT_EQ(page.back().substr(page.back().find('|')), newest.substr(newest.find('|')));
    EXPECT_NE(newest.find("ch_global"), std::string::npos) << newest;
    // About a hundred darts in flight, each drawn, and their launch flashes.
    size_t nDarts = 0;
    for (eng::Node *n : w->m_pMissileLayer->children()) {
        const eng::Sprite *s = dynamic_cast<const eng::Sprite *>(n->childByTag(WORLD_SPRITE_TAG));
        nDarts += n->isVisible() && s && s->isVisible() && s->texture();
    }
    EXPECT_GE(nDarts, 80u);
    EXPECT_GT(w->m_pMissileSpecialLayer->childCount(), 0u);
}

} // namespace
