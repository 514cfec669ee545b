/*
 * Stands in for the game behind the script functions. Queries return public fields that a test
 * sets beforehand, while notifications and path requests are appended to vectors it inspects
 * afterwards.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/game_script_funs.h"
#include "base/script_services.h"

namespace testsupport {

// The game as the script functions see it, set by the test, with every notification recorded.
// Registers itself for its lifetime.
class ScriptServicesRecorder : public iScriptServices {
public:
    ScriptServicesRecorder() { g_SetScriptServices(this); }
    // Passes null whichever recorder was registered last, so keep only one alive at a time.
    ~ScriptServicesRecorder() override { g_SetScriptServices(nullptr); }

    int npcIndex = 1;
    int level = 0;
    std::string faction;
    int factionNo = -1;
    std::map<int, int> tasks;
    int subWorld = 0;
    int mapId = 0;
    int mpsX = 0, mpsY = 0;
    std::map<unsigned, std::string> worldNames;
    std::map<int, std::string> npcNames; // row -> "Name"

    // The id tells which of the other members was filled; for ids outside the task index, info and
    // track ones, only the id carries data.
    struct Notify {
        unsigned id;
        KTaskIndex index;
        KTaskInfo info;
        std::string text;
    };
    std::vector<Notify> notifications;
    std::vector<std::pair<int, int>> clientNotifies;
    std::vector<std::pair<int, int>> pathFinds;

    int GetPlayerNpcIndex() override { return npcIndex; }
    // The npc index is ignored here and in the sub-world and position queries: every npc shares
    // the player's values.
    int GetNpcLevel(int) override { return level; }
    void GetPlayerFaction(char *pBuffer, int nSize) override;
    int GetPlayerFactionNo() override { return factionNo; }
    // A task with no entry reads as 0, and looking it up with find() adds none to the map.
    int GetPlayerTaskValue(int nTaskId) override {
        auto it = tasks.find(nTaskId);
        return it == tasks.end() ? 0 : it->second;
    }
    int GetNpcSubWorld(int) override { return subWorld; }
    int GetSubWorldMapId(int) override { return mapId; }
    void GetNpcMpsPos(int, int *pX, int *pY) override {
        *pX = mpsX;
        *pY = mpsY;
    }
    bool GetWorldNameFromID(unsigned nMapId, char *pName, unsigned nSize) override;
    bool GetNpcSettingString(int nRow, const char *pColumn, char *pOut, int nSize) override;
    void CoreDataChanged(unsigned nId, uintptr_t p1, intptr_t p2) override;
    int SendClientCmdNotify(int nCode, int nValue) override {
        clientNotifies.emplace_back(nCode, nValue);
        return 1;
    }
    void SetPathFinder(int nX, int nY) override { pathFinds.emplace_back(nX, nY); }
};

} // namespace testsupport
