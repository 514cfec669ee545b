#include "core/player/meridian.h"

#include "core/world/stand_in.h"

KMERIDIAN MERIDIANSET;

int KMERIDIAN::INIT() {
    return g_StandInCall(1, "KMERIDIAN::INIT");
}
