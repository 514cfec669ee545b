/*
 * Keeps a 64-bit unsigned number as two 32-bit halves and moves carries and borrows between them
 * by hand; comparisons look at the high half first.
 */
#pragma once

#include <cstdint>

// A 64-bit unsigned value of two 32-bit words.
class CUInt64 {
public:
    uint32_t m_nLow = 0;
    uint32_t m_nHigh = 0;

    CUInt64() = default;
    CUInt64(unsigned char v) : m_nLow(v) {}
    CUInt64(char v) : m_nLow(static_cast<unsigned char>(v)) {}
    CUInt64(unsigned short v) : m_nLow(v) {}
    CUInt64(short v) : m_nLow(static_cast<uint32_t>(static_cast<int32_t>(v))) {}
    CUInt64(unsigned int v) : m_nLow(v) {}
    CUInt64(int v) : m_nLow(static_cast<uint32_t>(v)) {}
    CUInt64(unsigned long v) : m_nLow(static_cast<uint32_t>(v)) {}
    CUInt64(long v) : m_nLow(static_cast<uint32_t>(v)) {}
    CUInt64(const CUInt64 &o) = default;
    CUInt64 &operator=(const CUInt64 &o) = default;
    virtual ~CUInt64() {}

    CUInt64 &operator+=(const CUInt64 &o) {
        uint32_t low = m_nLow + o.m_nLow;
        // The low sum wrapped exactly when it is below an operand: 0xFFFFFFFF + 1 gives low 0 and
        // carries 1.
        m_nHigh += o.m_nHigh + (low < m_nLow ? 1 : 0);
        m_nLow = low;
        return *this;
    }
    CUInt64 &operator-=(const CUInt64 &o) {
        // Taken before the low word changes: high 1, low 0 minus 1 borrows, leaving high 0, low
        // 0xFFFFFFFF.
        uint32_t borrow = m_nLow < o.m_nLow ? 1 : 0;
        m_nLow -= o.m_nLow;
        m_nHigh -= o.m_nHigh + borrow;
        return *this;
    }
    friend bool operator<(const CUInt64 &a, const CUInt64 &b) {
        return a.m_nHigh != b.m_nHigh ? a.m_nHigh < b.m_nHigh : a.m_nLow < b.m_nLow;
    }
    friend bool operator>(const CUInt64 &a, const CUInt64 &b) { return b < a; }
};
