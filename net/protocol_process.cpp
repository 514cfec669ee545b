/*
 * Builds an array of member function pointers from the handler rows of the protocol table and
 * sends each server message through it by its first byte. The constructor fills the array once,
 * and ProcessNetMsg then filters the id, releases a pending item operation, lets the recorder
 * count and calls the handler. No length is passed along, so the caller must have checked that the
 * whole message is present. The empty handlers at the end are for messages that need no action
 * here.
 */
#include "net/protocol_process.h"

#include "net/item_guard.h"

KProtocolProcess g_ProtocolProcess;

KProtocolProcess::KProtocolProcess() {
    // Ids without a row, such as 0..64 and 135, keep this null, which is what ProcessNetMsg and
    // HasHandler test. The clearing has to come before the fill below.
    for (ProcessFunc &f : m_ProcessFunc)
        f = nullptr;
// The raw id is the index here, with no 65 subtracted as in the size table: id 98 lands in slot
// 98. That is why the array has 254 slots.
#define K_S2C_FILL(id, name, size, handler) m_ProcessFunc[id] = &KProtocolProcess::handler;
    K_S2C_HANDLED(K_S2C_FILL)
#undef K_S2C_FILL
}

void KProtocolProcess::ProcessNetMsg(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    const uint8_t nId = pMsg[0];
    // Keeps the index below within the 254 slots, since ids 254 and 255 would fall past the end.
    if (nId < kS2CProtocolBegin || nId > kS2CProtocolEnd)
        return;
    const ProcessFunc f = m_ProcessFunc[nId];
    // In range but without a handler, as with id 135: it returns before the guard, so an ignored
    // message neither releases the item operation nor reaches the recorder.
    if (!f)
        return;
    // Releasing comes before the handler runs, so a lock that a handler takes itself is not undone
    // by the message that caused it. Any handled id releases the lock, not just the item messages.
    iItemOperationGuard &guard = g_ItemOperationGuard();
    if (guard.IsOperationLocked())
        guard.UnlockOperation();
    if (m_pRecorder)
        m_pRecorder->OnDispatch(nId, pMsg);
    (this->*f)(pMsg);
}

// Messages the client accepts and does nothing with.
void KProtocolProcess::s2cShowTeamInfo(const unsigned char *) {}
// An empty handler still fills its slot, so these messages release the item operation and are
// counted, unlike the ids of K_S2C_IGNORED.
void KProtocolProcess::s2cApplyTeamInfoFalse(const unsigned char *) {}
void KProtocolProcess::s2cSyncRoleList(const unsigned char *) {}
void KProtocolProcess::s2cChangeWeather(const unsigned char *) {}
void KProtocolProcess::ServerReplyClientPing(const unsigned char *) {}
void KProtocolProcess::s2cSpringGame(const unsigned char *) {}
void KProtocolProcess::s2cSpringGameResult(const unsigned char *) {}
