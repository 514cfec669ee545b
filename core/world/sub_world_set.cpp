/*
 * Runs the world's per-frame step, tears the world down and looks up map names. MainLoop serves
 * the music, then the sub world, the NPC balance and last the missiles, so missiles move after the
 * regions have been stepped.
 */
#include "core/world/sub_world_set.h"

#include "base/ini_file.h"
#include "base/sprintf.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/player/player_team.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"
#include "core/world/world_profile.h"

KSubWorldSet g_SubWorldSet;

void KSubWorldSet::MainLoop() {
    ++m_nLoopRate;
    int nFight = 0;
    if (Player && Npc) {
        int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
        if (n > 0 && n < MAX_NPC)
            nFight = Npc[n].m_FightMode;
    }
    // Runs before Activate, so the music sees the frame count of the previous step.
    m_cMusic.Play(SubWorld ? SubWorld[0].m_SubWorldID : -1, SubWorld ? SubWorld[0].m_dwCurrentTime : 0, nFight);
    {
        // The inner block ends this scope before the NPC balance and the missile scope.
        KWorldProfileScope scope(PERF_SECTION_REGION_TOTAL);
        if (SubWorld)
            SubWorld[0].Activate();
    }
    NpcSet.CheckBalance();
    KWorldProfileScope scope(PERF_SECTION_MISSILE_TICK);
    MissleSet.Activate();
}

void KSubWorldSet::Close() {
    if (SubWorld)
        SubWorld[0].Close();
    NpcSet.RemoveAll();
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_ItemList.RemoveAll();
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_cTeam.Release();
    // Released apart from the player's own m_cTeam, and even when there is no player table.
    g_Team[0].Release();
    if (Player)
        Player[CLIENT_PLAYER_INDEX].Release();
    m_cMusic.Stop();
}

int KSubWorldSet::SearchWorld(unsigned int nWorldId) const {
    return SubWorld && static_cast<int>(nWorldId) == SubWorld[0].m_SubWorldID ? 0 : -1;
}

bool KSubWorldSet::GetWorldNameFromID(unsigned int nMapId, char *pName, unsigned int nSize) const {
    // Emptied first, so a list that fails to load leaves an empty name.
    if (pName && nSize)
        pName[0] = 0;
    KIniFile ini;
    if (!ini.Load("\\settings\\MapList.ini"))
        return false;
    if (!pName || nSize == 0)
        return true;
    char szKey[24];
    t_sprintf(szKey, "%d_name", static_cast<int>(nMapId));
    ini.GetString("List", szKey, "", pName, static_cast<int>(nSize));
    pName[nSize - 1] = 0;
    return true;
}
