#include "core/npc/missle_set.h"

#include "core/world/stand_in.h"

KMissleSet MissleSet;

int KMissleSet::Init() {
    return g_StandInCall(1, "KMissleSet::Init");
}
