/*
 * Drives KScenePlaceC against small maps written to a temporary data root, with its background
 * loader running. Each fixture test gets map 1 on disk, and most open it through OpenAt, which
 * leaves the focus in region (6, 6) with nothing loading. From there the tests move the focus,
 * call Breathe or PreLoadProcess, and look at the results through file-level hooks: a paint log, a
 * list of decoded sprites and a hand-driven clock. The last test runs 2000 frames of mixed calls
 * and place changes under a watchdog, then checks that the loaded regions belong to the open map.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/str_base.h"
#include "core/world/core_time.h"
#include "core/world/scene_place.h"
#include "core/world/sub_world.h"
#include "support/core_fakes.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/map_writer.h"
#include "support/region_writer.h"

namespace {

using testsupport::BuildinRecord;
using testsupport::BuildinSectionSpec;

// Packs map, row and column into one trap value, so a query tells which region of which map
// answered. Map 1, region (4, 5) gives 0x10504. rx and ry must stay below 256 or they spill into
// the next field.
uint32_t Marker(int nMapId, int rx, int ry) {
    return uint32_t(nMapId) << 16 | uint32_t(ry) << 8 | uint32_t(rx);
}

// A 12 x 12-region map: trap markers everywhere; region (rx, ry) has scenery when spec says so.
void WriteMap(const std::string &root, const char *pFolder, int nMapId,
              const std::function<void(int, int, BuildinSectionSpec &)> &scenery = nullptr) {
    std::string folder = std::string("maps\\") + pFolder;
    for (int ry = 0; ry < 12; ++ry)
        for (int rx = 0; rx < 12; ++rx) {
            testsupport::RegionFileBuilder b;
            // The marker sits in the region's first cell, so it is read back at the region's
            // origin, (rx * 512, ry * 1024).
            b.Section(1, testsupport::TrapSection({{0, 0, 1, Marker(nMapId, rx, ry)}}));
            BuildinSectionSpec spec;
            if (scenery)
                scenery(rx, ry, spec);
            // A region without scenery gets no section 5 at all, rather than an empty one.
            if (!spec.objects.empty())
                b.Section(5, testsupport::BuildinSection(spec));
            // A failed ASSERT leaves only this function, and the macro needs a void return type;
            // the calling test carries on.
            ASSERT_TRUE(testsupport::WriteRegionFile(root, folder, rx, ry, b.Bytes()));
        }
}

// One point leaf and one above-head object per region, named after the region.
void PointAndAbove(int rx, int ry, BuildinSectionSpec &spec) {
    BuildinRecord point;
    point.name = "\\spr\\Tree" + std::to_string(rx) + "_" + std::to_string(ry) + ".spr";
    // Positions are map coordinates, not region-relative: region (6, 6) puts the point object at
    // (3172, 6244) and the above-head one at (3172, 6254).
    point.posX = rx * 512 + 100;
    point.posY = ry * 1024 + 100;
    point.endX = point.posX;
    point.endY = point.posY;
    BuildinRecord above = point;
    above.name = "\\spr\\Roof" + std::to_string(rx) + "_" + std::to_string(ry) + ".spr";
    above.posY += 10;
    spec.objects = {point, above};
    spec.point = 1;
    spec.above = 1;
}

// Moves only when a test adds to it, and keeps its value from one test to the next, so tests must
// rely on differences and not on absolute times.
int64_t s_nClockMs = 1000000;
KTimeOfDay TestClock() {
    // Splits milliseconds into seconds and microseconds: 1000029 becomes {1000, 29000}.
    return {s_nClockMs / 1000, (s_nClockMs % 1000) * 1000};
}

// Entries read "name:frame", in the order of decoding. SetUp empties the list, and tests clear it
// again after OpenAt to drop whatever opening the place decoded.
std::vector<std::string> s_Decoded;
void RecordDecode(const char *pName, int nFrame) {
    s_Decoded.push_back(std::string(pName) + ":" + std::to_string(nFrame));
}

class ScenePlaceObjects : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseDataRoot(m_Dir.path());
        WriteMap(m_Dir.path(), "one", 1, PointAndAbove);
        // Map 2 is only listed here; a test that opens it must write its files first.
        testsupport::WriteMapList(m_Dir.path(), {{1, "one", ""}, {2, "two", ""}});
        ASSERT_TRUE(testsupport::WriteMapFile(m_Dir.path(), "one", testsupport::MapFileInfo{}));
        s_Decoded.clear();
        KScenePlaceC::SetSpriteDecodeHook(RecordDecode);
        g_SetTimeOfDaySource(TestClock);
    }
    // The places are locals of the test bodies, so they are already destroyed when the hooks and
    // the data root are taken away.
    void TearDown() override {
        KScenePlaceC::SetSpriteDecodeHook(nullptr);
        g_SetTimeOfDaySource(nullptr);
        g_SetIpoTreeHooks(nullptr);
        testsupport::ClearDataRoot();
    }

    // Opens map 1 at region (6, 6) and waits for the whole window.
    void OpenAt(KScenePlaceC &place, int nMapId = 1) {
        // Skipping Initialize on a ready place lets a test call this again after ClosePlace. The
        // waits are bounded, about 1 second for readiness and 10 seconds for loading, so a stuck
        // loader fails the test instead of hanging it.
        if (!place.IsReady()) {
            ASSERT_TRUE(place.Initialize());
            for (int i = 0; i < 500 && !place.IsReady(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(place.OpenPlace(nMapId));
        place.SetFocusPosition(6 * 512 + 100, 6 * 1024 + 100);
        place.Breathe();
        for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(-1, place.GetLoadingIndex());
        // The first Breathe may run while regions are still arriving. This one sees the whole
        // window, so tests start with no preprocessing pending.
        place.Breathe();
    }

    // Outlives TearDown, so the directory still exists while the data root is being cleared.
    testsupport::TempDir m_Dir;
};

// The paint hook's view of a pass over the tree's object layer.
struct PaintLog {
    KScenePlaceC *pPlace = nullptr;
    uint64_t *pRemoveOnPaint = nullptr;       // the handle a missile removes while it paints
    std::vector<std::pair<int, int>> painted; // (kind, index)
};
// Set only while PaintObjects runs. PaintHook uses it unchecked, so with that hook installed the
// object layer must be painted through PaintObjects.
PaintLog *s_pPaint = nullptr;

int PaintHook(uint32_t uKind, int nIndex, int, int, int, int, int, int) {
    s_pPaint->painted.push_back({int(uKind), nIndex});
    // Removes the leaf from inside its own paint call, while the tree is being walked.
    // RemoveObject zeroes the handle, so a test clears pRemoveOnPaint before it paints again.
    if (uKind == 7 && s_pPaint->pRemoveOnPaint)
        s_pPaint->pPlace->RemoveObject(uKind, nIndex, *s_pPaint->pRemoveOnPaint);
    return 0;
}
void NoLight(uint32_t, int, KLightInfo *) {}

std::vector<std::pair<int, int>> PaintObjects(KScenePlaceC &place, PaintLog &log) {
    // Static because the tree is handed a pointer that stays installed after this function
    // returns, until TearDown resets it.
    static const KIpoTreeHooks hooks{PaintHook, NoLight};
    g_SetIpoTreeHooks(&hooks);
    log.pPlace = &place;
    log.painted.clear();
    s_pPaint = &log;
    place.BeginPaint();
    // The rectangle covers all 12 x 12 regions, so a leaf missing from the log is missing from the
    // tree, not clipped.
    place.GetTree().Paint(RECT{0, 0, 12 * 512, 12 * 1024}, IPOT_RL_OBJECT);
    place.EndPaint();
    s_pPaint = nullptr;
    return log.painted;
}

TEST_F(ScenePlaceObjects, RuntimeLeavesFollowTheirObjects) {
    KScenePlaceC place;
    OpenAt(place);
    const int x = 6 * 512 + 200, y = 6 * 1024 + 300;
    // Three refusals: a last argument of 0, then column 9 and row 8, which lie outside the process
    // area of columns 4..8 and rows 5..7 around region (6, 6).
    EXPECT_EQ(nullptr, place.AddObject(5, 3, x, y, 0, 0));
    EXPECT_EQ(nullptr, place.AddObject(5, 3, x + 3 * 512, y, 0, 14));
    EXPECT_EQ(nullptr, place.AddObject(5, 3, x, y + 2 * 1024, 0, 14));

    KIpotRuntimeObj *pLeaf = place.AddObject(5, 3, x, y, 0, 14);
    ASSERT_NE(nullptr, pLeaf);
    EXPECT_EQ(x, pLeaf->nx);
    EXPECT_EQ(y + 6, pLeaf->ny);
    uint64_t h = reinterpret_cast<uintptr_t>(pLeaf);
    // Moving to the same point keeps the leaf and its handle, and the offset of 6 is not added a
    // second time.
    EXPECT_EQ(h, place.MoveObject(5, 3, x, y, 0, h, 14));
    EXPECT_EQ(y + 6, pLeaf->ny);
    EXPECT_EQ(h, place.MoveObject(5, 3, x + 10, y, 0, h, 14));
    EXPECT_EQ(x + 10, pLeaf->nx);

    EXPECT_EQ(0u, place.MoveObject(5, 3, x + 3 * 512, y, 0, h, 14)); // out of the area
    EXPECT_EQ(0u, h);
    // The failed move zeroed h, so this call has no old leaf to reuse and creates one.
    EXPECT_NE(0u, place.MoveObject(5, 3, x, y, 0, h, 14)); // back: a new leaf
    PaintLog log;
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 3}}), PaintObjects(place, log));
    place.RemoveObject(5, 3, h);
    EXPECT_EQ(0u, h);
    EXPECT_TRUE(PaintObjects(place, log).empty());

    // A full clear of the tree leaves the leaf out until its next move, even at the same point.
    ASSERT_NE(0u, place.MoveObject(5, 4, x, y, 0, h, 14));
    // h is kept across the close on purpose: the same handle must still be valid after the place
    // is opened again.
    place.ClosePlace();
    OpenAt(place);
    EXPECT_TRUE(PaintObjects(place, log).empty());
    uint64_t before = h;
    EXPECT_EQ(before, place.MoveObject(5, 4, x, y, 0, h, 14));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 4}}), PaintObjects(place, log));

    // Between a focus move (the tree felled) and the next Breathe the leaves wait aside.
    place.SetFocusPosition(7 * 512 + 100, 6 * 1024 + 100);
    uint64_t h2 = 0;
    place.MoveObject(2, 9, x + 20, y, 0, h2, 2);
    // Removal has to work on a leaf that is waiting aside too; otherwise the next Breathe would
    // put (5, 4) back into the tree.
    place.RemoveObject(5, 4, h);
    place.Breathe();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 9}}), PaintObjects(place, log));
    place.RemoveObject(2, 9, h2);
}

TEST_F(ScenePlaceObjects, PaintHookRemovesItsOwnLeaf) {
    KScenePlaceC place;
    OpenAt(place);
    const int x = 6 * 512 + 200, y = 6 * 1024 + 300;
    uint64_t hMissile = 0, hNpc = 0, hMoved = 0;
    place.MoveObject(7, 1, x, y, 0, hMissile, 2);
    place.MoveObject(5, 2, x, y + 40, 0, hNpc, 14);
    ASSERT_NE(0u, hMissile);
    ASSERT_NE(0u, hNpc);
    PaintLog log;
    log.pRemoveOnPaint = &hMissile;
    // The missile is still logged because it removes itself during its own paint, and the NPC 40
    // below it must be painted in spite of that removal.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 1}, {5, 2}}), PaintObjects(place, log));
    EXPECT_EQ(0u, hMissile);
    log.pRemoveOnPaint = nullptr;
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 2}}), PaintObjects(place, log));

    // Moves and additions made while painting wait for EndPaint too.
    place.BeginPaint();
    EXPECT_TRUE(place.IsPainting());
    place.MoveObject(5, 2, x, y - 100, 0, hNpc, 14);
    place.MoveObject(2, 5, x, y + 100, 0, hMoved, 2);
    EXPECT_NE(0u, hMoved);
    place.EndPaint();
    // The order follows the new y positions: (5, 2) now lies at y - 100 and (2, 5) at y + 100.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 2}, {2, 5}}), PaintObjects(place, log));
    // The place goes with leaves still in its tree and aside (after a focus move): ASan clean.
    place.SetFocusPosition(7 * 512 + 100, 6 * 1024 + 100);
    uint64_t hLate = 0;
    place.MoveObject(5, 8, 7 * 512 + 150, y, 0, hLate, 14);
}

// Counts the scenery the tree paints.
class SceneryCounter final : public iGameWorld {
public:
    // Installs itself as the global game world and uninstalls itself when it goes, so it must be
    // alive during the paint and must not overlap another fake world.
    SceneryCounter() { g_pGameWorld = this; }
    ~SceneryCounter() { g_pGameWorld = nullptr; }
    void DrawIpotBuildinPrimitive(KRUImage4 *, int, int) override { ++nDrawn; }
    int nDrawn = 0;
};

TEST_F(ScenePlaceObjects, BreatheBuildsTheScenery) {
    KScenePlaceC place;
    OpenAt(place);
    // The 15 regions of the process area, each with one above-head object, sorted by y.
    const std::vector<KBuildinObj *> &above = place.GetAboveHeadList();
    ASSERT_EQ(15u, above.size());
    for (size_t i = 1; i < above.size(); ++i)
        EXPECT_LE(above[i - 1]->nPosY, above[i]->nPosY);

    // A process-area change fells the tree; the next Breathe builds it again (no self-deadlock).
    place.SetFocusPosition(7 * 512 + 100, 6 * 1024 + 100);
    EXPECT_TRUE(place.GetAboveHeadList().empty());
    EXPECT_TRUE(place.IsPreprocessPending());
    place.Breathe();
    EXPECT_FALSE(place.IsPreprocessPending());
    EXPECT_EQ(15u, place.GetAboveHeadList().size());
    SceneryCounter world;
    place.BeginPaint();
    place.GetTree().Paint(RECT{0, 0, 12 * 512, 12 * 1024}, IPOT_RL_OBJECT);
    place.EndPaint();
    // 15 and not 30: the above-head object of each region is not drawn in the object pass.
    EXPECT_EQ(15, world.nDrawn); // the point leaves of (5..9, 5..7)
}

TEST_F(ScenePlaceObjects, RefreshRebuildsTheSceneryOnlyOnAnOpenPlace) {
    KScenePlaceC closed;
    // This place was never initialised or opened, so the refresh must leave no pending work
    // behind.
    closed.RaiseRefresh();
    EXPECT_FALSE(closed.IsPreprocessPending());

    KScenePlaceC place;
    OpenAt(place);
    EXPECT_FALSE(place.IsPreprocessPending());
    iScenePlace &asCoreSees = place;
    asCoreSees.RaiseRefresh();
    EXPECT_TRUE(place.IsPreprocessPending());
    place.Breathe();
    EXPECT_FALSE(place.IsPreprocessPending());
    EXPECT_EQ(15u, place.GetAboveHeadList().size());
}

TEST_F(ScenePlaceObjects, PreLoadDecodesTheSceneryAhead) {
    KScenePlaceC place;
    OpenAt(place);
    s_Decoded.clear();
    // Row 9 is the last row of the window already loaded around region (6, 6), so the request can
    // be served at once. Three regions with two objects each make the 6 queued sprites.
    place.SetFocusPosition(6 * 512 + 100, 7 * 1024 + 100); // (0, 1): row fry + 2 = 9, x 5..7
    place.PreLoadProcess();                                // fills the queue, decodes nothing
    EXPECT_EQ(6, place.GetSpriteQueueCount());
    EXPECT_TRUE(s_Decoded.empty());
    place.PreLoadProcess();
    ASSERT_EQ(1u, s_Decoded.size());
    // Decodes are at least 30 ms apart: 29 ms after the first nothing happens, and one more
    // millisecond lets the second through.
    s_nClockMs += 29;
    place.PreLoadProcess();
    EXPECT_EQ(1u, s_Decoded.size());
    s_nClockMs += 1;
    place.PreLoadProcess();
    EXPECT_EQ(2u, s_Decoded.size());
    // Ten rounds for the four sprites left; the extra rounds show that nothing is decoded twice.
    for (int i = 0; i < 10; ++i) {
        s_nClockMs += 30;
        place.PreLoadProcess();
    }
    std::vector<std::string> want;
    for (int rx = 5; rx <= 7; ++rx) {
        // Expected names are in lower case although the map files say Tree and Roof. Both lists
        // are sorted, so the decoding order is not tested.
        want.push_back("\\spr\\tree" + std::to_string(rx) + "_9.spr:0");
        want.push_back("\\spr\\roof" + std::to_string(rx) + "_9.spr:0");
    }
    std::sort(want.begin(), want.end());
    std::sort(s_Decoded.begin(), s_Decoded.end());
    EXPECT_EQ(want, s_Decoded);

    // A move that re-targets the window: its request waits while the window loads.
    s_Decoded.clear();
    place.SetFocusPosition(6 * 512 + 100, 8 * 1024 + 100);
    place.PreLoadProcess();
    // The loader may already have finished, so this check applies only while it is still busy. The
    // count is still 6 although all six were decoded: it is the size of the queue, not the number
    // left.
    if (place.GetLoadingIndex() != -1) {
        EXPECT_EQ(6, place.GetSpriteQueueCount()); // the old queue, nothing new taken
    }
    for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    s_nClockMs += 30;
    place.PreLoadProcess();
    // The new request replaces the old queue instead of adding to it, and the call that fills it
    // again decodes nothing.
    EXPECT_EQ(6, place.GetSpriteQueueCount()); // row 10, x 5..7
    EXPECT_TRUE(s_Decoded.empty());
}

TEST_F(ScenePlaceObjects, PreLoadQueueHolds1024) {
    // Rewrites map 1 before any place opens it. Only region (6, 9) has scenery, and its 2000
    // distinct names exceed the queue, which must stop at its limit.
    WriteMap(m_Dir.path(), "one", 1, [](int rx, int ry, BuildinSectionSpec &spec) {
        if (rx != 6 || ry != 9)
            return;
        for (int i = 0; i < 2000; ++i) {
            BuildinRecord o;
            o.name = "\\spr\\many" + std::to_string(i) + ".spr";
            spec.objects.push_back(o);
        }
    });
    KScenePlaceC place;
    OpenAt(place);
    place.SetFocusPosition(6 * 512 + 100, 7 * 1024 + 100);
    place.PreLoadProcess();
    EXPECT_EQ(KScenePlaceC::SPRITE_QUEUE, place.GetSpriteQueueCount());
}

TEST_F(ScenePlaceObjects, OpenWithMainSceneAndRegistration) {
    testsupport::StandInRecorder rec;
    testsupport::FakeGameWorld world;
    KSubWorld sub;
    // SubWorld is a global shared with other tests. The inner block destroys the place before the
    // old pointer is restored.
    KSubWorld *pOld = SubWorld;
    SubWorld = &sub;
    g_StrCpy(sub.m_szMapName, "Test Town");
    {
        KScenePlaceC place;
        OpenAt(place);
        EXPECT_STREQ("\\maps\\one", place.GetPlaceFolder());
        EXPECT_STREQ("Test Town", place.GetPlaceName());
        EXPECT_EQ(KScenePlaceC::GROUND_IMAGES, place.GetGroundImageCount());
        EXPECT_STREQ("maps/tongyong.jpg", place.GetMap().GetPicturePath()); // no picture in the paks
        char name[KScenePlaceC::PLACE_NAME];
        int id = 0, fx = 0, fy = 0;
        // Without a name buffer the call writes nothing, not even the id.
        place.GetSceneNameAndFocus(nullptr, id, fx, fy);
        EXPECT_EQ(0, id);
        place.GetSceneNameAndFocus(name, id, fx, fy);
        EXPECT_STREQ("Test Town", name);
        EXPECT_EQ(1, id);
        // The focus is reported in cells of 32 x 64 units: (3172, 6244) gives (99, 97) after
        // integer division.
        EXPECT_EQ((6 * 512 + 100) / 32, fx);
        EXPECT_EQ((6 * 1024 + 100) / 64, fy);
        world.calls.clear();
        place.ClosePlace();
        EXPECT_FALSE(place.GetPaintEnabled());
        // Compares the whole list, so both the order and the absence of other calls to the game
        // world matter.
        EXPECT_EQ((std::vector<std::string>{"HideAboveNodeChildren above-0 1", "FreeAllSprite 0"}), world.calls);
        place.Terminate();
    }
    SubWorld = pOld;

    g_RegisterScenePlace();
    EXPECT_EQ(static_cast<iScenePlace *>(&g_ScenePlace), g_pScenePlace);
    // Unregisters the global place again so that later tests do not find it.
    g_SetScenePlace(nullptr);
}

} // namespace

namespace {

// Counts the loaded regions of the 7 x 7 window around a focus region, 49 at most.
int LoadedInWindow(KScenePlaceC &place, int frx, int fry) {
    int n = 0;
    for (int ry = fry - 3; ry <= fry + 3; ++ry)
        for (int rx = frx - 3; rx <= frx + 3; ++rx)
            n += place.GetLoadedRegion(rx, ry) != nullptr;
    return n;
}

TEST_F(ScenePlaceObjects, BreatheWaitsForTheNearestRegionsOfEachPlace) {
    testsupport::StandInRecorder rec;
    testsupport::FakeGameWorld world;
    KScenePlaceC place;
    ASSERT_TRUE(place.Initialize());
    for (int i = 0; i < 500 && !place.IsReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The second pass opens the map over the one still open, so the loading status and the wait
    // have to start afresh and not carry over from the first.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(place.OpenPlace(1));
        place.SetFocusPosition(6 * 512 + 100, 6 * 1024 + 100);
        EXPECT_TRUE(place.GetLoadingStatus());
        place.Breathe();
        // Nothing sleeps between Breathe and this count, so Breathe itself must have waited for
        // these regions.
        EXPECT_GE(LoadedInWindow(place, 6, 6), 26) << pass;
    }
    for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // One region east: the regions of column 4 leave the process area and the main scene.
    world.calls.clear();
    rec.calls.clear();
    // The process area shifts from columns 4..8 to 5..9, still on rows 5..7.
    place.SetFocusPosition(7 * 512 + 100, 6 * 1024 + 100);
    for (int ry = 5; ry <= 7; ++ry) {
        EXPECT_NE(std::find(world.calls.begin(), world.calls.end(),
                            "RemoveMapLayerChild 4-" + std::to_string(ry) + "-dimian"),
                  world.calls.end());
        EXPECT_NE(
            std::find(world.calls.begin(), world.calls.end(), "RemoveBuildingNodeChildren 4 " + std::to_string(ry)),
            world.calls.end());
    }
    int mx, my;
    place.GetMap().GetFocus(mx, my);
    EXPECT_EQ(std::make_pair(3684, 6244), std::make_pair(mx, my));
    // Within the region the mini-map focus moves too.
    place.SetFocusPosition(7 * 512 + 200, 6 * 1024 + 100);
    place.GetMap().GetFocus(mx, my);
    EXPECT_EQ(std::make_pair(3784, 6244), std::make_pair(mx, my));
    // A full reset empties the three layers.
    world.calls.clear();
    place.SetFocusPosition(6 * 512 + 200, 6 * 1024 + 100, 0, true);
    EXPECT_NE(std::find(world.calls.begin(), world.calls.end(), "ClearMapLayers"), world.calls.end());

    // A jump of 4 regions sets the loading status; Breathe does not block on it.
    place.SetFocusPosition(10 * 512 + 100, 6 * 1024 + 100);
    EXPECT_TRUE(place.GetLoadingStatus());
    place.Breathe();
}

void NoDecode(const char *, int) {}

// Frames of focus moves, runtime objects and queries against the loader, with place changes.
TEST_F(ScenePlaceObjects, StressFramesWithObjectsAndPlaceChanges) {
    WriteMap(m_Dir.path(), "two", 2);
    ASSERT_TRUE(testsupport::WriteMapFile(m_Dir.path(), "two", testsupport::MapFileInfo{}));
    // Replaces RecordDecode so that the frames collect nothing in s_Decoded.
    KScenePlaceC::SetSpriteDecodeHook(NoDecode);
    // TestClock would stand still here, because this test never advances s_nClockMs.
    g_SetTimeOfDaySource(nullptr);
    KScenePlaceC place;
    ASSERT_TRUE(place.Initialize());
    for (int i = 0; i < 500 && !place.IsReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(place.OpenPlace(1));

    std::atomic<bool> done{false};
    // A deadlock would block the test thread, which then could not report a failure. After about
    // 120 seconds this thread prints the loading index and aborts the process instead.
    std::thread watchdog([&] {
        for (int i = 0; i < 1200 && !done.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done.load()) {
            fprintf(stderr, "stress stuck: loading index %d\n", place.GetLoadingIndex());
            abort();
        }
    });

    // A fixed seed gives the same number sequence on each run. next(n) returns 0..n-1 from the
    // upper 16 bits, so n must be positive and at most 65536.
    unsigned seed = 1;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    int x = 6 * 512, y = 6 * 1024, nMap = 1;
    uint64_t handles[8] = {};
    for (int frame = 1; frame <= 2000; ++frame) {
        // Normal frames step 0..3 regions sideways and half that, rounded down, vertically. Every
        // 50th frame jumps 5 columns and 2 rows, which leaves little of the loaded window usable.
        int step = frame % 50 == 0 ? 5 : next(4);
        x += (next(2) ? 1 : -1) * step * 512 + next(512) - 256;
        y += (next(2) ? 1 : -1) * (step / 2) * 1024 + next(1024) - 512;
        // Keeps the focus on the map, at most (6143, 12287).
        x = std::min(std::max(x, 0), 12 * 512 - 1);
        y = std::min(std::max(y, 0), 12 * 1024 - 1);
        place.SetFocusPosition(x, y);
        place.Breathe();
        for (int k = 0; k < 8; ++k) {
            // Offsets of up to 1500 units reach almost 3 columns away, so some moves land outside
            // the process area and zero their handle.
            int ox = x + next(3000) - 1500, oy = y + next(3000) - 1500;
            int op = next(10);
            // One call in ten removes, possibly with a handle that is already 0. One in ten moves
            // with a last argument of 0, the value AddObject refuses in the first test.
            if (op == 0)
                place.RemoveObject(5, k, handles[k]);
            else
                place.MoveObject(k < 4 ? 5 : 7, k, ox, oy, 0, handles[k], op == 1 ? 0 : 14);
        }
        // The answers are ignored; the point is to query regions while the loader is replacing
        // them.
        for (int q = 0; q < 4; ++q) {
            place.GetTrapInfo(x + next(1024) - 512, y + next(2048) - 1024);
            place.GetObstacleInfo(x + next(1024) - 512, y + next(2048) - 1024);
        }
        // Changes place six times, at frames 300 to 1800, alternating maps 1 and 2 and ending on
        // map 1. The handles are deliberately carried over the change.
        if (frame % 300 == 0) {
            place.ClosePlace();
            nMap = 3 - nMap;
            ASSERT_TRUE(place.OpenPlace(nMap));
        }
    }
    place.SetFocusPosition(6 * 512 + 1, 6 * 1024 + 1);
    for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Must come before the join, or the watchdog would run out its time and abort.
    done.store(true);
    watchdog.join();
    ASSERT_EQ(-1, place.GetLoadingIndex());
    for (int ry = 3; ry <= 9; ++ry)
        for (int rx = 3; rx <= 9; ++rx)
            ASSERT_NE(nullptr, place.GetLoadedRegion(rx, ry)) << rx << "," << ry;
    for (int ry = 5; ry <= 7; ++ry)
        for (int rx = 4; rx <= 8; ++rx)
            EXPECT_EQ(int(Marker(nMap, rx, ry)), place.GetTrapInfo(rx * 512, ry * 1024));
    EXPECT_EQ(0, g_GetRegionLoadFailures());
    for (uint64_t &h : handles)
        place.RemoveObject(5, 0, h);
}

} // namespace
