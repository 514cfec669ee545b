#pragma once

#include "core/world/auto_play.h"

// The automatic-play brain's part of the player. The brain itself lives in the automatic play,
// reached through g_pAutoPlay.
class KPlayerAI {
public:
    void Init(int nPlayerIndex) { g_pAutoPlay->PlayerAIInit(nPlayerIndex); }
    void Active() { g_pAutoPlay->PlayerAIActive(); }
    void ActiveInventoryBlocked() { g_pAutoPlay->PlayerAIActiveInventoryBlocked(); }
    bool AreAutoInventoryReady() { return g_pAutoPlay->AreAutoInventoryReady() != 0; }

    int m_bActive = 0;
    // The sale-recovery request read by KItemList::StartAutoSaleRecoverySort.
    int m_nSaleRecoveryPending = 0;
    unsigned int m_uSaleRecoveryTime = 0; // core clock (ms) of the sale
    int m_nSaleRecoveryMode = 0;          // 1 recover by sorting the bag
};
