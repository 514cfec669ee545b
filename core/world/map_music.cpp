#include "core/world/map_music.h"

#include "core/world/stand_in.h"

void KMapMusic::Init() {
    g_StandInCall(0, "KMapMusic::Init");
}

void KMapMusic::Play(int nWorldId, unsigned int uWorldFrame, int nFightMode) {
    g_StandInCall(0, "KMapMusic::Play %d %u %d", nWorldId, uWorldFrame, nFightMode);
}

void KMapMusic::Stop() {
    g_StandInCall(0, "KMapMusic::Stop");
}
