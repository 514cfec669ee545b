/*
 * Hands out memory by advancing an offset through large chunks; the chunks are released together,
 * by FreeAllChunks, Init or the destructor.
 */
#include "base/mem_stack.h"

#include <cstring>

#include "base/mem_base.h"

KMemStack::KMemStack() : m_nStackTop(0), m_nStackEnd(0), m_nChunkTop(0), m_nChunkSize(65536) {
    std::memset(m_pStack, 0, sizeof(m_pStack));
}

KMemStack::~KMemStack() { FreeAllChunks(); }

void *KMemStack::Push(int nLen) {
    if (nLen < 0)
        return nullptr;
    // An oversized request raises the size of later chunks too: after Push(100000) on the default
    // 65536, new chunks have 100000 bytes.
    if (nLen > m_nChunkSize)
        m_nChunkSize = nLen;
    // The unused tail of the previous chunk is abandoned, as requests are served from the newest
    // chunk only.
    if (m_nChunkTop == 0 || m_nStackEnd - m_nStackTop < nLen) {
        if (m_nChunkTop >= MAX_CHUNK)
            return nullptr;
        auto *chunk = static_cast<uint8_t *>(g_MemAlloc(m_nChunkSize));
        if (!chunk)
            return nullptr;
        m_pStack[m_nChunkTop++] = chunk;
        m_nStackTop = 0;
        m_nStackEnd = m_nChunkSize;
    }
    void *p = m_pStack[m_nChunkTop - 1] + m_nStackTop;
    m_nStackTop += nLen;
    return p;
}

void KMemStack::FreeAllChunks() {
    for (int i = 0; i < m_nChunkTop; ++i) {
        g_MemFree(m_pStack[i]);
        m_pStack[i] = nullptr;
    }
    m_nStackTop = 0;
    m_nStackEnd = 0;
    m_nChunkTop = 0;
}

void KMemStack::Init(int nChunkSize) {
    FreeAllChunks();
    m_nChunkSize = nChunkSize;
}
