/*
 * Checks the arithmetic that decides which map regions a 7 by 7 window keeps, loads or fetches
 * ahead when its focus moves. The tests hand plain integer arrays to static functions of the
 * window and compare the plan that comes back, so no map is loaded and nothing carries over from
 * one test to the next. Cell numbers run row by row from 0 to 48 with the focus at cell 24, and
 * the helpers turn them into region coordinates and back.
 */
#include "core/world/scene_place_window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using W = KScenePlaceWindow;
using Pairs = std::vector<std::pair<int, int>>;

// The table gives a column and a row from 0 to 6, so taking 3 off puts the centre cell on the
// focus itself. Cell 31 is column 3, row 4, which around (6, 6) becomes (6, 7). The cell numbers
// index the table unchecked and must lie in 0 to 48.
Pairs CellsToRegions(const int *pCells, int n, int frx, int fry)
{
    Pairs out;
    for (int i = 0; i < n; ++i)
        out.push_back({frx + W::m_RangePosTable[pCells[i]][0] - 3, fry + W::m_RangePosTable[pCells[i]][1] - 3});
    return out;
}

// The loading priority of the 49 window cells, a spiral from the centre outwards.
const std::vector<int> kSpiral = {24, 31, 30, 23, 16, 17, 18, 25, 32, 39, 38, 37, 36, 29, 22, 15, 8,
                                  9,  10, 11, 12, 19, 26, 33, 40, 47, 46, 45, 44, 43, 42, 35, 28, 21,
                                  14, 7,  0,  1,  2,  3,  4,  5,  6,  13, 20, 27, 34, 41, 48};

TEST(ScenePlaceWindow, PriorityTableIsAPermutationSpirallingFromTheCentre)
{
    ASSERT_EQ(kSpiral.size(), size_t(W::CELLS));
    EXPECT_EQ(kSpiral, std::vector<int>(W::m_PRIIdxTable, W::m_PRIIdxTable + W::CELLS));
    std::vector<int> seen(W::CELLS, 0);
    for (int c : W::m_PRIIdxTable)
        ++seen[c];
    // A count of one for every cell proves that none is skipped or loaded twice, which comparing
    // with the handwritten list alone would not show if that list had a slip.
    EXPECT_EQ(std::vector<int>(W::CELLS, 1), seen);
    Pairs first = CellsToRegions(W::m_PRIIdxTable, 9, 6, 6);
    EXPECT_EQ((Pairs{{6, 6}, {6, 7}, {5, 7}, {5, 6}, {5, 5}, {6, 5}, {7, 5}, {7, 6}, {7, 7}}), first);
    EXPECT_EQ(3, W::m_RangePosTable[24][0]);
    EXPECT_EQ(6, W::m_RangePosTable[48][1]);
}

TEST(ScenePlaceWindow, PreLoadRequestTakesTheRegionsAheadOfTheMove)
{
    struct Case {
        int dx, dy;
        Pairs expect; // relative to the new focus region
    } cases[] = {
        {1, 0, {}},
        {-1, 0, {}},
        {0, 1, {{-1, 2}, {0, 2}, {1, 2}}},
        {2, 1, {{1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}}},
        {-2, -1, {{-3, 0}, {-3, -1}, {-3, -2}, {-2, -2}, {-1, -2}}},
        {-2, 0, {{-3, -1}, {-3, 0}, {-3, 1}}},
        {3, 0, {}},
        {0, 2, {}},
    };
    for (const Case &c : cases) {
        int pairs[W::PRELOAD_MAX][2];
        // The focus (20, 30) is taken off again below, so the expectations hold for any focus. The
        // strip lies one region past the step: a move of (2, 1) asks for the row at +2, then the
        // column at +3, with the shared corner (3, 2) listed once.
        int n = W::PreLoadRequest(c.dx, c.dy, 20, 30, pairs);
        Pairs got;
        for (int i = 0; i < n; ++i)
            got.push_back({pairs[i][0] - 20, pairs[i][1] - 30});
        EXPECT_EQ(c.expect, got) << c.dx << "," << c.dy;
    }
}

// Records laid out as the window around (frx, fry) in cell order.
void FillWindow(int (*pRegions)[2], int frx, int fry)
{
    for (int i = 0; i < W::CELLS; ++i) {
        pRegions[i][0] = frx + i % 7 - 3;
        pRegions[i][1] = fry + i / 7 - 3;
    }
}

