#pragma once

#include <cstdint>

// Owner of one guarded block.
class KMemClass {
public:
    KMemClass() = default;
    ~KMemClass() { Free(); }
    KMemClass(const KMemClass &) = delete;
    KMemClass &operator=(const KMemClass &) = delete;

    // Same size: the same block, contents kept; otherwise a new block.
    void *Alloc(uint32_t nSize);
    void Free();
    void Zero();
    void Fill(uint8_t byFill);
    void Fill(uint16_t wFill);
    void Fill(uint32_t dwFill);
    void *GetMemPtr() const { return m_lpMemPtr; }
    uint32_t GetMemLen() const { return m_lpMemLen; }

private:
    void *m_lpMemPtr = nullptr;
    uint32_t m_lpMemLen = 0;
};

// Owner of one plain heap array.
class KMemClass1 {
public:
    KMemClass1() = default;
    ~KMemClass1() { Free(); }
    KMemClass1(const KMemClass1 &) = delete;
    KMemClass1 &operator=(const KMemClass1 &) = delete;

    void *Alloc(uint32_t nSize);
    void Free();
    void *GetMemPtr() const { return m_lpMemPtr; }
    uint32_t GetMemLen() const { return m_lpMemLen; }

private:
    uint32_t m_lpMemLen = 0;
    uint8_t *m_lpMemPtr = nullptr;
};
