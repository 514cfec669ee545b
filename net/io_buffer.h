#pragma once

#include <cstddef>
#include <cstdint>

#include "base/critical_section.h"
#include "net/node_list.h"

// Fixed-capacity byte buffer with a used length and a reference count, handed out by a pool.
class CIOBuffer : public CNodeList::Node {
public:
    class Allocator;

    void Empty();
    // Appends only when all of it fits; otherwise leaves the buffer as it was.
    void AddData(const char *pData, size_t nLength);
    void AddData(const unsigned char *pData, size_t nLength);
    // Counts nLength more bytes written into the read window (bounded by the capacity).
    void Use(size_t nLength);
    // A new buffer from the same pool with the first nLength bytes, the rest moved to the front
    // of this one; this buffer itself when fewer bytes are used.
    CIOBuffer *SplitBuffer(size_t nLength);
    void AddRef() { ++m_nRef; }
    void Release();

    unsigned char *GetBuffer() const { return m_pData; }
    size_t GetUsed() const { return m_nUsed; }
    size_t GetSize() const { return m_nCapacity; }
    size_t GetFree() const { return m_nCapacity - m_nUsed; }
    uint64_t GetRefCount() const { return m_nRef; }
    unsigned char *GetReadWindow() const { return m_pReadPos; }
    uint32_t GetReadWindowLength() const { return m_nReadLen; }

private:
    friend class Allocator;
    CIOBuffer(Allocator *pAllocator, size_t nCapacity);
    ~CIOBuffer() override;
    void SetReadWindow();

    uint32_t m_nReadLen = 0;
    unsigned char *m_pReadPos = nullptr;
    Allocator *m_pAllocator;
    uint64_t m_nRef = 0;
    uint64_t m_nCapacity;
    uint64_t m_nUsed = 0;
    unsigned char *m_pData;
};

// Pool of buffers of one size keeping at most nMaxFree idle ones (0: no limit), reused last in,
// first out. Its lock is taken innermost. Every holder releases its buffers before the pool goes.
class CIOBuffer::Allocator {
public:
    Allocator(size_t nBufferSize, size_t nMaxFreeBuffers);
    virtual ~Allocator();
    Allocator(const Allocator &) = delete;
    Allocator &operator=(const Allocator &) = delete;

    CIOBuffer *Allocate();
    void Release(CIOBuffer *pBuffer);
    void Flush();

    size_t GetBufferSize() const { return m_nBufferSize; }
    uint64_t GetFreeCount();

protected:
    virtual void OnBufferCreated() {}
    virtual void OnBufferAllocated() {}
    virtual void OnBufferReleased() {}

private:
    size_t m_nBufferSize;
    CNodeList m_FreeList;
    size_t m_nMaxFreeBuffers;
    CCriticalSection m_csPool;
};
