/*
 * Calls the core's paint and light hooks on hand-filled records and checks which scene calls or
 * light values come out. The fixture fixes the visible size and the focus point, from which the
 * hooks decide whether a thing is on screen. Draw runs one hook and returns the recorded calls as
 * text, so the tests can compare whole sequences for different positions, flags and indexes.
 */
#include <gtest/gtest.h>

#include "core/world/core_draw.h"
#include "core/world/core_shell.h"
#include "core/world/obj.h"
#include "core/world/sub_world.h"
#include "support/core_pools.h"
#include "support/core_fakes.h"

namespace {

using Calls = std::vector<std::string>;

// A 960 x 640 view focused on (10000, 20000): half width 640, vertical reach 800.
class PaintHooks : public ::testing::Test {
protected:
    PaintHooks() : m_Place(&m_Rec) {
        g_SetVisibleSize(960, 640);
        m_Place.nFocusX = 10000;
        m_Place.nFocusY = 20000;
    }
    ~PaintHooks() override { g_SetVisibleSize(0, 0); }

    // The world's and the records' calls of one paint hook.
    Calls Draw(uint32_t kind, int index, int x, int y, int flags) {
        m_World.calls.clear();
        m_Rec.calls.clear();
        // The result must be 1 even for a refused index. The trailing 7 comes back at the end of
        // the MoveObject texts, which shows that it is passed on.
        EXPECT_EQ(CoreDrawGameObj(kind, index, x, y, 0, 0, flags, 7), 1);
        // World entries come first whatever the real interleaving was, so the result proves no
        // order between the two logs.
        Calls out = m_World.calls;
        out.insert(out.end(), m_Rec.calls.begin(), m_Rec.calls.end());
        return out;
    }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
    testsupport::FakeScenePlace m_Place;
    testsupport::FakeGameWorld m_World;
};

TEST_F(PaintHooks, Npcs) {
    // In camp 7 a painted NPC is taken off the screen, which shows that Paint ran.
    Npc[3].m_CurrentCamp = Npc[1023].m_CurrentCamp = 7;
    // The limits are inclusive: 10000 + 640 = 10640 is painted, while at 10641 the node goes and
    // just the primitives are drawn. Flag 2 moves the node, flag 4 draws the primitives alone and
    // prevails when both are set (6), and 0 does nothing. Index 1023 is still accepted; 1024, 0
    // and -1 are refused.
    struct {
        int index, x, y, flags;
        Calls want;
    } cases[] = {
        {3, 10640, 20000, 2, {"MoveObject 4 3 0 0 10640 20000 7", "MoveObject 4 3 0 1 0 0 0"}},
        {3, 9360, 19200, 2, {"MoveObject 4 3 0 0 9360 19200 7", "MoveObject 4 3 0 1 0 0 0"}},
        {3, 10641, 20000, 2, {"MoveObject 4 3 0 1 10641 20000 7", "DrawPrimitives_NpcOther 3 0 1"}},
        {3, 10000, 20800, 2, {"MoveObject 4 3 0 0 10000 20800 7", "MoveObject 4 3 0 1 0 0 0"}},
        {3, 10000, 20801, 2, {"MoveObject 4 3 0 1 10000 20801 7", "DrawPrimitives_NpcOther 3 0 1"}},
        {3, 10000, 20000, 4, {"DrawPrimitives_NpcOther 3 0 0"}},
        {3, 10000, 20000, 6, {"DrawPrimitives_NpcOther 3 0 0"}},
        {3, 20000, 20000, 4, {}},
        {3, 10000, 20000, 0, {}},
        {1023, 10000, 20000, 2, {"MoveObject 4 1023 0 0 10000 20000 7", "MoveObject 4 1023 0 1 0 0 0"}},
        {1024, 10000, 20000, 2, {}},
        {0, 10000, 20000, 2, {}},
        {-1, 10000, 20000, 2, {}},
    };
    for (auto &c : cases)
        EXPECT_EQ(Draw(CORE_OBJ_NPC, c.index, c.x, c.y, c.flags), c.want) << c.index << " " << c.x << " " << c.y;
}

// The view the start-up hands the core is the one the hooks test against: an NPC at the edge of a
// 960 x 640 view is drawn, one past it is not.
TEST_F(PaintHooks, TheRepresentAreaSizeIsTheVisibleSize) {
    // Clears the size set by the fixture, so only SetRepresentAreaSize can make the expected edges
    // come out.
    g_SetVisibleSize(0, 0);
    g_CoreShell.SetRepresentAreaSize(960, 640);
    Npc[3].m_CurrentCamp = 7;
    EXPECT_EQ(Draw(CORE_OBJ_NPC, 3, 10640, 20800, 2),
              (Calls{"MoveObject 4 3 0 0 10640 20800 7", "MoveObject 4 3 0 1 0 0 0"}));
    EXPECT_EQ(Draw(CORE_OBJ_NPC, 3, 10641, 20000, 2),
              (Calls{"MoveObject 4 3 0 1 10641 20000 7", "DrawPrimitives_NpcOther 3 0 1"}));
}

// Puts a drawable decoration at map point (x, y): window slot 8 gets its origin there.
void PlaceObjectAt(KObj &obj, int x, int y) {
    KSubWorld &w = SubWorld[0];
    if (!w.m_Region)
        w.m_Region.reset(new KRegion[MAX_REGION]);
    // The object's own map position and offsets are zeroed below, so the region origin alone gives
    // its position.
    w.m_Region[MAX_REGION - 1].m_nRegionX = x;
    w.m_Region[MAX_REGION - 1].m_nRegionY = y;
    obj.m_nRegionIdx = MAX_REGION - 1;
    obj.m_nMapX = obj.m_nMapY = obj.m_nOffX = obj.m_nOffY = 0;
    obj.m_cImage.SetFileName("tree.spr");
}

TEST_F(PaintHooks, ObjectsAndMissiles) {
    PlaceObjectAt(Object[9], 10100, 20100);
    // The hook gets 0, 0 but the expected position is 10100, 20100: a ground object is placed from
    // its own record, not from the arguments.
    EXPECT_EQ(Draw(CORE_OBJ_GROUND, 9, 0, 0, 1),
              (Calls{"MoveObject 6 9 0 0 10100 20100 7", "DrawPrimitives_Obj 9 255 255 255 -"}));
    EXPECT_EQ(Draw(CORE_OBJ_GROUND, 9, 0, 0, 4), Calls{}) << "the top-layer pass draws nothing";
    EXPECT_EQ(Draw(CORE_OBJ_GROUND, 9, 0, 0, 0), Calls{});
    PlaceObjectAt(Object[9], 50000, 20100);
    EXPECT_EQ(Draw(CORE_OBJ_GROUND, 9, 10000, 20000, 1), (Calls{"MoveObject 6 9 0 1 50000 20100 7"}))
        << "off screen the node only goes";
    EXPECT_EQ(Draw(CORE_OBJ_GROUND, 9, 10000, 20000, 2), (Calls{"MoveObject 6 9 0 1 50000 20100 7"}));
    EXPECT_EQ(Draw(CORE_OBJ_GROUND, 256, 10000, 20000, 2), Calls{});

    Missle[4].m_nIndex = 4;
    // A missile does use the arguments, and its node is moved even at 90000, 90000, far outside
    // the view.
    EXPECT_EQ(Draw(CORE_OBJ_MISSLE, 4, 90000, 90000, 0),
              (Calls{"MoveObject 3 4 0 0 90000 90000 7"})); // a waiting missile draws nothing
    EXPECT_EQ(Draw(CORE_OBJ_MISSLE, 500, 10000, 20000, 2), Calls{});
    EXPECT_EQ(Draw(3, 4, 10000, 20000, 2), Calls{});
    EXPECT_EQ(Draw(6, 4, 10000, 20000, 2), Calls{});
}

TEST_F(PaintHooks, WithoutMainScene) {
    testsupport::FakeGameWorld *pNone = nullptr;
    g_pGameWorld = pNone;
    m_Rec.calls.clear();
    CoreDrawGameObj(CORE_OBJ_NPC, 3, 10000, 20000, 0, 0, 2, 0);
    CoreDrawGameObj(CORE_OBJ_NPC, 3, 90000, 20000, 0, 0, 2, 0);
    CoreDrawGameObj(CORE_OBJ_MISSLE, 3, 90000, 20000, 0, 0, 2, 0);
    EXPECT_EQ(m_Rec.calls, Calls{}) << "painting an NPC needs the main scene";
    g_pGameWorld = &m_World;
}

TEST_F(PaintHooks, Lights) {
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 10;
    KNpc &me = Npc[10];
    me.m_LightRed = 300;
    me.m_LightGreen = 10;
    me.m_LightBlue = 0;
    coretest::PlaceNpcAt(me, 1234, 5678);
    me.m_Height = 9;
    me.m_CurrentVisionRadius = 150;
    KLightInfo light{};
    CoreGetGameObjLightInfo(CORE_OBJ_NPC, 10, &light);
    // Red 300 is capped to 255 (FF), green 10 is 0A and blue 0 is 00, below a top byte of FF. The
    // cap is also written back to the NPC record.
    EXPECT_EQ(light.dwColor, 0xFFFF0A00u);
    EXPECT_EQ(me.m_LightRed, 255);
    EXPECT_EQ(light.nMpsX, 1234);
    EXPECT_EQ(light.nMpsY, 5678);
    EXPECT_EQ(light.nMpsZ, 9);
    EXPECT_EQ(light.nRadius, 150);

    // NPC 11 is not the client player's own, so neither the light record nor its red value may
    // change.
    Npc[11].m_LightRed = 300;
    KLightInfo untouched{1, 2, 3, 4, 5};
    m_Rec.calls.clear();
    CoreGetGameObjLightInfo(CORE_OBJ_NPC, 11, &untouched);
    Missle[4].m_nIndex = 4;
    CoreGetGameObjLightInfo(CORE_OBJ_MISSLE, 4, &untouched);
    CoreGetGameObjLightInfo(CORE_OBJ_GROUND, 4, &untouched);
    CoreGetGameObjLightInfo(CORE_OBJ_NPC, 1024, &untouched);
    EXPECT_EQ(untouched.dwColor, 4u);
    EXPECT_EQ(untouched.nMpsX, 1);
    EXPECT_EQ(Npc[11].m_LightRed, 300);
    EXPECT_EQ(m_Rec.calls, Calls{});

    // With template id 2 the missile gives a light. The query for missile 500 afterwards must
    // leave the values of missile 4 in place.
    Missle[4].m_nTemplateId = 2;
    CoreGetGameObjLightInfo(CORE_OBJ_MISSLE, 4, &untouched);
    CoreGetGameObjLightInfo(CORE_OBJ_MISSLE, 500, &untouched);
    EXPECT_EQ(untouched.dwColor, 0xFFFFFFFFu); // a fresh record's light
    EXPECT_EQ(untouched.nRadius, 50);
}

} // namespace
