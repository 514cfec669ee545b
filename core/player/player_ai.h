#pragma once

// The automatic-play brain's data held in the core. Empty until the automatic play arrives.
class KPlayerAI {
public:
    int m_bActive = 0;
};
