#include "core/world/map_music.h"

#include "core/world/stand_in.h"

void KMapMusic::Init() {
    g_StandInCall(0, "KMapMusic::Init");
}
