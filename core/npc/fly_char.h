#pragma once

#include <cstdint>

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

    KFlyChar() = default;
    ~KFlyChar() override = default;
};

// The director's time since the previous drawn frame, in seconds; tests may replace the
// source (null restores the director).
float g_FlyCharFrameSeconds();
void g_SetFlyCharFrameSource(float (*pSource)());

class KInstantSpecial;
// The instant-effect list SetInstantSpr reads; null gives the NPCs' own, loaded on first use.
void g_SetNpcInstantSpecial(KInstantSpecial *pList);
