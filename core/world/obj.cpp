#include "core/world/obj.h"

#include "core/world/stand_in.h"

KObj *Object = nullptr;

void KObj::GetMpsPos(int *pX, int *pY) const {
    if (pX)
        *pX = m_StandInMpsX;
    if (pY)
        *pY = m_StandInMpsY;
}

void KObj::Draw() {
    g_StandInCall(0, "KObj::Draw %d", m_nIndex);
}

void KObj::DrawInfo() {
    g_StandInCall(0, "KObj::DrawInfo %d", m_nIndex);
}
