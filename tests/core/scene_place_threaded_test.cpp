/*
 * Runs KScenePlaceC with its loader thread over small maps written to a temporary data folder.
 * Each region file carries a marker in one trap cell, so reading that trap back tells which map
 * and region a slot holds. Finished regions are reported through RecordLoad into a shared list,
 * which the tests poll with WaitFor and drain with TakeLoads. The order of calls is Initialize,
 * wait until ready, open a folder or place, then set the focus, which starts the loading.
 */
#include "core/world/scene_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/thread.h"
#include "platform/host/app_event.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"
#include "support/region_writer.h"
#include "support/thread_refusal.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

std::mutex g_LoadsMutex;
Pairs g_Loads;

void RecordLoad(int rx, int ry)
{
    std::lock_guard<std::mutex> lock(g_LoadsMutex);
    g_Loads.push_back({rx, ry});
}

// Empties the list under one lock, so a load reported meanwhile lands in this batch or the next
// and is not lost.
Pairs TakeLoads()
{
    std::lock_guard<std::mutex> lock(g_LoadsMutex);
    return std::exchange(g_Loads, {});
}

// Map 1, region (8, 7) gives 0x10708. Map ids start at 1, so a marker differs from the 0 read
// outside the process area.
uint32_t Marker(int nMapId, int rx, int ry) { return uint32_t(nMapId) << 16 | uint32_t(ry) << 8 | uint32_t(rx); }

// A 12 x 12-region map whose trap cell (0, 0) of each region holds its marker.
void WriteMap(const std::string &root, const char *pFolder, int nMapId)
{
    std::string folder = std::string("maps\\") + pFolder;
    for (int ry = 0; ry < 12; ++ry)
        for (int rx = 0; rx < 12; ++rx) {
            testsupport::RegionFileBuilder b;
            b.Section(1, testsupport::TrapSection({{0, 0, 1, Marker(nMapId, rx, ry)}}));
            ASSERT_TRUE(testsupport::WriteRegionFile(root, folder, rx, ry, b.Bytes()));
        }
}

