#pragma once

#include "core/npc/npc.h"
#include "core/player/player.h"

// The client player's NPC while the player array exists and its index is 1..1023; else null.
inline KNpc *g_OwnNpc() {
    if (!Player || !Npc)
        return nullptr;
    const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return n > 0 && n < MAX_NPC ? &Npc[n] : nullptr;
}
