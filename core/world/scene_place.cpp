/*
 * Streams the map around a moving focus: the main thread chooses regions, a loader thread reads
 * them. After Initialize and an open, SetFocusPosition shifts the window when the focus has moved
 * far enough and signals Run. Run reads one region at a time in m_pLoadOrder and hands it to
 * ARegionLoaded, which links it to its neighbours and puts it in the process area if it is near.
 * Breathe then rebuilds the scenery on the caller's thread. The shared rule is that entries before
 * m_nLoadingIndex are loaded, and -1 means the whole window is.
 */
#include "core/world/scene_place.h"

#include <unistd.h>

#include <optional>

#include "base/ini_file.h"
#include "base/sprintf.h"
#include "base/str_base.h"
#include "core/world/auto_play.h"
#include "core/world/game_world.h"
#include "core/world/sub_world.h"
#include "platform/host/app_event.h"

namespace {
using W = KScenePlaceWindow;
using Lock = CCriticalSection::Owner;
} // namespace

KScenePlaceC g_ScenePlace;

void g_RegisterScenePlace() {
    g_SetScenePlace(&g_ScenePlace);
}

void g_TerminateScenePlace() {
    g_ScenePlace.Terminate();
}

// The 49 records start on a 7 x 7 block of placeholder indices from -100006 to -100000. Its
// middle, -100003, is the initial focus region, so the records already form a valid window for the
// first re-target to work from.
KScenePlaceC::KScenePlaceC() : m_pSprQueue(new SpriteEntry[SPRITE_QUEUE]) {
    for (int i = 0; i < W::CELLS; ++i) {
        m_pLoadOrder[i] = &m_Regions[i];
        m_Regions[i].ToLoad(PLACEHOLDER_BASE - i % 7, PLACEHOLDER_BASE - i / 7);
    }
}

KScenePlaceC::~KScenePlaceC() {
    // Only the loader: other subsystems may be gone at exit.
    StopLoader();
    m_Tree.Clear(); // unlinks the leaves before they go
    for (KRuntimeLeaf *p : m_Leaves)
        delete p;
    for (KRuntimeLeaf *p : m_SpareLeaves)
        delete p;
}

// Starts at most one loader. m_bStarted is set before the events are made, so a later call only
// reports the state and does not retry a failed start. The events come before Start because Run
// waits on one at once.
bool KScenePlaceC::Initialize() {
    if (m_bStarted)
        return m_bReady.load() || HasThread();
    m_bStarted = true;
    if (!m_LoadEvent.CreateEvent() || !m_LoadedEvent.CreateEvent())
        return false;
    m_bStop.store(false);
    return Start() == 0;
}

// The flag must be stored before the signal. If Run resets the event just after this Set, its loop
// condition still reads the flag and ends; if the reset came first, the Set wakes the wait.
void KScenePlaceC::StopLoader() {
    m_bStop.store(true);
    m_LoadEvent.Set();
    Stop(); // clears the run flag and joins once
}

void KScenePlaceC::Terminate() {
    if (!HasThread())
        return;
    ClosePlace();
    m_Map.Terminate();
    StopLoader();
    // From here the loader has been joined, so no ARegionLoaded can raise this flag again or hand
    // out a ground image while the images are being reset.
    m_bPreprocess = 0;
    // The ground images carry no picture of their own here: the regions paint their tiles.
    for (KSPRegionGroundImage &img : m_GroundImages)
        img = KSPRegionGroundImage();
    m_nGroundImageCount = 0;
    m_bReady.store(false);
}

