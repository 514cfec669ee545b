#include "core/player/tong_set.h"

#include "core/world/stand_in.h"

KTongSet g_TongSet;

int KTongSet::Init() {
    return g_StandInCall(1, "KTongSet::Init");
}
