#include "core/npc/missle.h"

#include <cstdint>

#include "base/tab_file.h"
#include "core/world/stand_in.h"

KMissle g_MisslesLib[MAX_MISSLESTYLE];
KMissle *Missle = nullptr;

void KMissle::Activate() {
    g_StandInCall(0, "KMissle::Activate %d", m_nIndex);
}

int KMissle::GetInfoFromTabFile(KITabFile *pTab, int nRow) {
    if (!pTab || nRow < 1)
        return 0;
    // The stand-in reports the row's first cell so that a caller can tell rows apart.
    char szFirst[64];
    pTab->GetString(nRow, 1, "", szFirst, sizeof(szFirst));
    uintptr_t uSelf = reinterpret_cast<uintptr_t>(this), uLib = reinterpret_cast<uintptr_t>(g_MisslesLib);
    int nSelf = -1;
    if (uSelf >= uLib && uSelf < uLib + sizeof(g_MisslesLib))
        nSelf = static_cast<int>((uSelf - uLib) / sizeof(KMissle));
    m_nIndex = nRow;
    return g_StandInCall(1, "KMissle::GetInfoFromTabFile %d %d %s", nSelf, nRow, szFirst);
}

void KMissle::Paint() {
    g_StandInCall(0, "KMissle::Paint %d", m_nIndex);
}

void KMissle::GetLightInfo(KLightInfo *) {
    g_StandInCall(0, "KMissle::GetLightInfo %d", m_nIndex);
}