void KScenePlaceC::Run() {
    logAppEvent("CThread_KScenePlaceC_START", 0, 0);
    // OpenFolder and OpenPlace refuse until this is set, so an open made right after Initialize
    // can fail while the thread is still starting.
    m_bReady.store(true);
    while (!m_bStop.load() && IsRunning()) {
        // The event stays signalled while regions remain, so one signal carries the loop through
        // the whole window, one region per pass. It is reset only under the region lock, or by
        // ClosePlace.
        m_LoadEvent.Wait(-1);
        if (m_bStop.load())
            break;
        KScenePlaceRegionC *pRegion = nullptr;
        unsigned uGeneration = 0;
        char szFolder[sizeof(m_szPlaceFolder)];
        std::optional<Lock> loading;
        {
            Lock region(m_RegionLock);
            if (!m_bOpen || m_nLoadingIndex < 0) {
                m_LoadEvent.Reset(); // decided here, where SetRegionsToLoad signals
                continue;
            }
            pRegion = m_pLoadOrder[m_nLoadingIndex];
            // Remembered so that ARegionLoaded can tell a region read for a place closed
            // meanwhile. The folder is copied for a like reason: ClosePlace may empty the member
            // once the region lock is released.
            uGeneration = m_uGeneration;
            g_StrCpyLen(szFolder, m_szPlaceFolder, sizeof(szFolder) - 1);
            szFolder[sizeof(szFolder) - 1] = 0;
            // Taken before the region lock goes, so re-targeting waits for this read.
            loading.emplace(m_LoadingLock);
        }
        pRegion->LoadRe(szFolder);
        // Must be released before ARegionLoaded, which takes the tree and region locks. Keeping it
        // would reverse the lock order and could deadlock with ClosePlace, which holds those two
        // while waiting for this one.
        loading.reset();
        ARegionLoaded(pRegion, uGeneration);
        usleep(10 * 1000);
    }
    logAppEvent("CThread_KScenePlaceC_STOP", 0, 0);
}

// Signals only on the change from true to false, so the calls made for the 27th and later regions
// do nothing.
void KScenePlaceC::SetLoadingStatus(bool bStatus) {
    // Only an open resets the loaded event, so later far jumps do not block Breathe.
    if (m_bLoadingStatus.exchange(bStatus) != bStatus && !bStatus)
        m_LoadedEvent.Set();
}

int KScenePlaceC::GetLoadingIndex() {
    Lock region(m_RegionLock);
    return m_nLoadingIndex;
}

// The old place is closed before the folder is checked, so a null or overlong name leaves no place
// open. Nothing is read yet: the loader gets its signal from SetRegionsToLoad, once a focus is
// set.
bool KScenePlaceC::OpenFolder(int nMapId, const char *pFolder) {
    if (!m_bReady.load())
        return false;
    ClosePlace();
    if (!pFolder || g_StrLen(pFolder) > 127)
        return false;
    {
        Lock tree(m_TreeLock);
        Lock region(m_RegionLock);
        t_snprintf(m_szPlaceFolder, sizeof(m_szPlaceFolder), "%s\\%s", "\\maps", pFolder);
        g_StrCpyLen(m_szPlaceName, SubWorld ? SubWorld->m_szMapName : "", sizeof(m_szPlaceName) - 1);
        m_szPlaceName[sizeof(m_szPlaceName) - 1] = 0;
        m_nMapId = nMapId;
        m_bOpen = true;
        // The middle of the placeholder block. The first real focus is therefore a jump of about
        // 100000 regions, which exposes the whole window and turns the loading status on.
        m_nFocusRegionX = m_nFocusRegionY = PLACEHOLDER_BASE - 3;
        m_nShiftX = m_nShiftY = 0;
        for (int i = 0; i < W::CELLS; ++i) {
            m_pLoadOrder[i] = &m_Regions[i];
            m_Regions[i].ToLoad(PLACEHOLDER_BASE - i % 7, PLACEHOLDER_BASE - i / 7);
        }
        m_nLoadingIndex = 0;
    }
    // A position no real focus has, so the first SetFocusPosition is not dropped as unchanged.
    m_nFocusX = m_nFocusY = -0x7fffffff;
    m_LoadedEvent.Reset(); // so the first focus waits for its nearest regions
    if (g_pGameWorld) {
        Lock tree(m_TreeLock);
        if (m_nGroundImageCount == 0)
            m_nGroundImageCount = GROUND_IMAGES;
    }
    return true;
}

