#include "core/player/item_generator.h"

#include "core/world/stand_in.h"

KItemGenerator ItemGen;

int KItemGenerator::Init() {
    return g_StandInCall(1, "KItemGenerator::Init");
}
