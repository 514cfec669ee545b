/*
 * Keeps a window of region slots centred on the player's region and converts between map, cell and
 * screen positions. LoadMapC fills the slots, reusing those already loaded, and LinkNeighbours
 * then rebuilds the links that Walk follows for the barrier tests. Regions are found by id, so a
 * slot number says nothing about a region's place in the window; m_nCenterRegion and m_nNeighbour
 * hold that. The ChangeRegion methods move NPCs, objects and missiles between the slots' lists,
 * and a move of the player's NPC also re-centres the window. Screen conversions depend on the
 * origin LookAt last stored.
 */
#include "core/world/sub_world.h"

#include <cmath>
#include <cstring>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/direction.h"
#include "core/world/game_world.h"
#include "core/world/obj.h"
#include "core/world/scene_place_if.h"
#include "core/world/world_profile.h"
#include "platform/engine/director.h"

KSubWorld *SubWorld = nullptr;

namespace {

enum { FINE_PER_UNIT_SHIFT = 10, MAP_LIST_VALUE_MAX = 128 };

// Used by the float conversions, while the integer ones use 887/1024, about 0.8662, so the two can
// differ slightly.
const double kCos30 = 0.866025403784439;

// Height lift on the screen: 887/1024 of z, the shift flooring negative products.
int Lift(int z) {
    // The 64-bit product keeps a large z from overflowing. A z of 100 gives 88700 >> 10 = 86, and
    // -100 gives -87.
    return static_cast<int>(static_cast<int64_t>(z) * 887 >> 10);
}

} // namespace

KSubWorld::KSubWorld() {
    for (int &n : m_nNeighbour)
        n = -1;
    // 16 by 32 cells of 32 units make a region 512 wide and 1024 high in map units.
    SetGeometry(16, 32, 32, 32);
}

void KSubWorld::SetGeometry(int nRegionWidth, int nRegionHeight, int nCellWidth, int nCellHeight) {
    m_nWorldRegionWidth = 3;
    m_nWorldRegionHeight = 3;
    m_nTotalRegion = MAX_REGION;
    m_nRegionWidth = nRegionWidth;
    m_nRegionHeight = nRegionHeight;
    m_nCellWidth = nCellWidth;
    m_nCellHeight = nCellHeight;
}

// Guards the divisions by cell and region size in Mps2Map and the barrier tests.
bool KSubWorld::GeometrySet() const {
    return m_nRegionWidth && m_nRegionHeight && m_nCellWidth && m_nCellHeight && m_nWorldRegionWidth &&
           m_nWorldRegionHeight && m_nTotalRegion;
}

// 0 means no NPC, so callers can use the result as a condition; it covers missing tables and an
// index outside 1..MAX_NPC - 1.
int KSubWorld::PlayerNpc() const {
    if (!Player || !Npc)
        return 0;
    int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return n > 0 && n < MAX_NPC ? n : 0;
}

// The objects are loaded with m_szMapPath, so LoadMapC must set the path before it fills a slot.
void KSubWorld::LoadRegion(int nSlot, int nRegionX, int nRegionY) {
    KRegion &r = m_Region[nSlot];
    r.Load(nRegionX, nRegionY);
    r.m_nIndex = nSlot;
    r.Init(m_nRegionWidth, m_nRegionHeight);
    r.LoadObjectC(0, nRegionX, nRegionY, m_szMapPath);
}

