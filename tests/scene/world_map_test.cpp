/*
 * Drives the world map panel inside a running game scene made from small one-colour pictures and
 * layout values, and checks what it shows. Each test calls Build to fill the package and start the
 * scene, then Open to bring the panel up, and reads positions, visibility and texts from it. The
 * current map id and the city records are globals, so the fixture resets them around each test; a
 * test that alters them does so before the panel opens.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/core_globals.h"
#include "core/world/sub_world.h"
#include "platform/engine/button.h"
#include "platform/engine/clipping_node.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "scene/game_world.h"
#include "scene/world_map.h"
#include "support/scene_harness.h"
#include "support/solid_sprite.h"

namespace {

using testsupport::SceneHarness;

const std::string kFolder = "\\spr\\ui3\\\xD0\xA1\xB5\xD8\xCD\xBC\\";
const std::string kGuide = kFolder + "\xB4\xF2\xB9\xD6\xCF\xF2\xB5\xBC\xC9\xBD\xB6\xB4\xCD\xBC.spr";
// The literal is split because a hex escape takes in every hex digit that follows it: unsplit, the
// 2 would join the last escape and give a value too large for a char.
const std::string kWorld = kFolder + "\xE1\xB0\xB7\xE5\xB4\xF3\xB5\xD8\xCD\xBC"
                                     "2.spr";

testsupport::SprWriter Solid(uint16_t w, uint16_t h, uint8_t r, int nFrames = 1) {
    std::vector<testsupport::SolidFrame> frames;
    for (int i = 0; i < nFrames; ++i)
        frames.push_back({{r, static_cast<uint8_t>(40 + i), 60}, w, h});
    return testsupport::SolidFrameSprite(w, h, 0, 0, frames);
}

class WorldMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        m_nMap = SubWorld[0].m_nMapID;
        auto set = [&](const char *section, const char *key, const char *value) {
            testsupport::SetLayoutKey(h.layout, KuiWorldMap::kLayoutFile, section, key, value);
        };
        for (const char *s : {"KuiWorldMap.Generated.D", "KuiWorldMap.Generated.E"}) {
            set(s, "A", "2");
            set(s, "B", "2");
        }
        set("KuiWorldMap.Generated.H", "A", "1");
        set("KuiWorldMap.Generated.H", "B", "2");
        set("KuiWorldMap.Generated.I", "A", "1");
        set("KuiWorldMap.Generated.I", "B", "3");
        set("KuiWorldMap.Generated.I", "C", "1");
        set("KuiWorldMap.Generated.I", "D", "4");
        set("KuiWorldMap.AutoLayout.PointExpr.480.0", "N0", "2");
        set("KuiWorldMap.AutoLayout.PointExpr.480.0", "N1", "2");
        for (const char *s :
             {"KuiWorldMap.GeneratedScale.A", "KuiWorldMap.GeneratedScale.B", "KuiWorldMap.GeneratedScale.C"})
            set(s, "A", "1");
        // Zeroed records give empty names and 0 rates, which the expected label text relies on.
        std::memset(m_CityWarInfo, 0, sizeof m_CityWarInfo);
    }
    void TearDown() override {
        SubWorld[0].m_nMapID = m_nMap;
        std::memset(m_CityWarInfo, 0, sizeof m_CityWarInfo);
    }
    // All pictures and the map list must be in the package before h.Build is called. The type goes
    // into map 5's entry, so a test can name one that has no picture.
    void Build(bool bGuide = true, const std::string &type = "Cave") {
        if (bGuide)
            h.pak.AddWhole(kGuide, Solid(300, 200, 200));
        h.pak.AddWhole(kWorld, Solid(400, 300, 150));
        // The arrow is 10 x 10 and the cave icon 12 x 12, so the size tells which picture a marker
        // uses.
        h.pak.AddWhole(kFolder + "arrow.spr", Solid(10, 10, 100, 3));
        h.pak.AddWhole(kFolder + "cave.spr", Solid(12, 12, 90, 2));
        // Map 1000 gets a position too, so a missing position cannot be why its markers are
        // absent.
        const std::string list = "[List]\n5=Test Town\n5_MapPos=200,150\n5_MapType=" + type + "\n1000_MapPos=1,1\n";
        h.pak.AddFile("\\settings\\maplist.ini", std::vector<uint8_t>(list.begin(), list.end()));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
    }
    // worldmapCallback is a toggle that also removes an open panel, so call this only while the
    // panel is closed. The cast gives null when there is no such child.
    KuiWorldMap *Open() {
        w->worldmapCallback(nullptr);
        return dynamic_cast<KuiWorldMap *>(w->childByTag(GW_TAG_WORLD_MAP));
    }

    SceneHarness h;
    GameWorld *w = nullptr;
    int m_nMap = 0;
};

TEST_F(WorldMapTest, MarkersAndCityLabels) {
    std::memset(m_CityWarInfo[2].szGovernor, 'g', sizeof m_CityWarInfo[2].szGovernor); // no terminator
    std::strcpy(m_CityWarInfo[0].szOccupier, "Bang A");
    m_CityWarInfo[0].nTaxRate = 5;
    Build();
    KuiWorldMap *m = Open();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->guideMap(), nullptr);
    ASSERT_NE(m->worldMap(), nullptr);
    ASSERT_NE(m->arrow(), nullptr);
    // The listed position 200,150 counts y from the top, so on the 200 high guide y becomes 200 -
    // 150 = 50; with the fixed offsets the arrow stands at (250, 18).
    EXPECT_EQ(m->arrow()->position(), eng::Vec2(200 + 50, 200 - 150 - 32));
    ASSERT_NE(m->typeIcon(), nullptr);
    // The same flip on the 300 high world map gives 300 - 150 = 150, and the offsets bring the
    // icon to (226, 131).
    EXPECT_EQ(m->typeIcon()->position(), eng::Vec2(200 + 23 + 3, 300 - 150 - 15 - 4));
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(m->worldMap()->childByTag(1000 + i), nullptr) << i;
    auto *first = dynamic_cast<eng::Label *>(m->worldMap()->childByTag(1000));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->string(), "Bang chiếm lĩnh: Bang A\nThái thú: \nThuế suất: 5%, vật giá: 0%");
    auto *third = dynamic_cast<eng::Label *>(m->worldMap()->childByTag(1002));
    ASSERT_NE(third, nullptr);
    // Record 2 is shown under tag 1002. The line break right after the 64 letters proves that
    // reading stopped at the end of the field.
    EXPECT_NE(third->string().find("Thái thú: " + std::string(64, 'g') + "\n"), std::string::npos);
}

TEST_F(WorldMapTest, AnUnknownTypeShowsTheArrowAndABigIdNothing) {
    Build(true, "Dungeon");
    KuiWorldMap *m = Open();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->typeIcon(), nullptr);
    EXPECT_EQ(m->typeIcon()->contentSize(), eng::Size(10, 10));
    // Closes the panel first, since Open would otherwise toggle it away and return null.
    w->worldmapCallback(nullptr);
    SubWorld[0].m_nMapID = 1000;
    m = Open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->arrow(), nullptr);
    EXPECT_EQ(m->typeIcon(), nullptr);
}

TEST_F(WorldMapTest, TapsZoomTheGuideAndTheSwitchNamesTheHiddenMap) {
    Build();
    KuiWorldMap *m = Open();
    ASSERT_NE(m, nullptr);
    const eng::Vec2 q = m->guideMap()->position();
    EXPECT_EQ(q, eng::Vec2(640, 360));
    h.engine.touchBegan(1, 740, 360);
    h.engine.touchEnded(1, 740, 360);
    EXPECT_TRUE(m->isZoomed());
    // The tap is 100 right of the centre. At scale 3 that point lies 300 from the guide's middle,
    // so the guide moves to 640 - 300 = 340 and the tapped point lands on the screen centre.
    EXPECT_EQ(m->guideMap()->position(), eng::Vec2(340, 360));
    EXPECT_EQ(m->guideMap()->scaleX(), 3);
    h.engine.touchBegan(1, 100, 100);
    h.engine.touchEnded(1, 100, 100);
    EXPECT_FALSE(m->isZoomed());
    EXPECT_EQ(m->guideMap()->position(), eng::Vec2(640, 360));
    EXPECT_EQ(m->guideMap()->scaleX(), 1);

    eng::Button *sw = m->switchButton();
    ASSERT_NE(sw, nullptr);
    m->oktouchEvent(sw, eng::TouchEventType::Ended);
    EXPECT_TRUE(m->worldMap()->isVisible());
    EXPECT_FALSE(m->guideMap()->isVisible());
    EXPECT_EQ(sw->titleText(), "Sơn động");
    // The same tap that zoomed before must not zoom while the guide is hidden.
    h.engine.touchBegan(1, 740, 360);
    h.engine.touchEnded(1, 740, 360);
    EXPECT_FALSE(m->isZoomed());
    m->oktouchEvent(sw, eng::TouchEventType::Ended);
    EXPECT_EQ(sw->titleText(), "Bản đồ VEDO");
    EXPECT_TRUE(m->guideMap()->isVisible());
}

TEST_F(WorldMapTest, WithoutTheGuidePictureThePanelIsEmpty) {
    Build(false);
    KuiWorldMap *m = Open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->window(), nullptr);
    // Cleared so that the count below covers this tap alone, which reaches the game because the
    // panel has no window to take it.
    h.shell.calls.clear();
    h.engine.touchBegan(1, 740, 360);
    h.engine.touchEnded(1, 740, 360);
    EXPECT_EQ(h.shell.Named("FindSelectNPC").size(), 1u);
    w->worldmapCallback(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_WORLD_MAP), nullptr);
}

} // namespace
