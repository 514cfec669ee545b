/*
 * Works out how a 7 by 7 window of regions around a focus region changes when the focus moves.
 * PlanRetarget sorts the region slots with InWindow, takes the uncovered cells from ExposedCells,
 * and accepts the plan only if the two counts fill the window. PreLoadRequest is a separate table
 * lookup. Results go into the caller's arrays or Plan, and no state is kept between calls.
 */
#include "core/world/scene_place_window.h"

namespace {

constexpr int kCells = KScenePlaceWindow::CELLS;

struct RangeTable {
    int v[kCells][2];
};

// Cells are numbered row by row: cell 24 is column 3, row 3, the centre.
constexpr RangeTable MakeRange()
{
    RangeTable t{};
    for (int i = 0; i < kCells; ++i) {
        t.v[i][0] = i % 7;
        t.v[i][1] = i / 7;
    }
    return t;
}

constexpr RangeTable kRange = MakeRange();

// Distance without overflow for focus points far from the map.
bool Within(long long a, long long b, long long d)
{
    long long diff = a - b;
    return diff >= -d && diff <= d;
}

} // namespace

const int KScenePlaceWindow::m_RangePosTable[CELLS][2] = {
#define R(i) {kRange.v[i][0], kRange.v[i][1]}
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11), R(12), R(13), R(14), R(15), R(16),
    R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), R(27), R(28), R(29), R(30), R(31), R(32), R(33),
    R(34), R(35), R(36), R(37), R(38), R(39), R(40), R(41), R(42), R(43), R(44), R(45), R(46), R(47), R(48),
#undef R
};

// A spiral from centre cell 24 out to corner 48, so cells listed from it come nearest first.
const int KScenePlaceWindow::m_PRIIdxTable[CELLS] = {
    24, 31, 30, 23, 16, 17, 18, 25, 32, 39, 38, 37, 36, 29, 22, 15, 8,  9,  10, 11, 12, 19, 26, 33, 40,
    47, 46, 45, 44, 43, 42, 35, 28, 21, 14, 7,  0,  1,  2,  3,  4,  5,  6,  13, 20, 27, 34, 41, 48,
};

// Indexed [nDy + 1][nDx + 2]; the offsets are in regions from the focus.
const KScenePlaceWindow::PrevLoadPos KScenePlaceWindow::m_PrevLoadPosOffset[3][5] = {
    {
        {5, {{-3, 0}, {-3, -1}, {-3, -2}, {-2, -2}, {-1, -2}}},
        {3, {{-2, -2}, {-1, -2}, {0, -2}}},
        {3, {{-1, -2}, {0, -2}, {1, -2}}},
        {3, {{0, -2}, {1, -2}, {2, -2}}},
        {5, {{1, -2}, {2, -2}, {3, -2}, {3, -1}, {3, 0}}},
    },
    {
        {3, {{-3, -1}, {-3, 0}, {-3, 1}}},
        {0, {}},
        {0, {}},
        {0, {}},
        {3, {{3, -1}, {3, 0}, {3, 1}}},
    },
    {
        {5, {{-3, 0}, {-3, 1}, {-3, 2}, {-2, 2}, {-1, 2}}},
        {3, {{-2, 2}, {-1, 2}, {0, 2}}},
        {3, {{-1, 2}, {0, 2}, {1, 2}}},
        {3, {{0, 2}, {1, 2}, {2, 2}}},
        {5, {{1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}}},
    },
};

int KScenePlaceWindow::ExposedCells(int nShiftX, int nShiftY, int *pCells)
{
    bool bAll = nShiftX > 6 || nShiftX < -6 || nShiftY > 6 || nShiftY < -6;
    int n = 0;
    for (int i = 0; i < CELLS; ++i) {
        int nCell = m_PRIIdxTable[i];
        int c = m_RangePosTable[nCell][0];
        int r = m_RangePosTable[nCell][1];
        // A shift of 1 uncovers column 6; a shift of -2 uncovers columns 0 and 1.
        bool bCol = (nShiftX > 0 && c >= WINDOW - nShiftX) || (nShiftX < 0 && c < -nShiftX);
        bool bRow = (nShiftY > 0 && r >= WINDOW - nShiftY) || (nShiftY < 0 && r < -nShiftY);
        if (bAll || bCol || bRow)
            pCells[n++] = nCell;
    }
    return n;
}

int KScenePlaceWindow::PreLoadRequest(int nDx, int nDy, int nFrX, int nFrY, int pPairs[PRELOAD_MAX][2])
{
    if (nDx < -2 || nDx > 2 || nDy < -1 || nDy > 1)
        return 0;
    // With nDx 2, nDy 0 and focus (10, 20) this gives (13, 19), (13, 20) and (13, 21).
    const PrevLoadPos &rec = m_PrevLoadPosOffset[nDy + 1][nDx + 2];
    for (int i = 0; i < rec.nCount; ++i) {
        pPairs[i][0] = nFrX + rec.Offset[i][0];
        pPairs[i][1] = nFrY + rec.Offset[i][1];
    }
    return rec.nCount;
}

bool KScenePlaceWindow::InWindow(int nRx, int nRy, int nFrX, int nFrY)
{
    return Within(nRx, nFrX, 3) && Within(nRy, nFrY, 3);
}

bool KScenePlaceWindow::PlanRetarget(const int (*pRegions)[2], int nLoadingIndex, int nFrX, int nFrY, int nShiftX,
                                     int nShiftY, Plan &plan)
{
    // An index outside 0 to CELLS puts every slot in the first group.
    int n = nLoadingIndex < 0 || nLoadingIndex > CELLS ? CELLS : nLoadingIndex;
    int nFront = 0;
    int nBack = CELLS - 1;
    auto place = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (InWindow(pRegions[i][0], pRegions[i][1], nFrX, nFrY))
                plan.Order[nFront++] = i;
            else
                plan.Order[nBack--] = i;
        }
    };
    // Slots below n go first, so those that stay form an unbroken run at the front of Order.
    place(0, n);
    int nLoadedStay = nFront;
    place(n, CELLS);
    plan.nStay = nFront;
    plan.nLoadingIndex = nLoadedStay == CELLS ? -1 : nLoadedStay;
    plan.nExposed = ExposedCells(nShiftX, nShiftY, plan.Exposed);
    bool bAll = plan.nExposed == CELLS;
    if (bAll && plan.nStay > 0)
        return false;
    // A one-column move keeps 42 and exposes 7, which makes 49. The plan is already written even
    // when this returns false.
    return plan.nStay + plan.nExposed == CELLS;
}
