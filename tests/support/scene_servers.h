#pragma once

// The two connections the main scene holds after logging in, each to a loopback server on
// 127.0.0.1: g_pClient to a game server that the test has send frames (the scene's own pump
// walks them into the handlers), and g_pAcclient to an account server waiting for a login.
// Header-only; a connection the scene dropped (the quit deletes both) is left alone.

#include "net/client_globals.h"
#include "net/game_client.h"
#include "support/login_servers.h"

namespace testsupport {

class SceneConnections {
public:
    enum { STAGING_SIZE = 262144, SOCKET_BUFFER_SIZE = 131072, ACCOUNT_CONNECTION = 0, GAME_CONNECTION = 1 };

    SceneConnections() = default;
    ~SceneConnections() {
        Drop(g_pClient, m_pGame);
        Drop(g_pAcclient, m_pAccount);
    }
    SceneConnections(const SceneConnections &) = delete;
    SceneConnections &operator=(const SceneConnections &) = delete;

    // g_pClient logged to the game server; false when the hello failed.
    bool ConnectGame() { return Connect(game.port(), GAME_CONNECTION, g_pClient, m_pGame); }
    bool ConnectAccount() { return Connect(account.port(), ACCOUNT_CONNECTION, g_pAcclient, m_pAccount); }

    GameServer game{10000};
    AccountServer account{AccountScript{}, 10000};

private:
    static bool Connect(uint16_t nPort, int nKind, CGameClient *&global, CGameClient *&mine) {
        mine = new CGameClient(2, 2, STAGING_SIZE, SOCKET_BUFFER_SIZE, nKind);
        if (!mine->ConnectTo("127.0.0.1", nPort) || mine->Startup() != 1) {
            mine->Cleanup(0);
            delete mine;
            mine = nullptr;
            return false;
        }
        global = mine;
        return true;
    }
    static void Drop(CGameClient *&global, CGameClient *&mine) {
        if (mine && global == mine) {
            global = nullptr;
            mine->Cleanup(0);
            mine->Shutdown();
            delete mine;
        }
        mine = nullptr;
    }

    CGameClient *m_pGame = nullptr;
    CGameClient *m_pAccount = nullptr;
};

} // namespace testsupport
