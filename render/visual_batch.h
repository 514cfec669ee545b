#pragma once

// The visual batch: while the core runs its logic ticks, skill-effect draws are deferred, merged
// by key (the latest call wins and keeps its place) and replayed once after the ticks, so that
// catch-up ticks draw each effect once per update. Process-wide; main thread only.

#include <cstdint>

#include "core/world/ru_image.h"

class KWorldDrawer;

constexpr uint32_t G1_VISUAL_BATCH_MAX = 2048;
constexpr const char *G1_VISUAL_BATCH_TAG = "G1VisualBatch";
constexpr uint64_t G1_VISUAL_BATCH_WINDOW_MS = 5000;

// One deferred KWorldDrawer::DrawSkillSpecial call with its own copy of the request.
struct G1DeferredSkillSpecial {
    int64_t key = 0;
    KWorldDrawer *pScene = nullptr;
    int nEffect = 0;
    int nOwner = 0;
    int nCarried = 0;
    int nCarried2 = 0;
    int nZOrder = 0;
    int bScreen = 0;
    KRUImage image;
    bool live = false;
};

struct G1VisualBatchCounters {
    uint32_t requested = 0; // calls queued
    uint32_t applied = 0;   // calls replayed
};

// Before the ticks: the batch emptied, active and owned by the scene.
void G1VisualBatchOpen(KWorldDrawer *pScene);
// After the flush: inactive, no owner.
void G1VisualBatchClose();
// Whether calls made for this scene are queued now.
bool G1VisualBatchQueuing(const KWorldDrawer *pScene);
// Queues a call (a full batch is flushed first); the latest call for a key replaces the queued one.
void G1VisualBatchInsert(const G1DeferredSkillSpecial &call);
// A queued call for the key is not replayed.
void G1VisualBatchCancel(int64_t key);
// Replays the live entries in order inside their own sprite-cache frame and empties the batch.
void FlushVisualBatch();
// Replays one entry on its scene with a private copy of the request.
void ApplyDeferredSkillSpecial(const G1DeferredSkillSpecial &entry);

uint32_t G1VisualBatchSize();
// Flushes since the process started.
uint32_t G1VisualBatchFlushCount();
G1VisualBatchCounters &G1VisualBatchCountersShared();
// The report of the main scene's update: "requested=%u applied=%u" once per 5000 ms window
// (g_ClockMs, the window starting at the first call), then both counters zeroed.
void G1VisualBatchReportStep();

// The overhead drawing's per-frame grouping, reset by each flush (null: none).
void G1SetVisualBatchFrameHook(void (*pHook)());

// Back to the first state (batch empty and closed, counters and report window cleared); the
// frame hook stays.
void G1VisualBatchReset();
