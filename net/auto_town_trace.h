#pragma once

// Trace events of the automatic town trip, raised by the network layer and kept by the
// automatic play (core/world/auto_play.h).
void AutoTownTraceEvent(int nEvent, int nValue1, int nValue2, int nValue3);

enum { AUTO_TOWN_TRACE_STORE_MONEY = 1 };
