/*
 * Runs the life of one ground object: state changes, the per-frame step, drawing, sound, distance
 * and removal. Activate checks the record, lets StepKind animate or age it by kind, then moves its
 * leaf in the paint-order tree to the current map position, while Draw fills m_Image from the
 * picture of the current phase. CountDown ends bodies, items and money through Remove, which takes
 * the object out of the scene, its region and then the pool. The record can therefore be released
 * inside its own step, and its fields must not be used once StepKind has returned false.
 */
#include "core/world/obj.h"

#include <cstring>

#include "base/file_path.h"
#include "base/random.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_option.h"
#include "core/world/game_world.h"
#include "core/world/obj_set.h"
#include "core/world/scene_place_if.h"
#include "core/world/sound.h"
#include "core/world/sub_world.h"

KObj *Object = nullptr;

const char *const g_szObjKindName[Obj_Kind_Num] = {
    "MapObj", "Body", "Box", "Item", "Money", "LoopSound", "RandSound", "Light", "Door", "Trap", "Prop", "Obstacle",
};

namespace {

enum {
    LEAF_KIND_OBJECT = 2, // runtime-object kind of the paint-order tree
    NODE_OBJECT = 6,      // ground-object node of the world layer
    LAYER_GROUND = 1,
    LAYER_OBJECT = 2,
    LAYER_TOP = 4,
    REMOVE_AFTER_LIFE = -53, // items and money go on the 54th frame after their life
    SHINE_CHANCE = 40,
    RAND_SOUND_CHANCE = 500,
};

// Index 0 counts as no NPC, and a pool that is not yet created makes every index invalid.
bool ValidNpc(int n) {
    return Npc && n > 0 && n < MAX_NPC;
}

} // namespace

KObj::KObj() {
    Release();
}

// Forgets m_uLeaf without telling the scene, so KObj::Remove takes the leaf out before the pool
// gets here.
void KObj::Release() {
    m_dwID = 0xFFFFFFFFu;
    m_nDataID = 0;
    m_nKind = 0;
    m_nIndex = 0;
    m_nBelongRegion = -1;
    m_nSubWorldID = 0;
    m_nRegionIdx = -1; // in no window slot
    m_nMapX = m_nMapY = 0;
    m_nOffX = m_nOffY = 0;
    m_nDir = 0;
    m_nState = 0;
    m_nLifeTime = 0;
    m_nOpenTimer = 0;
    m_nReserved = 0;
    m_nObstacleKind = 0;
    m_szName[0] = 0;
    std::memset(m_nItemInfo, 0, sizeof(m_nItemInfo));
    m_szImageName[0] = 0;
    m_szSoundName[0] = 0;
    m_cImage.Release();
    m_szImageDropName[0] = 0;
    m_cImageDrop.Release();
    m_nPhase = OBJ_PHASE_IDLE;
    m_Image = KRUImage();
    m_uLeaf = 0;
    m_nTableValue = 0;
    m_nHeight = 0;
    std::memset(m_btNameColor, 255, sizeof(m_btNameColor));
    m_bAlwaysShine = 0;
    m_Polygon.Clear();
    std::memset(m_btBar, 0, sizeof(m_btBar));
    m_bHidden = 0;
}

void KObj::SetIndex(int nIndex) {
    m_nIndex = nIndex < 0 ? 0 : nIndex;
}

void KObj::SetLifeTime(int nLifeTime) {
    m_nLifeTime = nLifeTime < 0 ? 0 : nLifeTime;
}

// An unchanged direction also returns 0 and leaves both pictures alone, so SetDir(0) on a fresh
// record does nothing.
int KObj::SetDir(int nDir) {
    if (nDir < 0 || nDir > 63 || nDir == m_nDir)
        return 0;
    m_nDir = nDir;
    m_cImage.SetCurDir64(nDir);
    m_cImageDrop.SetCurDir64(nDir);
    return 1;
}

// Takes a direction counted in the picture's own steps and scales it to 64: direction 3 of 8
// becomes 3 * 64 / 8 = 24. The total is raised to 1 first, as it is the divisor.
void KObj::SetImageDir(int nDir) {
    if (m_cImage.m_nTotalDir < 1)
        m_cImage.m_nTotalDir = 1;
    m_cImage.SetCurDir(nDir);
    SetDir(nDir * 64 / m_cImage.m_nTotalDir);
}