// Both ini files are read before OpenFolder, so a missing map or ".wor" file fails with the old
// place closed and no new one half set up.
bool KScenePlaceC::OpenPlace(int nMapId) {
    if (!m_bReady.load())
        return false;
    ClosePlace();
    KIniFile list;
    if (!list.Load("\\settings\\MapList.ini"))
        return false;
    char szKey[16];
    t_sprintf(szKey, "%d", nMapId);
    char szFolder[256] = {};
    list.GetString("List", szKey, "", szFolder, sizeof(szFolder));
    szFolder[sizeof(szFolder) - 1] = 0;
    if (!szFolder[0] || g_StrLen(szFolder) > 127)
        return false;
    char szWor[300];
    t_snprintf(szWor, sizeof(szWor), "\\maps\\%s.wor", szFolder);
    KIniFile wor;
    if (!wor.Load(szWor))
        return false;
    int nInDoor = 0;
    wor.GetInteger("MAIN", "IsInDoor", 0, &nInDoor);
    if (!OpenFolder(nMapId, szFolder))
        return false;
    // Has to follow OpenFolder, whose ClosePlace frees the map and empties the folder passed here.
    // The scroll list below likewise needs the new m_nMapId.
    m_Map.Load(&wor, nMapId, m_szPlaceFolder);
    m_nIsInDoor = nInDoor;
    {
        Lock tree(m_TreeLock);
        m_Tree.SetIndoor(nInDoor != 0);
    }
    LoadPlaceMultiScrollInfo();
    return true;
}

// Fills the list from sections "0", "1" and so on. The list is emptied first, so a place without
// the file keeps none of the previous place's pictures.
void KScenePlaceC::LoadPlaceMultiScrollInfo() {
    m_ScrollList.Clear();
    char szFile[64];
    t_sprintf(szFile, "\\maps\\%d.ini", m_nMapId);
    KIniFile ini;
    if (!ini.Load(szFile))
        return;
    int nCount = 0;
    ini.GetInteger("Main", "Count", 0, &nCount);
    // A damaged count must not drive the loop: at most one picture per section.
    const int nSections = ini.GetSectionCount();
    if (nCount > nSections)
        nCount = nSections;
    for (int i = 0; i < nCount; ++i) {
        char szSection[16];
        t_sprintf(szSection, "%d", i);
        tagSCROLL_INFO info;
        info.nSection = i;
        ini.GetInteger(szSection, "AreaLeft", 0, &info.nAreaLeft);
        ini.GetInteger(szSection, "AreaTop", 0, &info.nAreaTop);
        ini.GetInteger(szSection, "AreaRight", 0, &info.nAreaRight);
        ini.GetInteger(szSection, "AreaBottom", 0, &info.nAreaBottom);
        ini.GetInteger(szSection, "PicCenterPointX", 0, &info.nCenterX);
        ini.GetInteger(szSection, "PicCenterPointY", 0, &info.nCenterY);
        info.Image.oPosition.nX = info.nCenterX;
        info.Image.oPosition.nY = info.nCenterY;
        info.Image.Color = 0xFF000000u;
        info.Image.nType = 1;
        ini.GetString(szSection, "Image", "", info.Image.szImage, sizeof(info.Image.szImage));
        info.Image.szImage[sizeof(info.Image.szImage) - 1] = 0;
        info.Image.uImage = 0;
        info.Image.nISPosition = -1;
        m_ScrollList.AddItem(info);
    }
}

// For 800 x 600 the area is 1080 wide, 540 to each side of the focus, and 1680 high, 780 above and
// 900 below. Left and top stay as they are until SetFocusPosition moves the area, keeping its
// size.
void KScenePlaceC::SetRepresentAreaSize(int nWidth, int nHeight) {
    m_nRepHalfW = nWidth / 2 + 140;
    m_nRepHalfH = nHeight + 180;
    m_nRepRight = m_nRepLeft + nWidth + 280;
    m_nRepBottom = m_nRepTop + 2 * nHeight + 480;
}

