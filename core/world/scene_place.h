#pragma once

// The scene place's 7 x 7 window of region records around the focus, filled by a loader thread
// in spiral priority, and the 5 x 3 process area of loaded regions around the focus region.
// Lock order: tree, region, loading.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/critical_section.h"
#include "base/event.h"
#include "base/thread.h"
#include "core/world/environment_light.h"
#include "core/world/ipo_tree.h"
#include "core/world/link_struct.h"
#include "core/world/map_obstacle.h"
#include "core/world/ru_image.h"
#include "core/world/scene_map.h"
#include "core/world/scene_place_if.h"
#include "core/world/scene_place_region.h"
#include "core/world/scene_place_window.h"

class KScenePlaceC : public CThread, public iScenePlace {
public:
    enum { PROCESS_AREA = 15, GROUND_IMAGES = 15, SPRITE_QUEUE = 1024, PLACE_NAME = 128 };
    // One background picture of the place ("\maps\%d.ini").
    struct tagSCROLL_INFO {
        int nSection = 0;
        int nUnused1 = 0, nUnused2 = 0;
        int nAreaLeft = 0, nAreaTop = 0, nAreaRight = 0, nAreaBottom = 0; // regions; 0 unbounded
        int nCenterX = 0, nCenterY = 0;
        KRUImage Image;
    };
    struct SpriteEntry {
        char szName[128];
        uint32_t uFrame;
    };
    // Prepares one frame of a sprite ahead of use; the sprite decoder's by default.
    using SpriteDecodeFn = void (*)(const char *pName, int nFrame);
    // Placeholder regions sit this far off, so no real region counts as loaded before it is.
    static const int PLACEHOLDER_BASE = -100000;
    using RegionLoadedCallback = void (*)(int nRegionX, int nRegionY);

    KScenePlaceC();
    ~KScenePlaceC() override;

    // Creates the events and starts the loader; true only when both happened. Once only.
    bool Initialize() override;
    // Closes the place and stops the loader; the host calls it before the process ends.
    void Terminate();

    // Opens the place of a map folder ("test" for "\maps\test") with its map id.
    bool OpenFolder(int nMapId, const char *pFolder);
    // Opens map nMapId of "\\settings\\MapList.ini" with its ".wor" file.
    bool OpenPlace(int nMapId) override;
    int GetIsInDoor() const { return m_nIsInDoor; }
    void ClosePlace() override;
    void SetRepresentAreaSize(int nWidth, int nHeight) override;
    // Every ground image in service is prepared again.
    void RepresentShellReset() override;
    void GetRepresentArea(int &nLeft, int &nTop, int &nRight, int &nBottom) const {
        nLeft = m_nRepLeft;
        nTop = m_nRepTop;
        nRight = m_nRepRight;
        nBottom = m_nRepBottom;
    }
    // z is not used; bFullReset empties the main scene's map layers with the process area.
    void SetFocusPosition(int nX, int nY, int nZ, bool bFullReset) override;
    void SetFocusPosition(int nX, int nY) { SetFocusPosition(nX, nY, 0, false); }
    void Breathe() override;
    void RaiseRefresh() override;
    void GetSceneFocus(int &nId, int &nX, int &nY) override;
    // With a buffer (PLACE_NAME bytes): the place name, the map id and the focus in cells.
    void GetSceneNameAndFocus(char *pName, int &nId, int &nX, int &nY);
    const char *GetPlaceName() const { return m_szPlaceName; }
    const char *GetPlaceFolder() const { return m_szPlaceFolder; }
    void SetPaintEnabled(bool bEnabled) override { m_bPaintEnabled = bEnabled; }
    bool GetPaintEnabled() const { return m_bPaintEnabled; }
    void SetPathFinder(int nX, int nY) override { m_Map.SetPathFinder(nX, nY); }
    void LoadMap(int nMapId) override { m_Map.LoadMap(nMapId); }

    // Runtime objects (main thread). Within BeginPaint/EndPaint (from a paint hook) removals,
    // moves and additions are queued and EndPaint applies them, so the walk is never changed.
    KIpotRuntimeObj *AddObject(unsigned uKind, int nIndex, int nX, int nY, int nZ, int nLayers) override;
    uint64_t MoveObject(unsigned uKind, int nIndex, int nX, int nY, int nZ, uint64_t &uHandle, int nLayers) override;
    void RemoveObject(unsigned uKind, int nIndex, uint64_t &uHandle) override;
    // Holds the tree lock for a paint pass.
    void BeginPaint();
    void EndPaint();
    bool IsPainting() const { return m_bPainting; }

    // Builds the tree's scenery from the process area (tree lock taken here).
    void Preprocess();
    void ClearPreprocess(bool bFull);
    void PreLoadProcess();
    static void SetSpriteDecodeHook(SpriteDecodeFn fn);
    int GetSpriteQueueCount() const { return m_nSprCount; }
    const SpriteEntry *GetSpriteQueue() const { return m_pSprQueue.get(); }
    // Tests and painting: the tree and the above-head list (under the tree lock while painting).
    KIpoTree &GetTree() { return m_Tree; }
    const std::vector<KBuildinObj *> &GetAboveHeadList() const { return m_AboveHead; }
    bool IsPreprocessPending() const { return m_bPreprocess != 0; }
    int GetGroundImageCount() const { return m_nGroundImageCount; }
    KScenePlaceMapC &GetMap() { return m_Map; }
    KLinkStruct<tagSCROLL_INFO> &GetScrollList() { return m_ScrollList; }
    void LoadPlaceMultiScrollInfo();

