#pragma once

class KPakFile;

// The item carried by a ground object; empty for a corpse.
struct KObjItemInfo {
    int m_nItemID = 0;
    int m_nItemWidth = 0;
    int m_nItemHeight = 0;
    int m_nMoneyNum = 0;
    int m_nColorID = 0;
    char m_szName[80] = {};
};

// The ground object set. Minimal for now: start-up and the calls of the regions.
class KObjSet {
public:
    int Init();
    // Frees object nIndex.
    void Remove(int nIndex);
    // Reads the object section of a region file: nSize bytes from the file's position.
    int ClientAddRegionObj(KPakFile *pFile, unsigned int nSize);
    // Reads "%s\v_%03d\%03d_Obj_C.dat" (pFolder, ry, rx) for window slot nSlot.
    int ClientLoadRegionObj(const char *pFolder, int nRegionX, int nRegionY, int nSlot);
    // Adds an object at a map point (a dying NPC's corpse); the index, or -1.
    int ClientAdd(int nId, int nDataId, int nState, int nDir, int nFrame, int nX, int nY,
                  const KObjItemInfo &sItemInfo);
};

extern KObjSet ObjSet;