void KScenePlaceC::ClosePlace() {
    m_bPaintEnabled = false;
    {
        Lock region(m_RegionLock);
        m_nPreLoadCount = 0;
    }
    m_nSprCount = m_nSprNext = 0;
    m_uSprTime = 0;
    if (m_nMapId < 0 && !m_bOpen)
        return;
    m_nMapId = -1;
    m_Map.Free();
    // Stored directly, not through SetLoadingStatus, which would signal the loaded event for a
    // load that never finished.
    m_bLoadingStatus.store(false);
    m_LoadedEvent.Reset();
    m_LoadEvent.Reset();
    {
        // Tree, region, loading: the one lock order of the place.
        Lock tree(m_TreeLock);
        Lock region(m_RegionLock);
        // Waits for a read in progress to end; otherwise the records would be cleared while LoadRe
        // fills them.
        Lock loading(m_LoadingLock);
        m_bOpen = false;
        // After a quick reopen the same record can again be first in the load order, so the
        // pointer test in ARegionLoaded would pass. The raised number is what rejects the old
        // read.
        ++m_uGeneration;
        m_nLoadingIndex = -1;
        ClearPreprocessLocked(true); // first: the tree's leaves live in the process area's regions
        for (auto &p : m_pProcessArea) {
            if (p)
                p->LeaveProcessArea();
            p = nullptr;
        }
        for (auto &r : m_Regions)
            r.Clear();
        m_nHighlightIndex = -1;
        m_szPlaceFolder[0] = 0;
        m_szPlaceName[0] = 0;
        m_bPreprocess = 0;
    }
    if (g_pGameWorld)
        g_pGameWorld->FreeAllSprite(0);
}

void KScenePlaceC::RepresentShellReset() {
    Lock tree(m_TreeLock);
    for (int i = 0; i < m_nGroundImageCount && i < GROUND_IMAGES; ++i)
        m_GroundImages[i].bPrepared = 0;
}

void KScenePlaceC::GetSceneFocus(int &nId, int &nX, int &nY) {
    nId = m_nMapId;
    nX = m_nFocusX;
    nY = m_nFocusY;
}

// Without a buffer the other outputs stay untouched too. A focus of (1600, 3200) gives cell (50,
// 50).
void KScenePlaceC::GetSceneNameAndFocus(char *pName, int &nId, int &nX, int &nY) {
    if (!pName)
        return;
    g_StrCpyLen(pName, m_szPlaceName, PLACE_NAME - 1);
    pName[PLACE_NAME - 1] = 0;
    nId = m_nMapId;
    nX = m_nFocusX / 32;
    nY = m_nFocusY / 64;
}

void KScenePlaceC::SetFocusPosition(int nX, int nY, int, bool bFullReset) {
    if (!m_bReady.load() || !m_szPlaceFolder[0] || (nX == m_nFocusX && nY == m_nFocusY))
        return;
    m_nFocusX = nX;
    m_nFocusY = nY;
    if (SubWorld)
        SubWorld->LookAt(nX, nY, 0);
    int nW = m_nRepRight - m_nRepLeft, nH = m_nRepBottom - m_nRepTop;
    m_nRepLeft = nX - m_nRepHalfW;
    m_nRepTop = nY - m_nRepHalfH;
    m_nRepRight = m_nRepLeft + nW;
    m_nRepBottom = m_nRepTop + nH;
    // Regions are 512 x 1024, so a focus of (1300, 2100) lies in region (2, 2). Moves inside one
    // region end below without touching the window.
    int nRx = nX / 512, nRy = nY / 1024;
    if (nRx == m_nFocusRegionX && nRy == m_nFocusRegionY) {
        m_Map.SetFocusPosition(nX, nY, false);
        return;
    }
    {
        Lock region(m_RegionLock);
        // Needs the old focus region to know the direction of the move, so it runs before
        // m_nFocusRegionX and m_nFocusRegionY are updated; the shift sums below do as well.
        m_nPreLoadCount = W::PreLoadRequest(nRx - m_nFocusRegionX, nRy - m_nFocusRegionY, nRx, nRy, m_PreLoad);
    }
    m_Map.SetFocusPosition(nX, nY, true);
    // Far jumps (server positions) keep the shift small: each move re-targets past 1.
    m_nShiftX += nRx - m_nFocusRegionX;
    m_nShiftY += nRy - m_nFocusRegionY;
    {
        Lock tree(m_TreeLock);
        m_nFocusRegionX = nRx;
        m_nFocusRegionY = nRy;
        m_Tree.SetLightGridOrigin((nRx - 1) * 512, (nRy - 1) * 1024);
    }
    ClearPreprocess(false);
    // The window reaches 3 regions from its centre and the process area 2, so a lag of one region
    // still covers it. Going from region 10 to 11 and back re-targets nothing; going on to 12
    // makes the shift 2 and does. Beyond 3 the focus has left the old window, so the loading
    // status goes on.
    if (m_nShiftX > 1 || m_nShiftX < -1 || m_nShiftY > 1 || m_nShiftY < -1) {
        if (m_nShiftX > 3 || m_nShiftX < -3 || m_nShiftY > 3 || m_nShiftY < -3)
            SetLoadingStatus(true);
        SetRegionsToLoad();
        m_nShiftX = m_nShiftY = 0;
    }
    ChangeProcessArea(bFullReset);
}

