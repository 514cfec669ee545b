/*
 * Runs the paint pass of KScenePlaceC on a small map written to a temporary folder and checks
 * which calls reach the main scene and in what order. PaintWorld and the object hook append to one
 * shared list of texts, so picture, ground, object and above-head calls can be compared by
 * position. Open has to finish first: it waits until the regions are loaded and then enables
 * painting. The place is reached through static pointers by the hook, which a test must set up
 * before it paints.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/world/core_option.h"
#include "core/world/game_world.h"
#include "core/world/scene_place.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/map_writer.h"
#include "support/paint_place.h"
#include "support/region_writer.h"

namespace {

using Calls = std::vector<std::string>;

// The main scene as the paint pass sees it: one text per call, in order.
class PaintWorld final : public iGameWorld {
public:
    // One node serves every lookup, so the resets can be counted but not told apart by slot. It
    // reports as many children as the tag's number.
    class Node final : public iMapBuildingNode {
    public:
        explicit Node(Calls &c) : calls(c) {}
        int GetChildCount(int tag) override { return tag; }
        void SetUsedSpriteCount(int) override {}
        void HideChildren(int tag) override { calls.push_back("node hide " + std::to_string(tag)); }
        Calls &calls;
    };
    // The node keeps a reference to calls, so its entries land in the same ordered list as the
    // world's own.
    PaintWorld() : node(calls) { g_pGameWorld = this; }
    ~PaintWorld() { g_pGameWorld = nullptr; }
    void ClearMapLayers() override { calls.push_back("clear layers"); }
    void DrawPrimitives_MapBackground(KRUImage *p) override { calls.push_back(std::string("picture ") + p->szImage); }
    void _DrawPrimitives_Map(int slot, int count, KRUGroundImage *, int, int, int, int, int rx, int ry, int, int) override
    {
        calls.push_back("ground " + std::to_string(slot) + " " + std::to_string(rx) + "," + std::to_string(ry) + " " +
                        std::to_string(count));
    }
    iMapBuildingNode *FindBuildingNode(uint64_t) override { return &node; }
    void ResetBigMapSpriteCounters() override { calls.push_back("counters"); }
    void BeginIpotBuildinPaint() override { calls.push_back("begin buildin"); }
    void DrawIpotBuildinPrimitive(KRUImage4 *p, int mode, int) override
    {
        calls.push_back(std::string("ipot ") + std::to_string(mode) + " " + p->szImage);
    }
    void DrawAboveHead(int i, int x, int y, int n, KRUImage4 *, int mode, int b) override
    {
        calls.push_back("above " + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(n) + " " + std::to_string(mode) + " " + std::to_string(b));
    }
    Calls calls;
    Node node;
};

KScenePlaceC *s_pPlace = nullptr;
// Points at the caller's handle, not at a copy, so the hook can see when the object is gone.
uint64_t *s_pMissile = nullptr;
PaintWorld *s_pWorld = nullptr;

// Logs the layer, then kind and index. For kind 7 it also removes the object while the paint pass
// is still walking the objects; the handle is 0 afterwards, so the removal does not repeat.
int Hook(uint32_t kind, int index, int, int, int, int, int layer, int)
{
    s_pWorld->calls.push_back("hook " + std::to_string(layer) + " " + std::to_string(kind) + ":" + std::to_string(index));
    if (kind == 7 && s_pMissile && *s_pMissile)
        s_pPlace->RemoveObject(kind, index, *s_pMissile);
    return 0;
}
void NoLight(uint32_t, int, KLightInfo *) {}
const KIpoTreeHooks kHooks{Hook, NoLight};

class ScenePaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseDataRoot(m_Dir.path());
        testsupport::WriteMapList(m_Dir.path(), {{1, "paint", ""}});
        ASSERT_TRUE(testsupport::WriteMapFile(m_Dir.path(), "paint", testsupport::MapFileInfo{}));
        // Count claims five pictures though the file has just sections Main, 0 and 1. The scroll
        // list test uses this mismatch.
        std::string pictures = testsupport::IniText({{"Main", {{"Count", "5"}}},
                                                     {"0", {{"Image", "sky.jpg"}}},
                                                     {"1", {{"AreaLeft", "10"}, {"AreaRight", "12"}, {"Image", "far.jpg"}}}});
        ASSERT_TRUE(testsupport::WriteLogical(m_Dir.path(), "\\maps\\1.ini", pictures));
        g_SetIpoTreeHooks(&kHooks);
        SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);
        g_nMapScale = 1.0f;
    }
    void TearDown() override
    {
        g_SetIpoTreeHooks(nullptr);
        SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);
        s_pMissile = nullptr;
        s_pWorld = nullptr;
        testsupport::ClearDataRoot();
    }

    // Opens the place with the focus in region (2, 1) and waits for every region.
    void Open(KScenePlaceC &place, int nQuads = 0)
    {
        testsupport::PaintPlaceSpec spec;
        spec.nQuads = nQuads;
        ASSERT_TRUE(testsupport::WritePaintMap(m_Dir.path(), spec));
        s_pPlace = &place;
        ASSERT_TRUE(place.Initialize());
        // Waits up to 500 * 2 ms, one second, for the place to get ready before opening it.
        for (int i = 0; i < 500 && !place.IsReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(place.OpenPlace(1));
        place.SetRepresentAreaSize(960, 640);
        place.SetFocusPosition(2 * 512 + 256, 1 * 1024 + 512);
        // Setting the focus starts the loading of the regions around it. -1 means that nothing is
        // left to load; the wait gives up after 1000 * 10 ms, and the assertion then fails.
        for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(-1, place.GetLoadingIndex());
        // Called once after loading and before the first paint, as part of bringing the place into
        // the state the tests expect.
        place.Breathe();
        place.SetPaintEnabled(true);
    }

    // Matching is by prefix, so a number at the end of a prefix needs a trailing blank: "ground 1"
    // would also match slots 10 to 15. The result is -1 when nothing matches.
    static int First(const Calls &c, const std::string &prefix)
    {
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i].compare(0, prefix.size(), prefix) == 0)
                return int(i);
        return -1;
    }
    static int Last(const Calls &c, const std::string &prefix)
    {
        for (size_t i = c.size(); i-- > 0;)
            if (c[i].compare(0, prefix.size(), prefix) == 0)
                return int(i);
        return -1;
    }
    static int Count(const Calls &c, const std::string &prefix)
    {
        return int(std::count_if(c.begin(), c.end(), [&](const std::string &s) { return s.compare(0, prefix.size(), prefix) == 0; }));
    }

    testsupport::TempDir m_Dir;
};

TEST_F(ScenePaint, FrameOrder)
{
    KScenePlaceC place;
    place.Paint(); // no main scene: nothing, no crash
    Open(place);
    PaintWorld world;
    s_pWorld = &world;
    uint64_t hGround = 0, hNpc = 0;
    // The last argument selects layers by bits. 1 gives a hook call in layer 1; 14 is 2 + 4 + 8,
    // which is why the NPC is seen both in layer 2 and again in layer 4.
    place.MoveObject(2, 4, 2 * 512 + 300, 1 * 1024 + 600, 0, hGround, 1);
    place.MoveObject(5, 9, 2 * 512 + 300, 1 * 1024 + 700, 0, hNpc, 14);

    place.SetPaintEnabled(false);
    // With painting off the layers are cleared on each frame, not just on the first one.
    for (int frame = 0; frame < 2; ++frame) {
        world.calls.clear();
        place.Paint();
        EXPECT_EQ((Calls{"clear layers"}), world.calls);
    }
    place.SetPaintEnabled(true);

    world.calls.clear();
    place.Paint();
    // A reference to the world's list, so the checks further down see the newest frame after each
    // clear and paint.
    const Calls &c = world.calls;
    ASSERT_EQ((Calls{"picture sky.jpg"}), Calls(c.begin(), c.begin() + 1));
    // Ground of the 15 slots in slot order, each followed by its building node's reset.
    for (int slot = 0; slot < 15; ++slot) {
        const std::string g = "ground " + std::to_string(slot + 1) + " " + std::to_string(slot % 5) + "," +
                              std::to_string(slot / 5);
        EXPECT_EQ(1, Count(c, g)) << g;
    }
    EXPECT_LT(Last(c, "ground 14 "), First(c, "ground 15 "));
    // Two tags are hidden on the building node of each of the 15 slots.
    EXPECT_EQ(30, Count(c, "node hide"));
    EXPECT_LT(Last(c, "node hide"), First(c, "counters"));
    EXPECT_LT(First(c, "counters"), First(c, "begin buildin"));
    EXPECT_LT(First(c, "begin buildin"), First(c, "hook 1 2:4"));
    EXPECT_LT(First(c, "hook 1 2:4"), First(c, "hook 2 5:9"));
    EXPECT_EQ(15, Count(c, "ipot 3 point")); // the point leaves of layer 2
    // Above-head: animated at once, plain ones one by one in mode 2, then the batch.
    EXPECT_EQ(15, Count(c, "ipot 3 above_anim"));
    // All above-head calls share the prefix, so the batch is taken out to leave the 15 plain ones.
    EXPECT_EQ(15, Count(c, "above ") - Count(c, "above 0 0 0 15 1 0"));
    EXPECT_EQ(1, Count(c, "above 0 0 0 15 1 0"));
    EXPECT_LT(Last(c, "ipot 3 point"), First(c, "ipot 3 above_anim"));
    EXPECT_LT(First(c, "above 0 0 0 15 1 0"), First(c, "hook 4 5:9"));
    // The NPC's layer 4 call comes after the above-head batch and closes the frame.
    EXPECT_EQ(Last(c, "hook 4 5:9"), int(c.size()) - 1);

    // Option 6: no ground and no above-head; pictures, counters and the three layers stay.
    SetCoreOption(CORE_OPTION_HIDE_SCENERY, 1);
    world.calls.clear();
    place.Paint();
    EXPECT_EQ(0, Count(c, "ground"));
    EXPECT_EQ(0, Count(c, "node hide"));
    EXPECT_EQ(0, Count(c, "above"));
    EXPECT_EQ(0, Count(c, "ipot 3 above"));
    EXPECT_EQ(15, Count(c, "ipot 3 point"));
    EXPECT_EQ(1, Count(c, "picture sky.jpg"));
    EXPECT_EQ(1, Count(c, "counters"));
    EXPECT_EQ(1, Count(c, "hook 1 2:4"));
    EXPECT_EQ(1, Count(c, "hook 2 5:9"));
    EXPECT_EQ(1, Count(c, "hook 4 5:9"));
    SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);

    // A missile that removes itself from its paint hook: the next leaf still paints.
    uint64_t hMissile = 0;
    place.MoveObject(7, 3, 2 * 512 + 300, 1 * 1024 + 650, 0, hMissile, 2);
    s_pMissile = &hMissile;
    world.calls.clear();
    place.Paint();
    EXPECT_EQ(0u, hMissile);
    EXPECT_EQ(1, Count(c, "hook 2 7:3"));
    EXPECT_EQ(1, Count(c, "hook 2 5:9"));
    world.calls.clear();
    // A second frame shows that the removed missile is really gone from the place.
    place.Paint();
    EXPECT_EQ(0, Count(c, "hook 2 7:3"));

    // No place open: nothing past the painting flag.
    place.RemoveObject(2, 4, hGround);
    place.RemoveObject(5, 9, hNpc);
    place.ClosePlace();
    // Painting is switched on so that the empty list comes from the closed place; with it off,
    // "clear layers" would be logged.
    place.SetPaintEnabled(true);
    world.calls.clear();
    place.Paint();
    EXPECT_TRUE(world.calls.empty());
}

TEST_F(ScenePaint, AboveHeadBatchesOf128)
{
    KScenePlaceC place;
    Open(place, 185); // 15 + 185 four-corner objects
    PaintWorld world;
    s_pWorld = &world;
    place.Paint();
    // 15 + 185 = 200 objects are sent as a full batch of 128 and a rest of 72.
    EXPECT_EQ(1, Count(world.calls, "above 0 0 0 128 1 0"));
    EXPECT_EQ(1, Count(world.calls, "above 0 0 0 72 1 0"));
}

TEST_F(ScenePaint, PicturesByFocusRegion)
{
    KScenePlaceC place;
    Open(place);
    EXPECT_EQ(3, place.GetScrollList().GetCount()); // "Count" 5 cut to the file's three sections
    PaintWorld world;
    s_pWorld = &world;
    struct Case {
        int rx;
        Calls drawn;
    } cases[] = {{10, {"picture sky.jpg", "picture "}},
                 {11, {"picture sky.jpg", "picture far.jpg", "picture "}},
                 {12, {"picture sky.jpg", "picture "}}};
    for (const Case &k : cases) {
        place.SetFocusPosition(k.rx * 512 + 10, 1 * 1024 + 10);
        world.calls.clear();
        // Called directly instead of through Paint, so the list holds nothing but pictures.
        place.PaintPlaceMultiScroll();
        EXPECT_EQ(k.drawn, world.calls) << k.rx; // section "2" does not exist: an empty picture
    }
}

} // namespace
