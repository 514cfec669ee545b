#include "core/player/faction.h"

#include "core/world/stand_in.h"

KFaction g_Faction;

int KFaction::Init() {
    return g_StandInCall(1, "KFaction::Init");
}
