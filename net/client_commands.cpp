/*
 * Builds the player's outgoing commands: each one packs its arguments into a small message on the
 * stack and hands it to Send, which passes it to the game connection. Several simple commands
 * share a helper for messages of the same shape and differ only in the id. Item requests that use
 * the guard first ask it whether an operation is pending, and set its lock or move wait only after
 * the send succeeds. The captcha callbacks end in the notify command.
 */
#include "net/client_commands.h"

#include <cstdint>

#include "net/auto_town_trace.h"
#include "net/client_globals.h"
#include "net/client_messages.h"
#include "net/game_client.h"
#include "net/item_guard.h"

namespace {

// T must be the message struct itself, since sizeof(msg) bytes go out as they lie in memory;
// passing a pointer would send the pointer's own bytes. False covers both a missing connection and
// a failed send.
template <class T> bool Send(const T &msg) {
    return g_pClient && g_pClient->SendPackToServer(&msg, sizeof(msg));
}

void SendValue(uint8_t nId, int32_t nValue) {
    C2S_VALUE_SYNC msg{nId, nValue};
    Send(msg);
}

void SendItemValue(uint8_t nId, unsigned int nItemID, int nValue) {
    C2S_ITEM_VALUE_SYNC msg{nId, nItemID, nValue};
    Send(msg);
}

void SendMove(uint8_t nId, int nMpsX, int nMpsY) {
    C2S_MOVE_SYNC msg{nId, nMpsX, nMpsY};
    Send(msg);
}

} // namespace

void SendClientCmdRequestNpc(int nNpcID) {
    C2S_REQUEST_NPC_SYNC msg{C2S_REQUEST_NPC, nNpcID};
    Send(msg);
}

void SendClientCmdWalk(int nMpsX, int nMpsY) {
    SendMove(C2S_WALK, nMpsX, nMpsY);
}

void SendClientCmdRun(int nMpsX, int nMpsY) {
    SendMove(C2S_RUN, nMpsX, nMpsY);
}

void SendClientCmdSkill(int nMpsX, int nMpsY, int nSkillID, int nTargetX, int nTargetY) {
    C2S_SKILL_SYNC msg{C2S_SKILL, nSkillID, nMpsX, nMpsY, nTargetX, nTargetY};
    Send(msg);
}

// The one place value fills both the source and the destination field, so a request moves an item
// within a single place. The casts keep the low 8 bits, so coordinates must lie in 0 to 255: 256
// would go out as 0.
void SendClientCmdMoveItem(int nPlace, int nFromX, int nFromY, int nToX, int nToY) {
    if (!g_pClient)
        return;
    iItemOperationGuard &guard = g_ItemOperationGuard();
    if (guard.IsOperationLocked())
        return;
    const auto place = static_cast<uint8_t>(nPlace);
    C2S_MOVE_ITEM_SYNC msg{C2S_MOVE_ITEM,
                           place,
                           static_cast<uint8_t>(nFromX),
                           static_cast<uint8_t>(nFromY),
                           place,
                           static_cast<uint8_t>(nToX),
                           static_cast<uint8_t>(nToY)};
    // The wait starts only after a successful send, because no answer would come for a request
    // that never left.
    if (Send(msg))
        guard.SetMoveWaiting();
}

int SendClientCmdSell(int nItemID) {
    if (!g_pClient || nItemID == 0)
        return 0;
    iItemOperationGuard &guard = g_ItemOperationGuard();
    if (guard.IsOperationLocked())
        return 0;
    C2S_VALUE_SYNC msg{C2S_SELL, nItemID};
    if (!Send(msg))
        return 0;
    guard.LockOperation();
    return 1;
}

int SendClientCmdBuy(int nShop, int nIndex, int nCount) {
    if (!g_pClient || nShop < 0 || nIndex < 0 || nCount < 1)
        return 0;
    iItemOperationGuard &guard = g_ItemOperationGuard();
    if (guard.IsOperationLocked())
        return 0;
    C2S_BUY_SYNC msg{C2S_BUY, nShop, nIndex, nCount};
    if (!Send(msg))
        return 0;
    guard.LockOperation();
    return 1;
}

