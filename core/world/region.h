#pragma once

#include <array>

#include <cstdint>

#include "base/list.h"
#include "core/world/index_node.h"

class KPakFile;

// Neighbour order of every neighbour table: offsets (0,+1) (-1,+1) (-1,0) (-1,-1) (0,-1)
// (+1,-1) (+1,0) (+1,+1), +y pointing down the screen; so 2 is left, 6 right, 4 up, 0 down.
enum {
    REGION_NEIGHBOUR_DOWN = 0,
    REGION_NEIGHBOUR_LEFT = 2,
    REGION_NEIGHBOUR_UP = 4,
    REGION_NEIGHBOUR_RIGHT = 6,
    REGION_NEIGHBOUR_COUNT = 8,
    REGION_CELLS_X_MAX = 16,
    REGION_CELLS_Y_MAX = 32,
};

extern const int g_nRegionNeighbourDx[REGION_NEIGHBOUR_COUNT];
extern const int g_nRegionNeighbourDy[REGION_NEIGHBOUR_COUNT];

// Region id of region (rx, ry): (ry << 16) | (rx & 0xFFFF).
int g_MakeRegionId(int nRegionX, int nRegionY);

// One region of the sub world's 3x3 window: the lists of what stands in it, its neighbours
// in the window, the cell occupancy maps, and the per-frame step of its members.
class KRegion {
public:
    int m_nIndex = -1;                             // slot in the window
    int m_RegionID = -1;                           // (ry << 16) | (rx & 0xFFFF)
    KList m_NpcList;                               // nodes embedded in the NPC records
    KList m_ObjList;                               // nodes allocated here, one per object
    KList m_MissleList;                            // nodes embedded in the missile records
    KList m_PlayerList;                            // the client player's node
    int m_nConRegion[REGION_NEIGHBOUR_COUNT];      // window slot of each neighbour, -1 when absent
    int m_nConRegionID[REGION_NEIGHBOUR_COUNT];    // region id of each neighbour, loaded or not
    KRegion *m_pConRegion[REGION_NEIGHBOUR_COUNT]; // the neighbour records, null when absent
    int m_nRegionX = 0;                            // left/top corner in map units
    int m_nRegionY = 0;
    int m_nWidth = 0; // cells across and down; 0 before the first Init
    int m_nHeight = 0;
    int m_nActive = 0; // client players in this region or a neighbour
    // What stands on each cell, [x][y]: fixed, so a step between cells never allocates.
    using CellCounts = std::array<std::array<int32_t, REGION_CELLS_Y_MAX>, REGION_CELLS_X_MAX>;
    uint32_t m_dwNpcMap[REGION_CELLS_X_MAX];
    CellCounts m_NpcCellCount{}; // NPCs on the cell
    uint32_t m_dwObjMap[REGION_CELLS_X_MAX];
    CellCounts m_ObjCellCount{};

    KRegion();
    ~KRegion();
    KRegion(const KRegion &) = delete;
    KRegion &operator=(const KRegion &) = delete;

    int Init(int nWidth, int nHeight);
    int Load(int nRegionX, int nRegionY);
    // The client-side ground objects of the region, from its files under the map folder.
    int LoadObjectC(int nUnused, int nRegionX, int nRegionY, const char *pMapFolder);
    int LoadClientNpc(KPakFile *pFile, unsigned int nSize);
    int LoadClientObj(KPakFile *pFile, unsigned int nSize);
    void Close();
    // The per-frame step of the members. With the profiler on, the times of the NPC, object
    // and missile walks are added to pSectionMs[0..2], or sampled at once without it.
    void NewRegActivate(double *pSectionMs = nullptr);
    // The older step: NPCs, then the player in the player's region.
    void Activate(int nUnused);

    int AddNpc(int nIndex);
    void RemoveNpc(int nIndex, bool bKeepRes);
    int AddMissle(int nIndex);
    void RemoveMissle(int nIndex);
    int AddPlayer(int nIndex);
    int RemovePlayer(int nIndex);
    void AddObj(int nIndex);
    void RemoveObj(int nIndex);
    KIndexNode *GetObjNode(int nIndex) const;

    // The NPC cell map, kept by the NPC movement: entering and leaving a cell.
    void AddNpcRef(int nCellX, int nCellY);
    void DecNpcRef(int nCellX, int nCellY);
    bool IsNpcCellSet(int nCellX, int nCellY) const;
    bool IsObjCellSet(int nCellX, int nCellY) const;
    int GetObjCellCount(int nCellX, int nCellY) const;
    int GetNpcCellCount(int nCellX, int nCellY) const;
    // Every cell's count added up.
    static int CellCountTotal(const CellCounts &count);

    int SearchNpc(uint32_t dwId) const;
    int SearchNpcSettingIdx(int nTemplateIndex) const;
    int SearchNpcName(const char *pName) const;
    int FindNpc(int nCellX, int nCellY, int nNpcIndex, int nRelation) const;
    int FindObject(int nCellX, int nCellY, bool bPickableOnly) const;
    int FindObject(uint32_t dwId) const;
    int FindObjectNear(int nMapX, int nMapY) const;
    int FindMissle(int nCellX, int nCellY, int nNpcIndex, int nStatus) const;

    int GetBarrier(int nCellX, int nCellY, int nFineX, int nFineY) const;
    int GetBarrierMin(int nCellX, int nCellY, int nFineX, int nFineY, int nFlag) const;
    int GetNewBarrier(int nCellX, int nCellY, int nFineX, int nFineY, int nFlag) const;
    int GetBarrierNewMin(int nCellX, int nCellY, int nFineX, int nFineY, int nFlag) const;

private:
    void ClearCellMaps();
    void ClearNeighbours();
    bool CellInGeometry(int nCellX, int nCellY) const;
    static void AddCell(uint32_t *pMap, CellCounts &count, int nCellX, int nCellY);
    static void DecCell(uint32_t *pMap, CellCounts &count, int nCellX, int nCellY);
};
