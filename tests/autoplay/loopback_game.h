#pragma once

// The game server on loopback for the automatic play's scenarios: the client connects to it and
// is the network client; the server reads what the client sends, and each frame it sends is
// walked into the client's real handlers.

#include <unistd.h>

#include <memory>

#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "net/protocol_size.h"
#include "support/login_servers.h"
#include "tests/net/net_test_helpers.h"
#include "tests/net/world_msg_helpers.h"

class LoopbackGame {
public:
    LoopbackGame() {
        g_InitProtocol(); // the sizes of the late messages (249) as the core's start-up sets them
        client.reset(nettest::NewClient(1));
        ok = game.listening() && client->ConnectTo("127.0.0.1", game.port()) && client->Startup() == 1;
        g_pClient = client.get();
        g_InstallNetClient();
        for (int i = 0; i < 500 && game.accepted() < 1; ++i)
            usleep(10000);
    }
    // pAfter: the network client to put back.
    void Close(iNetClient *pAfter) {
        g_SetNetClient(pAfter);
        g_pClient = nullptr;
        client->Cleanup(0);
    }
    // The next client message of that id; the moves of the play part in between are passed over.
    testsupport::Bytes Next(int nId) {
        testsupport::Bytes b;
        for (int i = 0; i < 20; ++i) {
            if (!game.nextPayload(b, 5000))
                break;
            if (!b.empty() && b[0] == nId)
                return b;
        }
        return {0xEE};
    }
    // The server sends one frame; the client walks it into the handlers.
    bool Serve(const testsupport::Bytes &frame) {
        game.sendFrame(frame);
        for (int waited = 0; waited < 5000; ++waited) {
            unsigned int n = 0;
            const unsigned char *p = client->GetPackFromServer(n);
            if (!p)
                return false;
            if (n) {
                nettest::Play(testsupport::Bytes(p, p + n));
                return true;
            }
            usleep(1000);
        }
        return false;
    }

    testsupport::GameServer game;
    std::unique_ptr<CGameClient> client;
    bool ok = false;
};
