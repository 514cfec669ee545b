#pragma once

#include <cstdint>

class iGameWorld;

// Skill-effect draws raised during the logic frames of one displayed frame wait here and are
// replayed once after them. The main scene opens the batch before its logic frames and closes it
// after the flush, every frame. Main thread only.

// Empties the queue and its key map, records the owner and makes the batch active.
void G1OpenVisualBatch(iGameWorld *pOwner);
// Replays each live deferred draw once, then empties the queue.
void FlushVisualBatch();
// Inactive, no owner.
void G1CloseVisualBatch();

bool G1VisualBatchActive();
iGameWorld *G1VisualBatchOwner();

// Deferred draws asked for and replayed since the counters were last zeroed.
uint32_t &G1VisualBatchRequested();
uint32_t &G1VisualBatchApplied();
// Flushes since the process started (or the last reset).
uint32_t G1VisualBatchFlushCount();

// Back to the first state: empty, inactive, counters 0.
void G1VisualBatchReset();
