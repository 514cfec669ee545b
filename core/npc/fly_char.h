#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "base/list.h"

// One floating text over an NPC (damage, experience, miss), rising until it leaves.
class KFlyChar : public KNode {
public:
    enum { TEXT_LEN = 32 };
    char m_szText[TEXT_LEN] = {}; // UTF-8, at most 31 bytes
    float m_fRise = 0;            // map units above the NPC
    uint8_t m_btKind = 0;
    uint8_t m_btRed = 0;
    uint8_t m_btGreen = 0;
    uint8_t m_btBlue = 0;
    uint8_t m_btShown = 0; // handed to the main scene at least once

    // Adding a text pushes the older ones up by 18 and drops those risen to 100, so an NPC
    // holds at most six; the texts come from a fixed pool of that many per NPC slot.
    enum { MAX_FLY_CHAR = 1024 * 6 };

    KFlyChar() = default;
    ~KFlyChar() override = default;

    static void *operator new(size_t n);                                  // bad_alloc when full
    static void *operator new(size_t n, const std::nothrow_t &) noexcept; // null when full
    static void operator delete(void *p) noexcept;
    static int PoolLive();
};

// The director's time since the previous drawn frame, in seconds; tests may replace the
// source (null restores the director).
float g_FlyCharFrameSeconds();
void g_SetFlyCharFrameSource(float (*pSource)());

class KInstantSpecial;
// The instant-effect list SetInstantSpr reads; null gives the NPCs' own, loaded on first use.
void g_SetNpcInstantSpecial(KInstantSpecial *pList);
