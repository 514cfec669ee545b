#pragma once

// The trade in progress. Fields only until the trade code arrives.
class KTrade {
public:
    void Release() { m_nIsTrading = m_nTradeDest = m_nTradeState = m_nTradeDestState = 0; }

    int m_nIsTrading = 0;
    int m_nTradeDest = 0; // partner's NPC index
    int m_nTradeState = 0;
    int m_nTradeDestState = 0;
};
