/*
 * Passes its numbers unchanged to g_pAutoPlay, which must be set beforehand.
 */
#include "net/auto_town_trace.h"

#include "core/world/auto_play.h"

void AutoTownTraceEvent(int nEvent, int nValue1, int nValue2, int nValue3) {
    g_pAutoPlay->AutoTownTraceEvent(nEvent, nValue1, nValue2, nValue3);
}