// A new map id closes the old map and looks up the new folder; the current id goes straight to
// re-centring. There the centre is reused when the window already holds it, and only the
// neighbours not found by id are loaded.
bool KSubWorld::LoadMapC(int nMapId, int nWorldId, int nRegionId, int nX, int nY, bool bClearOverlays) {
    if (!m_Region)
        m_Region.reset(new KRegion[MAX_REGION]);
    if (nMapId != m_nMapID) {
        // Close sets both ids to -1, so it has to run before the new ones are stored below.
        Close();
        g_pScenePlace->ClosePlace();
        // Cleared first, so a list that fails to load or has no entry leaves an empty path and not
        // the old map's.
        m_szMapPath[0] = 0;
        g_SetFilePath("/");
        KIniFile ini;
        if (ini.Load("\\settings\\MapList.ini")) {
            char szKey[16];
            t_sprintf(szKey, "%d", nMapId);
            char szFolder[MAP_LIST_VALUE_MAX];
            ini.GetString("List", szKey, "", szFolder, sizeof(szFolder));
            szFolder[sizeof(szFolder) - 1] = 0;
            if (szFolder[0])
                t_snprintf(m_szMapPath, sizeof(m_szMapPath), "maps\\%s", szFolder);
        }
        m_SubWorldID = nWorldId;
        m_nMapID = nMapId;
        g_pScenePlace->LoadMap(nMapId);
        g_pScenePlace->OpenPlace(nMapId);
        if (Player)
            Player[CLIENT_PLAYER_INDEX].StopAutoPath("ChangeMap");
        SetGeometry(16, 32, 32, 32);
        // The slot stored in the player's NPC belonged to the map just closed.
        if (int n = PlayerNpc())
            Npc[n].m_RegionIndex = -1;
    }

    // The id holds x in its low 16 bits and y above them: 0x00050003 is region x 3, y 5.
    const int nRegionX = nRegionId & 0xFFFF;
    const int nRegionY = nRegionId >> 16;
    int nCenter = FindRegion(nRegionId);
    if (nCenter < 0) {
        // A region outside the window is loaded over the previous centre's slot.
        nCenter = m_nCenterRegion >= 0 && m_nCenterRegion < MAX_REGION ? m_nCenterRegion : 0;
        LoadRegion(nCenter, nRegionX, nRegionY);
        // The position is passed in 32-unit cells: x = 1000 becomes 31.
        g_pScenePlace->LoadObstacle(nWorldId, nX / 32, nY / 32);
    }
    KRegion &centre = m_Region[nCenter];
    // The record's m_nRegionX and m_nRegionY are the region's origin in map units, as NewMap2Mps
    // uses them, unlike the region numbers in the locals of similar name.
    g_pScenePlace->SetFocusPosition(centre.m_nRegionX, centre.m_nRegionY, 0, bClearOverlays);
    m_nCenterRegion = nCenter;

    for (int k = 0; k < REGION_NEIGHBOUR_COUNT; ++k) {
        int nSlot = FindRegion(centre.m_nConRegionID[k]);
        if (nSlot < 0) {
            nSlot = FindFreeRegion(nRegionX, nRegionY);
            if (nSlot >= 0)
                LoadRegion(nSlot, nRegionX + g_nRegionNeighbourDx[k], nRegionY + g_nRegionNeighbourDy[k]);
        }
        m_nNeighbour[k] = nSlot;
        centre.m_nConRegion[k] = nSlot;
        centre.m_pConRegion[k] = nSlot >= 0 ? &m_Region[nSlot] : nullptr;
    }
    // Has to follow the loop, because it reads the finished m_nNeighbour.
    LinkNeighbours();
    return true;
}

// Links the neighbours to one another by adding offsets: from the neighbour at (-1, 0), a step of
// (1, 0) gives (0, 0), the centre. Sums outside -1..1 lie beyond the window and get slot -1 and a
// null pointer. Without this, a slot kept from the previous window would still have its old links.
void KSubWorld::LinkNeighbours() {
    auto slotAt = [this](int a, int b) {
        if (a == 0 && b == 0)
            return m_nCenterRegion;
        for (int k = 0; k < REGION_NEIGHBOUR_COUNT; ++k)
            if (g_nRegionNeighbourDx[k] == a && g_nRegionNeighbourDy[k] == b)
                return m_nNeighbour[k];
        return -1;
    };
    for (int k = 0; k < REGION_NEIGHBOUR_COUNT; ++k) {
        if (m_nNeighbour[k] < 0)
            continue;
        KRegion &r = m_Region[m_nNeighbour[k]];
        for (int j = 0; j < REGION_NEIGHBOUR_COUNT; ++j) {
            int a = g_nRegionNeighbourDx[k] + g_nRegionNeighbourDx[j];
            int b = g_nRegionNeighbourDy[k] + g_nRegionNeighbourDy[j];
            int nSlot = a >= -1 && a <= 1 && b >= -1 && b <= 1 ? slotAt(a, b) : -1;
            r.m_nConRegion[j] = nSlot;
            r.m_pConRegion[j] = nSlot >= 0 ? &m_Region[nSlot] : nullptr;
        }
    }
}

void KSubWorld::Activate() {
    if (m_SubWorldID < 0)
        return;
    // The frame count advances while a world id is set, even before the first region array exists.
    ++m_dwCurrentTime;
    if (!m_Region)
        return;
    // The profiler gets one sample per region section and frame, summed over the window.
    const bool bProfile = g_WorldProfileOn();
    double sectionMs[3] = {0, 0, 0};
    for (int i = 0; i < MAX_REGION; ++i)
        m_Region[i].NewRegActivate(sectionMs);
    // Relies on the three region sections having consecutive ids in the order of sectionMs.
    if (bProfile)
        for (int i = 0; i < 3; ++i)
            g_WorldProfileSample(PERF_SECTION_REGION_NPC + i, sectionMs[i]);
}

