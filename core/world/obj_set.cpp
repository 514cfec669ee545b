#include "core/world/obj_set.h"

#include "core/world/stand_in.h"

KObjSet ObjSet;

int KObjSet::Init() {
    return g_StandInCall(1, "KObjSet::Init");
}
