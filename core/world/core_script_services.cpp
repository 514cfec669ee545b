/*
 * Answers the script functions' queries from the core's globals and passes their requests on to
 * the notification callback, the network client and the scene place. Two helpers turn the player
 * and NPC pools into a pointer or null, and the queries built on them map null to a neutral result
 * such as 0, -1 or an empty string.
 */
#include "core/world/core_script_services.h"

#include <cstring>

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/net_client.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"

// The script functions raise these by the numbers the base layer knows them under.
static_assert(script_ids::CORE_NOTIFY_TASK_INDEX == CORE_NOTIFY_TASK_INDEX, "task index notification");
static_assert(script_ids::CORE_NOTIFY_TASK_INFO == CORE_NOTIFY_TASK_INFO, "task info notification");
static_assert(script_ids::CORE_NOTIFY_TASK_TRACK == CORE_NOTIFY_TASK_TRACK, "task track notification");
static_assert(script_ids::CLIENT_NOTIFY_QUERY_TASK_INDEX == CLIENT_NOTIFY_QUERY_TASK_INDEX, "task index query");
static_assert(script_ids::CLIENT_NOTIFY_QUERY_TASK_INFO == CLIENT_NOTIFY_QUERY_TASK_INFO, "task info query");
static_assert(script_ids::CLIENT_NOTIFY_QUERY_TASK_TRACK == CLIENT_NOTIFY_QUERY_TASK_TRACK, "task track query");

KCoreScriptServices g_CoreScriptServices;

namespace {

KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

// Index 0 is accepted here, unlike in the core shell's ValidNpc, which starts at 1.
KNpc *NpcAt(int nIndex) {
    return Npc && nIndex >= 0 && nIndex < MAX_NPC ? &Npc[nIndex] : nullptr;
}

} // namespace

// The -1 given without a player can be passed on as an NPC index: NpcAt refuses it, so GetNpcLevel
// then gives 0.
int KCoreScriptServices::GetPlayerNpcIndex() {
    KPlayer *p = Me();
    return p ? p->m_nIndex : -1;
}

int KCoreScriptServices::GetNpcLevel(int nNpcIndex) {
    KNpc *n = NpcAt(nNpcIndex);
    return n ? n->m_Level : 0;
}

void KCoreScriptServices::GetPlayerFaction(char *pBuffer, int nSize) {
    if (!pBuffer || nSize <= 0)
        return;
    // Emptied first, so the caller has a terminated string even without a player.
    pBuffer[0] = 0;
    if (KPlayer *p = Me())
        p->GetFaction(pBuffer, nSize);
}

int KCoreScriptServices::GetPlayerFactionNo() {
    KPlayer *p = Me();
    return p ? p->GetFactionNo() : -1;
}

int KCoreScriptServices::GetPlayerTaskValue(int nTaskId) {
    KPlayer *p = Me();
    return p ? p->m_cTask.GetSaveVal(nTaskId) : 0;
}

int KCoreScriptServices::GetNpcSubWorld(int nNpcIndex) {
    KNpc *n = NpcAt(nNpcIndex);
    return n ? n->m_SubWorldIndex : -1;
}

// Takes what GetNpcSubWorld returns; its -1 for a missing NPC ends as map id 0.
int KCoreScriptServices::GetSubWorldMapId(int nSubWorld) {
    // The client holds one sub world.
    return SubWorld && nSubWorld == 0 ? SubWorld[0].m_nMapID : 0;
}

// The outputs are zeroed before the lookup, so a bad index yields (0, 0).
void KCoreScriptServices::GetNpcMpsPos(int nNpcIndex, int *pX, int *pY) {
    if (pX)
        *pX = 0;
    if (pY)
        *pY = 0;
    if (KNpc *n = NpcAt(nNpcIndex))
        n->GetMpsPos(pX, pY);
}

bool KCoreScriptServices::GetWorldNameFromID(unsigned nMapId, char *pName, unsigned nSize) {
    return g_SubWorldSet.GetWorldNameFromID(nMapId, pName, nSize);
}

bool KCoreScriptServices::GetNpcSettingString(int nRow, const char *pColumn, char *pOut, int nSize) {
    if (!pOut || nSize <= 0)
        return false;
    return g_NpcSetting.GetString(nRow, pColumn, "", pOut, nSize) != 0;
}

// The :: in the body selects the global function; without it this member would call itself
// endlessly.
void KCoreScriptServices::CoreDataChanged(unsigned nId, uintptr_t p1, intptr_t p2) {
    ::CoreDataChanged(nId, p1, p2);
}

// The network client must be installed before a script sends, as the pointer is used directly.
int KCoreScriptServices::SendClientCmdNotify(int nCode, int nValue) {
    return g_pNetClient->SendClientCmdNotify(nCode, nValue);
}

void KCoreScriptServices::SetPathFinder(int nX, int nY) {
    g_pScenePlace->SetPathFinder(nX, nY);
}
