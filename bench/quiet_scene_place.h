#pragma once

// A scene place that does nothing: open ground everywhere, no tree. Benchmarks derive from it and
// override what their frame needs (the focus, how leaves are handed out), so that only the work
// being measured is timed.

#include "core/world/scene_place_if.h"

class QuietScenePlaceBase : public iScenePlace {
public:
    bool Initialize() override { return true; }
    void ClosePlace() override {}
    void Breathe() override {}
    void GetSceneFocus(int &nId, int &nX, int &nY) override { nId = nX = nY = 0; }
    void SetRepresentAreaSize(int, int) override {}
    void RepresentShellReset() override {}
    void SetPathFinder(int, int) override {}
    void LoadMap(int) override {}
    bool OpenPlace(int) override { return true; }
    void LoadObstacle(int, int, int) override {}
    void SetFocusPosition(int, int, int, bool) override {}
    void SetPaintEnabled(bool) override {}
    int GetObstacleInfo(int, int) override { return 0; }
    int GetObstacleInfoMin(int, int, int, int) override { return 0; }
    int GetTrapInfo(int, int) override { return 0; }
    bool AddObstacle(int, int, int) override { return true; }
    bool ClearObstacle(int, int) override { return true; }
    KIpotRuntimeObj *AddObject(unsigned, int, int, int, int, int) override { return nullptr; }
    uint64_t MoveObject(unsigned, int, int, int, int, uint64_t &uHandle, int) override { return uHandle; }
    void RemoveObject(unsigned, int, uint64_t &uHandle) override { uHandle = 0; }
};
