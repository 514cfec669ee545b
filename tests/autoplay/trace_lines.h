#pragma once

// The town trace as the platform log shows it: one "AutoTown" line per event that passed the
// trace's filter.

#include <cstdio>
#include <string>

#include "support/log_capture.h"

class TraceLines {
public:
    // Lines of event nEvent with the values (a, b, c).
    size_t Count(int nEvent, int a, int b, int c) const {
        char szEvent[32], szValues[64];
        std::snprintf(szEvent, sizeof szEvent, " ev=%d ", nEvent);
        std::snprintf(szValues, sizeof szValues, " a=%d b=%d c=%d ", a, b, c);
        size_t n = 0;
        for (const std::string &s : log.lines())
            if (s.find("AutoTown") != std::string::npos && s.find(szEvent) != std::string::npos &&
                s.find(szValues) != std::string::npos)
                ++n;
        return n;
    }
    std::string All() const {
        std::string out;
        for (const std::string &s : log.lines())
            if (s.find("AutoTown") != std::string::npos)
                out += s + "\n";
        return out;
    }
    void Clear() { log.clear(); }

private:
    testsupport::LogCapture log;
};