void SendClientCmdSit(int nSit) {
    SendValue(C2S_SIT, nSit);
}

void SendObjMouseClick(int nObjID, unsigned int nRegionID) {
    C2S_OBJ_MOUSE_CLICK_SYNC msg{C2S_OBJ_MOUSE_CLICK, nRegionID, nObjID};
    Send(msg);
}

// Keeps three outcomes for the trace but two for the caller: direction 2 with amount 100 is
// refused, traced as -1 and returned as 0; a valid request whose send fails is traced as 0 and
// also returns 0.
int SendClientCmdStoreMoney(int nDir, int nMoney) {
    int nOutcome = -1;
    if ((nDir == 0 || nDir == 1) && nMoney >= 1) {
        C2S_STORE_MONEY_SYNC msg{C2S_STORE_MONEY, static_cast<uint8_t>(nDir), nMoney};
        nOutcome = Send(msg) ? 1 : 0;
    }
    AutoTownTraceEvent(AUTO_TOWN_TRACE_STORE_MONEY, nDir, nMoney, nOutcome);
    return nOutcome > 0 ? 1 : 0;
}

void SendClientCmdRevive(int nMode) {
    SendValue(C2S_REVIVE, nMode);
}

void SendClientCmdQueryLadder(unsigned int nLadderID) {
    if (nLadderID == 0)
        return;
    SendValue(C2S_QUERY_LADDER, static_cast<int32_t>(nLadderID));
}

int SendClientCmdRepair(unsigned int nItemID) {
    if (nItemID == 0)
        return 0;
    C2S_VALUE_SYNC msg{C2S_REPAIR, static_cast<int32_t>(nItemID)};
    return Send(msg) ? 1 : 0;
}

void SendClientCmdRide() {
    C2S_RIDE_SYNC msg{C2S_RIDE};
    Send(msg);
}

int SendClientCmdNotify(int nCode, int nValue) {
    C2S_NOTIFY_SYNC msg{C2S_NOTIFY, static_cast<uint8_t>(nCode), nValue};
    return Send(msg) ? 1 : 0;
}

void SendClientCmdSeparate(unsigned int nItemID, int nCount) {
    SendItemValue(C2S_SEPARATE, nItemID, nCount);
}

void SendClientCmdSetPrice(unsigned int nItemID, int nPrice) {
    SendItemValue(C2S_SET_PRICE, nItemID, nPrice);
}

void SendClientCmdBind(unsigned int nItemID, int nValue) {
    SendItemValue(C2S_BIND, nItemID, nValue);
}

int SendClientCmdBuyStore(unsigned int nOwnerID, int nValue, unsigned int nItemID, int nCount, int nX, int nY) {
    if (!g_pClient)
        return 0;
    iItemOperationGuard &guard = g_ItemOperationGuard();
    if (guard.IsOperationLocked())
        return 0;
    C2S_BUY_STORE_SYNC msg{C2S_BUY_STORE,           nOwnerID, nValue, nItemID, nCount, static_cast<uint8_t>(nX),
                           static_cast<uint8_t>(nY)};
    // A purchase that did not leave must not keep the item windows locked.
    if (!Send(msg))
        return 0;
    guard.LockOperation();
    return 1;
}

// The value goes before the task id in the message, the reverse of the parameter order. The id is
// cut to 16 bits, so 65537 would go out as 1.
void SendClientCmdSetTask(int nTaskID, int nValue) {
    C2S_SET_TASK_SYNC msg{C2S_SET_TASK, nValue, static_cast<uint16_t>(nTaskID)};
    Send(msg);
}

int onCaptchaSuccess() {
    return SendClientCmdNotify(CLIENT_NOTIFY_CAPTCHA_RESULT, 1);
}

int onCaptchaFailed() {
    return SendClientCmdNotify(CLIENT_NOTIFY_CAPTCHA_RESULT, 0);
}