// PlanRetarget works on indices alone. The first nStay entries of the new order keep their
// regions, and each record after them is given one newly exposed cell.
void KScenePlaceC::SetRegionsToLoad() {
    if (m_nShiftX == 0 && m_nShiftY == 0)
        return;
    Lock tree(m_TreeLock);
    Lock region(m_RegionLock);
    int regions[W::CELLS][2];
    for (int i = 0; i < W::CELLS; ++i)
        m_pLoadOrder[i]->GetRegionIndex(regions[i][0], regions[i][1]);
    W::Plan plan;
    if (!W::PlanRetarget(regions, m_nLoadingIndex, m_nFocusRegionX, m_nFocusRegionY, m_nShiftX, m_nShiftY, plan))
        return;
    KScenePlaceRegionC *pLoading = m_nLoadingIndex >= 0 ? m_pLoadOrder[m_nLoadingIndex] : nullptr;
    // Built apart because plan.Order refers to positions in the old order, which m_pLoadOrder must
    // still hold while it is read.
    KScenePlaceRegionC *order[W::CELLS];
    for (int i = 0; i < W::CELLS; ++i)
        order[i] = m_pLoadOrder[plan.Order[i]];
    for (int i = plan.nStay; i < W::CELLS; ++i) {
        KScenePlaceRegionC *p = order[i];
        for (auto &slot : m_pProcessArea) {
            if (slot == p) {
                p->LeaveProcessArea();
                slot = nullptr;
            }
        }
        // Taking and dropping the lock is enough: the loader only takes it again under the region
        // lock, which is held here.
        if (p == pLoading)
            Lock wait(m_LoadingLock); // the loader has finished with it
        int nCell = plan.Exposed[i - plan.nStay];
        // Table entries count from the window's corner, so subtracting 3 centres them: entry (3,
        // 3) is the focus region itself.
        p->ToLoad(m_nFocusRegionX + W::m_RangePosTable[nCell][0] - 3,
                  m_nFocusRegionY + W::m_RangePosTable[nCell][1] - 3);
    }
    for (int i = 0; i < W::CELLS; ++i)
        m_pLoadOrder[i] = order[i];
    m_nLoadingIndex = plan.nLoadingIndex;
    if (plan.nExposed > 0)
        m_LoadEvent.Set(); // before the region lock goes, so no reset can pass it
}

void KScenePlaceC::ARegionLoaded(KScenePlaceRegionC *pRegion, unsigned uGeneration) {
    int nRx = 0, nRy = 0;
    {
        Lock tree(m_TreeLock);
        Lock region(m_RegionLock);
        if (uGeneration != m_uGeneration || !m_bOpen || m_nLoadingIndex < 0)
            return;
        int n = m_nLoadingIndex;
        if (m_pLoadOrder[n] != pRegion)
            return; // re-targeted while it loaded
        // Links the new region both ways with those loaded before it, so each pair is joined when
        // its later member arrives.
        for (int i = 0; i < n; ++i) {
            pRegion->SetNestRegion(m_pLoadOrder[i]);
            m_pLoadOrder[i]->SetNestRegion(pRegion);
        }
        m_nLoadingIndex = n + 1 >= W::CELLS ? -1 : n + 1;
        if (m_nLoadingIndex < 0)
            m_LoadEvent.Reset();
        if (n > 24) // this is the 26th region
            SetLoadingStatus(false);
        pRegion->GetRegionIndex(nRx, nRy);
        int dx = nRx - m_nFocusRegionX, dy = nRy - m_nFocusRegionY;
        if (dx >= -2 && dx <= 2 && dy >= -1 && dy <= 1) {
            // Rows of five, top row first: offset (-2, -1) is slot 0, the focus region slot 7 and
            // (2, 1) slot 14.
            int nSlot = (dy + 1) * 5 + dx + 2;
            if (!m_pProcessArea[nSlot]) {
                pRegion->EnterProcessArea(GetFreeGroundImage());
                m_pProcessArea[nSlot] = pRegion;
                if (n > 7)
                    m_bPreprocess = 1;
            }
        }
    }
    // Runs on the loader thread after the locks are released, so the callback can call back into
    // the place without breaking the lock order.
    if (RegionLoadedCallback fn = m_fnRegionLoaded.load())
        fn(nRx, nRy);
}

