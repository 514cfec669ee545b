#pragma once

#include <atomic>

class CGameClient;

// The account-server and game-server connections; null until made and after they are dropped.
// Whoever drops one calls Cleanup(0), deletes it and sets the pointer to null (main thread).
extern CGameClient *g_pAcclient;
extern CGameClient *g_pClient;

// Shared connection flags, read across threads. m_bIsGameSevConnecting stops the account
// connection's socket thread from reading while the game connection is being made and held.
extern std::atomic<int> m_bIsClientConnecting;
extern std::atomic<int> m_bIsGameSevConnecting;
extern std::atomic<int> m_bIsPlayerInGame;

// Create the connection once; later calls return the one already made.
CGameClient *g_InitAccClient();
CGameClient *g_InitGameClient();

// What a scene before the world does when it gives up its connections: the flags cleared, the
// account connection cleaned up (kept for the next try), the game connection dropped.
void g_StopLoginConnections();
