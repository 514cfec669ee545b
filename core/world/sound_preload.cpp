#include "core/world/sound_preload.h"

#include "core/world/stand_in.h"

// Stand-ins until the sound cache lands: no worker runs.
bool g_IsSoundPreloadRunning() {
    return g_StandInCall(0, "g_IsSoundPreloadRunning") != 0;
}

void g_StopSoundPreload() {
    g_StandInCall(0, "g_StopSoundPreload");
}
