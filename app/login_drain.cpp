/*
 * Reads the waiting messages of the account and game connections in bounded loops, passing account
 * answers to the calling scene and game messages to the core. It also closes the account
 * connection once the main scene takes over. The loops keep the pointer they started with and
 * compare it with the global one before each read.
 */
#include "app/login_drain.h"

#include "core/world/core_shell.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/payload_walk.h"
#include "ui/base/game_globals.h"
#include "ui/base/scene_table.h"

namespace {

class CoreSink final : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        if (!g_pCoreShell)
            return false;
        g_pCoreShell->NetMsgCallbackFunc(const_cast<unsigned char *>(pMsg));
        return true;
    }
};

} // namespace

void g_DrainAccountAnswers(const int &bConnecting, const std::function<void(const unsigned char *, size_t)> &accept,
                           const std::function<bool()> &done) {
    CGameClient *const pAcc = g_pAcclient;
    for (int i = 0; i < LOGIN_DRAIN_MAX && bConnecting && pAcc && g_pAcclient == pAcc; ++i) {
        unsigned int n = 0;
        const unsigned char *p = pAcc->GetPackFromServer(n);
        if (!p || n == 0)
            break;
        // The first byte is the message id. Others are dropped but still count towards the limit.
        if (p[0] >= C2S_ACC_LOGIN && p[0] <= C2S_ACC_SELECT_ROLE)
            accept(p, n);
        if (done())
            break;
    }
}

void g_DrainGameMessages() {
    CGameClient *const pGame = g_pClient;
    CoreSink sink;
    for (int i = 0; i < LOGIN_DRAIN_MAX && pGame && g_pClient == pGame; ++i) {
        unsigned int n = 0;
        const unsigned char *p = pGame->GetPackFromServer(n);
        if (!p || n == 0)
            break;
        g_WalkNetPayload(p, n, sink, nullptr);
    }
}

void g_HandOverToMainScene() {
    g_OpenScene(SceneNames::kMain);
    if (CGameClient *pAcc = g_pAcclient) {
        // Cleared before the delete, so code running during destruction finds no half-destroyed
        // client.
        g_pAcclient = nullptr;
        delete pAcc;
    }
}
