#include "core/player/player_task.h"

int KPlayerTask::GetSaveVal(int nId) const {
    if (nId < 0)
        return 0;
    auto it = m_Values.find(nId);
    return it == m_Values.end() ? 0 : it->second;
}

void KPlayerTask::SetSaveVal(int nId, int nValue) {
    if (nId >= 0)
        m_Values[nId] = nValue;
}
