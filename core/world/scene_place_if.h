#pragma once

#include <cstdint>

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
    virtual void AddObstacle(int nX, int nY, int nKind) = 0;
    virtual void ClearObstacle(int nX, int nY) = 0;

    // Runtime objects (ground objects, kind 2): keeps the object's leaf in the paint-order
    // tree at map point (x, y) with the paint layers; the handle is the caller's and gets
    // the leaf's new value, 0 when the object is not placed. RemoveObject frees the leaf
    // and zeroes the handle.
    virtual uint64_t MoveObject(unsigned int, int, int, int, int, uint64_t &uHandle, int) { return uHandle = 0; }
    virtual void RemoveObject(unsigned int, int, uint64_t &uHandle) { uHandle = 0; }

protected:
    ~iScenePlace() = default;
};

// Never null.
extern iScenePlace *g_pScenePlace;
// Registers the scene place; null puts the stand-in back.
void g_SetScenePlace(iScenePlace *pPlace);
