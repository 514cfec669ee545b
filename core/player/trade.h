#pragma once

#include <cstddef>
#include <cstdint>

enum {
    TRADE_STATE_SYNC_SIZE = 6, // S2C_TRADE_PRESS_OK_SYNC
};

// The own player's trade with another player: partner, locks and decisions. The server drives
// every change; the offered items live in the item list's trade rooms.
class KTrade {
public:
    KTrade() { Release(); }
    void Release();
    // False for a negative partner id or while a trade is open.
    bool StartTrade(int nPartnerId, int nParam);
    // TRADE_STATE_SYNC (S2C_TRADE_PRESS_OK_SYNC) with its length.
    void SetTradeState(const uint8_t *pMsg, size_t nLen);
    // Answers a trade invitation; nothing for a negative inviter id.
    void ReplyInvite(int nInviterId, int nAccept, int nValue);

    int m_nIsTrading = 0;
    int m_nTradeDest = -1; // partner's server id
    int m_nTradeState = 0; // own decision
    int m_nTradeLock = 0;  // own lock
    int m_nTradeParam = 0; // the game flag of the trade-start message
    int m_nTradeDestState = 0;
    int m_nTradeDestLock = 0;
    char m_cName[32] = {}; // the partner's name at the start
};