// Each test keeps its KScenePlaceC as a local, so the place is destroyed before TearDown takes the
// data root away.
class ScenePlaceThreaded : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseDataRoot(m_Dir.path());
        WriteMap(m_Dir.path(), "one", 1);
        WriteMap(m_Dir.path(), "two", 2);
        // The list is global: entries left by an earlier test would count towards this one's
        // WaitFor.
        TakeLoads();
    }
    void TearDown() override
    {
        testsupport::ClearDataRoot();
    }

    // Polls for about ten seconds at most. A count of 49, the full 7 x 7 window, also needs the
    // loading index back at -1; smaller counts return at once, possibly with loads still to come.
    static bool WaitFor(KScenePlaceC &place, int nCount)
    {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard<std::mutex> lock(g_LoadsMutex);
                if (static_cast<int>(g_Loads.size()) >= nCount && (nCount < 49 || place.GetLoadingIndex() == -1))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static void WaitReady(KScenePlaceC &place)
    {
        for (int i = 0; i < 500 && !place.IsReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // A region spans 512 x 1024 map units, so this point is in cell (0, 0), where WriteMap put the
    // marker.
    static int TrapAt(KScenePlaceC &place, int rx, int ry) { return place.GetTrapInfo(rx * 512, ry * 1024); }

    testsupport::TempDir m_Dir;
};

TEST_F(ScenePlaceThreaded, FirstFocusLoadsTheWindowInPriorityOrder)
{
    KScenePlaceC place;
    EXPECT_FALSE(place.OpenFolder(1, "one")); // before the loader runs
    place.SetRegionLoadedCallback(RecordLoad);
    ASSERT_TRUE(place.Initialize());
    WaitReady(place);
    ASSERT_TRUE(place.OpenFolder(1, "one"));
    place.SetFocusPosition(6 * 512 + 100, 6 * 1024 + 100);
    EXPECT_TRUE(place.GetLoadingStatus());
    place.Breathe(); // waits for the nearest regions
    ASSERT_TRUE(WaitFor(place, 49));
    Pairs loads = TakeLoads();
    ASSERT_EQ(49u, loads.size());
    for (int i = 0; i < 49; ++i) {
        // Window cells are numbered row by row, seven to a row. Cell 24 gives 24 % 7 - 3 = 0 and
        // 24 / 7 - 3 = 0, the focus region (6, 6); cell 0 gives (3, 3).
        int cell = KScenePlaceWindow::m_PRIIdxTable[i];
        EXPECT_EQ(std::make_pair(6 + cell % 7 - 3, 6 + cell / 7 - 3), loads[i]) << i;
    }
    EXPECT_FALSE(place.GetLoadingStatus());
    EXPECT_EQ(int(Marker(1, 8, 7)), TrapAt(place, 8, 7));
    // Region (9, 6) is loaded with the window, but queries reach just the smaller process area.
    // Beyond it a trap reads 0, an obstacle reads 1, and adding one is refused.
    EXPECT_EQ(0, TrapAt(place, 9, 6)); // outside the process area
    EXPECT_EQ(1, place.GetObstacleInfo(9 * 512, 6 * 1024));
    EXPECT_FALSE(place.AddObstacle(9 * 512, 6 * 1024, 1));

    // One region east: no load; then a second: exactly the 14 entering cells.
    place.SetFocusPosition(7 * 512 + 100, 6 * 1024 + 100);
    KScenePlaceRegionC *pKept = place.GetLoadedRegion(7, 6);
    // Slot 7 is the middle of the 5 x 3 process area, so it holds the focus region. Two null
    // pointers would compare equal, hence the null check first.
    ASSERT_NE(nullptr, place.GetProcessSlot(7));
    EXPECT_EQ(pKept, place.GetProcessSlot(7));
    place.SetFocusPosition(8 * 512 + 100, 6 * 1024 + 100);
    EXPECT_FALSE(place.GetLoadingStatus());
    // The window goes from columns 3..9 to 5..11, so columns 10 and 11 enter with seven rows each.
    ASSERT_TRUE(WaitFor(place, 14));
    EXPECT_EQ((Pairs{{10, 4}, {10, 5}, {10, 6}, {10, 7}, {10, 8}, {10, 9}, {10, 3}, {11, 3}, {11, 4}, {11, 5},
                     {11, 6}, {11, 7}, {11, 8}, {11, 9}}),
              TakeLoads());
    EXPECT_EQ(pKept, place.GetLoadedRegion(7, 6));
    EXPECT_EQ(int(Marker(1, 10, 7)), TrapAt(place, 10, 7));
}

TEST_F(ScenePlaceThreaded, RegionZeroIsLoadedBeforeItCounts)
{
    KScenePlaceC place;
    place.SetRegionLoadedCallback(RecordLoad);
    ASSERT_TRUE(place.Initialize());
    WaitReady(place);
    ASSERT_TRUE(place.OpenFolder(1, "one"));
    place.SetFocusPosition(100, 100);
    ASSERT_TRUE(WaitFor(place, 49));
    // A zero-filled slot would also show coordinates (0, 0); the marker 0x10000 proves that the
    // file was read.
    EXPECT_EQ(int(Marker(1, 0, 0)), TrapAt(place, 0, 0));
    EXPECT_EQ(int(Marker(1, 1, 1)), TrapAt(place, 1, 1));
}

TEST_F(ScenePlaceThreaded, CloseDuringLoadingThenOtherMap)
{
    KScenePlaceC place;
    place.SetRegionLoadedCallback(RecordLoad);
    ASSERT_TRUE(place.Initialize());
    WaitReady(place);
    ASSERT_TRUE(place.OpenFolder(1, "one"));
    place.SetFocusPosition(6 * 512, 6 * 1024);
    // Returns after three loads without waiting for the rest, so the close can meet a loader still
    // at work.
    ASSERT_TRUE(WaitFor(place, 3));
    place.ClosePlace();
    for (int ry = 3; ry <= 9; ++ry)
        for (int rx = 3; rx <= 9; ++rx)
            EXPECT_EQ(nullptr, place.GetLoadedRegion(rx, ry));
    for (int s = 0; s < KScenePlaceC::PROCESS_AREA; ++s)
        EXPECT_EQ(nullptr, place.GetProcessSlot(s));
    // Drained after the close, so that loads of map 1 are not counted among the 49 of map 2.
    TakeLoads();
    ASSERT_TRUE(place.OpenFolder(2, "two"));
    place.SetFocusPosition(6 * 512, 6 * 1024);
    ASSERT_TRUE(WaitFor(place, 49));
    for (int ry = 5; ry <= 7; ++ry)
        for (int rx = 4; rx <= 8; ++rx)
            EXPECT_EQ(int(Marker(2, rx, ry)), TrapAt(place, rx, ry));
}

TEST_F(ScenePlaceThreaded, StartAndStop)
{
    {
        testsupport::RefuseThreads refusal(11);
        KScenePlaceC place;
        EXPECT_FALSE(place.Initialize());
    }
    {
        KScenePlaceC place;
        ASSERT_TRUE(place.Initialize());
        EXPECT_TRUE(place.Initialize()); // no second loader
        WaitReady(place);
        place.Terminate();
        EXPECT_FALSE(place.HasThread());
    } // the destructor joins nothing more
    std::mutex eventsMutex;
    std::vector<std::string> events;
    // Installed after the two places above are gone, which leaves one START and one STOP to
    // expect. It captures locals by reference, so it is removed before they go out of scope.
    host::setAppEventRecorder([&](const std::string &name, int64_t, int64_t) {
        std::lock_guard<std::mutex> lock(eventsMutex);
        events.push_back(name);
    });
    {
        KScenePlaceC place;
        ASSERT_TRUE(place.Initialize());
        WaitReady(place);
    } // destroyed while the loader sleeps on an empty window
    host::setAppEventRecorder(nullptr);
    EXPECT_EQ((std::vector<std::string>{"CThread_KScenePlaceC_START", "CThread_KScenePlaceC_STOP"}), events);
}

} // namespace

namespace {

TEST_F(ScenePlaceThreaded, RandomWalkWithClosesEndsFullyLoaded)
{
    KScenePlaceC place;
    ASSERT_TRUE(place.Initialize());
    WaitReady(place);
    ASSERT_TRUE(place.OpenFolder(1, "one"));
    unsigned seed = 1;
    auto next = [&seed](int n) {
        // The fixed seed makes the walk repeatable, and unsigned arithmetic wraps without
        // undefined behaviour. The first call gives 1103527590, whose upper bits, 16838, make
        // next(4) return 2.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    int x = 6 * 512, y = 6 * 1024, nMap = 1;
    for (int frame = 1; frame <= 400; ++frame) {
        // Each 50th frame jumps 5 regions across and 2 up or down; the others move 0 to 3 across
        // and at most 1 vertically, before the random offset and the clamping to regions 0..11.
        int step = frame % 50 == 0 ? 5 : next(4);
        x += (next(2) ? 1 : -1) * step * 512 + next(512);
        y += (next(2) ? 1 : -1) * (step / 2) * 1024 + next(1024);
        x = std::min(std::max(x, 0), 11 * 512);
        y = std::min(std::max(y, 0), 11 * 1024);
        place.SetFocusPosition(x, y);
        for (int q = 0; q < 4; ++q) {
            // The answers depend on how far the loader has got, so they are ignored; what counts
            // is that the calls run alongside it.
            place.GetTrapInfo(x + next(1024) - 512, y + next(2048) - 1024);
            place.GetObstacleInfo(x + next(1024) - 512, y + next(2048) - 1024);
        }
        if (frame % 100 == 0) {
            place.ClosePlace();
            // Switches between 1 and 2. Closes fall on frames 100, 200, 300 and 400, so the walk
            // ends with map 1 open and no focus set since.
            nMap = 3 - nMap;
            ASSERT_TRUE(place.OpenFolder(nMap, nMap == 1 ? "one" : "two"));
        }
        if (frame % 7 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    place.SetFocusPosition(6 * 512 + 1, 6 * 1024 + 1);
    for (int i = 0; i < 1000 && place.GetLoadingIndex() != -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(-1, place.GetLoadingIndex());
    for (int ry = 3; ry <= 9; ++ry)
        for (int rx = 3; rx <= 9; ++rx)
            ASSERT_NE(nullptr, place.GetLoadedRegion(rx, ry)) << rx << "," << ry;
    for (int ry = 5; ry <= 7; ++ry)
        for (int rx = 4; rx <= 8; ++rx)
            EXPECT_EQ(int(Marker(nMap, rx, ry)), TrapAt(place, rx, ry));
    EXPECT_EQ(0, g_GetRegionLoadFailures());
}

} // namespace

namespace {

TEST_F(ScenePlaceThreaded, OpenPlaceFromTheMapList)
{
    // Map 3 is listed but has no map file, and 7 is not listed, so the two failures below have
    // different causes.
    testsupport::WriteMapList(m_Dir.path(), {{1, "one", ""}, {2, "two", ""}, {3, "gone", ""}});
    testsupport::MapFileInfo info;
    info.isInDoor = 1;
    ASSERT_TRUE(testsupport::WriteMapFile(m_Dir.path(), "one", info));
    KScenePlaceC place;
    ASSERT_TRUE(place.Initialize());
    WaitReady(place);
    ASSERT_TRUE(place.OpenPlace(1));
    EXPECT_EQ(1, place.GetMapId());
    EXPECT_EQ(1, place.GetIsInDoor());
    EXPECT_FALSE(place.OpenPlace(3)); // no ".wor"
    // The failed open has also closed map 1, which is why it is opened again below.
    EXPECT_EQ(-1, place.GetMapId());
    EXPECT_FALSE(place.OpenPlace(7)); // no key
    ASSERT_TRUE(place.OpenPlace(1));
    place.SetRepresentAreaSize(960, 640);
    place.SetFocusPosition(10000, 20000);
    int l, t, r, b;
    place.GetRepresentArea(l, t, r, b);
    // Half of 960 x 640 is 480 x 320; the area reaches 140 further to each side, 500 further up
    // and 620 further down.
    EXPECT_EQ(9380, l);
    EXPECT_EQ(19180, t);
    EXPECT_EQ(10620, r);
    EXPECT_EQ(20940, b);

    // The regions ahead of each move of the focus region.
    struct Case {
        int dx, dy;
        Pairs expect; // relative to the new focus region
    } cases[] = {{1, 0, {}}, {0, 1, {{-1, 2}, {0, 2}, {1, 2}}}, {2, 1, {{1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}}}};
    int rx = 10000 / 512, ry = 20000 / 1024;
    // The moves add up: from (19, 19) to (20, 19), (20, 20) and (22, 21). The diagonal move asks
    // for part of a row and of a column, with their shared corner (3, 2) listed once.
    for (const Case &c : cases) {
        rx += c.dx;
        ry += c.dy;
        place.SetFocusPosition(rx * 512 + 5, ry * 1024 + 5);
        int pairs[KScenePlaceWindow::PRELOAD_MAX][2];
        int n = place.GetPreLoadRequest(pairs);
        Pairs got;
        for (int i = 0; i < n; ++i)
            got.push_back({pairs[i][0] - rx, pairs[i][1] - ry});
        EXPECT_EQ(c.expect, got) << c.dx << "," << c.dy;
    }
}

} // namespace
