/*
 * Tracks the own player's trade: StartTrade opens it and resets both sides, SetTradeState takes
 * over the locks and decisions from a server message and then tells the interface, and Release
 * returns to the idle state. ReplyInvite only sends a message and leaves the trade state alone.
 */
#include "core/player/trade.h"

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player_messages.h"
#include "core/world/client_callback.h"
#include "core/world/client_protocol.h"

namespace {

enum {
    C2S_TRADE_REPLY_INVITE_SIZE = 10,
};

constexpr auto kOwnLockText = g_MakeTcvn("Bạn đã khóa chức năng giao dịch vật phẩm, chờ đối phương trả lời");
// Spelt as the system has it, unlike the other partner texts.
constexpr auto kPartnerLockText = g_MakeTcvn("Ngươi chơi %s đã khóa chức năng giao dịch vật phẩm");
static_assert(kOwnLockText.exact() && kPartnerLockText.exact(), "every character has a TCVN3 code");

} // namespace

void KTrade::Release() {
    m_nIsTrading = 0;
    m_nTradeDest = -1;
    m_nTradeState = m_nTradeLock = m_nTradeParam = 0;
    m_nTradeDestState = m_nTradeDestLock = 0;
    m_cName[0] = 0;
}

bool KTrade::StartTrade(int nPartnerId, int nParam) {
    // Partner id 0 is accepted; a running trade must go through Release before the next can start.
    if (nPartnerId < 0 || m_nIsTrading)
        return false;
    m_nTradeDest = nPartnerId;
    m_nTradeParam = nParam;
    m_nTradeState = m_nTradeLock = 0;
    m_nTradeDestState = m_nTradeDestLock = 0;
    m_nIsTrading = 1;
    // The name is taken once, here, so later notices do not depend on the partner's NPC still
    // being found.
    const int nNpc = Npc ? NpcSet.SearchID(static_cast<uint32_t>(nPartnerId)) : 0;
    if (nNpc > 0)
        g_CopyName32(m_cName, Npc[nNpc].m_Name, sizeof(Npc[nNpc].m_Name) - 1);
    else
        g_CopyName32(m_cName, nullptr);
    return true;
}

void KTrade::SetTradeState(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < TRADE_STATE_SYNC_SIZE)
        return;
    // These tests compare with the old flags, so they must come before the assignments: a change
    // from 0 to 1 shows the notice, while a repeated 1 stays silent.
    if (pMsg[1] && !m_nTradeLock)
        g_PlayerNotice(kOwnLockText.c_str(), 0, 0, 0);
    if (pMsg[2] && !m_nTradeDestLock) {
        char szText[260];
        t_snprintf(szText, sizeof(szText), kPartnerLockText.c_str(), m_cName);
        g_PlayerNotice(szText, 0, 0, 0);
    }
    m_nTradeLock = pMsg[1] != 0;
    m_nTradeDestLock = pMsg[2] != 0;
    m_nTradeState = pMsg[3] != 0;
    m_nTradeDestState = pMsg[4] != 0;
    CoreDataChanged(CORE_NOTIFY_TRADE_STATE, pMsg[5], 0);
}

void KTrade::ReplyInvite(int nInviterId, int nAccept, int nValue) {
    if (nInviterId < 0)
        return;
    // One byte of message type, one of answer, the inviter id in bytes 2..5 and the value in bytes
    // 6..9 make the 10 bytes.
    uint8_t msg[C2S_TRADE_REPLY_INVITE_SIZE] = {C2S_TRADE_REPLY_INVITE};
    msg[1] = static_cast<uint8_t>(nAccept);
    g_WriteU32(msg + 2, static_cast<uint32_t>(nInviterId));
    g_WriteU32(msg + 6, static_cast<uint32_t>(nValue));
    g_PlayerSendToServer(msg, sizeof(msg));
}
