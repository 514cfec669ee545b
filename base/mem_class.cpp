/*
 * Two owners of a single memory block: KMemClass uses the g_Mem functions, KMemClass1 a new[]
 * array. In both, no block means length 0.
 */
#include "base/mem_class.h"

#include <new>

#include "base/mem_base.h"

void *KMemClass::Alloc(uint32_t nSize) {
    if (m_lpMemPtr && m_lpMemLen == nSize)
        return m_lpMemPtr;
    Free();
    m_lpMemPtr = g_MemAlloc(nSize);
    if (m_lpMemPtr)
        m_lpMemLen = nSize;
    return m_lpMemPtr;
}

void KMemClass::Free() {
    if (m_lpMemPtr)
        g_MemFree(m_lpMemPtr);
    m_lpMemPtr = nullptr;
    m_lpMemLen = 0;
}

void KMemClass::Zero() {
    if (m_lpMemPtr)
        g_MemZero(m_lpMemPtr, m_lpMemLen);
}

void KMemClass::Fill(uint8_t byFill) {
    if (m_lpMemPtr)
        g_MemFill(m_lpMemPtr, m_lpMemLen, byFill);
}
// Only the low byte is used: 0x1234 fills the block with 0x34.
void KMemClass::Fill(uint16_t wFill) { Fill(static_cast<uint8_t>(wFill & 0xff)); }
void KMemClass::Fill(uint32_t dwFill) { Fill(static_cast<uint8_t>(dwFill & 0xff)); }

void *KMemClass1::Alloc(uint32_t nSize) {
    Free(); // an earlier array would otherwise leak
    // A zero request still gets a one-byte array, so null means failure alone, while the recorded
    // length stays 0.
    m_lpMemPtr = new (std::nothrow) uint8_t[nSize ? nSize : 1];
    m_lpMemLen = m_lpMemPtr ? nSize : 0;
    return m_lpMemPtr;
}

void KMemClass1::Free() {
    delete[] m_lpMemPtr;
    m_lpMemPtr = nullptr;
    m_lpMemLen = 0;
}
