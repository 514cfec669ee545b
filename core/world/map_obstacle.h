#pragma once

// Whole-map obstacle bitmaps (one byte per 32 x 32 cell), from a cache picture or generated
// from the region files, reduced to the area reachable from the player. Main thread only.

#include <cstddef>
#include <map>
#include <vector>

struct ObstacleMapEntry {
    int nWidth = 0;   // cells per row
    int nHeight = 0;  // rows
    int nOriginX = 0; // map cell of the first column and row
    int nOriginY = 0;
    std::vector<unsigned char> cells; // row by row from the top; 0 free
};

enum {
    OBSTACLE_MAP_WIDTH_MAX = 16000,  // 1000 regions of 16 cells
    OBSTACLE_MAP_HEIGHT_MAX = 32000, // 1000 regions of 32 cells
    OBSTACLE_MAP_CELLS_MAX = 16 * 1024 * 1024,
    OBSTACLE_BLOCKED = 255,
};

class KMapObstacleMgr {
public:
    bool LoadMapObstacle(int nMapId, int nUnused, int nCellX, int nCellY);
    ObstacleMapEntry *GetMapObstacle(int nMapId);
    // Key "%d" of section "List" of "\settings\MapList.ini" (at most 255 characters).
    bool GetMapName(char *pName, int nMapId, int nUnused);
    bool LoadMapObstacleBitmap(int nMapId, int nUnused);
    ObstacleMapEntry *GenOriginObstacle(int nMapId, int nUnused);
    void GetExtent(int &nLeft, int &nTop, int &nRight, int &nBottom) const {
        nLeft = m_nLeft;
        nTop = m_nTop;
        nRight = m_nRight;
        nBottom = m_nBottom;
    }
    void Clear() { m_Maps.clear(); }

private:
    std::map<int, ObstacleMapEntry> m_Maps;
    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
};

extern KMapObstacleMgr g_MapObstacleMgr;

// Parses an obstacle cache picture (pointer and length) into an entry; false on anything
// malformed or beyond the limits.
bool g_ParseObstacleBitmap(const unsigned char *pData, size_t nSize, ObstacleMapEntry &entry);

// Reduces the bitmap to the cells reachable from map cell (nCellX, nCellY) (the scene place's
// FillObstacle).
bool g_FillObstacle(ObstacleMapEntry *pEntry, int nCellX, int nCellY);
