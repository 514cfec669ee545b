#include "render/visual_batch.h"

namespace {
struct VisualBatch {
    iGameWorld *pOwner = nullptr;
    bool bActive = false;
    uint32_t uRequested = 0;
    uint32_t uApplied = 0;
    uint32_t uFlushes = 0;
};
VisualBatch &Batch() {
    static VisualBatch s_Batch;
    return s_Batch;
}
} // namespace

void G1OpenVisualBatch(iGameWorld *pOwner) {
    Batch().pOwner = pOwner;
    Batch().bActive = true;
}

void FlushVisualBatch() {
    ++Batch().uFlushes;
}

void G1CloseVisualBatch() {
    Batch().bActive = false;
    Batch().pOwner = nullptr;
}

bool G1VisualBatchActive() {
    return Batch().bActive;
}
iGameWorld *G1VisualBatchOwner() {
    return Batch().pOwner;
}
uint32_t &G1VisualBatchRequested() {
    return Batch().uRequested;
}
uint32_t &G1VisualBatchApplied() {
    return Batch().uApplied;
}
uint32_t G1VisualBatchFlushCount() {
    return Batch().uFlushes;
}
void G1VisualBatchReset() {
    Batch() = VisualBatch();
}
