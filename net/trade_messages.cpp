/*
 * Passes trade messages from the network to the player's trade code, giving each handler's target
 * the fixed size of its message. The structs describe the layouts and supply those sizes; their
 * fields are not read here, and no trade state is kept here.
 */
#include <cstdint>

#include "core/player/player.h"
#include "core/player/trade.h"
#include "net/protocol_process.h"

namespace {

#pragma pack(push, 1)
// Packed, because sizeof is handed on as the message length and padding would make it too large.
struct S2C_TRADE_CHANGE_STATE_MSG {
    uint8_t ProtocolType;
    uint8_t m_btState; // 0 or 1 closed or refused, 2 starts
    uint32_t m_dwNpcID;
    int32_t m_nMode; // non-zero: the wager game
};
struct S2C_TRADE_MONEY_SYNC_MSG {
    uint8_t ProtocolType;
    int32_t m_nMoney;
};
struct S2C_TRADE_DECISION_MSG {
    uint8_t ProtocolType;
    uint8_t m_btDecision; // 0 failed or cancelled, 1 done, 2 both unlocked
};
struct S2C_TRADE_PRESS_OK_SYNC_MSG {
    uint8_t ProtocolType;
    uint8_t m_btSelfLock;
    uint8_t m_btDestLock;
    uint8_t m_btSelfOk;
    uint8_t m_btDestOk;
    uint8_t m_btValue;
};
struct S2C_TRADE_APPLY_START_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwRequest;
    uint32_t m_dwNpcID;
    int32_t m_nKind;
};
#pragma pack(pop)
static_assert(sizeof(S2C_TRADE_CHANGE_STATE_MSG) == 10, "S2C_TRADE_CHANGE_STATE");
static_assert(sizeof(S2C_TRADE_MONEY_SYNC_MSG) == 5, "S2C_TRADE_MONEY_SYNC");
static_assert(sizeof(S2C_TRADE_DECISION_MSG) == 2, "S2C_TRADE_DECISION");
// Tied to the constant instead of a literal, so this layout and the size named by the trade code
// cannot drift apart unnoticed.
static_assert(sizeof(S2C_TRADE_PRESS_OK_SYNC_MSG) == TRADE_STATE_SYNC_SIZE, "S2C_TRADE_PRESS_OK_SYNC");
static_assert(sizeof(S2C_TRADE_APPLY_START_MSG) == 13, "S2C_TRADE_APPLY_START");

// Joins the two preconditions, a message and a player array, so that a handler needs one test and
// does nothing if either is missing.
KPlayer *Me(const unsigned char *pMsg) {
    return pMsg && Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

} // namespace

// Each goes whole, with its fixed size, to the part that keeps the trade.

void KProtocolProcess::s2cTradeChangeState(const unsigned char *pMsg) {
    if (KPlayer *me = Me(pMsg))
        me->s2cTradeChangeState(pMsg, sizeof(S2C_TRADE_CHANGE_STATE_MSG));
}

void KProtocolProcess::s2cTradeMoneySync(const unsigned char *pMsg) {
    if (KPlayer *me = Me(pMsg))
        me->s2cTradeMoneySync(pMsg, sizeof(S2C_TRADE_MONEY_SYNC_MSG));
}

void KProtocolProcess::s2cTradeDecision(const unsigned char *pMsg) {
    if (KPlayer *me = Me(pMsg))
        me->s2cTradeDecision(pMsg, sizeof(S2C_TRADE_DECISION_MSG));
}

void KProtocolProcess::s2cTradePressOkSync(const unsigned char *pMsg) {
    // Goes straight to the trade part, while the other four messages go through methods of the
    // player.
    if (KPlayer *me = Me(pMsg))
        me->m_cTrade.SetTradeState(pMsg, sizeof(S2C_TRADE_PRESS_OK_SYNC_MSG));
}

void KProtocolProcess::s2cTradeApplyStart(const unsigned char *pMsg) {
    if (KPlayer *me = Me(pMsg))
        me->s2cTradeApplyStart(pMsg, sizeof(S2C_TRADE_APPLY_START_MSG));
}
