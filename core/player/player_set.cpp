#include "core/player/player_set.h"

#include "core/player/player.h"
#include "core/world/stand_in.h"

KPlayerSet PlayerSet;

int KPlayerSet::Init() {
    // Every player's item list knows its owner before the first item arrives.
    if (Player)
        for (int i = 0; i < MAX_PLAYER; ++i)
            Player[i].m_ItemList.Init(i);
    return g_StandInCall(1, "KPlayerSet::Init");
}
