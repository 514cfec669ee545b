#include "core/world/net_client.h"

#include "core/world/stand_in.h"

namespace {

class KNetClientStandIn final : public iNetClient {
public:
    void InitProtocol() override { g_StandInCall(0, "g_InitProtocol"); }
    const int *ProtocolSizeTable() override { return m_nSizes; }
    bool SendPackToServer(const void *, unsigned long uSize) override {
        return g_StandInCall(0, "CGameClient::SendPackToServer %u", static_cast<unsigned>(uSize)) != 0;
    }
    int SendPackToServerWithOutcome(const void *, unsigned long uSize) override {
        return g_StandInCall(0, "CGameClient::SendPackToServerWithOutcome %u", static_cast<unsigned>(uSize));
    }
    // Reports the first message byte, or -1 for a null message, so a null pointer is not read
    // here.
    bool ApplySyncItem(const unsigned char *pMsg, unsigned long uSize) override {
        return g_StandInCall(0, "KProtocolProcess::s2cSyncItem %d %u", pMsg ? pMsg[0] : -1,
                             static_cast<unsigned>(uSize)) != 0;
    }
    void ProcessNetMsg(unsigned char *pMsg) override {
        g_StandInCall(0, "KProtocolProcess::ProcessNetMsg %d", pMsg ? pMsg[0] : -1);
    }
    void SendClientCmdWalk(int nX, int nY) override { g_StandInCall(0, "SendClientCmdWalk %d %d", nX, nY); }
    void SendClientCmdRun(int nX, int nY) override { g_StandInCall(0, "SendClientCmdRun %d %d", nX, nY); }
    void SendClientCmdSit(int nSit) override { g_StandInCall(0, "SendClientCmdSit %d", nSit); }
    void SendClientCmdSkill(int nX, int nY, int nWord, int nTX, int nTY) override {
        g_StandInCall(0, "SendClientCmdSkill %d %d %d %d %d", nX, nY, nWord, nTX, nTY);
    }
    void SendClientCmdMoveItem(int a, int b, int c, int d, int e) override {
        g_StandInCall(0, "SendClientCmdMoveItem %d %d %d %d %d", a, b, c, d, e);
    }
    void SendClientCmdRide() override { g_StandInCall(0, "SendClientCmdRide"); }
    void SendClientCmdRevive(int nMode) override { g_StandInCall(0, "SendClientCmdRevive %d", nMode); }
    int SendClientCmdSell(int nItemId) override { return g_StandInCall(0, "SendClientCmdSell %d", nItemId); }
    int SendClientCmdRepair(unsigned int uItemId) override {
        return g_StandInCall(0, "SendClientCmdRepair %u", uItemId);
    }
    void SendClientCmdSeparate(unsigned int uItemId, int nCount) override {
        g_StandInCall(0, "SendClientCmdSeparate %u %d", uItemId, nCount);
    }
    int SendClientCmdNotify(int nCode, int nValue) override {
        return g_StandInCall(0, "SendClientCmdNotify %d %d", nCode, nValue);
    }
    int SendClientCmdStoreMoney(int nDir, int nMoney) override {
        return g_StandInCall(0, "SendClientCmdStoreMoney %d %d", nDir, nMoney);
    }

    void SendObjMouseClick(int nObjID, unsigned int nRegionID) override {
        g_StandInCall(0, "SendObjMouseClick %d %u", nObjID, nRegionID);
    }
    bool HasGameConnection() override { return g_StandInCall(0, "HasGameConnection") != 0; }
    bool IsPlayerInGame() override { return g_StandInCall(0, "m_bIsPlayerInGame") != 0; }

private:
    // Zero-filled by its initialiser, so the table gives size 0 for every entry.
    int m_nSizes[PROTOCOL_SIZE_COUNT] = {};
};

KNetClientStandIn s_StandIn;

} // namespace

// Constant-initialised, so it is already non-null while constructors of other globals run.
iNetClient *g_pNetClient = &s_StandIn;

// Takes no ownership: the previous client is not deleted, and a new one must outlive its
// registration.
void g_SetNetClient(iNetClient *pClient) {
    g_pNetClient = pClient ? pClient : &s_StandIn;
}
