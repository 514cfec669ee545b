#include "core/world/sub_world_set.h"

#include "core/world/stand_in.h"

KSubWorldSet g_SubWorldSet;

void KSubWorldSet::MainLoop() {
    g_StandInCall(0, "KSubWorldSet::MainLoop");
}

void KSubWorldSet::Close() {
    g_StandInCall(0, "KSubWorldSet::Close");
}

bool KSubWorldSet::GetWorldNameFromID(unsigned int uMapId, char *pName, unsigned int uSize) {
    if (pName && uSize)
        pName[0] = 0;
    return g_StandInCall(1, "KSubWorldSet::GetWorldNameFromID %u", uMapId) != 0;
}
