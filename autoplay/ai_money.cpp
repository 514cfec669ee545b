// The bag and chest money transfer of the town services: query, submit and confirm over
// message 249.

#include <cstdint>
#include <cstring>

#include "autoplay/player_ai_brain.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/client_protocol.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/sub_world.h"

namespace {

// 0 is never handed out: it means no query open.
int NextMoneyQueryId(uint32_t &uSequence) {
    // The sequence is unsigned, so it may wrap. Any value that would be zero or negative as an int
    // restarts at 1: after 2147483647 the next increment gives 0x80000000, negative, and the id
    // becomes 1.
    if (++uSequence == 0 || static_cast<int>(uSequence) <= 0)
        uSequence = 1;
    return static_cast<int>(uSequence);
}

// Low byte first whatever the host's byte order: 500000 (0x0007A120) is stored as 20 A1 07 00.
// Negative values keep their two's complement bits.
void Put32(unsigned char *p, int v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

uint32_t Get32(const unsigned char *p) {
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const char *RefusalText(int nCode) {
    switch (nCode) {
    case 2:
        return "Chuyen bac bi tu choi: nhan vat dang khoa bao ve.";
    case 3:
        return "Chuyen bac bi tu choi: nhan vat dang giao dich.";
    case 4:
        return "Chuyen bac bi tu choi: nhan vat dang ep trang bi.";
    case 5:
        return "Chuyen bac bi tu choi: thao tac vat pham chua hoan tat.";
    case 6:
        return "Chuyen bac bi tu choi: nhan vat dang o che do chien dau.";
    case 7:
        return "Chuyen bac bi tu choi: nhan vat dang chet.";
    case 9:
        return "Chuyen bac bi tu choi: so du thuc te khong du.";
    case 10:
        return "Chuyen bac bi tu choi: so du dich da cham gioi han.";
    default:
        return "Chuyen bac bi tu choi: du lieu chua hop le; dang cho may chu.";
    }
}

} // namespace

// Dropping the references and the token forces a new query before another transfer can start. The
// query id, its sequence and the timers are left as they are.
void KPlayerAIBrain::ClearMoneyTransfer() {
    m_bMoneyPending = m_bMoneyDone = 0;
    m_nMoneyReplyStep = MONEY_REPLY_SUBMITTED;
    m_nMoneyReplyCode = 0;
    m_nMoneyAmount = m_nMoneyDirection = 0;
    m_nMoneyCashAfter = m_nMoneyBoxAfter = 0;
    m_nMoneyRefA = m_nMoneyRefB = m_nMoneyToken = m_nMoneyRequest = 0;
}

// Step 7 takes money out and step 32 puts it in. Both conditions in the last line group before the
// question mark, so either one gives 33.
int KPlayerAIBrain::MoneyStepAfter(int nStep) {
    if (nStep == 7)
        return ShopWorkWanted() ? 8 : 19;
    return m_Set.m_bGotoTrainMap || GetQuestOutDoor() ? 33 : 42;
}

// Ask and submit carry the same fields and differ only in the operation byte. The send time moves
// only when the packet was accepted for sending, as the resend delay counts from it.
int KPlayerAIBrain::SendAutoMoneyPacket(int nOperation) {
    if (!g_pNetClient->HasGameConnection() || !m_bMoneyPending || !m_nMoneyRequest)
        return 0;
    unsigned char msg[MONEY_MSG_SIZE] = {MONEY_MSG, MONEY_MSG_KIND, static_cast<unsigned char>(nOperation),
                                         static_cast<unsigned char>(m_nMoneyDirection)};
    Put32(msg + 4, m_nMoneyRefA);
    Put32(msg + 8, m_nMoneyRefB);
    Put32(msg + 12, m_nMoneyRequest);
    Put32(msg + 16, m_nMoneyAmount);
    if (!g_pNetClient->SendPackToServer(msg, sizeof(msg)))
        return 0;
    m_nMoneySendTime = IR_GetCurrentTime();
    return 1;
}

int KPlayerAIBrain::ProcessAutoMoney(int nStep) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p)
        return 1;
    KItemList &list = p->m_ItemList;
    const uint32_t uNow = IR_GetCurrentTime();
    if (m_bMoneyPending) {
        // Holds the trip on the transfer's own step until the result is known, whatever step the
        // caller passed.
        SetTownStep(m_nMoneyStep);
        if (m_bMoneyDone) {
            // A finished transfer still waits for the bag to be ready before the trip moves on.
            if (!m_bBagNotReady) {
                SetTownStep(m_nMoneyNextStep);
                ClearMoneyTransfer();
                p->m_cAI.m_nTownStepTimer = 0;
            }
            return 1;
        }
        if (m_nMoneyReplyStep == MONEY_REPLY_REFUSED) {
            PostWaitText(RefusalText(m_nMoneyReplyCode));
            // The pause counts from the start of the transfer or the last resend, not from the
            // arrival of the refusal. Once cleared, a later pass queries again.
            if (!m_bBagNotReady && uNow - m_nMoneyRetryTime >= MONEY_REFUSED_MS)
                ClearMoneyTransfer();
            return 1;
        }
        PostWaitText(m_nMoneyReplyStep >= 5 && m_nMoneyReplyStep <= MONEY_REPLY_LAST
                         ? "Ket qua chuyen bac chua the doi chieu; giu giao dich va hoi lai may chu."
                         : "Dang hoi may chu ket qua giao dich chuyen bac.");
        // Both delays must have passed: one since the last packet sent, one since the last retry.
        // The unsigned difference stays right when the clock wraps: sent at 0xFFFFFFF0, now 0x10,
        // gives 32.
        if (uNow - m_nMoneySendTime > MONEY_RESEND_MS && uNow - m_nMoneyRetryTime >= MONEY_RETRY_MS) {
            m_nMoneyRetryTime = uNow;
            int nOp = MONEY_OP_ASK;
            // The submit is repeated only after the server's reply calls for it; otherwise the
            // client just asks for the result. Resetting the reply step makes one such reply cause
            // one resubmission.
            if (m_nMoneyReplyStep == MONEY_REPLY_RESUBMIT && ServiceReady()) {
                nOp = MONEY_OP_SUBMIT;
                m_nMoneyReplyStep = MONEY_REPLY_SUBMITTED;
            }
            if (!SendAutoMoneyPacket(nOp))
                ClearMoneyTransfer();
        }
        return 1;
    }
    if (nStep != 7 && nStep != 32)
        return 1;
    // Money is taken out only for what the town trip is to buy.
    if (nStep == 7 && !ShopWorkWanted() && !ScrollsWanted()) {
        SetTownStep(19);
        return 1;
    }
    const int nNext = MoneyStepAfter(nStep);
    if (!n || n->m_CurrentLife <= 0 || n->m_FightMode || !SubWorld || n->m_SubWorldIndex < 0 || !ServiceReady())
        return 1;
    if (!g_pAutoPlayScene || !g_pAutoPlayScene->IsStorageBoxOpen()) {
        WaitStep(WAIT_LIMIT, nStep == 7 ? 2 : 27);
        return 1;
    }
    p->m_cAI.m_nTownStepTimer = 0;
    // References and token hold only for the map they were received on; on another map they are
    // queried afresh.
    if (m_nMoneyMap != CurrentMap())
        m_nMoneyRefA = m_nMoneyRefB = m_nMoneyToken = 0;
    if ((m_nMoneyRefA || m_nMoneyRefB) && m_nMoneyToken) {
        const int nCash = list.GetMoney(ITEM_ROOM_BAG), nBox = list.GetMoney(ITEM_ROOM_BOX);
        // These bounds keep the room left in the box from going negative and the sums below within
        // range.
        if (nCash < 0 || nBox < 0 || nCash > MONEY_BOX_LIMIT || nBox > MONEY_BOX_LIMIT) {
            PostWaitText("So du bac chua hop le; dang cho du lieu may chu.");
            return 1;
        }
        int nAmount = 0, nDir = MONEY_TO_BOX;
        if (nStep == 32) {
            if (nCash <= 0) {
                SetTownStep(nNext);
                return 1;
            }
            // The smaller of the cash and the room left: with 500 in the bag and room for 200, 200
            // is moved and 300 stays.
            nAmount = nCash < MONEY_BOX_LIMIT - nBox ? nCash : MONEY_BOX_LIMIT - nBox;
            if (nAmount <= 0) {
                PostWaitText("Ruong da day bac; bo qua buoc gui bac.");
                SetTownStep(nNext);
                return 1;
            }
        } else {
            nDir = MONEY_TO_BAG;
            if (nCash >= MONEY_CARRY_TARGET) {
                SetTownStep(nNext);
                return 1;
            }
            // Tops the bag up to the target, as far as the box allows: 300 short with 200 in the
            // box takes 200. An empty box gives 0 and the trip goes on without money.
            nAmount = MONEY_CARRY_TARGET - nCash < nBox ? MONEY_CARRY_TARGET - nCash : nBox;
            if (nAmount <= 0) {
                SetTownStep(nNext);
                return 1;
            }
        }
        m_nMoneyStep = nStep;
        m_nMoneyNextStep = nNext;
        m_nMoneyCashAfter = nDir == MONEY_TO_BOX ? nCash - nAmount : nCash + nAmount;
        m_nMoneyBoxAfter = nDir == MONEY_TO_BOX ? nBox + nAmount : nBox - nAmount;
        m_nMoneyDirection = nDir;
        m_nMoneyAmount = nAmount;
        // The token becomes the request number, which later packets repeat and replies must match.
        m_nMoneyRequest = m_nMoneyToken;
        m_nMoneyReplyStep = MONEY_REPLY_SUBMITTED;
        m_nMoneyReplyCode = 0;
        m_bMoneyDone = 0;
        // Must be set before the send, which refuses to work without a pending transfer.
        m_bMoneyPending = 1;
        m_nMoneySendTime = m_nMoneyRetryTime = uNow;
        if (!SendAutoMoneyPacket(MONEY_OP_SUBMIT))
            ClearMoneyTransfer();
        return 1;
    }
    PostWaitText("Dang cho may chu ho tro xac nhan giao dich bac va gui so du moi.");
    if (!m_nMoneyQueryId || uNow - m_nMoneyQueryTime >= MONEY_QUERY_MS) {
        // An unanswered query is repeated under the same id, so a late answer to an earlier copy
        // still matches.
        if (!m_nMoneyQueryId)
            m_nMoneyQueryId = NextMoneyQueryId(m_uMoneyQuerySequence);
        m_nMoneyQueryTime = uNow;
        g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_AUTO_MONEY, m_nMoneyQueryId);
    }
    return 1;
}

