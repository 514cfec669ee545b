/*
 * Hands out heap blocks framed by a header and two guard bytes, and keeps track of those still
 * live. g_MemAlloc enters each block in a linked list and an address index, and both free
 * functions go through FreeHeader, which removes it from both under one lock. The copy, compare
 * and fill helpers work on caller memory and touch none of this state.
 */
#include "base/mem_base.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

struct LiveBlocks {
    std::mutex lock;
    KMemBlockHeader *pHead = nullptr; // newest first
    std::unordered_set<const void *> index;
};

LiveBlocks &Live() {
    static LiveBlocks *s = new LiveBlocks; // never destroyed: static destructors may still free
    return *s;
}

// Erasing from the index comes first and decides whether h is live, so an unknown address returns
// before its header is read. Once unlinked, the block can be freed outside the lock.
void FreeHeader(KMemBlockHeader *h) {
    LiveBlocks &live = Live();
    {
        std::lock_guard<std::mutex> g(live.lock);
        if (!live.index.erase(h))
            return;
        if (h->pPrev)
            h->pPrev->pNext = h->pNext;
        else
            live.pHead = h->pNext;
        if (h->pNext)
            h->pNext->pPrev = h->pPrev;
    }
    h->pNext = h->pPrev = nullptr;
    h->nSize = 0;
    std::free(h);
}

} // namespace

void *g_MemAlloc(size_t nSize) {
    // Keeps the sum of header, size and guard bytes from wrapping to a small allocation.
    if (nSize > SIZE_MAX - sizeof(KMemBlockHeader) - 2)
        return nullptr;
    auto *h = static_cast<KMemBlockHeader *>(std::malloc(sizeof(KMemBlockHeader) + nSize + 2));
    if (!h)
        return nullptr;
    h->nSize = nSize;
    h->nSign = MEMSIGN;
    uint8_t *user = reinterpret_cast<uint8_t *>(h + 1);
    user[nSize] = 10;
    user[nSize + 1] = 13;
    LiveBlocks &live = Live();
    std::lock_guard<std::mutex> g(live.lock);
    live.index.insert(h);
    h->pPrev = nullptr;
    h->pNext = live.pHead;
    if (live.pHead)
        live.pHead->pPrev = h;
    live.pHead = h;
    return user;
}

void g_MemFree(void *pMem) {
    if (!pMem)
        return;
    // Pointer arithmetic only; the header is read after the block is found live.
    auto addr = reinterpret_cast<uintptr_t>(pMem);
    // Below this address the subtraction would wrap around.
    if (addr < sizeof(KMemBlockHeader))
        return;
    FreeHeader(reinterpret_cast<KMemBlockHeader *>(addr - sizeof(KMemBlockHeader)));
}

void g_MemFreeSec(void *pBlock) {
    if (pBlock)
        FreeHeader(static_cast<KMemBlockHeader *>(pBlock));
}

void g_MemInfo() {}

size_t g_MemLiveCount() {
    LiveBlocks &live = Live();
    std::lock_guard<std::mutex> g(live.lock);
    return live.index.size();
}

void *g_MemCopy(void *pDest, const void *pSrc, size_t nLen) { return std::memcpy(pDest, pSrc, nLen); }
void *g_MemCopyMmx(void *pDest, const void *pSrc, size_t nLen) { return std::memcpy(pDest, pSrc, nLen); }

// Turns memcmp's 0 for equality into 1; a length of 0 counts as equal.
int g_MemComp(const void *pA, const void *pB, size_t nLen) { return std::memcmp(pA, pB, nLen) == 0 ? 1 : 0; }

void *g_MemFill(void *pDest, size_t nLen, uint8_t byFill) { return std::memset(pDest, byFill, nLen); }
void *g_MemFill(void *pDest, size_t nLen, uint16_t wFill) { return std::memset(pDest, wFill & 0xff, nLen); }
void *g_MemFill(void *pDest, size_t nLen, uint32_t dwFill) { return std::memset(pDest, dwFill & 0xff, nLen); }
void *g_MemZero(void *pDest, size_t nLen) { return std::memset(pDest, 0, nLen); }

// Byte i uses key byte i & 7, so i = 9 takes bits 8 to 15. A second pass with the same key
// restores the data.
void *g_MemXore(void *pDest, long nLen, uint64_t nKey) {
    auto *p = static_cast<uint8_t *>(pDest);
    for (long i = 0; i < nLen; ++i)
        p[i] ^= static_cast<uint8_t>(nKey >> (8 * (i & 7)));
    return pDest;
}
