#pragma once

// The arithmetic of the scene place's 7 x 7 region window: its fixed tables, the cells a move
// exposes, the regions ahead of a move and the re-partition of the load order. Pure functions,
// so the scene place can call them under its locks and tests can check them alone.
struct KScenePlaceWindow {
    enum { WINDOW = 7, CELLS = 49, PRELOAD_MAX = 5 };

    struct PrevLoadPos {
        int nCount;
        int Offset[PRELOAD_MAX][2];
    };

    // Cell i is (column, row) = (i mod 7, i / 7), region (frx + c - 3, fry + r - 3).
    static const int m_RangePosTable[CELLS][2];
    // Cells in loading priority, a spiral from the centre.
    static const int m_PRIIdxTable[CELLS];
    // [dy + 1][dx + 2]: the regions ahead of a move by (dx, dy), relative to the new focus region.
    static const PrevLoadPos m_PrevLoadPosOffset[3][5];

    // The cells exposed by a shift of the window, in priority order; all 49 when either shift
    // exceeds 6. Returns their count.
    static int ExposedCells(int nShiftX, int nShiftY, int *pCells);

    // The pre-load request for a move of the focus region by (dx, dy) to (frx, fry): up to 5
    // region pairs; 0 outside dx -2..2, dy -1..1.
    static int PreLoadRequest(int nDx, int nDy, int nFrX, int nFrY, int pPairs[PRELOAD_MAX][2]);

    // Whether region (rx, ry) lies in the window centred on (frx, fry).
    static bool InWindow(int nRx, int nRy, int nFrX, int nFrY);

    struct Plan {
        int Order[CELLS];   // positions into the old load order, as the new load order
        int nLoadingIndex;  // the new loading index, -1 when all 49 stay loaded
        int nStay;          // records that stay in the window
        int Exposed[CELLS]; // the exposed cells, given in order to positions nStay..48
        int nExposed;
    };
    // Re-partitions a load order whose records sit at pRegions[i] (region x, y of the record at
    // position i; positions before nLoadingIndex are loaded, -1 meaning all) for the window
    // centred on (frx, fry) after a shift. False means give up: leave the load order unchanged.
    static bool PlanRetarget(const int (*pRegions)[2], int nLoadingIndex, int nFrX, int nFrY, int nShiftX,
                             int nShiftY, Plan &plan);
};