// Keeps the slot array for the next map. The map path, the centre slot and the frame counter also
// stay as they are.
void KSubWorld::Close() {
    if (m_Region)
        for (int i = 0; i < MAX_REGION; ++i)
            m_Region[i].Close();
    for (int &n : m_nNeighbour)
        n = -1;
    m_SubWorldID = -1;
    m_nMapID = -1;
}

int KSubWorld::FindRegion(int nRegionId) const {
    // An empty slot has the id -1, so searching for -1 would report a free slot as a match.
    if (!m_Region || nRegionId == -1)
        return -1;
    for (int i = 0; i < MAX_REGION; ++i)
        if (m_Region[i].m_RegionID == nRegionId)
            return i;
    return -1;
}

// Takes the first slot that is empty or whose region lies more than one step, diagonals included,
// from the given one. Around (5, 5), region (6, 6) gives 1 + 1 = 2 and is kept, while (7, 5) gives
// 4 and may be replaced. For region (0, 0) only an empty slot will do. Returns -1 when no slot
// qualifies.
int KSubWorld::FindFreeRegion(int nRegionX, int nRegionY) const {
    if (!m_Region)
        return -1;
    for (int i = 0; i < MAX_REGION; ++i) {
        const int nId = m_Region[i].m_RegionID;
        if (nId == -1)
            return i;
        if (nRegionX == 0 && nRegionY == 0)
            continue;
        // A difference can reach 65535, whose square does not fit in a signed 32-bit integer.
        const int64_t dx = (nId & 0xFFFF) - nRegionX;
        const int64_t dy = (nId >> 16) - nRegionY;
        if (dx * dx + dy * dy > 2)
            return i;
    }
    return -1;
}

// Puts the map point in the middle of the visible area, halving map y and lifting by the height.
// With a view of 1280 by 720, the point (1000, 2000, 0) gives the origin (360, 640).
void KSubWorld::LookAt(int nX, int nY, int nZ) {
    const eng::Size &size = eng::Director::instance().visibleSize();
    m_nViewOriginX = static_cast<int>(static_cast<float>(nX) - size.width * 0.5f);
    m_nViewOriginY = static_cast<int>(static_cast<float>(nY / 2 - Lift(nZ)) - size.height * 0.5f);
}

// The height is ignored: the view is centred on the ground point at z = 0.
void KSubWorld::SetFocusPosition(int nX, int nY, int) {
    LookAt(nX, nY, 0);
}

void KSubWorld::GetMpsByLocalPosition(int &x, int &y, int z) const {
    x = x + m_nViewOriginX;
    // Undoes the halving of map y, so an odd y does not survive the round trip: 101 comes back as
    // 100. The shift is done unsigned because the sum may be negative.
    y = static_cast<int>(static_cast<unsigned int>(y + m_nViewOriginY + Lift(z)) << 1);
}

void KSubWorld::GetMpsByLocalPositionF(float &x, float &y, float z) const {
    x = x + static_cast<float>(m_nViewOriginX);
    y = static_cast<float>(2 * (z * kCos30 + static_cast<double>(static_cast<float>(m_nViewOriginY) + y)));
}

void KSubWorld::GetLocalPositionByMps(int &x, int &y, int z) const {
    x = x - m_nViewOriginX;
    y = y / 2 - m_nViewOriginY - Lift(z);
}

// Keeps the half that the integer version drops: y = 101 counts as 50.5 before the origin and the
// lift are taken off.
void KSubWorld::GetLocalPositionByMpsF(float &x, float &y, float z) const {
    x = x - static_cast<float>(m_nViewOriginX);
    y = static_cast<float>(static_cast<double>(y * 0.5f - static_cast<float>(m_nViewOriginY)) - z * kCos30);
}

// Here z is also an output: it returns half of map y plus the lift, without the view origin. For y
// = 200 and z = 100 the lift is 86, so y becomes 14 minus the origin and z becomes 186. The shift
// floors a negative odd y, where GetLocalPositionByMps rounds toward zero.
void KSubWorld::GetLocalPositionByMps2(int &x, int &y, int &z) const {
    x = x - m_nViewOriginX;
    const int k = Lift(z);
    const int half = y >> 1;
    y = half - k - m_nViewOriginY;
    z = half + k;
}

