#include "core/npc/magic_desc.h"

#include "core/world/stand_in.h"

KMagicDesc g_MagicDesc;

int KMagicDesc::Init() {
    return g_StandInCall(1, "KMagicDesc::Init");
}
