#pragma once

#include "base/link_array.h"

// The free and used index lists of the live missile pool (indexes 1..499). Main thread only.
class KMissleSet {
public:
    // Sizes both lists and frees 499 down to 1, so index 1 is handed out first.
    int Init();
    void ClearPool() { Init(); }
    // The front of the free list (the most recently freed index), 0 when none is free.
    int FindFree() const { return m_FreeIdx.GetFirst(); }
    // A slot at map point (x, y), linked into its region; -1 when refused.
    int Add(int nSubWorld, int nX, int nY);
    // A slot at an explicit region, cell and offset, not linked; -1 when refused.
    int Add(int nSubWorld, int nRegion, int nMapX, int nMapY, int nOffsetX, int nOffsetY);
    // Add with the fifth to seventh arguments as sub world and map point; 0 or -1.
    int CreateMissile(int, int, int, int, int nSubWorld, int nX, int nY, int);
    // Releases live missile nIndex and frees its slot; nothing for a free or bad index.
    void Remove(int nIndex);
    int Activate() { return 1; }
    int GetCount() const { return m_UseIdx.GetCount(); }
    bool IsUsed(int nIndex) const { return m_UseIdx.IsMember(nIndex); }

private:
    int Take(int nSubWorld, int nRegion, int nMapX, int nMapY, int nOffsetX, int nOffsetY);

    KLinkArray m_FreeIdx;
    KLinkArray m_UseIdx;
};

extern KMissleSet MissleSet;
