#include "core/player/item_set.h"

#include "core/world/stand_in.h"

KItemSet ItemSet;

int KItemSet::Init() {
    return g_StandInCall(1, "KItemSet::Init");
}
