#pragma once

#include <cstddef>
#include <cstdint>

// Guarded heap blocks: header {next, previous, size, signature}, the caller's
// bytes, then the guard bytes 10 and 13. Every live block sits in one
// process-wide list guarded by one mutex (main and loader threads allocate).
constexpr uint64_t MEMSIGN = 1234567890;

struct KMemBlockHeader {
    KMemBlockHeader *pNext;
    KMemBlockHeader *pPrev;
    uint64_t nSize;
    uint64_t nSign;
};

void *g_MemAlloc(size_t nSize);
// Frees only pointers handed out by g_MemAlloc and still live; anything else is left alone.
void g_MemFree(void *pMem);
// The same, given the block's header.
void g_MemFreeSec(void *pBlock);
void g_MemInfo();
// Number of live guarded blocks (for tests and diagnostics).
size_t g_MemLiveCount();

void *g_MemCopy(void *pDest, const void *pSrc, size_t nLen);
void *g_MemCopyMmx(void *pDest, const void *pSrc, size_t nLen);
// 1 when equal, else 0: no ordering.
int g_MemComp(const void *pA, const void *pB, size_t nLen);
void *g_MemFill(void *pDest, size_t nLen, uint8_t byFill);
void *g_MemFill(void *pDest, size_t nLen, uint16_t wFill);
void *g_MemFill(void *pDest, size_t nLen, uint32_t dwFill);
void *g_MemZero(void *pDest, size_t nLen);
// Exclusive-or of exactly nLen bytes with the key's bytes, repeating every 8 (little-endian).
void *g_MemXore(void *pDest, long nLen, uint64_t nKey);
