#pragma once

#include "base/script_services.h"

// The game as the game script functions see it: the client player and its NPC, the sub world,
// the NPC template table, the notifications, the network client and the scene place. The core
// start-up registers it.
class KCoreScriptServices final : public iScriptServices {
public:
    int GetPlayerNpcIndex() override;
    int GetNpcLevel(int nNpcIndex) override;
    void GetPlayerFaction(char *pBuffer, int nSize) override;
    int GetPlayerFactionNo() override;
    int GetPlayerTaskValue(int nTaskId) override;
    int GetNpcSubWorld(int nNpcIndex) override;
    int GetSubWorldMapId(int nSubWorld) override;
    void GetNpcMpsPos(int nNpcIndex, int *pX, int *pY) override;
    bool GetWorldNameFromID(unsigned nMapId, char *pName, unsigned nSize) override;
    bool GetNpcSettingString(int nRow, const char *pColumn, char *pOut, int nSize) override;
    void CoreDataChanged(unsigned nId, uintptr_t p1, intptr_t p2) override;
    int SendClientCmdNotify(int nCode, int nValue) override;
    void SetPathFinder(int nX, int nY) override;
};

extern KCoreScriptServices g_CoreScriptServices;
