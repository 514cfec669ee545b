// A missile that removes its own leaf while the paint-order tree paints it, with the real
// scene place and its loader thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "core/npc/missle.h"
#include "core/world/ipo_tree.h"
#include "core/world/scene_place.h"
#include "support/map_writer.h"
#include "support/missile_world.h"
#include "support/region_writer.h"

namespace {

using testsupport::MissileWorld;

// Points at the local list of PaintObjects while that function paints and is null otherwise, so
// PaintHook may run only inside that call.
std::vector<std::pair<int, int>> *s_pPainted = nullptr;

int PaintHook(uint32_t uKind, int nIndex, int, int, int, int, int, int) {
    // The leaf is recorded before its missile paints, so a missile that takes its own leaf out of
    // the tree here still shows up in the list of this pass.
    s_pPainted->push_back({int(uKind), nIndex});
    if (uKind == MISSLE_SCENE_KIND && nIndex >= 1 && nIndex < MAX_MISSLE)
        Missle[nIndex].Paint();
    return 0;
}
void NoLight(uint32_t, int, KLightInfo *) {}

std::vector<std::pair<int, int>> PaintObjects(KScenePlaceC &place) {
    // The table is static because the tree is handed its address. Both pointers are cleared below,
    // before the local list goes out of scope.
    static const KIpoTreeHooks hooks{PaintHook, NoLight};
    std::vector<std::pair<int, int>> painted;
    s_pPainted = &painted;
    g_SetIpoTreeHooks(&hooks);
    place.BeginPaint();
    place.GetTree().Paint(RECT{0, 0, 12 * 512, 12 * 1024}, IPOT_RL_OBJECT);
    place.EndPaint();
    g_SetIpoTreeHooks(nullptr);
    s_pPainted = nullptr;
    return painted;
}

TEST(MisslePaint, VanishedMissileLeavesTheTreeFromItsOwnPaint) {
    MissileWorld w;
    for (int ry = 0; ry < 12; ++ry)
        for (int rx = 0; rx < 12; ++rx)
            ASSERT_TRUE(testsupport::WriteRegionFile(w.dir.path(), "maps\\test", rx, ry,
                                                     testsupport::RegionFileBuilder().Bytes()));
    // The bounds 0 to 11 in both directions match the 12 by 12 region files written above.
    ASSERT_TRUE(testsupport::WriteMapFile(w.dir.path(), "test", testsupport::MapFileInfo{0, 0, 0, 11, 11, 0}));
    {
        KScenePlaceC place;
        ASSERT_TRUE(place.Initialize());
        // Readiness comes from another thread, so the test polls: 500 waits of 2 ms allow about
        // one second here, and 1000 waits of 10 ms allow about ten for the loading below.
        for (int i = 0; i < 500 && !place.IsReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(place.OpenPlace(MissileWorld::MAP_ID));
        place.SetFocusPosition(MissileWorld::MapX(0, 8), MissileWorld::MapY(0, 16));
        place.Breathe();
        for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(-1, place.GetLoadingIndex());
        place.Breathe();
        // The real place takes over from w.place for the launches and paints. It is local to this
        // block, so w.place has to be set again before the block ends.
        g_SetScenePlace(&place);

        w.PlaceNpc(1, MissileWorld::MapX(0, 1), MissileWorld::MapY(0, 1));
        w.SetTemplate(1, {{"MissleHeight", "10"}, {"LifeTime", "100"}, {"MoveKind", "1"}});
        testsupport::MissileLaunch l;
        l.x = MissileWorld::MapX(0, 8);
        l.y = MissileWorld::MapY(0, 16);
        KMissle &a = *w.Launch(l);
        // The second missile lies 64 map units further down, which puts its leaf after the first
        // one in paint order.
        l.y += 64;
        KMissle &b = *w.Launch(l);
        w.Frame(a);
        w.Frame(b);
        ASSERT_NE(0u, a.m_uSceneHandle);
        ASSERT_NE(0u, b.m_uSceneHandle);
        const int ia = a.m_nIndex, ib = b.m_nIndex;

        // Its effects are over: its own paint takes the leaf out, and the next leaf still paints.
        a.m_MissleRes.m_bVanished = 1;
        EXPECT_EQ((std::vector<std::pair<int, int>>{{7, ia}, {7, ib}}), PaintObjects(place));
        EXPECT_EQ(0u, a.m_uSceneHandle);
        // The leaf of the first missile is gone by now, so this pass meets only the second.
        EXPECT_EQ((std::vector<std::pair<int, int>>{{7, ib}}), PaintObjects(place));
        b.Remove();
        a.Remove();
        g_SetScenePlace(&w.place);
    }
}

} // namespace
