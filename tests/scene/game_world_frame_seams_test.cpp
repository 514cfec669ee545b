// What the main scene's own frame gives the renderer: the mini map's view size from the
// scene's construction, and the grouping of team names held for the whole of a draw.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/npc/npc.h"
#include "core/player/team.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/sprite.h"
#include "render/map_draw.h"
#include "render/overhead.h"
#include "render/world_keys.h"
#include "scene/game_world.h"
#include "support/core_fakes.h"
#include "support/main_scene_layout.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"

namespace {

using testsupport::SceneHarness;

std::vector<unsigned char> SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    testsupport::Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t p = 0; p < pic.rgba.size(); p += 4) {
        pic.rgba[p] = r;
        pic.rgba[p + 1] = g;
        pic.rgba[p + 2] = b;
        pic.rgba[p + 3] = 255;
    }
    return testsupport::EncodePng(pic);
}

constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512 + 100;
constexpr int kY = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;

// The picture's rectangle on screen, in frame pixels (the harness frame is the design size).
struct ScreenBox {
    int x0, y0, x1, y1;
};
ScreenBox BoxOf(eng::Sprite *p) {
    const eng::Vec2 a = p->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Vec2 b = p->convertToWorldSpace(eng::Vec2(p->contentSize().width, p->contentSize().height));
    return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)), static_cast<int>(std::lround(b.x)),
            static_cast<int>(std::lround(b.y))};
}

TEST(GameWorldMiniMap, TheBuiltSceneShowsThePictureInItsView) {
    SceneHarness h;
    ASSERT_TRUE(h.ok());
    // The harness puts the mini map's layer 580 above the frame's foot; this offset (a value of
    // the data) lays the picture over the mini map's background at the top right.
    testsupport::SetLayoutKey(h.layout, GameWorld::kLayoutFile, "MapRender_PicMap", "PositionYOffset", "718");
    h.pak.AddFile("maps\\wide.png", SolidPng(512, 512, 30, 160, 90));
    h.pak.AddFile("maps\\narrow.png", SolidPng(64, 512, 200, 40, 40));
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = SceneHarness::game();
    ASSERT_NE(w, nullptr);
    testsupport::FakeNetClient net;
    net.inGame = true;
    h.world.AddPlayer(kX, kY);
    eng::Sprite *p = dynamic_cast<eng::Sprite *>(w->m_pMiniMapLayer->childByTag(GW_TAG_MINIMAP_PICTURE));
    ASSERT_NE(p, nullptr);

    // A picture larger than the view fills the scene's 129 x 128 view.
    w->DrawPrimitives_MiniMap(w->m_nMiniMapPaintX, 0, 0, 0, 16, 16, "maps\\wide.png", nullptr);
    h.step();
    ASSERT_TRUE(p->isVisible());
    const ScreenBox view = BoxOf(p);
    EXPECT_EQ(view.x1 - view.x0, 129);
    EXPECT_EQ(view.y1 - view.y0, 128);
    std::string why;
    EXPECT_TRUE(
        h.engine.expectRect(view.x0 + 1, view.y0 + 1, 127, 126, {30, 160, 90, 255}, 2, "minimap_wide", &why, false))
        << why;

    // A narrower one sits in the middle of the view: (129 - 64) / 2 from its left edge.
    w->DrawPrimitives_MiniMap(w->m_nMiniMapPaintX, 0, 0, 0, 16, 16, "maps\\narrow.png", nullptr);
    h.step();
    const ScreenBox narrow = BoxOf(p);
    EXPECT_NEAR(narrow.x0 - view.x0, 32.5, 0.5);
    EXPECT_EQ(narrow.x1 - narrow.x0, 64);
    EXPECT_EQ(narrow.y0, view.y0);
    EXPECT_TRUE(h.engine.expectRect(narrow.x0 + 1, narrow.y0 + 1, 62, 126, {200, 40, 40, 255}, 2, "minimap_narrow",
                                    &why, false))
        << why;
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
}

// Twenty players of one team whose captain is not in view: the member that colours their
// names is chosen once for a draw, however the team changes while the draw lasts.
TEST(GameWorldGrouping, TeamNamesTakeOneChoiceForTheWholeDraw) {
    SceneHarness h;
    ASSERT_TRUE(h.ok());
    h.world.AddPlayer(kX, kY);
    g_Team[0].Release();
    constexpr int kFirst = 200, kCount = 20;
    for (int i = 0; i < kCount; ++i) {
        KNpc &n = h.world.AddNpc(kFirst + i, 1, 0, kX + 10 * i, kY);
        std::snprintf(n.m_Name, sizeof(n.m_Name), "P%d", i);
        n.m_TeamServerID = 7;
        n.m_Faction = -1;
        n.m_CurrentCamp = 4;
    }
    KNpc &first = Npc[kFirst];
    KNpc &second = Npc[kFirst + 1];
    first.SetMenuState(NPC_MENU_STATE_OPEN_TEAM);
    first.m_CurrentCamp = 1;
    second.m_CurrentCamp = 2;

    std::vector<eng::Color3B> before, during, after;
    auto colours = [&](std::vector<eng::Color3B> &out) {
        GameWorld *w = SceneHarness::game();
        for (int i = 0; i < kCount; ++i) {
            w->DrawPrimitives_NpcOther(kFirst + i, 1, false);
            eng::Node *o = w->m_pNpcOverheadLayer->childByTag64(G1NpcOverheadKey(kFirst + i));
            auto *name = o ? dynamic_cast<G1NpcNameLabel *>(o->childByTag(OVERHEAD_TAG_NAME)) : nullptr;
            out.push_back(name ? name->color() : eng::Color3B(0, 0, 0));
        }
    };
    // The ladder query is sent from inside the scene's first draw.
    h.shell.onOperation = [&](unsigned uOper, uintptr_t, intptr_t) {
        if (uOper != CORE_OP_QUERY_LADDER || !before.empty())
            return;
        colours(before);
        first.SetMenuState(0);
        second.SetMenuState(NPC_MENU_STATE_OPEN_TEAM);
        colours(during);
    };
    ASSERT_NE(h.Build(), nullptr);
    h.shell.onOperation = nullptr;
    ASSERT_EQ(before.size(), static_cast<size_t>(kCount));
    colours(after);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(during[i], before[i]);
        EXPECT_EQ(before[i], before[0]);
        EXPECT_EQ(after[i], after[0]);
    }
    EXPECT_FALSE(after[0] == before[0]); // outside a draw the changed team decides
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
}

} // namespace
