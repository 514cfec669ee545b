#pragma once

#include <cstdint>

#include "base/clock.h"
#include "base/steady_clock.h"
#include "core/world/game_world.h"

// Timing of the world step's sections for the main scene's frame profiler, in milliseconds of
// the steady clock (sections are often far shorter than a millisecond).
enum {
    PERF_SECTION_REGION_TOTAL = 12,
    PERF_SECTION_MISSILE_TICK = 13,
    PERF_SECTION_REGION_NPC = 14,
    PERF_SECTION_REGION_OBJECT = 15,
    PERF_SECTION_REGION_MISSILE = 16,
};

inline bool g_WorldProfileOn() {
    return g_pGameWorld && g_pGameWorld->G1CoarseProfileEnabled();
}

inline void g_WorldProfileSample(int nSection, double dMs) {
    if (g_pGameWorld)
        g_pGameWorld->G1PerfAddSample(nSection, dMs);
}

// Times one section while the profiler's coarse switch is on when the section starts.
class KWorldProfileScope {
public:
    explicit KWorldProfileScope(int nSection)
        : m_nSection(nSection), m_bOn(g_pGameWorld && g_pGameWorld->G1CoarseProfileEnabled()),
          m_dStart(m_bOn ? g_SteadyClockMs() : 0) {}
    ~KWorldProfileScope() {
        if (m_bOn && g_pGameWorld)
            g_pGameWorld->G1PerfAddSample(m_nSection, g_SteadyClockMs() - m_dStart);
    }
    KWorldProfileScope(const KWorldProfileScope &) = delete;
    KWorldProfileScope &operator=(const KWorldProfileScope &) = delete;

private:
    int m_nSection;
    bool m_bOn;
    double m_dStart;
};
