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

    // Window position and obstacle kind, for the sub world's regions.
    int m_nRegionIdx = -1; // window slot
    int m_nMapX = 0;       // cell in the region
    int m_nMapY = 0;
    int m_nObstacleKind = 0; // above 0: the object blocks its map position
    // The per-frame step; false when it failed and the object must go.
    bool Activate();
    void Remove(bool bSound, bool bKeepSlot = false);

    void GetMpsPos(int *pX, int *pY) const;
    void Draw();
    void DrawInfo();
};

// The ground object pool: MAX_OBJECT records made once by the core start-up.
extern KObj *Object;
