#pragma once

// g_pClient logged in to a loopback game server that first sends the given frames, then decodes
// every frame the client sends; the frames it receives are walked into the real handlers.

#include <unistd.h>

#include <memory>
#include <vector>

#include "net/client_commands.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "net_test_helpers.h"
#include "world_msg_helpers.h"

namespace nettest {

// The world-sync fields of an entry at the test world's centre, and the own character standing
// there with the given id.
inline testsupport::SyncWorldFields EntryWorldFields() {
    testsupport::SyncWorldFields world;
    world.x = WorldMsgWorld::CX;
    world.y = WorldMsgWorld::CY;
    world.frame = 1000;
    world.map = WorldMsgWorld::MAP_ID;
    world.name = "Test Town";
    return world;
}
inline testsupport::SyncNpcFields OwnCharacterAtEntry(uint32_t uId) {
    testsupport::SyncNpcFields me;
    me.id = uId;
    me.kind = 1;
    me.templ = -1;
    me.x = WorldMsgWorld::CX;
    me.y = WorldMsgWorld::CY;
    return me;
}

class WorldServer {
public:
    // bRealNetClient: the core reaches the connection through the real network client, so that
    // every command the core sends shows up at the server.
    explicit WorldServer(const std::vector<testsupport::Bytes> &frames, bool bRealNetClient = false)
        : m_bRealNetClient(bRealNetClient) {
        namespace step = testsupport::step;
        std::vector<testsupport::ServerStep> script{step::Hello44(0x0BADF00Du, 0x12345678u)};
        for (const testsupport::Bytes &f : frames)
            script.push_back(step::Frame(f));
        script.push_back(step::Receive(1000));
        server.reset(new testsupport::LoopbackServer(testsupport::LoopbackServer::Role::Game, script));
        client.reset(NewClient(1));
        ok = client->ConnectTo("127.0.0.1", server->port()) && client->Startup() == 1;
        g_pClient = client.get();
        if (m_bRealNetClient)
            g_InstallNetClient();
    }
    ~WorldServer() {
        if (m_bRealNetClient)
            g_SetNetClient(nullptr);
        g_pClient = nullptr;
        client->Cleanup(0);
    }
    // Walks the next server frame into the handlers; false when none came in time.
    bool PumpFrame() {
        for (int waited = 0; waited < 5000; ++waited) {
            unsigned int n = 0;
            const unsigned char *p = client->GetPackFromServer(n);
            if (!p)
                return false;
            if (n) {
                Play(testsupport::Bytes(p, p + n));
                return true;
            }
            usleep(1000);
        }
        return false;
    }
    testsupport::Bytes Next() {
        testsupport::Bytes b;
        if (!server->nextPayload(b, 5000))
            b = {0xEE, 0xEE};
        return b;
    }
    // Nothing else arrived before this marker: the next payload is the 1-byte ride command.
    bool NothingSince() {
        SendClientCmdRide();
        return Next() == testsupport::Bytes{0x76};
    }
    std::unique_ptr<testsupport::LoopbackServer> server;
    std::unique_ptr<CGameClient> client;
    bool ok = false;

private:
    bool m_bRealNetClient;
};

} // namespace nettest
