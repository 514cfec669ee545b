#include "core/world/scene_place_if.h"

#include "core/world/stand_in.h"
#include "core/world/sub_world.h"

namespace {

class KScenePlaceStandIn final : public iScenePlace {
public:
    bool Initialize() override { return g_StandInCall(1, "KScenePlaceC::Initialize") != 0; }
    void ClosePlace() override { g_StandInCall(0, "KScenePlaceC::ClosePlace"); }
    void Breathe() override { g_StandInCall(0, "KScenePlaceC::Breathe"); }
    // The outputs are written even though there is no view, so a caller that left them
    // uninitialised reads 0, 0, 0.
    void GetSceneFocus(int &nId, int &nX, int &nY) override {
        nId = 0;
        nX = 0;
        nY = 0;
    }
    void SetRepresentAreaSize(int nWidth, int nHeight) override {
        g_StandInCall(0, "KScenePlaceC::SetRepresentAreaSize %d %d", nWidth, nHeight);
    }
    void RepresentShellReset() override { g_StandInCall(0, "KScenePlaceC::RepresentShellReset"); }
    void SetPathFinder(int nX, int nY) override { g_StandInCall(0, "KScenePlaceC::SetPathFinder %d %d", nX, nY); }
    void LoadMap(int nMapId) override { g_StandInCall(0, "KScenePlaceC::LoadMap %d", nMapId); }
    bool OpenPlace(int nMapId) override { return g_StandInCall(1, "KScenePlaceC::OpenPlace %d", nMapId) != 0; }
    void LoadObstacle(int nWorldId, int nCellX, int nCellY) override {
        g_StandInCall(0, "KScenePlaceC::LoadObstacle %d %d %d", nWorldId, nCellX, nCellY);
    }
    void SetFocusPosition(int nX, int nY, int nZ, bool bClearOverlays) override {
        g_StandInCall(0, "KScenePlaceC::SetFocusPosition %d %d %d %d", nX, nY, nZ, bClearOverlays ? 1 : 0);
    }
    void SetPaintEnabled(bool bEnabled) override {
        g_StandInCall(0, "KScenePlaceC::SetPaintEnabled %d", bEnabled ? 1 : 0);
    }
    int GetObstacleInfo(int nX, int nY) override {
        return g_StandInCall(0, "KScenePlaceC::GetObstacleInfo %d %d", nX, nY);
    }
    int GetObstacleInfoMin(int nX, int nY, int nFineX, int nFineY) override {
        return g_StandInCall(0, "KScenePlaceC::GetObstacleInfoMin %d %d %d %d", nX, nY, nFineX, nFineY);
    }
    int GetTrapInfo(int nX, int nY) override { return g_StandInCall(0, "KScenePlaceC::GetTrapInfo %d %d", nX, nY); }
    bool AddObstacle(int nX, int nY, int nKind) override {
        return g_StandInCall(0, "KScenePlaceC::AddObstacle %d %d %d", nX, nY, nKind) != 0;
    }
    bool ClearObstacle(int nX, int nY) override {
        return g_StandInCall(0, "KScenePlaceC::ClearObstacle %d %d", nX, nY) != 0;
    }
    // No tree: nothing is kept, every handle stays 0.
    KIpotRuntimeObj *AddObject(unsigned uKind, int nIndex, int nX, int nY, int nZ, int nLayers) override {
        g_StandInCall(0, "KScenePlaceC::AddObject %u %d %d %d %d %d", uKind, nIndex, nX, nY, nZ, nLayers);
        return nullptr;
    }
    uint64_t MoveObject(unsigned uKind, int nIndex, int nX, int nY, int nZ, uint64_t &uHandle, int nLayers) override {
        g_StandInCall(0, "KScenePlaceC::MoveObject %u %d %d %d %d %d", uKind, nIndex, nX, nY, nZ, nLayers);
        uHandle = 0;
        return 0;
    }
    void RemoveObject(unsigned uKind, int nIndex, uint64_t &uHandle) override {
        g_StandInCall(0, "KScenePlaceC::RemoveObject %u %d", uKind, nIndex);
        uHandle = 0;
    }
};

KScenePlaceStandIn s_StandIn;

} // namespace

// The address of a static object is a constant, so this pointer is set before any dynamic
// initialiser runs.
iScenePlace *g_pScenePlace = &s_StandIn;

void g_SetScenePlace(iScenePlace *pPlace) {
    // The place is not owned: the interface's destructor is protected, so nothing can delete it
    // through this pointer, and it must outlive its registration.
    g_pScenePlace = pPlace ? pPlace : &s_StandIn;
}

// Skill list: the default screen-to-map conversion.
void iScenePlace::ViewPortCoordToSpaceCoord(int &nX, int &nY, int nZ) {
    // Converts in place through entry 0. Without a sub world array, nX and nY keep the screen
    // values they came in with.
    if (SubWorld)
        SubWorld[0].GetMpsByLocalPosition(nX, nY, nZ);
}
