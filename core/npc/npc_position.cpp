/*
 * Keeps an NPC's position, held as region slot, cell and offset in 1/1024 map units, in step with
 * the cell references and region lists. MoveNpc jumps to a map point and MovePos adds an offset;
 * both release the old cell, write the new position, mark the new cell and then call ChangeRegion
 * if the slot differs. Release and mark both work from the current members, so that order must be
 * kept.
 */
#include "core/npc/npc.h"

#include "core/world/sub_world.h"

namespace {

enum { FINE_SHIFT = 10 };

KRegion *RegionOf(int nSlot) {
    if (!SubWorld || !SubWorld->m_Region || nSlot < 0 || nSlot >= MAX_REGION)
        return nullptr;
    return &SubWorld->m_Region[nSlot];
}

} // namespace

void KNpc::GetMpsPos(int *pX, int *pY) const {
    if (SubWorld) {
        SubWorld->NewMap2Mps(m_RegionIndex, m_MapX, m_MapY, m_OffX, m_OffY, pX, pY);
        return;
    }
    if (pX)
        *pX = 0;
    if (pY)
        *pY = 0;
}

// Rounds the offsets to whole map units, halves upward: 1500 becomes 1024 and 1536 becomes 2048.
void KNpc::FixPos() {
    m_OffX = (m_OffX + 512) & ~1023;
    m_OffY = (m_OffY + 512) & ~1023;
}

// A single state graphic with id 2 is enough to hold the NPC in place.
bool KNpc::CheckCanMove() const {
    for (uint16_t id : m_StateGraphics)
        if (id == 2)
            return false;
    return true;
}

// Counts the NPC into its cell. Client-only NPCs and positions outside the region are skipped, by
// the same test as in ReleaseCell, so the two stay paired.
void KNpc::MarkCell() {
    KRegion *r = RegionOf(m_RegionIndex);
    if (m_ClientOnly || !r || m_MapX < 0 || m_MapY < 0 || m_MapX >= r->m_nWidth || m_MapY >= r->m_nHeight)
        return;
    r->AddNpcRef(m_MapX, m_MapY);
}

void KNpc::ReleaseCell() {
    KRegion *r = RegionOf(m_RegionIndex);
    if (m_ClientOnly || !r || m_MapX < 0 || m_MapY < 0 || m_MapX >= r->m_nWidth || m_MapY >= r->m_nHeight)
        return;
    // Checked first so that a cell without a reference is not counted down.
    if (r->IsNpcCellSet(m_MapX, m_MapY))
        r->DecNpcRef(m_MapX, m_MapY);
}

// Moves the list membership; re-centring the window for the client player's NPC may move
// its region to another slot, so the slot is looked up again.
void KNpc::ChangeRegion(int nOldId, int nNewId, bool bClearOverlays) {
    SubWorld->NpcChangeRegion(nOldId, nNewId, m_Index, bClearOverlays);
    m_RegionId = nNewId;
    const int nNow = SubWorld->FindRegion(nNewId);
    if (nNow >= 0)
        m_RegionIndex = nNow;
}

bool KNpc::MoveNpc(int nX, int nY) {
    if (!SubWorld || !RegionOf(m_RegionIndex))
        return false;
    const int nOldSlot = m_RegionIndex;
    const int nOldId = m_RegionId;
    ReleaseCell();
    int nSlot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
    SubWorld->Mps2Map(nX, nY, &nSlot, &cx, &cy, &fx, &fy);
    // The target has no slot; the position members are still the old ones, so marking restores the
    // reference released above.
    if (nSlot < 0) {
        MarkCell();
        return false;
    }
    m_RegionIndex = nSlot;
    m_MapX = cx;
    m_MapY = cy;
    m_OffX = fx;
    m_OffY = fy;
    MarkCell();
    if (nSlot != nOldSlot)
        ChangeRegion(nOldId, SubWorld->m_Region[nSlot].m_RegionID, true);
    return true;
}

