#include "core/world/sub_world_set.h"

#include "core/world/stand_in.h"

KSubWorldSet g_SubWorldSet;

void KSubWorldSet::MainLoop() {
    g_StandInCall(0, "KSubWorldSet::MainLoop");
}

void KSubWorldSet::Close() {
    g_StandInCall(0, "KSubWorldSet::Close");
}
