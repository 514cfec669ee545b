#pragma once

#include <cstdint>

struct KIpotRuntimeObj;

// The scene place as the rest of the core calls it. The scene place (g_ScenePlace)
// implements it and is registered in g_pScenePlace; until then a stand-in answers.
class iScenePlace {
public:
    // Also starts the region loader thread.
    virtual bool Initialize() = 0;
    virtual void ClosePlace() = 0;
    // The per-frame work after the world set's frame.
    virtual void Breathe() = 0;
    // The map point at the centre of the view; the first output is not used by the core.
    virtual void GetSceneFocus(int &nId, int &nX, int &nY) = 0;
    // Skill list: a screen point and height to a map point; the sub world's conversion unless
    // the scene place brings its own.
    virtual void ViewPortCoordToSpaceCoord(int &nX, int &nY, int nZ);
    virtual void SetRepresentAreaSize(int nWidth, int nHeight) = 0;
    virtual void RepresentShellReset() = 0;
    // The player's automatic walk to a map point (tap-to-walk and the scripts).
    virtual void SetPathFinder(int nX, int nY) = 0;

    // The map of the sub world: load its data and open it, then the obstacles of world
    // nWorldId around cell (nCellX, nCellY).
    virtual void LoadMap(int nMapId) = 0;
    virtual bool OpenPlace(int nMapId) = 0;
    virtual void LoadObstacle(int nWorldId, int nCellX, int nCellY) = 0;
    // Moves the focus to map point (x, y); bClearOverlays asks for a full reset.
    virtual void SetFocusPosition(int nX, int nY, int nZ, bool bClearOverlays) = 0;
    // While false the place paints nothing.
    virtual void SetPaintEnabled(bool bEnabled) = 0;
    // Obstacle and trap values at a map point; the fine form also takes the offsets
    // 0..1023 inside the cell.
    virtual int GetObstacleInfo(int nX, int nY) = 0;
    virtual int GetObstacleInfoMin(int nX, int nY, int nFineX, int nFineY) = 0;
    virtual int GetTrapInfo(int nX, int nY) = 0;
    // False outside the process area.
    virtual bool AddObstacle(int nX, int nY, int nKind) = 0;
    virtual bool ClearObstacle(int nX, int nY) = 0;

    // Leaves of runtime objects in the paint-order tree (kind 2 ground object, 5 NPC body,
    // 7 missile; layers 14 for NPC bodies, 10 or 2 for missiles, 0 removes). The handle is
    // the caller's copy of the leaf; MoveObject returns its new value, RemoveObject zeroes it.
    virtual KIpotRuntimeObj *AddObject(unsigned uKind, int nIndex, int nX, int nY, int nZ, int nLayers) = 0;
    virtual uint64_t MoveObject(unsigned uKind, int nIndex, int nX, int nY, int nZ, uint64_t &uHandle, int nLayers) = 0;
    virtual void RemoveObject(unsigned uKind, int nIndex, uint64_t &uHandle) = 0;
    // The own NPC was placed into the window by the server: the scenery is built again at the
    // next Breathe.
    virtual void RaiseRefresh() {}

protected:
    ~iScenePlace() = default;
};

// Never null.
extern iScenePlace *g_pScenePlace;
// Registers the scene place; null puts the stand-in back.
void g_SetScenePlace(iScenePlace *pPlace);
