#pragma once

#include <cstdint>

enum { MAX_OBJECT = 256 }; // pool size; slots 1..255 hold ground objects

// One ground object. Minimal for now: the fields and calls of the facade and the paint
// hooks; the ground objects grow it in place.
class KObj {
public:
    uint32_t m_dwID = 0;
    int m_nKind = 0;
    int m_nIndex = 0;

    // Stand-in for the map position that the sub world's regions will give.
    int m_StandInMpsX = 0;
    int m_StandInMpsY = 0;

    void GetMpsPos(int *pX, int *pY) const;
    void Draw();
    void DrawInfo();
};

// The ground object pool: MAX_OBJECT records made once by the core start-up.
extern KObj *Object;