TEST(ScenePlaceWindow, FirstFocusExposesAllCellsInPriorityOrder)
{
    const int K = -100000; // placeholders far from any real region
    int regions[W::CELLS][2];
    for (int i = 0; i < W::CELLS; ++i) {
        regions[i][0] = K - i % 7;
        regions[i][1] = K - i / 7;
    }
    W::Plan plan;
    // The records run downwards from K, so their middle one is K - 3 and the shift to focus 0 is
    // 100003. No record falls inside the new window, hence no stayers and 49 exposed cells.
    ASSERT_TRUE(W::PlanRetarget(regions, 0, 0, 0, 0 - (K - 3), 0 - (K - 3), plan));
    EXPECT_EQ(0, plan.nStay);
    EXPECT_EQ(0, plan.nLoadingIndex);
    ASSERT_EQ(W::CELLS, plan.nExposed);
    EXPECT_EQ(kSpiral, std::vector<int>(plan.Exposed, plan.Exposed + W::CELLS));
}

TEST(ScenePlaceWindow, TwoRegionMoveKeepsThirtyFiveAndExposesFourteenInOrder)
{
    int regions[W::CELLS][2];
    FillWindow(regions, 6, 6);
    W::Plan plan;
    ASSERT_TRUE(W::PlanRetarget(regions, -1, 8, 6, 2, 0, plan));
    // Moving two columns drops 2 x 7 = 14 records and keeps 5 x 7 = 35. The loading index passed
    // as -1 comes back as the number of stayers.
    EXPECT_EQ(35, plan.nStay);
    EXPECT_EQ(35, plan.nLoadingIndex);
    Pairs exposed = CellsToRegions(plan.Exposed, plan.nExposed, 8, 6);
    EXPECT_EQ((Pairs{{10, 4}, {10, 5}, {10, 6}, {10, 7}, {10, 8}, {10, 9}, {10, 3}, {11, 3}, {11, 4}, {11, 5},
                     {11, 6}, {11, 7}, {11, 8}, {11, 9}}),
              exposed);
    // Staying records keep their old order at the front; the leaving ones fill from the back.
    std::vector<int> stay(plan.Order, plan.Order + 35);
    std::vector<int> expectStay;
    for (int i = 0; i < W::CELLS; ++i)
        if (i % 7 >= 2)
            expectStay.push_back(i);
    EXPECT_EQ(expectStay, stay);
    EXPECT_EQ(0, plan.Order[48]);
    EXPECT_EQ(1, plan.Order[47]);
}

TEST(ScenePlaceWindow, PartlyLoadedWindowKeepsLoadedStayersBeforeTheIndex)
{
    int regions[W::CELLS][2];
    FillWindow(regions, 6, 6);
    W::Plan plan;
    // Only positions 0..9 loaded; a move by (0, -2) drops rows 5 and 6.
    ASSERT_TRUE(W::PlanRetarget(regions, 10, 6, 4, 0, -2, plan));
    // Positions 0 to 9 lie in rows 0 and 1, which both stay in the window, so the loaded part
    // still ends at 10.
    EXPECT_EQ(10, plan.nLoadingIndex);
    EXPECT_EQ(35, plan.nStay);
    EXPECT_EQ(14, plan.nExposed);
}

TEST(ScenePlaceWindow, GivesUpWhenCountsDoNotMatch)
{
    // In the first case a shift of 7 leaves no overlap, yet the records at x = 9 still fit the
    // window 9 to 15. In the second a shift of 1 would keep 42 records where 35 really stay.
    int regions[W::CELLS][2];
    FillWindow(regions, 6, 6);
    W::Plan plan;
    // A far jump with records that still stay.
    EXPECT_FALSE(W::PlanRetarget(regions, -1, 12, 6, 7, 0, plan));
    // A shift that disagrees with where the records are.
    EXPECT_FALSE(W::PlanRetarget(regions, -1, 8, 6, 1, 0, plan));
    // Far and negative focus points keep to int arithmetic.
    EXPECT_TRUE(W::PlanRetarget(regions, -1, -2000000000, -2000000000, -2000000000, 7, plan));
    EXPECT_EQ(0, plan.nStay);
    // The true distance is 4294967295. Computed in 32 bits it would wrap to a distance of one and
    // look like a neighbour.
    EXPECT_FALSE(W::InWindow(2147483647, 0, -2147483647 - 1, 0));
}

} // namespace
