/*
 * Holds the two server connections and the flags around them. The init functions build a
 * connection on first use; the stop function ends both but deletes only the game one.
 */
#include "net/client_globals.h"

#include "net/game_client.h"

CGameClient *g_pAcclient = nullptr;
CGameClient *g_pClient = nullptr;

std::atomic<int> m_bIsClientConnecting{0};
std::atomic<int> m_bIsGameSevConnecting{0};
std::atomic<int> m_bIsPlayerInGame{0};

CGameClient *g_InitAccClient() {
    if (!g_pAcclient)
        g_pAcclient = new CGameClient(2, 2, 1048576, 524288, 0);
    return g_pAcclient;
}

CGameClient *g_InitGameClient() {
    if (!g_pClient)
        g_pClient = new CGameClient(2, 2, 2097152, 1048576, 1);
    return g_pClient;
}

void g_StopLoginConnections() {
    m_bIsClientConnecting = 0;
    m_bIsPlayerInGame = 0;
    if (g_pAcclient)
        g_pAcclient->Cleanup(0);
    if (CGameClient *pGame = g_pClient) {
        m_bIsGameSevConnecting = 0;
        pGame->Cleanup(0);
        // Nulled before the delete, so the global never points at a destroyed object.
        g_pClient = nullptr;
        delete pGame;
    }
}
