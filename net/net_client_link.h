#pragma once

#include "core/world/net_client.h"

// The network client as the core reaches it: the size table, the dispatcher, the game
// connection and the commands the core sends itself.
class CNetClientLink final : public iNetClient {
public:
    void InitProtocol() override;
    const int *ProtocolSizeTable() override;
    bool SendPackToServer(const void *pData, unsigned long uSize) override;
    int SendPackToServerWithOutcome(const void *pData, unsigned long uSize) override;
    void ProcessNetMsg(unsigned char *pMsg) override;
    bool ApplySyncItem(const unsigned char *pMsg, unsigned long uSize) override;
    void SendClientCmdWalk(int nX, int nY) override;
    void SendClientCmdRun(int nX, int nY) override;
    void SendClientCmdSkill(int nX, int nY, int nSkillWord, int nTargetX, int nTargetY) override;
    void SendClientCmdMoveItem(int nPlace, int nFromX, int nFromY, int nToX, int nToY) override;
    int SendClientCmdNotify(int nCode, int nValue) override;
    int SendClientCmdStoreMoney(int nDir, int nMoney) override;
    void SendClientCmdRide() override;
    void SendClientCmdRevive(int nMode) override;
    int SendClientCmdSell(int nItemId) override;
    int SendClientCmdRepair(unsigned int uItemId) override;
    void SendClientCmdSeparate(unsigned int uItemId, int nCount) override;
    void SendObjMouseClick(int nObjID, unsigned int nRegionID) override;
    bool HasGameConnection() override;
    bool IsPlayerInGame() override;
};

// Registers the network client with the core; the start-up calls it before the core starts.
void g_InstallNetClient();
