#pragma once

// The scene place's 7 x 7 window of region records around the focus, filled by a loader thread
// in spiral priority, and the 5 x 3 process area of loaded regions around the focus region.
// Lock order: tree, region, loading.

#include <atomic>

#include "base/critical_section.h"
#include "base/event.h"
#include "base/thread.h"
#include "core/world/map_obstacle.h"
#include "core/world/scene_place_region.h"
#include "core/world/scene_place_window.h"

class KScenePlaceC : public CThread {
public:
    enum { PROCESS_AREA = 15, GROUND_IMAGES = 15 };
    // Placeholder regions sit this far off, so no real region counts as loaded before it is.
    static const int PLACEHOLDER_BASE = -100000;
    using RegionLoadedCallback = void (*)(int nRegionX, int nRegionY);

    KScenePlaceC();
    ~KScenePlaceC() override;

    // Creates the events and starts the loader; true only when both happened. Once only.
    bool Initialize();
    // Closes the place and stops the loader.
    void Terminate();

    // Opens the place of a map folder ("test" for "\maps\test") with its map id.
    bool OpenFolder(int nMapId, const char *pFolder);
    // Opens map nMapId of "\\settings\\MapList.ini" with its ".wor" file.
    bool OpenPlace(int nMapId);
    int GetIsInDoor() const { return m_nIsInDoor; }
    void ClosePlace();
    void SetRepresentAreaSize(int nWidth, int nHeight);
    void GetRepresentArea(int &nLeft, int &nTop, int &nRight, int &nBottom) const
    {
        nLeft = m_nRepLeft;
        nTop = m_nRepTop;
        nRight = m_nRepRight;
        nBottom = m_nRepBottom;
    }
    void SetFocusPosition(int nX, int nY);
    void Breathe();

    // A loaded region of the window of the open place, else null. Main thread.
    KScenePlaceRegionC *GetLoadedRegion(int nRegionX, int nRegionY);
    KScenePlaceRegionC *GetProcessSlot(int nSlot);
    int GetTrapInfo(int nX, int nY);
    int GetObstacleInfo(int nX, int nY);
    bool AddObstacle(int nX, int nY, int nKind);
    int GetObstacleInfoMin(int nX, int nY, int nFineX, int nFineY);
    bool ClearObstacle(int nX, int nY);
    // The whole-map obstacle bitmap of a map (g_MapObstacleMgr): its cache as it is, else generated
    // and reduced around the player's cell. The second argument is not used. Main thread.
    bool LoadObstacle(int nMapId, int nUnused, int nCellX, int nCellY);
    // Reduces a whole-map bitmap to the cells reachable from map cell (nCellX, nCellY).
    bool FillObstacle(ObstacleMapEntry *pEntry, int nCellX, int nCellY);
    // The regions ahead of the last move that left the focus region; returns their count.
    int GetPreLoadRequest(int pPairs[KScenePlaceWindow::PRELOAD_MAX][2]);

    void SetRegionLoadedCallback(RegionLoadedCallback fn) { m_fnRegionLoaded.store(fn); }
    bool IsReady() const { return m_bReady.load(); }
    bool GetLoadingStatus() const { return m_bLoadingStatus.load(); }
    int GetMapId() const { return m_nMapId; }
    int GetLoadingIndex();

protected:
    void Run() override;

private:
    void StopLoader();
    void SetLoadingStatus(bool bStatus);
    void SetRegionsToLoad();
    void ARegionLoaded(KScenePlaceRegionC *pRegion, unsigned uGeneration);
    void ChangeProcessArea();
    KScenePlaceRegionC *ProcessRegionAt(int nX, int nY) const;
    KSPRegionGroundImage *GetFreeGroundImage();

    CCriticalSection m_TreeLock;
    std::atomic<RegionLoadedCallback> m_fnRegionLoaded{nullptr};
    std::atomic<bool> m_bReady{false};
    std::atomic<bool> m_bLoadingStatus{false};
    std::atomic<bool> m_bStop{false};
    bool m_bStarted = false;
    int m_nFocusX = 0, m_nFocusY = 0;
    int m_nFocusRegionX = PLACEHOLDER_BASE - 3, m_nFocusRegionY = PLACEHOLDER_BASE - 3; // tree lock
    int m_nShiftX = 0, m_nShiftY = 0;
    CEvent m_LoadEvent{true, true};
    CEvent m_LoadedEvent{true, true};
    int m_bPreprocess = 0;
    CCriticalSection m_LoadingLock;
    CCriticalSection m_RegionLock;
    KScenePlaceRegionC m_Regions[KScenePlaceWindow::CELLS];
    KScenePlaceRegionC *m_pProcessArea[PROCESS_AREA] = {};
    KSPRegionGroundImage m_GroundImages[GROUND_IMAGES];
    char m_szPlaceFolder[256] = {};
    int m_nMapId = -1;
    int m_nLoadingIndex = -1;
    KScenePlaceRegionC *m_pLoadOrder[KScenePlaceWindow::CELLS];
    unsigned m_uGeneration = 0; // region lock; raised by every close
    bool m_bOpen = false;       // region lock
    int m_nIsInDoor = 0;
    int m_nPreLoadCount = 0; // region lock
    int m_PreLoad[KScenePlaceWindow::PRELOAD_MAX][2] = {};
    int m_nRepLeft = 0, m_nRepTop = 0, m_nRepRight = 0, m_nRepBottom = 0, m_nRepHalfW = 0, m_nRepHalfH = 0;
};