// Negative states are ignored. For doors and boxes, values above 1 are stored without opening or
// closing anything.
void KObj::SetState(int nState, int nPlaySound) {
    if (nState < 0)
        return;
    // Stored first, so the kind's own open and close below stay silent.
    m_nState = nState;
    if (m_nKind == Obj_Kind_Door) {
        if (nState == 0)
            DoorClose();
        else if (nState == 1)
            DoorOpen();
    } else if (m_nKind == Obj_Kind_Box) {
        if (nState == 0)
            BoxClose();
        else if (nState == 1)
            BoxOpen();
    } else if (m_nKind == Obj_Kind_Prop && nState == 1) {
        m_nOpenTimer = m_nLifeTime;
    }
    if (nPlaySound)
        PlaySound();
}

// Opening an open box restarts the timer but makes no sound; the sound belongs to the change of
// state.
void KObj::BoxOpen() {
    m_nOpenTimer = m_nLifeTime;
    if (m_nState != 1) {
        m_nState = 1;
        PlaySound();
    }
}

void KObj::BoxClose() {
    m_nOpenTimer = 0;
    if (m_nState != 0) {
        m_nState = 0;
        PlaySound();
    }
}

void KObj::DoorOpen() {
    if (m_nState != 1) {
        m_nState = 1;
        PlaySound();
    }
}

void KObj::DoorClose() {
    if (m_nState != 0) {
        m_nState = 0;
        PlaySound();
    }
}

// Derives the slot from the record's address; a KObj outside the pool gives -1 and so fails the
// check in Activate.
int KObj::OwnSlot() const {
    if (!Object || this < Object || this >= Object + MAX_OBJECT)
        return -1;
    return static_cast<int>(this - Object);
}

// Must hold before m_nRegionIdx is used as an index into m_Region.
bool KObj::InWindow() const {
    return SubWorld && SubWorld[0].m_Region && m_nSubWorldID == 0 && m_nRegionIdx >= 0 && m_nRegionIdx < MAX_REGION;
}

// Removes the object once its life has dropped to nLimit. A body with life 10 and limit 0 goes on
// its 10th step; an item with life 10 and limit -54 goes on its 64th. After false the record may
// already be released.
bool KObj::CountDown(int nLimit) {
    --m_nLifeTime;
    if (m_nLifeTime > nLimit)
        return true;
    Remove(false);
    return false;
}

bool KObj::StepItem(int &nLayers) {
    nLayers = LAYER_GROUND | LAYER_TOP;
    switch (m_nPhase) {
    case OBJ_PHASE_DROP:
        m_cImageDrop.GetNextFrame(false);
        if (m_cImageDrop.CheckEnd()) {
            m_nPhase = OBJ_PHASE_IDLE;
            // Draw changes from the drop picture to the main one here, so the image handle is
            // reset with the phase.
            m_Image.uImage = 0;
        }
        nLayers = LAYER_OBJECT | LAYER_TOP;
        break;
    case OBJ_PHASE_SHINE:
        m_cImage.GetNextFrame(false);
        if (m_cImage.CheckEnd())
            m_nPhase = OBJ_PHASE_IDLE;
        break;
    default:
        // A shine begun here shows its first advance on the next step; otherwise the picture is
        // held at the start of its direction.
        if (m_bAlwaysShine || g_Random(SHINE_CHANCE) == 0)
            m_nPhase = OBJ_PHASE_SHINE;
        else
            m_cImage.SetDirStart();
        break;
    }
    return CountDown(REMOVE_AFTER_LIFE - 1);
}

bool KObj::StepKind(int &nLayers) {
    nLayers = LAYER_OBJECT | LAYER_TOP;
    switch (m_nKind) {
    case Obj_Kind_MapObj:
    case Obj_Kind_Light:
    case Obj_Kind_Prop:
        if (m_nState == 0)
            m_cImage.GetNextFrame(true);
        return true;
    case Obj_Kind_Body:
        m_cImage.GetNextFrame(false);
        nLayers = LAYER_GROUND | LAYER_TOP;
        return CountDown(0);
    case Obj_Kind_Box:
    case Obj_Kind_Door:
        // Open steps forward and closed steps backward, so one frame sequence serves for both
        // movements.
        if (m_nState != 0)
            m_cImage.GetNextFrame(false);
        else
            m_cImage.GetPrevFrame(false);
        return true;
    case Obj_Kind_Item:
        return StepItem(nLayers);
    case Obj_Kind_Money:
        m_cImage.GetNextFrame(true);
        nLayers = LAYER_GROUND | LAYER_TOP;
        return CountDown(REMOVE_AFTER_LIFE - 1);
    case Obj_Kind_LoopSound:
        PlayLoopSound();
        return true;
    case Obj_Kind_RandSound:
        PlayRandSound();
        return true;
    default: // traps and obstacles stand still
        return true;
    }
}

