#include "net/auto_town_trace.h"

namespace {
iAutoTownTrace *s_pTrace = nullptr;
} // namespace

void g_SetAutoTownTrace(iAutoTownTrace *pTrace) {
    s_pTrace = pTrace;
}

void AutoTownTraceEvent(int nEvent, int nValue1, int nValue2, int nValue3) {
    if (s_pTrace)
        s_pTrace->AutoTownTraceEvent(nEvent, nValue1, nValue2, nValue3);
}
