#pragma once

#include "core/world/client_protocol.h"

// The network client as the core calls it: the protocol table, the game connection and the
// client commands the core sends itself. The network layer implements it and registers it
// in g_pNetClient; until then a stand-in answers (no connection, an all-zero size table).
class iNetClient {
public:
    // g_InitProtocol: completes the protocol size table at start-up.
    virtual void InitProtocol() = 0;
    // g_nProtocolSize: 256 entries, entry i for server message id 65 + i.
    virtual const int *ProtocolSizeTable() = 0;
    // One client message on the game connection (g_pClient); false without one.
    virtual bool SendPackToServer(const void *pData, unsigned long uSize) = 0;
    // CGameClient::SendPackToServerWithOutcome: 0 not sent (no connection included), 1 framed
    // and queued, 2 refused by the queue or the flush failed (the connection is then stopped).
    virtual int SendPackToServerWithOutcome(const void *pData, unsigned long uSize) {
        return SendPackToServer(pData, uSize) ? 1 : 0;
    }
    // KProtocolProcess::ProcessNetMsg of g_ProtocolProcess: one complete server message.
    virtual void ProcessNetMsg(unsigned char *pMsg) { (void)pMsg; }
    // KProtocolProcess::s2cSyncItem on one whole S2C_SYNC_ITEM message (154 bytes), called
    // directly: unlike ProcessNetMsg it neither releases the item operation lock nor counts
    // the message as dispatched. False when it was not handed over.
    virtual bool ApplySyncItem(const unsigned char *pMsg, unsigned long uSize) {
        (void)pMsg;
        (void)uSize;
        return false;
    }
    // Without a network client the commands below send nothing (0: not sent).
    virtual void SendClientCmdWalk(int nX, int nY) { (void)nX, (void)nY; }
    virtual void SendClientCmdRun(int nX, int nY) { (void)nX, (void)nY; }
    // The sit toggle of the player's NPC: 1 sits down, 0 stands up.
    virtual void SendClientCmdSit(int nSit) { (void)nSit; }
    // A cast: the caster's map point, the skill word, then the target point, or -1 and the
    // target NPC's server id.
    virtual void SendClientCmdSkill(int nX, int nY, int nSkillWord, int nTargetX, int nTargetY) {
        (void)nX;
        (void)nY;
        (void)nSkillWord;
        (void)nTargetX;
        (void)nTargetY;
    }
    virtual void SendClientCmdMoveItem(int a, int b, int c, int d, int e) {
        (void)a, (void)b, (void)c, (void)d, (void)e;
    }
    // The 6-byte client notification (message 119); 0 without a game connection, else the
    // send's result.
    virtual int SendClientCmdNotify(int nCode, int nValue) {
        (void)nCode, (void)nValue;
        return 0;
    }
    // Moves money between bag and box: direction 0 bag to box, 1 box to bag. 1 when sent.
    virtual int SendClientCmdStoreMoney(int nDir, int nMoney) {
        (void)nDir, (void)nMoney;
        return 0;
    }
    // Mount or dismount.
    virtual void SendClientCmdRide() {}
    virtual void SendClientCmdRevive(int nMode) { (void)nMode; }
    // Sale and repair of the item with that server id; the send's result.
    virtual int SendClientCmdSell(int nItemId) {
        (void)nItemId;
        return 0;
    }
    virtual int SendClientCmdRepair(unsigned int uItemId) {
        (void)uItemId;
        return 0;
    }
    // Splits nCount off the stack of the item with that server id.
    virtual void SendClientCmdSeparate(unsigned int uItemId, int nCount) { (void)uItemId, (void)nCount; }
    // Facade operations: shop purchase, ladder query, stall price, bind, stall purchase and task
    // value. Without a network client they send nothing.
    virtual int SendClientCmdBuy(int nShop, int nIndex, int nCount) {
        (void)nShop, (void)nIndex, (void)nCount;
        return 0;
    }
    virtual void SendClientCmdQueryLadder(unsigned int uLadderId) { (void)uLadderId; }
    virtual void SendClientCmdSetPrice(unsigned int uItemId, int nPrice) { (void)uItemId, (void)nPrice; }
    virtual void SendClientCmdBind(unsigned int uItemId, int nValue) { (void)uItemId, (void)nValue; }
    virtual int SendClientCmdBuyStore(unsigned int uOwnerId, int nValue, unsigned int uItemId, int nCount, int nX,
                                      int nY) {
        (void)uOwnerId, (void)nValue, (void)uItemId, (void)nCount, (void)nX, (void)nY;
        return 0;
    }
    virtual void SendClientCmdSetTask(int nTaskId, int nValue) { (void)nTaskId, (void)nValue; }

    // What the player record needs besides the above.
    // Clicks a ground object (box, timed object) of the world id in region nRegionID.
    virtual void SendObjMouseClick(int nObjID, unsigned int nRegionID) {
        (void)nObjID;
        (void)nRegionID;
    }
    // True while a game connection (g_pClient) exists.
    virtual bool HasGameConnection() { return false; }
    // m_bIsPlayerInGame of the network layer: the player is in the game world.
    virtual bool IsPlayerInGame() { return false; }

protected:
    ~iNetClient() = default;
};

enum { PROTOCOL_SIZE_COUNT = 256 };

// Never null.
extern iNetClient *g_pNetClient;
// Registers the network client; null puts the stand-in back.
void g_SetNetClient(iNetClient *pClient);
