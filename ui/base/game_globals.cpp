/*
 * Defines the shared globals and finds the own character's name through the player's npc index;
 * strnlen stops at the array's end without a terminator.
 */
#include "ui/base/game_globals.h"

#include <cstring>

#include "core/npc/npc.h"
#include "core/player/player.h"

iCoreShell *g_pCoreShell = nullptr;
bool g_bInitCore = false;
eng::Size visibleSize;
eng::Vec2 origin;

std::string g_ClientPlayerName() {
    if (!Player || !Npc)
        return "";
    const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    if (n <= 0 || n >= MAX_NPC)
        return "";
    return std::string(Npc[n].m_Name, strnlen(Npc[n].m_Name, sizeof(Npc[n].m_Name)));
}
