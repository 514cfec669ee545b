/*
 * Drives the big map panel inside a full scene and reads back its markers, its pixels and the
 * path-finding calls it causes. The picture is put into the texture cache under the key the panel
 * looks for, and has to be there before the panel opens, or there is no window to hold markers.
 * Touches and typed text go in from one side, the focus, route and flag lists from the other, and
 * markers catch up on the next step. Route, flags, team and texture cache outlive a test, so they
 * are emptied afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/player/team.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "platform/engine/button.h"
#include "platform/engine/clipping_node.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "platform/host/app_event.h"
#include "scene/big_map.h"
#include "scene/game_world.h"
#include "support/scene_harness.h"

namespace {

using testsupport::SceneHarness;

// No picture file is read for it: the path only supplies the id from which the texture key is
// made.
constexpr const char *kPicture = "\\maps\\test_map.jpg";

class BigMapTest : public ::testing::Test {
protected:
    // Writes the layout keys before the scene is built and any panel opens. The expected positions
    // below rest on these numbers, above all the 200 x 150 window.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        const char *P = KuiMaxMap::kLayoutFile;
        auto set = [&](const char *section, const char *key, const char *value) {
            testsupport::SetLayoutKey(h.layout, P, section, key, value);
        };
        set("KuiMaxMap.Generated.A", "A", "0");
        set("KuiMaxMap.Generated.A", "B", "0");
        for (const char *k : {"A", "B", "C", "D"})
            set("KuiMaxMap.Generated.B", k, "2");
        set("KuiMaxMap.Generated.C", "A", "2");
        set("KuiMaxMap.Generated.C", "B", "2");
        set("KuiMaxMap.Generated.C", "W", "200");
        set("KuiMaxMap.Generated.C", "H", "150");
        set("KuiMaxMap.Generated.D", "A", "0");
        set("KuiMaxMap.Generated.D", "B", "-30");
        set("KuiMaxMap.Generated.E", "A", "80");
        set("KuiMaxMap.Generated.E", "B", "-30");
        set("KuiMaxMap.Generated.F", "A", "160");
        set("KuiMaxMap.Generated.F", "B", "-30");
        set("KuiMaxMap.Generated.M", "A", "0");
        set("KuiMaxMap.Generated.M", "B", "0");
        set("SpritePart.OriginAnchor", "AnchorPoint", "0,0");
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // The recorder captures this fixture, so TearDown has to unset it before the object goes;
        // a later event would otherwise write into a dead vector.
        host::setAppEventRecorder([this](const std::string &name, int64_t, int64_t) { events.push_back(name); });
        auto *auto_play = dynamic_cast<KAutoPlayMarks *>(g_pAutoPlay);
        ASSERT_NE(auto_play, nullptr);
        marks = auto_play;
    }
    void TearDown() override {
        host::setAppEventRecorder(nullptr);
        // The route and the flags live in globals, so entries left here would show up as markers
        // in the next test.
        marks->m_WalkingPos.clear();
        m_mapFlagMap.clear();
        eng::TextureCache::instance().removeTextureForKey(Key());
    }
    // The file's id followed by "-0". AddPicture and TearDown both use it, so the texture removed
    // is the one that was added.
    static std::string Key() { return std::to_string(g_FileName2Id(kPicture)) + "-0"; }
    void AddPicture() {
        std::vector<unsigned char> rgba(256 * 256 * 4, 0);
        // One opaque colour over all 256 x 256 pixels, the same one the pixel test looks for
        // later.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = 200;
            rgba[i + 1] = 40;
            rgba[i + 2] = 90;
            rgba[i + 3] = 255;
        }
        ASSERT_NE(eng::TextureCache::instance().addRGBA(Key(), rgba.data(), rgba.size(), 256, 256), nullptr);
        // Path and shown flag are set along with the texture. On their own they are not enough:
        // the first test sets both without the texture and gets no window.
        w->m_MapDraw.miniMap.maxMapPicPath = kPicture;
        w->m_MapDraw.miniMap.bPictureShown = true;
    }
    KuiMaxMap *Open() {
        // The callback is a toggle: it opens the panel when there is none and closes it otherwise.
        // Open therefore expects a closed map, and would return null after closing one.
        w->maxmapCallBackFunc(nullptr);
        return dynamic_cast<KuiMaxMap *>(w->childByTag(GW_TAG_MAX_MAP));
    }
    // The picture, the focus at the map's origin, the map open.
    KuiMaxMap *OpenAtOrigin() {
        AddPicture();
        h.world.place.nFocusX = 0;
        h.world.place.nFocusY = 0;
        return Open();
    }
    // Starts from a zeroed entry, and snprintf cuts a text that is too long and still terminates
    // it. The point defaults to (1, 1) for tests that look only at the text.
    static KFlagMap Flag(int id, int type, const char *text, int x = 1, int y = 1) {
        KFlagMap f = {};
        f.nId = id;
        f.nType = type;
        std::snprintf(f.szContent, sizeof f.szContent, "%s", text);
        f.nX = x;
        f.nY = y;
        return f;
    }
    // Each entry is the call's name followed by its arguments, as in "KScenePlaceC::SetPathFinder
    // 1600 3200".
    std::vector<std::string> Walks() const { return h.world.rec.Named("KScenePlaceC::SetPathFinder"); }
    // Needs a panel with a window, so the picture must have been added before. Shown treats a
    // marker that was never made like a hidden one.
    eng::Node *Marker(KuiMaxMap *m, int id) const { return m->window()->childByTag(id); }
    bool Shown(KuiMaxMap *m, int id) const { return Marker(m, id) && Marker(m, id)->isVisible(); }

    SceneHarness h;
    // Neither pointer is owned here: the game belongs to the running scene and marks is the global
    // auto-play object.
    GameWorld *w = nullptr;
    KAutoPlayMarks *marks = nullptr;
    std::vector<std::string> events;
};

TEST_F(BigMapTest, WithoutThePictureThePanelIsEmptyAndLetsTapsThrough) {
    w->m_MapDraw.miniMap.bPictureShown = true;
    w->m_MapDraw.miniMap.maxMapPicPath = kPicture;
    KuiMaxMap *m = Open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->window(), nullptr);
    h.shell.calls.clear();
    // The touch lies where the window would stand, at engine (700, 400), since touch y counts from
    // the top. With no window to catch it, it must reach the world and select there.
    h.engine.touchBegan(1, 700, 320);
    h.engine.touchEnded(1, 700, 320);
    EXPECT_EQ(h.shell.Named("FindSelectNPC").size(), 1u);
    w->maxmapCallBackFunc(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_MAX_MAP), nullptr);
}

TEST_F(BigMapTest, TypedTargets) {
    AddPicture();
    KuiMaxMap *m = Open();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->editBox(), nullptr);
    eng::Button *find = nullptr;
    // The find button has no accessor, so it is searched for three levels down by tag and type. It
    // is then handed to oktouchEvent as the node that was touched.
    for (eng::Node *c : m->children())
        for (eng::Node *d : c->children())
            for (eng::Node *e : d->children())
                if (e->tag() == KuiMaxMap::BUTTON_FIND && dynamic_cast<eng::Button *>(e))
                    find = dynamic_cast<eng::Button *>(e);
    ASSERT_NE(find, nullptr);
    struct Case {
        const char *text;
        std::vector<std::string> walks;
    };
    // Typed numbers are map cells, multiplied by 16: 100/200 walks to 1600, 3200. A zero, letters,
    // an empty text, a missing slash and a number beyond 32 bits must all be refused.
    const Case cases[] = {{"100/200", {"KScenePlaceC::SetPathFinder 1600 3200"}},
                          {"100/0", {}},
                          {"abc", {}},
                          {"", {}},
                          {"100200", {}},
                          {"99999999999/1", {}}};
    for (const Case &c : cases) {
        // The panel stays open through all cases, so both records are emptied for each one. An
        // accepted target logs exactly one event and a refused one none.
        h.world.rec.calls.clear();
        events.clear();
        m->editBox()->setText(c.text);
        m->oktouchEvent(find, eng::TouchEventType::Ended);
        EXPECT_EQ(Walks(), c.walks) << c.text;
        EXPECT_EQ(events.size(), c.walks.size()) << c.text;
    }
}

TEST_F(BigMapTest, TapWalksAndDragPans) {
    KuiMaxMap *m = OpenAtOrigin();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->window(), nullptr);
    h.step();
    h.world.rec.calls.clear();
    events.clear();
    // The window stands at (640, 360) engine, 200 x 150.
    h.engine.touchBegan(1, 700, 720 - 400);
    // A shift of 4 still counts as a tap and walks on release, while the 30 of the second gesture
    // makes it a pan and no walk is sent.
    h.engine.touchMoved(1, 704, 720 - 400);
    h.engine.touchEnded(1, 704, 720 - 400);
    EXPECT_EQ(Walks().size(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"path_finder__max_map_touch_map"}));

    h.step();
    const eng::Vec2 before = m->mapSprite()->position();
    const eng::Vec2 own = Marker(m, KuiMaxMap::OWN_MARKER)->position();
    h.world.rec.calls.clear();
    h.engine.touchBegan(1, 700, 720 - 400);
    h.engine.touchMoved(1, 715, 720 - 400);
    h.engine.touchMoved(1, 730, 720 - 400);
    h.engine.touchEnded(1, 730, 720 - 400);
    EXPECT_TRUE(Walks().empty());
    h.step();
    // The two moves of 15 add up to 30. The own marker shifts by the same amount, so it stays on
    // its spot of the picture.
    EXPECT_EQ(m->mapSprite()->position(), eng::Vec2(before.x + 30, before.y));
    EXPECT_EQ(Marker(m, KuiMaxMap::OWN_MARKER)->position(), eng::Vec2(own.x + 30, own.y));
}

TEST_F(BigMapTest, RouteMarkersKeepTheirIds) {
    AddPicture();
    KuiMaxMap *m = Open();
    ASSERT_NE(m, nullptr);
    // Four points take the ids 2000 to 2003 in order, and 2004 stays unused. Emptying the list
    // hides dots, end flag and label together.
    marks->m_WalkingPos = {{16, 32}, {32, 64}, {48, 96}, {64, 128}};
    h.step();
    for (int id = 2000; id < 2004; ++id)
        EXPECT_TRUE(Shown(m, id)) << id;
    EXPECT_FALSE(Shown(m, 2004));
    EXPECT_TRUE(Shown(m, KuiMaxMap::ROUTE_LABEL));
    auto *label = dynamic_cast<eng::Label *>(Marker(m, KuiMaxMap::ROUTE_LABEL)->childByTag(1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), "(0, 0)");
    marks->m_WalkingPos.clear();
    h.step();
    for (int id : {2000, 2003, static_cast<int>(KuiMaxMap::ROUTE_END), static_cast<int>(KuiMaxMap::ROUTE_LABEL)})
        EXPECT_FALSE(Shown(m, id)) << id;

    // Numbered one by one from 2000, 1200 points would run up to 3199. The numbering has to stop
    // before a dot takes over an id that has another use; a texture width of 3 gives a dot away.
    marks->m_WalkingPos.assign(1200, {16, 32});
    h.step();
    EXPECT_TRUE(Shown(m, 2998));
    // The end flag's id is never a dot, and the label stays a label.
    auto *end = dynamic_cast<eng::Sprite *>(Marker(m, KuiMaxMap::ROUTE_END));
    EXPECT_TRUE(!end || end->textureRect().size.width != 3);
    EXPECT_NE(dynamic_cast<eng::Label *>(Marker(m, KuiMaxMap::ROUTE_LABEL)->childByTag(1)), nullptr);
}

TEST_F(BigMapTest, FlagTextsFollowTheListFrameByFrame) {
    AddPicture();
    KuiMaxMap *m = Open();
    ASSERT_NE(m, nullptr);
    // An entry of neither kind takes no id.
    m_mapFlagMap = {Flag(1, 1, "south"), Flag(2, 3, "ignored"), Flag(3, 1, "east")};
    auto text = [&](int id) {
        auto *label = Marker(m, id) ? dynamic_cast<eng::Label *>(Marker(m, id)->childByTag(1)) : nullptr;
        return label ? label->string() : std::string("<none>");
    };
    h.step();
    EXPECT_EQ(text(KuiMaxMap::FLAG_FIRST), "south");
    EXPECT_EQ(text(KuiMaxMap::FLAG_FIRST + 1), "east");
    EXPECT_FALSE(Shown(m, KuiMaxMap::FLAG_FIRST + 2));
    // Texts that change in place, where the old one is a prefix of the new and the reverse,
    // and one that fills its field without a terminator.
    KFlagMap &f = m_mapFlagMap.front();
    // As long as the field itself, so no room is left for a terminator and the reader has to stop
    // at the field's size.
    const std::string full(sizeof f.szContent, 'n');
    for (const std::string &want : {std::string("southern"), std::string("sou"), full, std::string("nn")}) {
        // Clearing the whole field first keeps the tail of a longer text from showing behind a
        // shorter one. The order matters: "southern" extends "south", "sou" cuts it back, and "nn"
        // is a prefix of the full field before it.
        std::memset(f.szContent, 0, sizeof f.szContent);
        std::memcpy(f.szContent, want.data(), want.size());
        h.step();
        EXPECT_EQ(text(KuiMaxMap::FLAG_FIRST), want);
    }
}

// Markers that stood still a frame are left alone; a new focus, a route point or a flag moved in
// place moves them.
TEST_F(BigMapTest, StillMarkersFollowTheFocusTheRouteAndTheFlags) {
    KuiMaxMap *m = OpenAtOrigin();
    ASSERT_NE(m, nullptr);
    marks->m_WalkingPos = {{160, 320}, {320, 640}, {480, 960}};
    m_mapFlagMap = {Flag(1, 1, "gate", 2, 2)};
    // Two steps let the markers stand still for a frame, so the changes below have to wake markers
    // that are already at rest.
    h.step(2);
    const int dot = KuiMaxMap::ROUTE_FIRST, flag = KuiMaxMap::FLAG_FIRST;
    ASSERT_TRUE(Shown(m, dot) && Shown(m, flag));
    const eng::Vec2 dot0 = Marker(m, dot)->position(), flag0 = Marker(m, flag)->position();
    const eng::Vec2 end0 = Marker(m, KuiMaxMap::ROUTE_END)->position();

    // 160 map units are 10 window points.
    h.world.place.nFocusX = -160;
    h.step();
    EXPECT_EQ(Marker(m, dot)->position(), eng::Vec2(dot0.x + 10, dot0.y));
    EXPECT_EQ(Marker(m, flag)->position(), eng::Vec2(flag0.x + 10, flag0.y));
    EXPECT_EQ(Marker(m, KuiMaxMap::ROUTE_END)->position(), eng::Vec2(end0.x + 10, end0.y));

    // Only the first route point and the flag change. The dot gains 320 / 16 = 20 on top of the
    // 10, the flag gains 1 because its x counts in window points, and the end flag stays, as the
    // last point is untouched.
    marks->m_WalkingPos[0].first += 320;
    m_mapFlagMap.front().nX += 1;
    h.step();
    EXPECT_EQ(Marker(m, dot)->position(), eng::Vec2(dot0.x + 30, dot0.y));
    EXPECT_EQ(Marker(m, flag)->position(), eng::Vec2(flag0.x + 11, flag0.y));
    EXPECT_EQ(Marker(m, KuiMaxMap::ROUTE_END)->position(), eng::Vec2(end0.x + 10, end0.y));
}

TEST_F(BigMapTest, ThePictureShowsOnlyInsideTheWindowAndTheTeamBesideThePlayer) {
    AddPicture();
    h.world.place.nFocusX = 512;
    h.world.place.nFocusY = 1024;
    // Member 1 gets a name and the player's own point; member 0 gets no name and must show no
    // marker. The mate's marker is set off by (-1, +1) from the player's.
    KTeam &team = g_Team[0];
    team.m_nCaptain = 0;
    std::strcpy(team.m_sMember[1].Name, "Mate");
    team.m_sMember[1].nValue1 = 512; // where the player stands
    team.m_sMember[1].nValue2 = 1024;
    KuiMaxMap *m = Open();
    ASSERT_NE(m, nullptr);
    h.step(2);
    // The picture starts at the window's middle and would reach past its right edge.
    const testsupport::Pixel map{200, 40, 90, 255};
    EXPECT_TRUE(h.engine.expectRect(640 + 120, 360 + 10, 60, 40, map, 2, "max_map_inside"));
    std::string why;
    // The window ends at x 840, so a rectangle starting at 850 must not show the picture's colour,
    // although the picture itself is wide enough to reach it.
    EXPECT_FALSE(h.engine.expectRect(640 + 210, 360 + 10, 40, 40, map, 2, "max_map_outside", &why));
    const eng::Vec2 own = Marker(m, KuiMaxMap::OWN_MARKER)->position();
    EXPECT_EQ(own, eng::Vec2(100, 75));
    ASSERT_TRUE(Shown(m, KuiMaxMap::TEAM_MARKER_FIRST + 1));
    EXPECT_EQ(Marker(m, KuiMaxMap::TEAM_MARKER_FIRST + 1)->position(), eng::Vec2(own.x - 1, own.y + 1));
    EXPECT_FALSE(Shown(m, KuiMaxMap::TEAM_MARKER_FIRST));
    // The team is global and TearDown does not touch it, so the member is cleared here.
    team.Release();
}

} // namespace
