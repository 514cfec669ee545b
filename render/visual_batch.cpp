/*
 * Holds back skill-effect draws and replays them in one pass. Opening names the owning scene,
 * queued calls then go into a list in order of first request, and the flush replays that list
 * before the batch is closed. A second vector, sorted by key, maps each key to its index in the
 * list, so merging and cancelling need only a binary search. All functions share one process-wide
 * batch.
 */
#include "render/visual_batch.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/get_ini_data.h"
#include "platform/host/log.h"
#include "render/sprite_frame_cache.h"
#include "render/world_drawer.h"

namespace {

struct Batch {
    uint32_t flushes = 0;
    bool active = false;
    KWorldDrawer *pOwner = nullptr;
    // Entries are not erased one by one, since the indexes stored in keys must stay valid until
    // the whole list is emptied.
    std::vector<G1DeferredSkillSpecial> entries;
    // (key, entry) sorted by key: its room stays across frames, so a steady frame allocates none.
    std::vector<std::pair<int64_t, uint32_t>> keys;
    G1VisualBatchCounters counters;
    bool reportStarted = false;
    uint64_t reportStartMs = 0;
    void (*pFrameHook)() = nullptr;
};

Batch &Shared() {
    static Batch *s_pBatch = new Batch();
    return *s_pBatch;
}

// Gives the place where the key is or would be inserted, so callers must check for the end and
// compare the key before using the result.
std::vector<std::pair<int64_t, uint32_t>>::iterator KeyAt(Batch &b, int64_t key) {
    return std::lower_bound(b.keys.begin(), b.keys.end(), key,
                            [](const std::pair<int64_t, uint32_t> &e, int64_t k) { return e.first < k; });
}

void Empty(Batch &b) {
    b.entries.clear();
    b.keys.clear();
}

} // namespace

void G1VisualBatchOpen(KWorldDrawer *pScene) {
    Batch &b = Shared();
    Empty(b);
    b.pOwner = pScene;
    b.active = true;
}

void G1VisualBatchClose() {
    Batch &b = Shared();
    // Entries still queued are neither replayed nor dropped here; they stay until the next flush,
    // open or reset.
    b.active = false;
    b.pOwner = nullptr;
}

bool G1VisualBatchQueuing(const KWorldDrawer *pScene) {
    const Batch &b = Shared();
    return b.active && pScene && b.pOwner == pScene;
}

void G1VisualBatchInsert(const G1DeferredSkillSpecial &call) {
    Batch &b = Shared();
    ++b.counters.requested;
    auto it = KeyAt(b, call.key);
    if (it != b.keys.end() && it->first == call.key) {
        // Overwriting in place keeps the first call's position: queuing A, B and then a new A
        // replays the new A before B.
        G1DeferredSkillSpecial &e = b.entries[it->second];
        e = call;
        e.live = true;
        return;
    }
    // Cancelled entries count towards the limit as well. The flush clears keys, so the insert
    // position has to be searched again.
    if (b.entries.size() >= G1_VISUAL_BATCH_MAX) {
        FlushVisualBatch();
        it = KeyAt(b, call.key);
    }
    if (b.entries.empty())
        b.entries.reserve(G1_VISUAL_BATCH_MAX);
    if (b.keys.capacity() < G1_VISUAL_BATCH_MAX) {
        // Reserving may move the storage and invalidate the iterator, so the position is carried
        // over as an offset.
        const size_t at = static_cast<size_t>(it - b.keys.begin());
        b.keys.reserve(G1_VISUAL_BATCH_MAX);
        it = b.keys.begin() + static_cast<std::ptrdiff_t>(at);
    }
    // The key goes in before the entry is appended, because the list's current size is the index
    // the new entry will get.
    b.keys.insert(it, {call.key, static_cast<uint32_t>(b.entries.size())});
    b.entries.push_back(call);
    b.entries.back().live = true;
}

void G1VisualBatchCancel(int64_t key) {
    Batch &b = Shared();
    auto it = KeyAt(b, key);
    if (it == b.keys.end() || it->first != key)
        return;
    // Only marked dead, as erasing it would shift the later indexes. A new call for this key is
    // then appended at the end instead of taking the old place.
    b.entries[it->second].live = false;
    b.keys.erase(it);
}

uint32_t G1VisualBatchFlushCount() {
    return Shared().flushes;
}

void FlushVisualBatch() {
    ++Shared().flushes;
    Batch &b = Shared();
    // Restored at the end, so that a flush forced by a full batch in the middle of the ticks lets
    // queuing go on.
    const bool bWasActive = b.active;
    b.active = false; // replayed calls draw at once
    // Sprite-cache windows do not nest: this empties the per-frame cache, and the matching end
    // call switches both caches off, even if a window was already open.
    G1SpriteFrameCacheBeginFrame();
    if (b.pFrameHook)
        b.pFrameHook();
    // A replayed draw may queue nothing (the batch is inactive), so the list stays as it is.
    std::vector<G1DeferredSkillSpecial> entries;
    entries.swap(b.entries);
    b.keys.clear();
    for (const G1DeferredSkillSpecial &e : entries)
        if (e.live)
            ApplyDeferredSkillSpecial(e);
    entries.clear();
    if (b.entries.empty())
        b.entries.swap(entries); // keeps the reserved room
    G1SpriteFrameCacheEndFrame();
    b.active = bWasActive;
}

void ApplyDeferredSkillSpecial(const G1DeferredSkillSpecial &entry) {
    // Counted before the scene check, so an entry without a scene also counts as applied.
    ++Shared().counters.applied;
    if (!entry.pScene)
        return;
    KRUImage image = entry.image;
    entry.pScene->DrawSkillSpecial(entry.nEffect, entry.nOwner, entry.nCarried, &image, 0, entry.nCarried2,
                                   entry.nZOrder, entry.bScreen);
}

uint32_t G1VisualBatchSize() {
    return static_cast<uint32_t>(Shared().entries.size());
}

G1VisualBatchCounters &G1VisualBatchCountersShared() {
    return Shared().counters;
}

void G1VisualBatchReportStep() {
    Batch &b = Shared();
    const uint64_t now = g_ClockMs();
    if (!b.reportStarted) {
        b.reportStarted = true;
        b.reportStartMs = now;
    }
    if (now - b.reportStartMs < G1_VISUAL_BATCH_WINDOW_MS)
        return;
    host::log(host::LogLevel::Info, G1_VISUAL_BATCH_TAG, "requested=%u applied=%u", b.counters.requested,
              b.counters.applied);
    b.counters = G1VisualBatchCounters();
    // The next window starts at the time of the report, not at a multiple of the period: started
    // at 1000 and called at 6100, it reports and restarts from 6100.
    b.reportStartMs = now;
}

void G1SetVisualBatchFrameHook(void (*pHook)()) {
    Shared().pFrameHook = pHook;
}

void G1VisualBatchReset() {
    Batch &b = Shared();
    Empty(b);
    b.active = false;
    b.pOwner = nullptr;
    b.counters = G1VisualBatchCounters();
    b.reportStarted = false;
    b.reportStartMs = 0;
}