bool KObj::Activate() {
    const int nSlot = OwnSlot();
    // A released record in slot 5 has index 0 and fails here, while slot 0 matches its index and
    // leaves at the next test without a step.
    if (m_nKind < 0 || m_nKind >= Obj_Kind_Num || m_nIndex != nSlot) {
        // Nothing else will ever move this leaf again.
        if (m_uLeaf)
            g_pScenePlace->RemoveObject(LEAF_KIND_OBJECT, m_nIndex, m_uLeaf);
        return false;
    }
    if (m_nIndex < 1)
        return true;
    int nLayers = 0;
    // The object has just removed itself; moving its leaf now would work on a released record.
    if (!StepKind(nLayers))
        return true;
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    g_pScenePlace->MoveObject(LEAF_KIND_OBJECT, m_nIndex, x, y, 0, m_uLeaf, nLayers);
    return true;
}

void KObj::Remove(bool bSound, bool bKeepSlot) {
    // A free slot has nothing left to remove; a second removal must not touch the next owner.
    if (m_nIndex < 1)
        return;
    if (bSound && m_nKind == Obj_Kind_Money)
        PlaySound();
    m_Image.uImage = 0;
    if (g_pGameWorld)
        g_pGameWorld->MoveObject(NODE_OBJECT, m_nIndex, 0, true, 0, 0, 0);
    g_pScenePlace->RemoveObject(LEAF_KIND_OBJECT, m_nIndex, m_uLeaf);
    // ObjSet.Remove releases this record and zeroes m_nIndex, so the slot number is copied first.
    // With bKeepSlot the object leaves the scene but stays in its region and in the pool.
    const int n = m_nIndex;
    if (n >= MAX_OBJECT || bKeepSlot)
        return;
    // The region goes first, because the release below sets m_nRegionIdx to -1 and the region
    // could no longer be found.
    if (InWindow())
        SubWorld[0].m_Region[m_nRegionIdx].RemoveObj(n);
    ObjSet.Remove(n);
}

void KObj::Draw() {
    if (m_nIndex < 1 || m_cImage.m_nTotalFrame <= 0 || !m_cImage.m_szName[0] || m_bHidden || !InWindow() ||
        !g_pGameWorld)
        return;
    // Stays null for kinds other than items, money and props, which are drawn without a name.
    const char *pName = nullptr;
    if (m_nKind == Obj_Kind_Item || m_nKind == Obj_Kind_Money) {
        pName = m_szName;
    } else if (m_nKind == Obj_Kind_Prop) {
        if (m_nState != 0)
            return;
        pName = m_szName;
    }
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    const KSprControl &c = (m_nKind == Obj_Kind_Item && m_nPhase == OBJ_PHASE_DROP) ? m_cImageDrop : m_cImage;
    m_Image.oPosition.nX = x;
    m_Image.oPosition.nY = y;
    m_Image.oPosition.nZ = 0;
    // Keeps the low 24 bits and forces the top byte to full: 0x00123456 becomes 0xFF123456.
    m_Image.Color = (m_Image.Color & 0x00FFFFFFu) | 0xFF000000u;
    m_Image.nType = 0;
    m_Image.nPoints = 1;
    m_Image.bRenderFlag = 1;
    m_Image.nISPosition = -1;
    m_Image.nFrame = static_cast<int16_t>(c.m_nCurFrame);
    std::memcpy(m_Image.szImage, c.m_szName, sizeof(m_Image.szImage));
    m_Image.szImage[sizeof(m_Image.szImage) - 1] = 0;
    g_pGameWorld->DrawPrimitives_Obj(m_nIndex, 0, &m_Image, 0, 0, 1, 0, m_btNameColor[0], m_btNameColor[1],
                                     m_btNameColor[2], pName);
}

void KObj::PlaySound() {
    if (GetCoreOption(CORE_OPTION_EFFECT_VOLUME) == 0 || !m_szSoundName[0] || !g_pSound || m_PreDownloadDirPath.empty())
        return;
    g_PlayEffect(m_szSoundName, false, false);
}

void KObj::PlayRandSound() {
    if (g_Random(RAND_SOUND_CHANCE) == 0)
        PlaySound();
}

int KObj::GetItemInfo(int nPos) const {
    return nPos >= 0 && nPos < OBJ_ITEM_INFO_COUNT ? m_nItemInfo[nPos] : 0;
}

// Objects of another sub world report (0, 0); just this fallback accepts null pointers itself.
void KObj::GetMpsPos(int *pX, int *pY) const {
    if (SubWorld && m_nSubWorldID == 0) {
        SubWorld[0].NewMap2Mps(m_nRegionIdx, m_nMapX, m_nMapY, m_nOffX, m_nOffY, pX, pY);
        return;
    }
    if (pX)
        *pX = 0;
    if (pY)
        *pY = 0;
}