// Call with the tree lock held. The image is not marked as used here, so a region has to take it
// before the next call. Null when none is free.
KSPRegionGroundImage *KScenePlaceC::GetFreeGroundImage() {
    // Only the images in service: none until a place opens with a main scene.
    for (int i = 0; i < m_nGroundImageCount && i < GROUND_IMAGES; ++i)
        if (!m_GroundImages[i].bInUse)
            return &m_GroundImages[i];
    return nullptr;
}

// Empties all slots and refills them from the loaded regions. Regions still in range are not made
// to leave, and enter again with the image they already hold.
void KScenePlaceC::ChangeProcessArea(bool bFullReset) {
    Lock tree(m_TreeLock);
    for (auto &p : m_pProcessArea) {
        if (!p)
            continue;
        int rx, ry;
        p->GetRegionIndex(rx, ry);
        int dx = rx - m_nFocusRegionX, dy = ry - m_nFocusRegionY;
        if (dx < -2 || dx > 2 || dy < -1 || dy > 1) {
            p->LeaveProcessArea();
            if (!bFullReset && g_pGameWorld) {
                // Region (2, 3) gives 0x5000000002000003. The casts to 32 bits keep a negative
                // index from spreading its sign over the upper bits. A full reset skips this, as
                // ClearMapLayers below empties the layers at once.
                const uint64_t uTag = 0x5000000000000000ull | static_cast<uint64_t>(static_cast<uint32_t>(rx)) << 24 |
                                      static_cast<uint32_t>(ry);
                g_pGameWorld->RemoveBuildingNodeChildren(uTag);
                char szName[48];
                t_snprintf(szName, sizeof(szName), "%d-%d-dimian", rx, ry);
                g_pGameWorld->RemoveMapLayerChild(szName);
            }
        }
        p = nullptr;
    }
    if (bFullReset && g_pGameWorld)
        g_pGameWorld->ClearMapLayers();
    Lock region(m_RegionLock);
    int n = m_nLoadingIndex < 0 ? W::CELLS : m_nLoadingIndex;
    for (int i = 0; i < n; ++i) {
        KScenePlaceRegionC *p = m_pLoadOrder[i];
        int rx, ry;
        p->GetRegionIndex(rx, ry);
        int dx = rx - m_nFocusRegionX, dy = ry - m_nFocusRegionY;
        if (dx < -2 || dx > 2 || dy < -1 || dy > 1)
            continue;
        KSPRegionGroundImage *pImage = p->GetGroundImage();
        p->EnterProcessArea(pImage ? pImage : GetFreeGroundImage());
        m_pProcessArea[(dy + 1) * 5 + dx + 2] = p;
    }
    // The cast turns -1, a fully loaded window, into the largest unsigned value, so it passes as
    // well. With fewer than 25 regions loaded, the request is left to ARegionLoaded.
    if (static_cast<unsigned>(m_nLoadingIndex) > 24)
        m_bPreprocess = 1;
}

void KScenePlaceC::RaiseRefresh() {
    Lock tree(m_TreeLock);
    Lock region(m_RegionLock);
    if (m_bOpen)
        m_bPreprocess = 1;
}

// The wait holds no lock, because the loader needs the tree and region locks to finish the regions
// waited for. It gives up after 30 seconds.
void KScenePlaceC::Breathe() {
    // One wait: after the first load of a place the event stays signalled.
    if (m_bLoadingStatus.load())
        m_LoadedEvent.Wait(30000);
    bool bPreprocess;
    {
        Lock tree(m_TreeLock);
        bPreprocess = m_bPreprocess != 0;
        // Cleared before the rebuild, so a request the loader raises meanwhile survives until the
        // next call.
        m_bPreprocess = 0;
    }
    if (bPreprocess)
        Preprocess();
    {
        Lock tree(m_TreeLock);
        m_Tree.Breathe();
    }
    PreLoadProcess();
    g_pAutoPlay->RobotActivate();
}

