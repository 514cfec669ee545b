#pragma once

#include <array>
#include <vector>

#include "core/world/auto_play.h"

namespace nettest {

// The auto-play marks in use while it lives; keeps every town-trace event (event, a, b, c).
class TraceRecorder : public KAutoPlayMarks {
public:
    TraceRecorder() { g_SetAutoPlay(this); }
    ~TraceRecorder() { g_SetAutoPlay(nullptr); }
    void AutoTownTraceEvent(int e, int a, int b, int c) override { events.push_back({e, a, b, c}); }
    std::vector<std::array<int, 4>> events;
};

} // namespace nettest
