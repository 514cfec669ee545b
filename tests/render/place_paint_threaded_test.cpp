// The shared 5 x 3 paint place opened in a real scene place (with its loader thread) and painted
// by its Paint() into the real renderer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/world/scene_place.h"
#include "map_draw_fixture.h"
#include "render/map_node_root.h"
#include "support/map_writer.h"
#include "support/paint_place.h"

namespace {

using rendertest::Pixel;
using rendertest::SameColour;
using Calls = std::vector<std::string>;

// What the paint-order tree hands the building entry, in order.
class RecordingWorld final : public iGameWorld {
public:
    // Draws nothing; keeps the mode and the image path as one string, such as "0 a.spr", so two
    // runs can be compared as plain lists.
    void DrawIpotBuildinPrimitive(KRUImage4 *p, int mode, int) override {
        calls.push_back(std::to_string(mode) + " " + p->szImage);
    }
    Calls calls;
};

// The renderer, noting the same and the sprite each call made.
class RecordingScene final : public testsupport::WorldScene {
public:
    RecordingScene() : WorldScene(0, 512) {}
    // Builds the same string as RecordingWorld, then makes the sprite directly to get hold of its
    // pointer. A null result is stored too, so made stays in step with calls.
    void DrawIpotBuildinPrimitive(KRUImage4 *p, int mode, int b) override {
        calls.push_back(std::to_string(mode) + " " + p->szImage);
        made.push_back(DrawIpotBuildinSprite(p, mode, b));
    }
    Calls calls;
    std::vector<MapSprite *> made;
};

class PlacePaint : public ::testing::Test {
protected:
    // The pak, the layout, the map list and the map files have to be on disk before the place is
    // initialised and opened, since the loader reads them from its own thread.
    void SetUp() override {
        ASSERT_TRUE(m_World.ok());
        const testsupport::PaintPlaceSpec spec;
        for (auto &s : testsupport::PaintPlaceSprites(spec))
            m_Pak.AddWhole(s.first, s.second);
        ASSERT_TRUE(m_Pak.Open());
        const std::string root = m_Pak.dir().path();
        ASSERT_TRUE(testsupport::WriteFile(m_Pak.dir().file(testsupport::kGameWorldLayoutPath),
                                           testsupport::GameWorldLayoutText(testsupport::MapDrawLayoutSections())));
        testsupport::WriteMapList(root, {{1, "paint", ""}});
        ASSERT_TRUE(testsupport::WriteMapFile(root, "paint", testsupport::MapFileInfo{}));
        ASSERT_TRUE(testsupport::WritePaintMap(root, spec));
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);
        g_nMapScale = 1.0f;
        eng::Director::instance().setClearColor(eng::Color4B(0, 0, 0, 255));

        ASSERT_TRUE(m_Place.Initialize());
        // Polls for up to about a second (500 x 2 ms) for the place to become ready.
        for (int i = 0; i < 500 && !m_Place.IsReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(m_Place.OpenPlace(1));
        m_Place.SetRepresentAreaSize(960, 640);
        // The centre of region (2, 1), with regions 512 wide and 1024 deep in scene units: x =
        // 1024 + 256 = 1280, y = 1024 + 512 = 1536.
        m_Place.SetFocusPosition(2 * 512 + 256, 1 * 1024 + 512);
        // Loading runs in the background and an index of -1 means nothing is pending. The wait is
        // capped at about 10 s, after which the assertion below fails the set-up.
        for (int i = 0; i < 1000 && m_Place.GetLoadingIndex() != -1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(-1, m_Place.GetLoadingIndex());
        m_Place.Breathe();
        m_Place.SetPaintEnabled(true);
        // Region (2, 1) fills the screen.
        SubWorld[0].m_nViewOriginX = 1024;
        // Scene depth is halved on screen, so the region's top edge at y = 1024 becomes 512 here,
        // while x is taken unscaled.
        SubWorld[0].m_nViewOriginY = 512;
    }
    void TearDown() override {
        // The place is closed while the world and the pak still exist.
        m_Place.ClosePlace();
        m_World.harness().step();
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }
    // Takes y counted down from the top of the 512-high frame; the harness counts rows from the
    // bottom, so y = 20 reads row 491.
    Pixel At(int x, int y) { return m_World.harness().pixel(x, 511 - y); }

    coretest::Pools m_Pools;
    RecordingScene m_World;
    testsupport::SpritePak m_Pak;
    testsupport::IniLayoutReader m_Layout;
    // Declared last and so destroyed first, before the pak and the world it works with.
    KScenePlaceC m_Place;
};

TEST_F(PlacePaint, RealPlacePaintsRealNodes) {
    RecordingWorld recorder;
    // The first paint goes to the recorder alone, to get the expected call list. The pointer must
    // be put back afterwards, because recorder is a local and the next paint has to reach the
    // renderer.
    g_pGameWorld = &recorder;
    m_Place.Paint();
    g_pGameWorld = &m_World;
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(recorder.calls.empty());

    size_t listed = 0;
    m_World.frame({}, [&] {
        m_Place.Paint();
        listed = m_World.m_pMapNodeRoot->listedCount();
    });
    // The root's list is the paint-order tree's building calls, each one sprite, in call order.
    EXPECT_EQ(m_World.calls, recorder.calls);
    // Has to stop the test on failure, since the loop below uses one index for both lists.
    ASSERT_EQ(m_World.made.size(), m_World.calls.size());
    for (size_t i = 0; i < m_World.made.size(); ++i)
        EXPECT_NE(m_World.made[i], nullptr) << m_World.calls[i];
    EXPECT_EQ(listed, m_World.made.size());

    // Every region's ground: its tile and its cover.
    for (int ry = 0; ry < 3; ++ry)
        for (int rx = 0; rx < 5; ++rx) {
            // Ground nodes are found by region name, for example "2-1-dimian" for region (2, 1).
            const std::string key = std::to_string(rx) + "-" + std::to_string(ry) + "-dimian";
            eng::Node *g = m_World.m_pMapLayer->childByName(key);
            ASSERT_NE(g, nullptr) << key;
            EXPECT_EQ(g->tag(), 2) << key;
        }
    const auto rgb = [](std::array<uint8_t, 3> c) { return Pixel{c[0], c[1], c[2], 255}; };
    EXPECT_TRUE(SameColour(At(20, 20), rgb(testsupport::kPaintTileRgb)));
    EXPECT_TRUE(SameColour(At(5, 5), rgb(testsupport::kPaintCoverRgb)));
    // Neither tile nor cover reaches this point, so the black clear colour shows through.
    EXPECT_TRUE(SameColour(At(40, 40), Pixel{0, 0, 0, 255}));
    // The animated above-head object of region (2, 1), a building sprite at screen (50, 400).
    EXPECT_TRUE(SameColour(At(58, 408), rgb(testsupport::kPaintAboveRgb)));

    // The second frame composes nothing.
    const uint32_t made = m_World.m_MapDraw.uCanvasesMade;
    m_World.frame({}, [&] { m_Place.Paint(); });
    EXPECT_EQ(m_World.m_MapDraw.uCanvasesMade, made);
    EXPECT_TRUE(SameColour(At(20, 20), rgb(testsupport::kPaintTileRgb)));
}

} // namespace
