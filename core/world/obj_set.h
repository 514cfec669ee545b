#pragma once

class KPakFile;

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
};

extern KObjSet ObjSet;
