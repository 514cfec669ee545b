#pragma once

#include <cstdint>

#include "core/world/auto_play.h"

// The automatic-play brain's part of the player. The brain itself lives in the automatic play,
// reached through g_pAutoPlay; the core keeps the marks below.
class KPlayerAI {
public:
    void Init(int nPlayerIndex) { g_pAutoPlay->PlayerAIInit(nPlayerIndex); }
    void Active() { g_pAutoPlay->PlayerAIActive(); }
    void ActiveInventoryBlocked() { g_pAutoPlay->PlayerAIActiveInventoryBlocked(); }
    bool AreAutoInventoryReady() { return g_pAutoPlay->AreAutoInventoryReady() != 0; }

    int m_bActive = 0;
    // -- Town-service hand-over of the script questions --
    int m_nNpcIndex = 0;       // the NPC the brain drives; 0 not bound
    uint8_t m_btTownStep = 0;  // the town-service step
    int m_nTownStepTimer = 0;
    int m_bManualWalk = 0;
    int m_nQuestRoute = 0;
    // -- end --
    // The sale-recovery request read by KItemList::StartAutoSaleRecoverySort.
    int m_nSaleRecoveryPending = 0;
    unsigned int m_uSaleRecoveryTime = 0; // core clock (ms) of the sale
    int m_nSaleRecoveryMode = 0;          // 1 recover by sorting the bag
};
