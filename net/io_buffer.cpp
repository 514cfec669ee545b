/*
 * Keeps received or outgoing bytes in fixed-size buffers that a locked pool recycles. Bytes are
 * appended at m_nUsed, and each change of that count must be followed by SetReadWindow, so that
 * the window starts at the first free byte. Allocate hands a buffer out with one reference; the
 * Release that drops the last one gives it back to the pool, which keeps or deletes it.
 */
#include "net/io_buffer.h"

#include <cstring>
#include <limits>

CIOBuffer::CIOBuffer(Allocator *pAllocator, size_t nCapacity)
    : m_pAllocator(pAllocator), m_nCapacity(nCapacity), m_pData(new unsigned char[nCapacity]) {
    SetReadWindow();
}

CIOBuffer::~CIOBuffer() { delete[] m_pData; }

void CIOBuffer::SetReadWindow() {
    m_pReadPos = m_pData + m_nUsed;
    uint64_t room = m_nCapacity - m_nUsed;
    // The window length is 32 bits wide while the capacity is 64, so larger room is capped instead
    // of truncated.
    m_nReadLen = room > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                             : static_cast<uint32_t>(room);
}

void CIOBuffer::Empty() {
    m_nUsed = 0;
    SetReadWindow();
}

void CIOBuffer::AddData(const char *pData, size_t nLength) {
    AddData(reinterpret_cast<const unsigned char *>(pData), nLength);
}

void CIOBuffer::AddData(const unsigned char *pData, size_t nLength) {
    // Comparing with the free room, not adding nLength to m_nUsed, keeps a huge length from
    // wrapping round. It relies on m_nUsed never exceeding m_nCapacity.
    if (!pData || nLength > m_nCapacity - m_nUsed)
        return;
    if (nLength)
        std::memcpy(m_pData + m_nUsed, pData, nLength);
    m_nUsed += nLength;
    SetReadWindow();
}

void CIOBuffer::Use(size_t nLength) {
    // With capacity 1024 and 1000 used, Use(50) counts only 24.
    if (nLength > m_nCapacity - m_nUsed)
        nLength = m_nCapacity - m_nUsed;
    m_nUsed += nLength;
    SetReadWindow();
}

CIOBuffer *CIOBuffer::SplitBuffer(size_t nLength) {
    // Callers tell a split from no split by comparing the result with this buffer.
    if (m_nUsed < nLength || !m_pAllocator)
        return this;
    CIOBuffer *pNew = m_pAllocator->Allocate();
    pNew->AddData(m_pData, nLength);
    // The ranges may overlap, hence memmove. With 10 bytes used and a split at 4, bytes 4 to 9
    // move to 0 and 6 stay used.
    std::memmove(m_pData, m_pData + nLength, m_nUsed - nLength);
    m_nUsed -= nLength;
    SetReadWindow();
    return pNew;
}

void CIOBuffer::Release() {
    if (m_nRef == 0)
        return;
    if (--m_nRef == 0) {
        Empty();
        // The pool may delete this object here, so no member may be touched afterwards.
        m_pAllocator->Release(this);
    }
}

CIOBuffer::Allocator::Allocator(size_t nBufferSize, size_t nMaxFreeBuffers)
    : m_nBufferSize(nBufferSize), m_nMaxFreeBuffers(nMaxFreeBuffers) {}

CIOBuffer::Allocator::~Allocator() {
    try {
        Flush();
    } catch (...) {
    }
}

CIOBuffer *CIOBuffer::Allocator::Allocate() {
    CCriticalSection::Owner lock(m_csPool);
    CIOBuffer *pBuffer = static_cast<CIOBuffer *>(m_FreeList.PopNode());
    if (pBuffer) {
        // A recycled buffer needs only its reference back; Release emptied it before it was
        // listed.
        pBuffer->m_nRef = 1;
    } else {
        pBuffer = new CIOBuffer(this, m_nBufferSize);
        pBuffer->m_nRef = 1;
        pBuffer->Empty();
        OnBufferCreated();
    }
    // The hooks run with the pool lock held.
    OnBufferAllocated();
    return pBuffer;
}

void CIOBuffer::Allocator::Release(CIOBuffer *pBuffer) {
    if (!pBuffer)
        return;
    CCriticalSection::Owner lock(m_csPool);
    OnBufferReleased();
    pBuffer->RemoveFromList();
    if (m_nMaxFreeBuffers != 0 && m_FreeList.Count() >= m_nMaxFreeBuffers) {
        delete pBuffer;
        return;
    }
    pBuffer->m_nRef = 0;
    pBuffer->Empty();
    m_FreeList.PushNode(pBuffer);
}

void CIOBuffer::Allocator::Flush() {
    CCriticalSection::Owner lock(m_csPool);
    while (CNodeList::Node *p = m_FreeList.PopNode())
        delete static_cast<CIOBuffer *>(p);
}

uint64_t CIOBuffer::Allocator::GetFreeCount() {
    CCriticalSection::Owner lock(m_csPool);
    return m_FreeList.Count();
}
