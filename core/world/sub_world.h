#pragma once

#include <memory>

#include "core/world/region.h"

enum { MAX_REGION = 9 }; // the 3x3 window

// The client's copy of the map around the player: the map loaded, the 3x3 window of regions
// around the player's region, the geometry, the world frame and the view origin.
class KSubWorld {
public:
    char m_szMapName[80] = {}; // the world sync names up to 79 characters
    int m_SubWorldID = -1;                    // the server's world id; -1 without a map
    int m_nMapID = -1;                        // key in the map list; -1 without a map
    std::unique_ptr<KRegion[]> m_Region;      // MAX_REGION records, made by the first map load
    int m_nCenterRegion = 0;                  // slot of the player's region
    int m_nNeighbour[REGION_NEIGHBOUR_COUNT]; // the centre's neighbours, -1 where absent
    char m_szMapPath[512] = {};               // "maps\%s" from the map list; empty without an entry
    int m_nViewOriginX = 0;                   // the map point shown at the screen's left and top edge
    int m_nViewOriginY = 0;
    int m_nWorldRegionWidth = 0;
    int m_nWorldRegionHeight = 0;
    int m_nTotalRegion = 0;
    int m_nRegionWidth = 0; // cells
    int m_nRegionHeight = 0;
    int m_nCellWidth = 0; // map units
    int m_nCellHeight = 0;
    unsigned int m_dwCurrentTime = 0; // world frame
    // Skill casting: the map flags value each new missile copies.
    int m_nMapFlags = 0;

    KSubWorld();

    // Loads map nMapId, or re-centres the window on region nRegionId; (x, y) is the player's
    // map position. Always true.
    bool LoadMapC(int nMapId, int nWorldId, int nRegionId, int nX, int nY, bool bClearOverlays);
    void Activate();
    void Close();
    int FindRegion(int nRegionId) const;
    int FindFreeRegion(int nRegionX, int nRegionY) const;

    void LookAt(int nX, int nY, int nZ);
    void SetFocusPosition(int nX, int nY, int nZ);
    // Screen (local) and map positions at height z, both ways.
    void GetMpsByLocalPosition(int &x, int &y, int z) const;
    void GetMpsByLocalPositionF(float &x, float &y, float z) const;
    void GetLocalPositionByMps(int &x, int &y, int z) const;
    void GetLocalPositionByMpsF(float &x, float &y, float z) const;
    void GetLocalPositionByMps2(int &x, int &y, int &z) const;
    void NewMap2Mps(int nSlot, int nCellX, int nCellY, int nFineX, int nFineY, int *pX, int *pY) const;
    void Mps2Map(int nX, int nY, int *pSlot, int *pCellX, int *pCellY, int *pFineX, int *pFineY) const;
    static void GetMps(int *pX, int *pY, int nDistance, int nDirection);
    static int GetDistance(int nX1, int nY1, int nX2, int nY2);

    int TestBarrier(int nX, int nY) const;
    int TestBarrier(int nSlot, int nCellX, int nCellY, int nFineX, int nFineY, int nDFineX, int nDFineY) const;
    int TestBarrierMin(int nSlot, int nCellX, int nCellY, int nFineX, int nFineY, int nDFineX, int nDFineY,
                       int nFlag) const;
    int GetBarrier(int nX, int nY) const;
    int GetTrap(int nX, int nY) const;

    void NpcChangeRegion(int nFromRegionId, int nToRegionId, int nNpcIndex, bool bClearOverlays);
    void ObjChangeRegion(int nFromSlot, int nToSlot, int nObjIndex);
    void MissleChangeRegion(int nFromSlot, int nToSlot, int nMissleIndex);
    void AddPlayer(int nSlot, int nPlayerIndex);
    void RemovePlayer(int nSlot, int nPlayerIndex);

private:
    void SetGeometry(int nRegionWidth, int nRegionHeight, int nCellWidth, int nCellHeight);
    bool GeometrySet() const;
    bool ValidSlot(int nSlot) const { return m_Region && nSlot >= 0 && nSlot < MAX_REGION; }
    void LoadRegion(int nSlot, int nRegionX, int nRegionY);
    void LinkNeighbours();
    // Moves a window position by a fine offset, changing region across edges; false when
    // the position leaves the window.
    bool Walk(int &nSlot, int &nCellX, int &nCellY, int &nFineX, int &nFineY, int nDFineX, int nDFineY) const;
    int PlayerNpc() const;
};

// The one sub world, made by the core start-up.
extern KSubWorld *SubWorld;
