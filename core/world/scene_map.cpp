#include "core/world/scene_map.h"

#include "core/world/stand_in.h"

void KScenePlaceMapC::Load(KIniFile *, int nMapId, const char *pPlaceFolder)
{
    g_StandInCall(0, "KScenePlaceMapC::Load %d %s", nMapId, pPlaceFolder ? pPlaceFolder : "");
}

void KScenePlaceMapC::LoadMap(int nMapId) { g_StandInCall(0, "KScenePlaceMapC::LoadMap %d", nMapId); }

void KScenePlaceMapC::SetFocusPosition(int nX, int nY, bool bRecentre)
{
    g_StandInCall(0, "KScenePlaceMapC::SetFocusPosition %d %d %d", nX, nY, bRecentre ? 1 : 0);
}

void KScenePlaceMapC::Free() { g_StandInCall(0, "KScenePlaceMapC::Free"); }

void KScenePlaceMapC::Terminate() { g_StandInCall(0, "KScenePlaceMapC::Terminate"); }

void KScenePlaceMapC::SetPathFinder(int nX, int nY) { g_StandInCall(0, "KScenePlaceMapC::SetPathFinder %d %d", nX, nY); }
