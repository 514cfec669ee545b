#include "core/npc/missle_set.h"

#include "core/world/stand_in.h"

KMissleSet MissleSet;

int KMissleSet::Init() {
    return g_StandInCall(1, "KMissleSet::Init");
}

void KMissleSet::Remove(int nIndex) {
    g_StandInCall(0, "KMissleSet::Remove %d", nIndex);
}

void KMissleSet::Activate() {
    g_StandInCall(0, "KMissleSet::Activate");
}