// Records are reused in place, so the pointer must not be kept across a focus move or a close.
KScenePlaceRegionC *KScenePlaceC::GetLoadedRegion(int nRegionX, int nRegionY) {
    Lock region(m_RegionLock);
    if (!m_bOpen)
        return nullptr;
    int n = m_nLoadingIndex < 0 ? W::CELLS : m_nLoadingIndex;
    for (int i = 0; i < n; ++i) {
        int rx, ry;
        m_pLoadOrder[i]->GetRegionIndex(rx, ry);
        if (rx == nRegionX && ry == nRegionY)
            return m_pLoadOrder[i];
    }
    return nullptr;
}

// Call with the tree lock held; null also when the region is near but not loaded yet. Negative
// positions are refused first, since -100 / 512 is 0 and would pass for region 0. With focus
// region (10, 10), position (5700, 9300) is in region (11, 9), slot 3.
KScenePlaceRegionC *KScenePlaceC::ProcessRegionAt(int nX, int nY) const {
    if (nX < 0 || nY < 0)
        return nullptr;
    int dx = nX / 512 - m_nFocusRegionX, dy = nY / 1024 - m_nFocusRegionY;
    if (dx < -2 || dx > 2 || dy < -1 || dy > 1)
        return nullptr;
    return m_pProcessArea[(dy + 1) * 5 + dx + 2];
}

int KScenePlaceC::GetTrapInfo(int nX, int nY) {
    Lock tree(m_TreeLock);
    KScenePlaceRegionC *p = ProcessRegionAt(nX, nY);
    return p ? p->GetTrapInfo(nX, nY) : 0;
}

// Outside the loaded process area the answer is 1, unlike the 0 of GetTrapInfo, so ground not yet
// loaded does not read as 0.
int KScenePlaceC::GetObstacleInfo(int nX, int nY) {
    Lock tree(m_TreeLock);
    KScenePlaceRegionC *p = ProcessRegionAt(nX, nY);
    return p ? p->GetObstacleInfo(nX, nY) : 1;
}

// False when the region is not in the process area; the change is not kept for when it loads.
bool KScenePlaceC::AddObstacle(int nX, int nY, int nKind) {
    Lock tree(m_TreeLock);
    KScenePlaceRegionC *p = ProcessRegionAt(nX, nY);
    return p ? p->AddObstacle(nX, nY, nKind) : false;
}

KScenePlaceRegionC *KScenePlaceC::GetProcessSlot(int nSlot) {
    Lock tree(m_TreeLock);
    return nSlot >= 0 && nSlot < PROCESS_AREA ? m_pProcessArea[nSlot] : nullptr;
}

int KScenePlaceC::GetObstacleInfoMin(int nX, int nY, int nFineX, int nFineY) {
    Lock tree(m_TreeLock);
    KScenePlaceRegionC *p = ProcessRegionAt(nX, nY);
    return p ? p->GetObstacleInfoMin(nX, nY, nFineX, nFineY) : 1;
}

bool KScenePlaceC::ClearObstacle(int nX, int nY) {
    Lock tree(m_TreeLock);
    KScenePlaceRegionC *p = ProcessRegionAt(nX, nY);
    return p ? p->ClearObstacle(nX, nY) : false;
}

bool KScenePlaceC::LoadObstacle(int nMapId, int nUnused, int nCellX, int nCellY) {
    return g_MapObstacleMgr.LoadMapObstacle(nMapId, nUnused, nCellX, nCellY);
}

bool KScenePlaceC::FillObstacle(ObstacleMapEntry *pEntry, int nCellX, int nCellY) {
    return g_FillObstacle(pEntry, nCellX, nCellY);
}

// The buffer must hold PRELOAD_MAX pairs. Reading does not use up the request: it stays until the
// focus region changes or the place closes.
int KScenePlaceC::GetPreLoadRequest(int pPairs[KScenePlaceWindow::PRELOAD_MAX][2]) {
    Lock region(m_RegionLock);
    for (int i = 0; i < m_nPreLoadCount; ++i) {
        pPairs[i][0] = m_PreLoad[i][0];
        pPairs[i][1] = m_PreLoad[i][1];
    }
    return m_nPreLoadCount;
}