// Fine offsets count 1/1024 of a map unit: cell 3 with fine 2048 lies 3 * 32 + 2 = 98 units from
// the region's edge. An invalid slot gives (0, 0), and either output may be null.
void KSubWorld::NewMap2Mps(int nSlot, int nCellX, int nCellY, int nFineX, int nFineY, int *pX, int *pY) const {
    int x = 0, y = 0;
    if (ValidSlot(nSlot)) {
        x = m_Region[nSlot].m_nRegionX + nCellX * m_nCellWidth + (nFineX >> FINE_PER_UNIT_SHIFT);
        y = m_Region[nSlot].m_nRegionY + nCellY * m_nCellHeight + (nFineY >> FINE_PER_UNIT_SHIFT);
    }
    if (pX)
        *pX = x;
    if (pY)
        *pY = y;
}

// Unset geometry leaves the outputs untouched; a region outside the window gives slot -1 and
// zeros. For x = 1000 the region number is 1000 / 512 = 1, and with that region starting at 512
// the remaining 488 units are cell 15 and fine 8 << 10 = 8192.
void KSubWorld::Mps2Map(int nX, int nY, int *pSlot, int *pCellX, int *pCellY, int *pFineX, int *pFineY) const {
    if (!GeometrySet())
        return;
    const int nRegionW = m_nRegionWidth * m_nCellWidth;
    const int nRegionH = m_nRegionHeight * m_nCellHeight;
    const int nSlot = FindRegion(g_MakeRegionId(nX / nRegionW, nY / nRegionH));
    int cx = 0, cy = 0, fx = 0, fy = 0;
    if (nSlot >= 0) {
        const int dx = nX - m_Region[nSlot].m_nRegionX;
        const int dy = nY - m_Region[nSlot].m_nRegionY;
        cx = dx / m_nCellWidth;
        cy = dy / m_nCellHeight;
        fx = (dx % m_nCellWidth) << FINE_PER_UNIT_SHIFT;
        fy = (dy % m_nCellHeight) << FINE_PER_UNIT_SHIFT;
    }
    if (pSlot)
        *pSlot = nSlot;
    if (pCellX)
        *pCellX = cx;
    if (pCellY)
        *pCellY = cy;
    if (pFineX)
        *pFineX = fx;
    if (pFineY)
        *pFineY = fy;
}

// Adds a step to the position passed in, so the caller must set it beforehand. The mask wraps the
// direction: 64 becomes 0 and -1 becomes 63.
void KSubWorld::GetMps(int *pX, int *pY, int nDistance, int nDirection) {
    const int d = nDirection & 63;
    if (pX)
        *pX += static_cast<int>(static_cast<int64_t>(nDistance) * g_nCos[d] >> 10);
    if (pY)
        *pY += static_cast<int>(static_cast<int64_t>(nDistance) * g_nSin[d] >> 10);
}

