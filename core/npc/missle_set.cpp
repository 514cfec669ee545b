/*
 * Hands out and takes back slots of the Missle array by moving an index between a free list and a
 * used list. Both Add overloads check their arguments and then go through Take, which fills in the
 * place and moves the index; Remove is the way back. Init has to run before the first Add, because
 * it fills the free list.
 */
#include "core/npc/missle_set.h"

#include "core/npc/missle.h"
#include "core/world/core_option.h"
#include "core/world/sub_world.h"

KMissleSet MissleSet;

int KMissleSet::Init() {
    m_FreeIdx.Init(MAX_MISSLE);
    m_UseIdx.Init(MAX_MISSLE);
    // Index 0 stays out of the list, so FindFree can use 0 to mean that no slot is left.
    for (int i = MAX_MISSLE - 1; i >= 1; --i) {
        m_FreeIdx.Insert(i);
        if (Missle)
            Missle[i].m_RegionNode.m_nIndex = i;
    }
    return 1;
}

int KMissleSet::Take(int nSubWorld, int nRegion, int nMapX, int nMapY, int nOffsetX, int nOffsetY) {
    const int i = FindFree();
    if (i < 1 || i >= MAX_MISSLE || !Missle)
        return -1;
    KMissle &m = Missle[i];
    m.m_nIndex = i;
    m.m_nSubWorld = nSubWorld;
    m.m_nRegion = nRegion;
    m.m_nMapX = nMapX;
    m.m_nMapY = nMapY;
    m.m_nOffsetX = nOffsetX;
    m.m_nOffsetY = nOffsetY;
    m.m_MissleRes.m_nMissleIndex = i;
    m_FreeIdx.Remove(i);
    m_UseIdx.Insert(i);
    return i;
}

int KMissleSet::Add(int nSubWorld, int nX, int nY) {
    // The pool serves the one sub world.
    if (GetCoreOption(CORE_OPTION_HIDE_SKILLS) || nSubWorld != 0 || !SubWorld || !SubWorld[0].m_Region)
        return -1;
    if (FindFree() < 1)
        return -1;
    int nSlot = -1, cx = 0, cy = 0, fx = 0, fy = 0;
    SubWorld[0].Mps2Map(nX, nY, &nSlot, &cx, &cy, &fx, &fy);
    // nSlot starts at -1, so a point for which the conversion sets no region is refused here.
    if (nSlot < 0 || nSlot >= MAX_REGION)
        return -1;
    const int i = Take(nSubWorld, nSlot, cx, cy, fx, fy);
    if (i > 0)
        SubWorld[0].m_Region[nSlot].AddMissle(i);
    return i;
}

int KMissleSet::Add(int nSubWorld, int nRegion, int nMapX, int nMapY, int nOffsetX, int nOffsetY) {
    if (GetCoreOption(CORE_OPTION_HIDE_SKILLS) || nSubWorld != 0)
        return -1;
    if (nRegion < 0 || nRegion >= MAX_REGION || nMapX < 0 || nMapX >= REGION_CELLS_X_MAX || nMapY < 0 ||
        nMapY >= REGION_CELLS_Y_MAX || nOffsetX < 0 || nOffsetX > 32767 || nOffsetY < 0 || nOffsetY > 32767)
        return -1;
    return Take(nSubWorld, nRegion, nMapX, nMapY, nOffsetX, nOffsetY);
}

int KMissleSet::CreateMissile(int, int, int, int, int nSubWorld, int nX, int nY, int) {
    // Success is reported as 0, so the caller does not learn the slot index.
    return Add(nSubWorld, nX, nY) > 0 ? 0 : -1;
}

void KMissleSet::Remove(int nIndex) {
    // The membership test makes a second Remove of the same index do nothing, so an index cannot
    // enter the free list twice.
    if (nIndex < 1 || nIndex >= MAX_MISSLE || !m_UseIdx.IsMember(nIndex) || !Missle)
        return;
    Missle[nIndex].Release();
    m_UseIdx.Remove(nIndex);
    m_FreeIdx.Insert(nIndex);
}
