/*
 * Keeps one atomic counter, starting at 0, that threads can read and advance without a lock.
 */
#include "platform/engine/content_epoch.h"

#include <atomic>

namespace eng {
namespace {

std::atomic<uint64_t> g_epoch{0};

} // namespace

uint64_t contentEpoch() {
    return g_epoch.load(std::memory_order_acquire);
}

void noteContentChanged() {
    g_epoch.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace eng
