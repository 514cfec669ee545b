#include "core/player/player_set.h"

#include "core/world/stand_in.h"

KPlayerSet PlayerSet;

int KPlayerSet::Init() {
    return g_StandInCall(1, "KPlayerSet::Init");
}
