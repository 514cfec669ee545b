/*
 * Connects callers that hold only the registered net client to the real connection, dispatcher and
 * command senders. g_InstallNetClient registers the single static link, which forwards its calls
 * and keeps no state of its own. Sending goes through g_pClient, which may be null, while incoming
 * messages go to g_ProtocolProcess.
 */
#include "net/net_client_link.h"

#include "net/client_commands.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/protocol_process.h"

// Stops the build when the declared count and the table's real length drift apart.
static_assert(PROTOCOL_SIZE_COUNT == sizeof(g_nProtocolSize) / sizeof(g_nProtocolSize[0]), "");
static_assert(sizeof(int) == sizeof(int32_t), "the size table is read as int");

namespace {
CNetClientLink s_Link;
} // namespace

void CNetClientLink::InitProtocol() {
    g_InitProtocol();
}

const int *CNetClientLink::ProtocolSizeTable() {
    return g_nProtocolSize;
}

// False without a client as well as when the client reports failure, so the caller cannot tell the
// two apart.
bool CNetClientLink::SendPackToServer(const void *pData, unsigned long uSize) {
    return g_pClient && g_pClient->SendPackToServer(pData, uSize);
}

// -- Connection flag for the player's guild requests --
bool CNetClientLink::HasGameConnection() {
    // Tells only that a client object exists, not that a send would succeed.
    return g_pClient != nullptr;
}
// -- end --

int CNetClientLink::SendPackToServerWithOutcome(const void *pData, unsigned long uSize) {
    // Without a client the outcome is 0.
    return g_pClient ? g_pClient->SendPackToServerWithOutcome(pData, uSize) : 0;
}

void CNetClientLink::ProcessNetMsg(unsigned char *pMsg) {
    g_ProtocolProcess.ProcessNetMsg(pMsg);
}

// The size must match exactly because s2cSyncItem copies a fixed-size record and gets no length.
// True means the message was handed over, not that the item was accepted.
bool CNetClientLink::ApplySyncItem(const unsigned char *pMsg, unsigned long uSize) {
    // Straight to the handler: the dispatcher would release the item lock and count it.
    if (!pMsg || uSize != static_cast<unsigned long>(g_GetProtocolSize(S2C_SYNC_ITEM)) || pMsg[0] != S2C_SYNC_ITEM)
        return false;
    g_ProtocolProcess.s2cSyncItem(pMsg);
    return true;
}

// In this and the following senders the leading :: selects the global function; without it the
// member would call itself without end.
void CNetClientLink::SendClientCmdWalk(int nX, int nY) {
    ::SendClientCmdWalk(nX, nY);
}

void CNetClientLink::SendClientCmdRun(int nX, int nY) {
    ::SendClientCmdRun(nX, nY);
}

void CNetClientLink::SendClientCmdSkill(int nX, int nY, int nSkillWord, int nTargetX, int nTargetY) {
    ::SendClientCmdSkill(nX, nY, nSkillWord, nTargetX, nTargetY);
}

void CNetClientLink::SendClientCmdMoveItem(int nPlace, int nFromX, int nFromY, int nToX, int nToY) {
    ::SendClientCmdMoveItem(nPlace, nFromX, nFromY, nToX, nToY);
}

int CNetClientLink::SendClientCmdNotify(int nCode, int nValue) { return ::SendClientCmdNotify(nCode, nValue); }

int CNetClientLink::SendClientCmdStoreMoney(int nDir, int nMoney) {
    return ::SendClientCmdStoreMoney(nDir, nMoney);
}

void CNetClientLink::SendClientCmdRide() {
    ::SendClientCmdRide();
}

int CNetClientLink::SendClientCmdSell(int nItemId) {
    return ::SendClientCmdSell(nItemId);
}

int CNetClientLink::SendClientCmdRepair(unsigned int uItemId) {
    return ::SendClientCmdRepair(uItemId);
}

void CNetClientLink::SendClientCmdRevive(int nMode) {
    ::SendClientCmdRevive(nMode);
}

void CNetClientLink::SendClientCmdSeparate(unsigned int uItemId, int nCount) {
    ::SendClientCmdSeparate(uItemId, nCount);
}

void CNetClientLink::SendObjMouseClick(int nObjID, unsigned int nRegionID) {
    ::SendObjMouseClick(nObjID, nRegionID);
}

bool CNetClientLink::IsPlayerInGame() {
    return m_bIsPlayerInGame != 0;
}

void g_InstallNetClient() {
    // The link is a static object, so the registered pointer stays valid while the program runs.
    g_SetNetClient(&s_Link);
}
