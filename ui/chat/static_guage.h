#pragma once

#include <cstdint>

#include "base/list.h"
#include "platform/engine/fwd.h"

// One timer gauge of the main scene: a short server text shown for a while at a screen position,
// in one of three rows. Removing it from its list deletes it.
class KStaticGuage : public KNode {
public:
    enum { TEXT_SIZE = 256, DEFAULT_FONT_SIZE = 20, ROW_WAITING = -1, ROW_REPLACE = -2 };
    // Gauges a scene keeps at once; the server's later ones are dropped while the list is full.
    enum { QUEUE_MAX = 64 };

    char m_szText[TEXT_SIZE] = {};
    int m_nTextLen = 0;
    int m_nDuration = 0;     // ms once it gets a row
    uint32_t m_uEndTime = 0; // ms of the core clock
    uint8_t m_byFontSize = DEFAULT_FONT_SIZE;
    uint8_t m_byRed = 255, m_byGreen = 255, m_byBlue = 255;
    int16_t m_nX = 0;
    int16_t m_nY = 0; // from the top of the screen
    int8_t m_nRow = ROW_WAITING;
    eng::Label *m_pLabel = nullptr;
    eng::RichText *m_pRichText = nullptr;
    bool m_bRich = false;
    bool m_bMoving = false;
};