bool KNpc::MovePos(int nDx, int nDy) {
    KRegion *pOld = RegionOf(m_RegionIndex);
    if (!SubWorld || !pOld)
        return false;
    const int nOldSlot = m_RegionIndex, nOldX = m_MapX, nOldY = m_MapY, nOldFx = m_OffX, nOldFy = m_OffY;
    const bool bMarked = !m_ClientOnly && m_MapX >= 0 && m_MapY >= 0 && m_MapX < pOld->m_nWidth &&
                         m_MapY < pOld->m_nHeight && pOld->IsNpcCellSet(m_MapX, m_MapY);
    const int nCellW = (SubWorld->m_nCellWidth > 0 ? SubWorld->m_nCellWidth : 32) << FINE_SHIFT;
    const int nCellH = (SubWorld->m_nCellHeight > 0 ? SubWorld->m_nCellHeight : 32) << FINE_SHIFT;
    const int nCellsX = pOld->m_nWidth > 0 ? pOld->m_nWidth : REGION_CELLS_X_MAX;
    const int nCellsY = pOld->m_nHeight > 0 ? pOld->m_nHeight : REGION_CELLS_Y_MAX;
    // Whole cells are carried until the offset is inside the cell, so a long server step
    // lands on the right cell; a cell of exactly the cell size stays.
    int64_t fx = int64_t(m_OffX) + nDx, fy = int64_t(m_OffY) + nDy;
    int64_t cx = m_MapX, cy = m_MapY;
    // With a 32-unit cell the size is 32768. Offset 30000 plus 5000 is 35000, which carries one
    // cell and leaves 2232; 1000 minus 3000 is -2000, which borrows one cell and leaves 30768.
    if (fx < 0 || fx > nCellW) {
        const int64_t q = fx < 0 ? -((-fx + nCellW - 1) / nCellW) : fx / nCellW;
        cx += q;
        fx -= q * nCellW;
    }
    if (fy < 0 || fy > nCellH) {
        const int64_t q = fy < 0 ? -((-fy + nCellH - 1) / nCellH) : fy / nCellH;
        cy += q;
        fy -= q * nCellH;
    }
    int nSlot = m_RegionIndex;
    bool bOk = true;
    // At most one neighbour region per axis.
    if (cx < 0 || cx >= nCellsX) {
        const int nSide = cx < 0 ? REGION_NEIGHBOUR_LEFT : REGION_NEIGHBOUR_RIGHT;
        // In a region 16 cells wide, cell 16 becomes cell 0 of the right neighbour and cell -1
        // becomes cell 15 of the left one. An index still out of range means the step was too
        // long.
        cx += cx < 0 ? nCellsX : -nCellsX;
        nSlot = SubWorld->m_Region[nSlot].m_nConRegion[nSide];
        if (cx < 0 || cx >= nCellsX)
            bOk = false;
    }
    // Starts from the slot found for the x axis, so a diagonal crossing passes through the side
    // neighbour and fails if that is absent.
    if (bOk && nSlot >= 0 && (cy < 0 || cy >= nCellsY)) {
        const int nSide = cy < 0 ? REGION_NEIGHBOUR_UP : REGION_NEIGHBOUR_DOWN;
        cy += cy < 0 ? nCellsY : -nCellsY;
        nSlot = SubWorld->m_Region[nSlot].m_nConRegion[nSide];
        if (cy < 0 || cy >= nCellsY)
            bOk = false;
    }
    if (bOk && nSlot == nOldSlot && cx == nOldX && cy == nOldY && bMarked) {
        // Within the marked cell: releasing and marking it again would change nothing.
        m_OffX = static_cast<int>(fx);
        m_OffY = static_cast<int>(fy);
        return true;
    }
    // Must run while the members still name the old cell. If the move fails, MarkCell below takes
    // the reference again.
    ReleaseCell();
    if (!bOk || nSlot < 0 || nSlot >= MAX_REGION) {
        m_RegionIndex = nOldSlot;
        m_MapX = nOldX;
        m_MapY = nOldY;
        m_OffX = nOldFx;
        m_OffY = nOldFy;
        MarkCell();
        return false;
    }
    m_MapX = static_cast<int>(cx);
    m_MapY = static_cast<int>(cy);
    m_OffX = static_cast<int>(fx);
    m_OffY = static_cast<int>(fy);
    m_RegionIndex = nSlot;
    MarkCell();
    if (nSlot != nOldSlot)
        ChangeRegion(m_RegionId, SubWorld->m_Region[nSlot].m_RegionID, false);
    return true;
}
