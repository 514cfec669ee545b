#pragma once

// The automatic-play brain's data held in the core. Empty until the automatic play arrives.
class KPlayerAI {
public:
    int m_bActive = 0;
    // The sale-recovery request read by KItemList::StartAutoSaleRecoverySort.
    int m_nSaleRecoveryPending = 0;
    unsigned int m_uSaleRecoveryTime = 0; // core clock (ms) of the sale
    int m_nSaleRecoveryMode = 0;          // 1 recover by sorting the bag
};