// Returns 1 when the reply was accepted. Every check comes before the first write, so a rejected
// reply leaves the state untouched.
int KPlayerAIBrain::NoteAutoMoneyReply(const unsigned char *pMsg, int nLen) {
    if (!pMsg || nLen < MONEY_REPLY_SIZE)
        return 0;
    const int nKind = pMsg[1], nStep = pMsg[2], nCode = pMsg[3], nDir = pMsg[4];
    if (nKind != MONEY_MSG_KIND || nStep > MONEY_REPLY_LAST || nCode > MONEY_CODE_LAST || nDir > 1 || pMsg[5] ||
        pMsg[6] || pMsg[7])
        return 0;
    // Compared unsigned, so a negative amount fails too: -1 reads as 4294967295.
    for (int off = 28; off <= 36; off += 4)
        if (Get32(pMsg + off) > static_cast<uint32_t>(MONEY_BOX_LIMIT))
            return 0;
    const int nRefA = static_cast<int>(Get32(pMsg + 8)), nRefB = static_cast<int>(Get32(pMsg + 12));
    const int nRequest = static_cast<int>(Get32(pMsg + 16)), nToken = static_cast<int>(Get32(pMsg + 20));
    const int nAmount = static_cast<int>(Get32(pMsg + 24));
    // A result must match the pending transfer in every field. Once it is done or refused, further
    // results are ignored, so a late duplicate cannot change the outcome.
    if (nStep != MONEY_REPLY_ANSWER) {
        if (!m_bMoneyPending || m_bMoneyDone || m_nMoneyReplyStep == MONEY_REPLY_REFUSED ||
            nRequest != m_nMoneyRequest || nRefA != m_nMoneyRefA || nRefB != m_nMoneyRefB ||
            nDir != m_nMoneyDirection || nAmount != m_nMoneyAmount)
            return 0;
        m_nMoneyReplyStep = nStep;
        m_nMoneyReplyCode = nCode;
        if (nStep == MONEY_REPLY_DONE || nStep == MONEY_REPLY_REFUSED)
            m_nMoneyToken = nToken;
        if (nStep == MONEY_REPLY_DONE)
            m_bMoneyDone = 1;
        return 1;
    }
    // For an answer the request field holds the query id. Zeroing that id below makes a second
    // copy of the answer fail here.
    if (m_bMoneyPending || !m_nMoneyQueryId || nRequest != m_nMoneyQueryId || nToken == 0 ||
        (nRefA == 0 && nRefB == 0) || nAmount != 0)
        return 0;
    m_nMoneyRefA = nRefA;
    m_nMoneyRefB = nRefB;
    m_nMoneyToken = nToken;
    m_nMoneyMap = CurrentMap();
    m_nMoneyQueryId = 0;
    return 1;
}

void KPlayerAIBrain::OnAutoMoneyReconnect() {
    const uint32_t uNow = IR_GetCurrentTime();
    m_nMoneyQueryId = 0;
    // The outcome of a pending transfer is unknown after a reconnect, so it is kept and asked
    // about, not submitted again.
    if (m_bMoneyPending) {
        m_bMoneyDone = 0;
        m_nMoneyReplyCode = 0;
        m_nMoneyReplyStep = MONEY_REPLY_SUBMITTED;
        // Backdated so that the next pass may ask at once; the extra 1 is needed because the
        // resend test is strictly greater, while the retry test accepts equality.
        m_nMoneySendTime = uNow - (MONEY_RESEND_MS + 1);
        m_nMoneyRetryTime = uNow - MONEY_RETRY_MS;
    } else {
        m_nMoneyRefA = m_nMoneyRefB = m_nMoneyToken = 0;
        m_nMoneyRetryTime = uNow - MONEY_RETRY_MS;
    }
}
