#include "core/world/obj_set.h"

#include "base/pak_file.h"
#include "core/world/stand_in.h"

KObjSet ObjSet;

int KObjSet::Init() {
    return g_StandInCall(1, "KObjSet::Init");
}

void KObjSet::Remove(int nIndex) {
    g_StandInCall(0, "KObjSet::Remove %d", nIndex);
}

int KObjSet::ClientAddRegionObj(KPakFile *pFile, unsigned int nSize) {
    return g_StandInCall(1, "KObjSet::ClientAddRegionObj %u %u", pFile ? pFile->Tell() : 0u, nSize);
}

int KObjSet::ClientLoadRegionObj(const char *pFolder, int nRegionX, int nRegionY, int nSlot) {
    return g_StandInCall(1, "KObjSet::ClientLoadRegionObj %s %d %d %d", pFolder ? pFolder : "", nRegionX, nRegionY,
                         nSlot);
}

int KObjSet::ClientAdd(int nId, int nDataId, int nState, int nDir, int nFrame, int nX, int nY,
                       const KObjItemInfo &sItemInfo) {
    return g_StandInCall(-1, "KObjSet::ClientAdd %d %d %d %d %d %d %d %d", nId, nDataId, nState, nDir, nFrame, nX,
                         nY, sItemInfo.m_nItemID);
}
