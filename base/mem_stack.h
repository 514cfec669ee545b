#pragma once

#include <cstdint>

// Chunked bump allocator: single allocations are never given back.
class KMemStack {
public:
    enum { MAX_CHUNK = 250 };

    KMemStack();
    ~KMemStack();
    KMemStack(const KMemStack &) = delete;
    KMemStack &operator=(const KMemStack &) = delete;

    void *Push(int nLen);
    void Free(void *) {}
    void FreeAllChunks();
    void Init(int nChunkSize);
    int GetChunkSize() const { return m_nChunkSize; }
    int GetStackSize() const { return m_nStackTop + m_nChunkSize * (m_nChunkTop - 1); }

private:
    uint8_t *m_pStack[MAX_CHUNK];
    int m_nStackTop;  // bytes used in the newest chunk
    int m_nStackEnd;  // limit of the newest chunk
    int m_nChunkTop;  // chunks made
    int m_nChunkSize;
};