    // Painting, once per drawn frame on the main thread (see scene_place_paint.cpp).
    void Paint();
    // The pictures whose area holds the focus region; true when one was drawn.
    bool PaintPlaceMultiScroll();
    // The representation area, widened when the map scale is below 1.
    static RECT PaintRect(const RECT &rcRepresent, float fScale);
    // Mini-map forwards: flags and size (width low 16 bits, height high) from the main scene.
    void PaintMap(int nX, int nY) { m_Map.PaintMap(nX, nY); }
    void SetMapParam(uint32_t uFlags, uint32_t uSize);
    void SetFlagMap(const char *pText) { m_Map.SetFlagMap(pText); }

    // Light and weather; nothing calls them yet.
    void SetCurrentTime(int nTime);
    int GetCurrentTime() const { return m_nCurrentTime; }
    void SetAmbient(uint32_t uColor);
    void SetEnvironmentLight(int nIndex, uint16_t r, uint16_t g, uint16_t b) { m_EnvLight.SetLight(nIndex, r, g, b); }
    const EnvironmentLight &GetEnvironmentLight() const { return m_EnvLight; }
    void EnableBioLights(bool b);
    void EnableDynamicLights(bool b);
    void ChangeWeather(int) {}
    void EnableWeather(int bOn);

    // A loaded region of the window of the open place, else null. Main thread.
    KScenePlaceRegionC *GetLoadedRegion(int nRegionX, int nRegionY);
    KScenePlaceRegionC *GetProcessSlot(int nSlot);
    int GetTrapInfo(int nX, int nY) override;
    int GetObstacleInfo(int nX, int nY) override;
    bool AddObstacle(int nX, int nY, int nKind) override;
    int GetObstacleInfoMin(int nX, int nY, int nFineX, int nFineY) override;
    bool ClearObstacle(int nX, int nY) override;
    // The whole-map obstacle bitmap of a map (g_MapObstacleMgr): its cache as it is, else generated
    // and reduced around the player's cell. The second argument is not used. Main thread.
    bool LoadObstacle(int nMapId, int nUnused, int nCellX, int nCellY);
    void LoadObstacle(int nMapId, int nCellX, int nCellY) override { LoadObstacle(nMapId, 0, nCellX, nCellY); }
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
    enum { PENDING_FREE, PENDING_ADD, PENDING_REKEY };
    struct PendingLeaf {
        KIpotRuntimeObj *pLeaf;
        int nOp;
        int nX, nY;
    };
    // Runtime leaves carry the tree generation they were added in; a full Clear raises it.
    struct KRuntimeLeaf : KIpotRuntimeObj {
        unsigned uTreeGen = 0;
    };
    bool InProcessArea(int nX, int nY) const;
    void AddLeafLocked(KRuntimeLeaf *p);
    void FreeLeafLocked(KIpotRuntimeObj *p);
    KRuntimeLeaf *NewLeafLocked();
    void TrackLeafLocked(KRuntimeLeaf *p);
    void PreprocessLocked();
    void ClearPreprocessLocked(bool bFull);
    void StopLoader();
    void SetLoadingStatus(bool bStatus);
    void SetRegionsToLoad();
    void ARegionLoaded(KScenePlaceRegionC *pRegion, unsigned uGeneration);
    void ChangeProcessArea(bool bFullReset);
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
    int m_nGroundImageCount = 0;
    char m_szPlaceName[PLACE_NAME] = {};
    int m_nHighlightIndex = -1;             // highlighting is not offered; kept for the record's state
    KIpoTree m_Tree;                        // tree lock
    unsigned m_uTreeGen = 1;                // tree lock
    std::vector<KBuildinObj *> m_AboveHead; // tree lock
    bool m_bPaintEnabled = false;
    bool m_bPainting = false; // main thread, tree lock held
    std::optional<CCriticalSection::Owner> m_PaintLock;
    std::vector<PendingLeaf> m_Pending;
    std::unordered_set<KRuntimeLeaf *> m_Leaves; // every leaf handed out and not yet freed
    // Freed leaves and their set nodes, reused so that objects moving in and out of the
    // process area do not reach the allocator; never more than the most leaves ever out.
    // Made at the first leaf: one for each NPC, missile and ground object pool slot.
    enum { LEAF_RESERVE = 1024 + 500 + 256 };
    void ReserveLeavesLocked();
    bool m_bLeavesReserved = false;
    std::vector<KRuntimeLeaf *> m_SpareLeaves;
    std::vector<std::unordered_set<KRuntimeLeaf *>::node_type> m_SpareLeafNodes;
    KScenePlaceMapC m_Map;
    KLinkStruct<tagSCROLL_INFO> m_ScrollList;
    std::unique_ptr<SpriteEntry[]> m_pSprQueue;
    int m_nSprCount = 0, m_nSprNext = 0;
    uint32_t m_uSprTime = 0;
    EnvironmentLight m_EnvLight;
    int m_nCurrentTime = 0;
    bool m_bWeather = true;
};

// The core's scene place. g_RegisterScenePlace makes it g_pScenePlace (the host does so at
// start-up); g_TerminateScenePlace stops it before the process ends, not from a destructor.
extern KScenePlaceC g_ScenePlace;
void g_RegisterScenePlace();
void g_TerminateScenePlace();
