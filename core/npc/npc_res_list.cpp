#include "core/npc/npc_res_list.h"

#include "core/world/stand_in.h"

KNpcResList g_NpcResList;

int KNpcResList::Init() {
    return g_StandInCall(1, "KNpcResList::Init");
}
