/*
 * Keeps the single pointer through which the script functions reach the game, together with a
 * do-nothing object for the time before anything is registered. The pointer starts at that object
 * and a null registration puts it back, so the getter can return a reference without a check. A
 * registered object is not owned here: it must stay alive until another one, or null, replaces it.
 */
#include "base/script_services.h"

namespace {

// No game yet: no player NPC, no values, notifications go nowhere.
class KNoScriptServices : public iScriptServices {
public:
    int GetPlayerNpcIndex() override { return -1; }
    int GetNpcLevel(int) override { return 0; }
    void GetPlayerFaction(char *pBuffer, int nSize) override {
        // A usable buffer always becomes an empty text, so the caller never reads its old bytes as
        // a faction name.
        if (pBuffer && nSize > 0)
            pBuffer[0] = 0;
    }
    int GetPlayerFactionNo() override { return -1; }
    int GetPlayerTaskValue(int) override { return 0; }
    int GetNpcSubWorld(int) override { return -1; }
    int GetSubWorldMapId(int) override { return 0; }
    void GetNpcMpsPos(int, int *pX, int *pY) override {
        if (pX)
            *pX = 0;
        if (pY)
            *pY = 0;
    }
    bool GetWorldNameFromID(unsigned, char *pName, unsigned nSize) override {
        if (pName && nSize > 0)
            pName[0] = 0;
        return false;
    }
    bool GetNpcSettingString(int, const char *, char *pOut, int nSize) override {
        if (pOut && nSize > 0)
            pOut[0] = 0;
        return false;
    }
    void CoreDataChanged(unsigned, uintptr_t, intptr_t) override {}
    int SendClientCmdNotify(int, int) override { return 0; }
    void SetPathFinder(int, int) override {}
};

KNoScriptServices s_NoServices;
iScriptServices *s_pServices = &s_NoServices;

} // namespace

void g_SetScriptServices(iScriptServices *pServices) { s_pServices = pServices ? pServices : &s_NoServices; }

iScriptServices &g_GetScriptServices() { return *s_pServices; }
