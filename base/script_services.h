#pragma once

#include <cstdint>

// What the game script functions reach of the game: the player, its NPC, the sub world, the NPC
// template table, the core notifications, the client notification sender and the path finder.
// The base layer only declares it; the core start-up registers its implementation, which reaches
// the network client and the scene place through the core's own interfaces. Until one is
// registered the functions see an empty world (no player NPC, no values).
class iScriptServices {
public:
    virtual ~iScriptServices() {}

    // The index of the client player's NPC in the NPC pool; negative when it has none.
    virtual int GetPlayerNpcIndex() = 0;
    // `m_Level` of an NPC.
    virtual int GetNpcLevel(int nNpcIndex) = 0;
    // `KPlayer::GetFaction` into a buffer of nSize (at least 32) bytes, terminated.
    virtual void GetPlayerFaction(char *pBuffer, int nSize) = 0;
    // `KPlayer::GetFactionNo`: -1 without a faction.
    virtual int GetPlayerFactionNo() = 0;
    // `KPlayerTask::GetSaveVal`: 0 when absent or for a negative id.
    virtual int GetPlayerTaskValue(int nTaskId) = 0;
    // The sub world an NPC is in (`m_SubWorldIndex`).
    virtual int GetNpcSubWorld(int nNpcIndex) = 0;
    // The map id of a sub world.
    virtual int GetSubWorldMapId(int nSubWorld) = 0;
    // `KNpc::GetMpsPos`: the NPC's map position.
    virtual void GetNpcMpsPos(int nNpcIndex, int *pX, int *pY) = 0;
    // `KSubWorldSet::GetWorldNameFromID`: the display name of a map into nSize bytes.
    virtual bool GetWorldNameFromID(unsigned nMapId, char *pName, unsigned nSize) = 0;
    // Column pColumn of row nRow of the NPC template table `g_NpcSetting` into nSize bytes;
    // false (and an empty text) when absent.
    virtual bool GetNpcSettingString(int nRow, const char *pColumn, char *pOut, int nSize) = 0;
    // `CoreDataChanged`: the record behind p1 is valid only during the call.
    virtual void CoreDataChanged(unsigned nId, uintptr_t p1, intptr_t p2) = 0;
    // `SendClientCmdNotify`: the 6-byte client notification (message 119).
    virtual int SendClientCmdNotify(int nCode, int nValue) = 0;
    // `KScenePlaceC::SetPathFinder`: the player's automatic walk to a map point.
    virtual void SetPathFinder(int nX, int nY) = 0;
};

// Null restores the empty world.
void g_SetScriptServices(iScriptServices *pServices);
iScriptServices &g_GetScriptServices();

// Notification ids and client notification codes the script functions use. The core checks the
// notification ids against its own at compile time; the protocol owns the client codes.
namespace script_ids {
constexpr unsigned CORE_NOTIFY_TASK_INDEX = 47;
constexpr unsigned CORE_NOTIFY_TASK_INFO = 48;
constexpr unsigned CORE_NOTIFY_TASK_TRACK = 49;
constexpr int CLIENT_NOTIFY_QUERY_TASK_INDEX = 24;
constexpr int CLIENT_NOTIFY_QUERY_TASK_INFO = 25;
constexpr int CLIENT_NOTIFY_QUERY_TASK_TRACK = 26;
} // namespace script_ids