// Subtracting in double avoids integer overflow for far points. The result is cut to a whole
// number: offsets of 1 and 1 give 1.
int KSubWorld::GetDistance(int nX1, int nY1, int nX2, int nY2) {
    const double dx = static_cast<double>(nX2) - nX1;
    const double dy = static_cast<double>(nY2) - nY1;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// 255 is the answer for a point whose region is not in the window, so callers see it as an
// obstacle value and not as an error code.
int KSubWorld::TestBarrier(int nX, int nY) const {
    if (!GeometrySet())
        return 255;
    const int nSlot =
        FindRegion(g_MakeRegionId(nX / (m_nRegionWidth * m_nCellWidth), nY / (m_nRegionHeight * m_nCellHeight)));
    if (nSlot < 0)
        return 255;
    const int nValue = g_pScenePlace->GetObstacleInfo(nX, nY) & 0xFF;
    return nValue ? nValue : 0;
}

// Carries the fine offset into the cell and the cell into the region, once per axis, so a step
// must be shorter than one cell. With 32-unit cells a cell is 32768 fine units: 32000 + 1000 moves
// to the next cell with 232 left. The arguments may already be changed when it returns false.
bool KSubWorld::Walk(int &nSlot, int &nCellX, int &nCellY, int &nFineX, int &nFineY, int nDFineX, int nDFineY) const {
    const int nCellFineX = m_nCellWidth << FINE_PER_UNIT_SHIFT;
    const int nCellFineY = m_nCellHeight << FINE_PER_UNIT_SHIFT;
    nFineX += nDFineX;
    if (nFineX < 0) {
        --nCellX;
        nFineX += nCellFineX;
    } else if (nFineX >= nCellFineX) {
        ++nCellX;
        nFineX -= nCellFineX;
    }
    nFineY += nDFineY;
    if (nFineY < 0) {
        --nCellY;
        nFineY += nCellFineY;
    } else if (nFineY >= nCellFineY) {
        ++nCellY;
        nFineY -= nCellFineY;
    }
    if (nCellX < 0) {
        nSlot = m_Region[nSlot].m_nConRegion[REGION_NEIGHBOUR_LEFT];
        nCellX += m_nRegionWidth;
    } else if (nCellX >= m_nRegionWidth) {
        nSlot = m_Region[nSlot].m_nConRegion[REGION_NEIGHBOUR_RIGHT];
        nCellX -= m_nRegionWidth;
    }
    // The sideways step may have left the window, and the slot indexes m_Region again for the
    // vertical step. A diagonal crossing therefore goes through the sideways neighbour.
    if (nSlot < 0 || nSlot >= MAX_REGION)
        return false;
    if (nCellY < 0) {
        nSlot = m_Region[nSlot].m_nConRegion[REGION_NEIGHBOUR_UP];
        nCellY += m_nRegionHeight;
    } else if (nCellY >= m_nRegionHeight) {
        nSlot = m_Region[nSlot].m_nConRegion[REGION_NEIGHBOUR_DOWN];
        nCellY -= m_nRegionHeight;
    }
    return nSlot >= 0 && nSlot < MAX_REGION;
}

// The position is taken by value, so Walk can move it without moving the caller's.
int KSubWorld::TestBarrier(int nSlot, int nCellX, int nCellY, int nFineX, int nFineY, int nDFineX, int nDFineY) const {
    if (!ValidSlot(nSlot) || !GeometrySet() || m_Region[nSlot].m_RegionID == -1)
        return 255;
    if (!Walk(nSlot, nCellX, nCellY, nFineX, nFineY, nDFineX, nDFineY))
        return 255;
    int x = 0, y = 0;
    NewMap2Mps(nSlot, nCellX, nCellY, nFineX, nFineY, &x, &y);
    return g_pScenePlace->GetObstacleInfo(x, y) & 0xFF;
}

int KSubWorld::TestBarrierMin(int nSlot, int nCellX, int nCellY, int nFineX, int nFineY, int nDFineX, int nDFineY,
                              int nFlag) const {
    if (!ValidSlot(nSlot) || !GeometrySet() || m_Region[nSlot].m_RegionID == -1)
        return 255;
    const int nOldSlot = nSlot, nOldX = nCellX, nOldY = nCellY;
    if (!Walk(nSlot, nCellX, nCellY, nFineX, nFineY, nDFineX, nDFineY))
        return 255;
    int x = 0, y = 0;
    NewMap2Mps(nSlot, nCellX, nCellY, nFineX, nFineY, &x, &y);
    // NewMap2Mps drops the low 10 bits of the fine offsets, so they are passed separately: fine
    // 2058 is 2 units and a rest of 10.
    const int nValue = g_pScenePlace->GetObstacleInfoMin(x, y, nFineX & 0x3FF, nFineY & 0x3FF) & 0xFF;
    // An obstacle value takes precedence, and a step that stays in its own cell skips the region's
    // own barrier check.
    if (nValue || (nSlot == nOldSlot && nCellX == nOldX && nCellY == nOldY))
        return nValue;
    return m_Region[nSlot].GetBarrierMin(nCellX, nCellY, nFineX, nFineY, nFlag);
}

// Unlike TestBarrier, this neither checks the window nor masks the value to a byte.
int KSubWorld::GetBarrier(int nX, int nY) const {
    return g_pScenePlace->GetObstacleInfo(nX, nY);
}

int KSubWorld::GetTrap(int nX, int nY) const {
    return g_pScenePlace->GetTrapInfo(nX, nY);
}

// Takes region ids, where the object and missile versions take slots. A source of -1 places the
// NPC for the first time, and only in a region the window already holds.
void KSubWorld::NpcChangeRegion(int nFromRegionId, int nToRegionId, int n, bool bClearOverlays) {
    if (!Npc || n <= 0 || n >= MAX_NPC || !m_Region)
        return;
    KNpc &npc = Npc[n];
    const int nTo = FindRegion(nToRegionId);
    if (nFromRegionId == -1) {
        if (nTo < 0)
            return;
        m_Region[nTo].AddNpc(n);
        npc.m_RegionId = nToRegionId;
        npc.m_RegionIndex = nTo;
        if (bClearOverlays && g_pGameWorld)
            g_pGameWorld->ClearMapLayers();
        g_pScenePlace->SetPaintEnabled(true);
        return;
    }
    const int nFrom = FindRegion(nFromRegionId);
    if (nFrom >= 0)
        m_Region[nFrom].RemoveNpc(n, nTo >= 0);
    const bool bPlayer = PlayerNpc() == n;
    if (nTo >= 0) {
        m_Region[nTo].AddNpc(n);
        if (bPlayer) {
            int x = 0, y = 0;
            npc.GetMpsPos(&x, &y);
            // With the current map id this only re-centres. The target is found as the new centre
            // and not reloaded, so the NPC added above stays in its list.
            LoadMapC(m_nMapID, m_SubWorldID, nToRegionId, x, y, bClearOverlays);
        }
        npc.m_RegionId = nToRegionId;
        npc.m_RegionIndex = FindRegion(nToRegionId);
    } else if (bPlayer) {
        int x = 0, y = 0;
        npc.GetMpsPos(&x, &y);
        // The player's target is outside the window, so it must be loaded before there is a slot
        // to add the NPC to.
        LoadMapC(m_nMapID, m_SubWorldID, nToRegionId, x, y, bClearOverlays);
        const int nNow = FindRegion(nToRegionId);
        if (nNow >= 0) {
            m_Region[nNow].AddNpc(n);
            npc.m_RegionId = nToRegionId;
            npc.m_RegionIndex = nNow;
        }
    }
    g_pScenePlace->SetPaintEnabled(true);
}

// A source of -1 adds the object and a target of -1 removes it; an index of 0 or less is refused.
void KSubWorld::ObjChangeRegion(int nFromSlot, int nToSlot, int n) {
    if (!Object || n <= 0 || n >= MAX_OBJECT || !m_Region)
        return;
    if (nFromSlot >= MAX_REGION || nToSlot >= MAX_REGION || nFromSlot < -1 || nToSlot < -1)
        return;
    if (nToSlot == -1) {
        if (nFromSlot >= 0)
            m_Region[nFromSlot].RemoveObj(n);
        return;
    }
    if (nFromSlot == -1) {
        m_Region[nToSlot].AddObj(n);
        return;
    }
    KIndexNode *pNode = m_Region[nFromSlot].GetObjNode(n);
    if (!pNode)
        return;
    // The same node is reused, so it must leave the old list before it joins the new one.
    pNode->Remove();
    m_Region[nToSlot].m_ObjList.AddTail(pNode);
}

void KSubWorld::MissleChangeRegion(int nFromSlot, int nToSlot, int n) {
    if (!Missle || n <= 0 || n >= MAX_MISSLE || !m_Region)
        return;
    if (nFromSlot >= MAX_REGION || nToSlot >= MAX_REGION || nFromSlot < -1 || nToSlot < -1)
        return;
    if (nFromSlot == -1) {
        if (nToSlot >= 0)
            m_Region[nToSlot].AddMissle(n);
        return;
    }
    m_Region[nFromSlot].RemoveMissle(n);
    // A missile without a target slot is removed from the missile set too, not just from its
    // region.
    if (nToSlot == -1)
        MissleSet.Remove(n);
    else
        m_Region[nToSlot].AddMissle(n);
}

// Raises m_nActive in the region and its linked neighbours, but only if the region accepted the
// player.
void KSubWorld::AddPlayer(int nSlot, int nPlayerIndex) {
    if (!ValidSlot(nSlot) || !m_Region[nSlot].AddPlayer(nPlayerIndex))
        return;
    KRegion &r = m_Region[nSlot];
    ++r.m_nActive;
    for (KRegion *p : r.m_pConRegion)
        if (p)
            ++p->m_nActive;
}

// Lowers the counts through the links as they are now, which may differ from those AddPlayer used,
// so each count stops at 0.
void KSubWorld::RemovePlayer(int nSlot, int nPlayerIndex) {
    if (!ValidSlot(nSlot) || !m_Region[nSlot].RemovePlayer(nPlayerIndex))
        return;
    KRegion &r = m_Region[nSlot];
    if (r.m_nActive > 0)
        --r.m_nActive;
    for (KRegion *p : r.m_pConRegion)
        if (p && p->m_nActive > 0)
            --p->m_nActive;
}