// Gives 0xFFFFFFFF when there is no distance to measure, so real distances are capped one below
// it. Within one region the cells suffice: 2 cells across and 1 down, with equal fine offsets,
// give 64 and 32, so 4096 + 1024 = 5120. Across regions cell numbers are not comparable and both
// positions are converted to map points.
uint32_t KObj::GetDistanceSquare(int nNpcIndex) const {
    if (!ValidNpc(nNpcIndex))
        return 0xFFFFFFFFu;
    const KNpc &npc = Npc[nNpcIndex];
    if (npc.m_SubWorldIndex != m_nSubWorldID)
        return 0xFFFFFFFFu;
    int64_t dx = 0, dy = 0;
    if (npc.m_RegionIndex == m_nRegionIdx) {
        // Arithmetic shifts: a negative fine difference rounds toward minus infinity.
        dx = (static_cast<int64_t>(m_nOffX - npc.m_OffX) >> 10) + static_cast<int64_t>(m_nMapX - npc.m_MapX) * 32;
        dy = (static_cast<int64_t>(m_nOffY - npc.m_OffY) >> 10) + static_cast<int64_t>(m_nMapY - npc.m_MapY) * 32;
    } else {
        int ox = 0, oy = 0, nx = 0, ny = 0;
        GetMpsPos(&ox, &oy);
        npc.GetMpsPos(&nx, &ny);
        dx = static_cast<int64_t>(nx) - ox;
        dy = static_cast<int64_t>(ny) - oy;
    }
    const uint64_t d = static_cast<uint64_t>(dx * dx + dy * dy);
    return d >= 0xFFFFFFFFu ? 0xFFFFFFFEu : static_cast<uint32_t>(d);
}

// Five per map unit, positive when the object has the larger x: 100 units give 500. The result is
// not clamped.
int KObj::GetSoundPan() const {
    if (!Player || !ValidNpc(Player[CLIENT_PLAYER_INDEX].m_nIndex))
        return 0;
    int ox = 0, oy = 0, nx = 0, ny = 0;
    GetMpsPos(&ox, &oy);
    Npc[Player[CLIENT_PLAYER_INDEX].m_nIndex].GetMpsPos(&nx, &ny);
    return (ox - nx) * 5;
}

void KObj::PolygonChangeToBar(const KPolygon &poly, int w, int h, int nColumns, int nRows, uint8_t *pOut,
                              size_t nCapacity) {
    if (!pOut || w <= 0 || h <= 0 || nColumns <= 0 || nRows <= 0)
        return;
    const uint64_t uCells = static_cast<uint64_t>(nColumns) * static_cast<uint64_t>(nRows);
    if (uCells > nCapacity)
        return;
    POINT centre = {0, 0};
    poly.GetCenterPos(&centre);
    // Puts the middle of cell (nColumns / 2, nRows / 2) on the polygon's centre. With 5 columns of
    // width 32 around x = 0 this starts at -64 - 16 = -80, so column 2 spans -16 to 16. The
    // division truncates toward zero, so 5 / -2 is -2.
    const int64_t x0 = static_cast<int64_t>(centre.x) + static_cast<int64_t>(nColumns / -2) * w - w / 2;
    const int64_t y0 = static_cast<int64_t>(centre.y) + static_cast<int64_t>(nRows / -2) * h - h / 2;
    for (uint64_t i = 0; i < uCells; ++i) {
        const int x = static_cast<int>(x0 + static_cast<int64_t>(i % nColumns) * w);
        const int y = static_cast<int>(y0 + static_cast<int64_t>(i / nColumns) * h);
        const bool in[4] = {poly.IsPointInPolygon(x, y), poly.IsPointInPolygon(x + w, y),
                            poly.IsPointInPolygon(x, y + h), poly.IsPointInPolygon(x + w, y + h)};
        const int n = in[0] + in[1] + in[2] + in[3];
        uint8_t v = 0;
        if (n >= 2)
            v = 1;
        else if (n == 1)
            v = static_cast<uint8_t>(in[0] ? 2 : in[1] ? 3 : in[2] ? 4 : 5);
        pOut[i] = v;
    }
    // Marks the centre even when the polygon is too small to cover a cell corner; in a 5 x 3 grid
    // that is index 2 + 5 * 1 = 7.
    pOut[nColumns / 2 + static_cast<uint64_t>(nColumns) * (nRows / 2)] = 1;
}
