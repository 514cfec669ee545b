/*
 * Collects timing samples per section in one static record and logs a summary when a window of at
 * least 3 seconds has passed. Samples only add to totals, counts and maxima; a draw sample also
 * checks the clock, reports and opens the next window, so without draw samples nothing is logged.
 * The on/off flag is kept apart from the record: G1PerfAddSample does not test it, so callers
 * must.
 */
#include "render/perf.h"

#include <cstring>

#include "base/clock.h"
#include "platform/host/log.h"
#include "platform/host/properties.h"

namespace {

const char *const kSectionNames[G1_PERF_SECTION_COUNT] = {
    "update",     "network",       "core",           "draw",       "hud",        "scene",        "npc",
    "missile",    "object",        "hud_tail",       "simulation", "scene_tick", "region_total", "missile_tick",
    "region_npc", "region_object", "region_missile", "names",      "body",       "blur",         "state",
    "miss_draw",  "texture",
};

bool s_bProfileOn = false;
uint32_t s_uProfileUpdates = 0;

double NowMs() {
    return g_ClockMsExact();
}

// The node counts are left alone, as they are not sums over the window.
void ClearWindow(G1PerfRecord &r) {
    std::memset(r.totalMs, 0, sizeof r.totalMs);
    std::memset(r.maxMs, 0, sizeof r.maxMs);
    std::memset(r.calls, 0, sizeof r.calls);
    r.cacheHits = 0;
    r.cacheMisses = 0;
    r.windowStartMs = NowMs();
}

void Report(G1PerfRecord &r, double now) {
    host::log(host::LogLevel::Info, G1_PERF_TAG,
              "primitive_sample_stride=16 window_ms=%.1f frames=%u npc_nodes=%d missile_nodes=%d cache_hits=%u "
              "cache_misses=%u",
              now - r.windowStartMs, r.calls[G1_PERF_DRAW], r.npcNodes, r.missileNodes, r.cacheHits, r.cacheMisses);
    for (int i = 0; i < G1_PERF_SECTION_COUNT; ++i) {
        if (r.calls[i] == 0)
            continue;
        // Ten samples of a sampled section totalling 2 ms are logged as 160 calls and 32 ms. The
        // average needs no scaling, since the factor would cancel out.
        const uint32_t scale = i >= G1_PERF_FIRST_SAMPLED ? G1_PERF_SAMPLE_STRIDE : 1;
        host::log(host::LogLevel::Info, G1_PERF_TAG, "%s total_ms=%.3f calls=%u avg_ms=%.3f max_ms=%.3f",
                  kSectionNames[i], r.totalMs[i] * scale, r.calls[i] * scale, r.totalMs[i] / r.calls[i], r.maxMs[i]);
    }
}

} // namespace

G1PerfRecord &G1PerfData() {
    static G1PerfRecord s_Record = [] {
        G1PerfRecord r{};
        r.windowStartMs = NowMs();
        return r;
    }();
    return s_Record;
}

const char *G1PerfSectionName(int nSection) {
    return nSection >= 0 && nSection < G1_PERF_SECTION_COUNT ? kSectionNames[nSection] : "";
}

void G1PerfAddSample(int nSection, double dMs) {
    if (nSection < 0 || nSection >= G1_PERF_SECTION_COUNT)
        return;
    G1PerfRecord &r = G1PerfData();
    r.totalMs[nSection] += dMs;
    r.calls[nSection] += 1;
    if (dMs > r.maxMs[nSection])
        r.maxMs[nSection] = dMs;
    if (nSection != G1_PERF_DRAW)
        return;
    const double now = NowMs();
    if (now - r.windowStartMs < G1_PERF_WINDOW_MS)
        return;
    Report(r, now);
    ClearWindow(r);
}

void G1CoarseProfileStep() {
    // The counter is tested before it goes up, so calls 1, 33 and 65 read the property.
    if (s_uProfileUpdates++ % G1_PERF_PROPERTY_EVERY == 0) {
        char value[host::kPropValueMax];
        host::getSystemProperty(G1_PERF_PROPERTY, value);
        s_bProfileOn = value[0] == '1';
    }
}

bool G1CoarseProfileEnabled() {
    return s_bProfileOn;
}

void G1PerfReset() {
    G1PerfRecord &r = G1PerfData();
    r = G1PerfRecord{};
    ClearWindow(r);
    s_bProfileOn = false;
    s_uProfileUpdates = 0;
}
