#include "core/world/obj.h"

#include "core/world/stand_in.h"

KObj *Object = nullptr;

void KObj::GetMpsPos(int *pX, int *pY) const {
    if (pX)
        *pX = m_StandInMpsX;
    if (pY)
        *pY = m_StandInMpsY;
}

bool KObj::Activate() {
    return g_StandInCall(1, "KObj::Activate %d", m_nIndex) != 0;
}

void KObj::Remove(bool bSound, bool bKeepSlot) {
    g_StandInCall(0, "KObj::Remove %d %d %d", m_nIndex, bSound ? 1 : 0, bKeepSlot ? 1 : 0);
}

void KObj::Draw() {
    g_StandInCall(0, "KObj::Draw %d", m_nIndex);
}

void KObj::DrawInfo() {
    g_StandInCall(0, "KObj::DrawInfo %d", m_nIndex);
}
