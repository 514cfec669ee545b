#pragma once

// A fixed number of equal slots for objects made and freed every frame, so that a warm frame
// never reaches the allocator. Freed slots are reused last-freed first; a full pool refuses
// and counts the refusal. One thread (the owner's) only.

#include <cstddef>

template <size_t SIZE, size_t ALIGN, int COUNT>
class KFixedPool {
public:
    static_assert(SIZE >= sizeof(void *), "a free slot holds the link to the next");

    // A slot, or null when all COUNT are in use.
    void *Take() {
        void *p = nullptr;
        if (m_pFree) {
            p = m_pFree;
            m_pFree = *static_cast<void **>(p);
        } else if (m_nFresh < COUNT) {
            p = m_Slots[m_nFresh++].bytes;
        } else {
            ++m_nRefused;
            return nullptr;
        }
        ++m_nLive;
        return p;
    }
    void Give(void *p) {
        if (!p)
            return;
        *static_cast<void **>(p) = m_pFree;
        m_pFree = p;
        --m_nLive;
    }
    int Live() const { return m_nLive; }
    long Refused() const { return m_nRefused; }
    static constexpr int Capacity() { return COUNT; }

private:
    struct alignas(ALIGN) Slot {
        unsigned char bytes[SIZE];
    };
    Slot m_Slots[COUNT];
    void *m_pFree = nullptr;
    int m_nFresh = 0;
    int m_nLive = 0;
    long m_nRefused = 0;
};
