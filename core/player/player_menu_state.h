#pragma once

// The player's open menu (trade, stall, ...) as the server set it. Fields only until the menu
// code arrives.
class KPlayerMenuState {
public:
    void Release() { m_nState = m_nTradeDest = m_nTradeDest2 = 0; }

    int m_nState = 0;
    int m_nTradeDest = 0;
    int m_nTradeDest2 = 0;
};
