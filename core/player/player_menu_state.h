#pragma once

enum { PLAYER_MENU_STATE_COUNT = 9 }; // 0 none, 1 team open, 2 may trade, 3 trading, 4 asleep

// The player's menu state (the mark above its head) as the server set it.
class KPlayerMenuState {
public:
    void Release() { m_nState = m_nTradeDest = m_nTradeDest2 = 0; }
    // 0..8; others are ignored.
    void SetState(int nState) {
        if (nState >= 0 && nState < PLAYER_MENU_STATE_COUNT)
            m_nState = nState;
    }

    int m_nState = 0;
    int m_nTradeDest = 0;
    int m_nTradeDest2 = 0;
};
