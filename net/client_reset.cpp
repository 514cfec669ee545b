/*
 * Returns the client to its state before login. The full reset runs the core's reset first, then
 * clears the network records, drops both connections and empties the role list, password and role
 * name.
 */
#include "net/client_reset.h"

#include <cstring>

#include "base/secret_settings.h"
#include "core/world/core_reset.h"
#include "net/account_messages.h"
#include "net/chat_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/guild_messages.h"
#include "net/item_guard.h"
#include "net/world_messages.h"

namespace {

// Takes the pointer by reference so the global itself becomes null. Cleanup comes before the
// delete because, with a wait of 0, it joins the socket thread that uses the object.
void DropConnection(CGameClient *&pClient, int nWait) {
    CGameClient *p = pClient;
    if (!p)
        return;
    p->setBufferEmpty();
    p->Cleanup(nWait);
    p->Shutdown();
    pClient = nullptr;
    delete p;
}

} // namespace

void g_ClearNetWorldState() {
    g_ObjectRequests.Clear();
    g_ResetTongMessageState();
    g_nServerTimeOffset = 0;
    g_ItemOperationFlags().Reset();
}

void g_StopNetClient() {
    m_bIsPlayerInGame = 0;
    m_bIsGameSevConnecting = 0;
    DropConnection(g_pClient, 0);
    m_bIsClientConnecting = 0;
    DropConnection(g_pAcclient, 0);
}

void g_ResetClientState() {
    g_ResetCoreState();
    g_ClearNetWorldState();
    g_StopNetClient();
    std::memset(m_RoleList, 0, sizeof(m_RoleList));
    m_nNumRole = 0;
    g_WipeSecret(m_ClientChoices.Password, sizeof(m_ClientChoices.Password));
    std::memset(m_ClientChoices.szRoleName, 0, sizeof(m_ClientChoices.szRoleName));
}
