#pragma once

#include <cstdint>

// An item or skill as a panel cell holds it, handed unchanged to the description popup: kind,
// pool index (or skill id), cell state, x, y, width and height in cells, container code, then the
// cell's rectangle (origin x, origin y, width, height).
struct KUiItemdObject {
    int32_t nKind;
    int32_t nIndex;
    int32_t nCellState;
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nContainer;
    float fRectX;
    float fRectY;
    float fRectWidth;
    float fRectHeight;
};
