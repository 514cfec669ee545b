#pragma once

// The automatic-play trace log lives in a higher layer; it registers itself here. Event 1 is a
// money transfer with the store box: (direction, amount, outcome).
class iAutoTownTrace {
public:
    virtual void AutoTownTraceEvent(int nEvent, int nValue1, int nValue2, int nValue3) = 0;

protected:
    ~iAutoTownTrace() = default;
};

// Null: events are dropped.
void g_SetAutoTownTrace(iAutoTownTrace *pTrace);

// Appends one line to the trace when one is registered.
void AutoTownTraceEvent(int nEvent, int nValue1, int nValue2, int nValue3);

enum { AUTO_TOWN_TRACE_STORE_MONEY = 1 };
