/*
 * Keeps a sparse id-to-value table and turns writes into their side effects: the meridian notice
 * comes first, the store second, then the handler for the id.
 */
#include "core/player/player_task.h"

#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/net_client.h"

int KPlayerTask::GetSaveVal(int nId) const {
    if (nId < 0)
        return 0;
    auto it = m_Values.find(nId);
    return it == m_Values.end() ? 0 : it->second;
}

void KPlayerTask::SetSaveVal(int nId, int nValue) {
    if (nId < 0)
        return;
    const int nOld = GetSaveVal(nId);
    // LEVELCHANGE gets the old and new level while the map still holds the old one; id 215 reports
    // meridian 2.
    if (nId >= TASK_MERIDIAN_FIRST && nId <= TASK_MERIDIAN_LAST)
        MERIDIANSET.LEVELCHANGE(m_nPlayerIndex, nId - TASK_MERIDIAN_FIRST, nOld, nValue);
    if (nValue == 0)
        m_Values.erase(nId);
    else
        m_Values[nId] = nValue;

    KPlayer *pOwner = Player && m_nPlayerIndex >= 0 && m_nPlayerIndex < MAX_PLAYER ? &Player[m_nPlayerIndex] : nullptr;
    if (nId >= TASK_PHYSICS_RESIST_CAP && nId <= TASK_LIGHTING_RESIST_CAP) {
        if (pOwner)
            pOwner->SetBaseResistData();
    } else if (nId == TASK_ACTIVE_TITLE) {
        if (pOwner)
            pOwner->SetTitle(nValue);
    } else if (nId == TASK_TEMP_TITLE) {
        if (pOwner)
            pOwner->SetTempTitle(nValue);
    } else if (nId == TASK_EXP_LIMIT_1 || nId == TASK_EXP_LIMIT_2) {
        CoreDataChanged(CORE_NOTIFY_TASK_VALUE, 0, 0);
    }
    // The branches above run even for an unchanged value, but the flag needs a real change, a
    // valid owner and a player in game.
    if (nOld != nValue && pOwner && g_pNetClient->IsPlayerInGame())
        pOwner->m_btTaskChanged = 1;
}
