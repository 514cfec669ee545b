#pragma once

#include <cstdint>

// The frame profiler: where the main thread spends each frame. Off unless the property
// debug.g1.frame_profile starts with '1'; while on, every 3 s the draw section reports under
// "G1FramePerf". Main thread only.

enum G1PerfSection {
    G1_PERF_UPDATE = 0,
    G1_PERF_NETWORK = 1,
    G1_PERF_CORE = 2,
    G1_PERF_DRAW = 3, // each sample also drives the report
    G1_PERF_HUD = 4,
    G1_PERF_SCENE = 5,
    G1_PERF_NPC = 6,
    G1_PERF_MISSILE = 7,
    G1_PERF_OBJECT = 8,
    G1_PERF_HUD_TAIL = 9,
    G1_PERF_SIMULATION = 10,
    G1_PERF_SCENE_TICK = 11,
    G1_PERF_REGION_TOTAL = 12,
    G1_PERF_MISSILE_TICK = 13,
    G1_PERF_REGION_NPC = 14,
    G1_PERF_REGION_OBJECT = 15,
    G1_PERF_REGION_MISSILE = 16,
    // Sampled one call in 16: the report scales their totals and calls by 16.
    G1_PERF_NAMES = 17,
    G1_PERF_BODY = 18,
    G1_PERF_BLUR = 19,
    G1_PERF_STATE = 20,
    G1_PERF_MISS_DRAW = 21,
    G1_PERF_TEXTURE = 22,
    G1_PERF_SECTION_COUNT = 23,
};

constexpr int G1_PERF_FIRST_SAMPLED = G1_PERF_NAMES;
constexpr int G1_PERF_SAMPLE_STRIDE = 16;
constexpr double G1_PERF_WINDOW_MS = 3000.0;
constexpr const char *G1_PERF_TAG = "G1FramePerf";
constexpr const char *G1_PERF_PROPERTY = "debug.g1.frame_profile";
// The switch is read on the first update and every this many after it.
constexpr uint32_t G1_PERF_PROPERTY_EVERY = 32;

struct G1PerfRecord {
    double totalMs[G1_PERF_SECTION_COUNT];
    double maxMs[G1_PERF_SECTION_COUNT];
    double windowStartMs;
    uint32_t calls[G1_PERF_SECTION_COUNT];
    int32_t npcNodes;
    int32_t missileNodes;
    uint32_t cacheHits;
    uint32_t cacheMisses;
};

// The one record, zeroed at first use with the window opened at that time.
G1PerfRecord &G1PerfData();
const char *G1PerfSectionName(int nSection);

// One sample of a section; a section outside 0..22 is ignored.
void G1PerfAddSample(int nSection, double dMs);

// Once at the start of each main-scene update: reads the property on the first call and every
// 32nd after it.
void G1CoarseProfileStep();
// The flag as last read; never reads the property.
bool G1CoarseProfileEnabled();

// Tests and the renderer reset: the record zeroed with a new window, the switch off and its
// counter at 0.
void G1PerfReset();
