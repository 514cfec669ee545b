#pragma once

// The network steps of the login, selection and creation scenes, one call per step, each
// bounded, over the client's own connections (g_pAcclient, g_pClient), codecs and records
// (m_ClientChoices, m_RoleList, m_nNumRole). It stands in for the scenes where none runs.
// Header-only: it needs `net` and the core, which the test support libraries do not link.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/md5.h"
#include "base/secret_settings.h"
#include "base/sprintf.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"

namespace testsupport {

class LoginClient {
public:
    using Bytes = std::vector<uint8_t>;

    // Every wait for an answer is bounded by timeoutMs.
    explicit LoginClient(int timeoutMs = 5000) : m_nTimeoutMs(timeoutMs) {}
    // The account connection goes with the helper; the game connection stays with the caller.
    ~LoginClient() { CloseAccount(); }
    LoginClient(const LoginClient &) = delete;
    LoginClient &operator=(const LoginClient &) = delete;

    // The digest text the login scene sends for a typed password.
    static std::string Digest(const std::string &password) {
        char sz[33] = {};
        ZEF_StringToMD5String(sz, password.c_str());
        return sz;
    }

    // The scene's record of this login: account server 127.0.0.1 at port, the account and the
    // digest text (kept inverted), no role chosen yet.
    static void Choose(uint16_t accountPort, const std::string &account, const std::string &digest) {
        m_ClientChoices.nServerIndex = 0;
        m_ClientChoices.AccountServerIp[0] = 127;
        m_ClientChoices.AccountServerIp[1] = 0;
        m_ClientChoices.AccountServerIp[2] = 0;
        m_ClientChoices.AccountServerIp[3] = 1;
        m_ClientChoices.nAccountServerPort = accountPort;
        g_StoreChoiceAccount(account.c_str());
        g_StoreChoiceDigest(digest.c_str());
        std::memset(m_ClientChoices.szRoleName, 0, sizeof(m_ClientChoices.szRoleName));
    }

    // g_InitAccClient, ConnectTo the chosen account server (hello verified), Startup,
    // SetConnected and m_bIsClientConnecting.
    bool ConnectAccount() {
        const bool bExisted = g_pAcclient != nullptr;
        CGameClient *pAcc = g_InitAccClient();
        if (!pAcc)
            return false;
        if (bExisted) {
            // An earlier attempt may still hold its connection and unread answers.
            m_bIsClientConnecting = 0;
            pAcc->setBufferEmpty();
            pAcc->Cleanup(0);
        }
        // No game connection is being made while the account connection reads.
        if (!g_pClient)
            m_bIsGameSevConnecting = 0;
        char szAddress[16];
        const uint8_t *ip = m_ClientChoices.AccountServerIp;
        t_sprintf(szAddress, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
        if (!pAcc->ConnectTo(szAddress, m_ClientChoices.nAccountServerPort) || pAcc->Startup() != 1) {
            pAcc->Cleanup(0);
            m_bIsClientConnecting = 0;
            return false;
        }
        pAcc->SetConnected(true);
        m_bIsClientConnecting = 1;
        return true;
    }

    // C2S_ACC_LOGIN from m_ClientChoices: the login scene's filler, or zero filler as the
    // creation scene builds it. The request is wiped after sending.
    bool SendLogin(bool zeroFiller = false) {
        if (!g_pAcclient)
            return false;
        char szAccount[kAccNameSize];
        char szDigest[kAccDigestSize];
        g_ReadStoredAccountPassword(szAccount, szDigest);
        unsigned char aRequest[kAccLoginSize];
        g_BuildAccLogin(aRequest, szAccount, szDigest, zeroFiller ? nullptr : &g_LoginFiller());
        const bool bSent = g_pAcclient->SendMsg(aRequest, static_cast<int>(sizeof(aRequest)));
        g_WipeSecret(aRequest, sizeof(aRequest));
        g_WipeSecret(szAccount, sizeof(szAccount));
        g_WipeSecret(szDigest, sizeof(szDigest));
        return bSent;
    }

    // The next whole message of the account connection; false when none comes within the
    // bound or the connection stopped.
    bool NextAccountMessage(Bytes &out) { return NextMessage(g_pAcclient, out); }

    struct LoginAnswer {
        uint32_t result = 0;
        bool echoEqual = false; // the echoed account and digest equal the ones sent
        Bytes message;          // whole, id byte first
    };
    // The next message read as the login answer (g_ReadAccLoginResult without the id byte).
    bool ReadLoginAnswer(LoginAnswer &out) {
        out = LoginAnswer();
        if (!NextAccountMessage(out.message) || out.message.empty())
            return false;
        KAccLoginAnswer a;
        if (!g_ReadAccLoginResult(out.message.data() + 1, out.message.size() - 1, a))
            return false;
        char szAccount[kAccNameSize];
        char szDigest[kAccDigestSize];
        g_ReadStoredAccountPassword(szAccount, szDigest);
        out.result = a.uResult;
        out.echoEqual = std::strcmp(a.pAccount, szAccount) == 0 && std::strcmp(a.pDigest, szDigest) == 0;
        g_WipeSecret(szAccount, sizeof(szAccount));
        g_WipeSecret(szDigest, sizeof(szDigest));
        return true;
    }

    // The next message decoded into m_RoleList and m_nNumRole; false unless it is a role list.
    bool ReadRoleList(Bytes *pMessage = nullptr) {
        Bytes m;
        if (!NextAccountMessage(m) || m.empty() || m[0] != S2C_ACC_ROLE_LIST)
            return false;
        m_nNumRole = static_cast<int16_t>(g_DecodeRoleList(m.data(), m.size(), m_RoleList));
        if (pMessage)
            *pMessage = m;
        return true;
    }

    // C2S_ACC_SELECT_ROLE with a TCVN3 name, which becomes the chosen role name.
    bool SendSelectRole(const char *pRoleName) {
        if (!g_pAcclient)
            return false;
        unsigned char aChoice[kSelectRoleSize];
        g_BuildSelectRole(aChoice, pRoleName);
        if (!g_pAcclient->SendPackToServer(aChoice, sizeof(aChoice)))
            return false;
        std::memcpy(m_ClientChoices.szRoleName, aChoice + 5, kRoleNameSize);
        return true;
    }

    // C2S_ACC_CREATE_ROLE with a TCVN3 name; false when it is not 4..12 bytes or not sent.
    bool SendCreateRole(int sex, int series, const char *pRoleName, int nativePlace) {
        if (!g_pAcclient)
            return false;
        unsigned char aCreate[kCreateRoleMax];
        const size_t n = g_BuildCreateRole(aCreate, sizeof(aCreate), sex, series, pRoleName, nativePlace);
        if (n == 0 || !g_pAcclient->SendPackToServer(aCreate, n))
            return false;
        std::memset(m_ClientChoices.szRoleName, 0, kRoleNameSize);
        std::memcpy(m_ClientChoices.szRoleName, aCreate + 4, n - 7);
        return true;
    }

    // g_ReadCreateRoleResult of the next message: 1 created, 0 refused, -1 none or dropped.
    int ReadCreateResult(Bytes *pMessage = nullptr) {
        Bytes m;
        if (!NextAccountMessage(m) || m.empty() || m[0] != S2C_ACC_CREATE_ROLE_RESULT)
            return -1;
        if (pMessage)
            *pMessage = m;
        return g_ReadCreateRoleResult(m.data(), m.size());
    }

    // The next message read as the game-server login notice.
    bool ReadNotice(KSelectRoleNotice &out, Bytes *pMessage = nullptr) {
        Bytes m;
        if (!NextAccountMessage(m))
            return false;
        if (pMessage)
            *pMessage = m;
        return g_ReadSelectRoleResult(m.data(), m.size(), out);
    }

    // Which scene makes the game login: the selection scene connects to the account server's
    // address with the notice's port and waits 0.5 s before sending; the creation scene
    // connects to the notice's own address and sends at once.
    enum class Scene { Selection, Creation };

    // g_InitGameClient, connect, Startup, SetConnected, m_bIsGameSevConnecting, then
    // C2S_GAME_LOGIN with the notice's ticket (wiped after); once it is queued the account
    // connection ends. False when the connection or the send fails (the game connection is
    // then dropped).
    bool EnterGame(const KSelectRoleNotice &notice, Scene scene = Scene::Selection) {
        CGameClient *pGame = g_InitGameClient();
        if (!pGame)
            return false;
        const uint8_t *ip = scene == Scene::Selection ? m_ClientChoices.AccountServerIp : notice.aAddress;
        char szAddress[16];
        t_sprintf(szAddress, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
        if (!pGame->ConnectTo(szAddress, notice.nPort) || pGame->Startup() != 1) {
            DropGame();
            return false;
        }
        pGame->SetConnected(true);
        m_bIsGameSevConnecting = 1;
        unsigned char aLogin[kGameLoginSize];
        g_BuildGameLogin(aLogin, notice.aTicket);
        if (scene == Scene::Selection)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const bool bSent = pGame->SendPackToServer(aLogin, sizeof(aLogin));
        g_WipeSecret(aLogin, sizeof(aLogin));
        if (!bSent) {
            DropGame();
            return false;
        }
        CloseAccount();
        return true;
    }

    // The account connection's end after a game login: m_bIsClientConnecting cleared,
    // Cleanup(1), Shutdown, deleted, g_pAcclient null.
    static void CloseAccount() {
        CGameClient *pAcc = g_pAcclient;
        if (!pAcc)
            return;
        m_bIsClientConnecting = 0;
        pAcc->Cleanup(1);
        pAcc->Shutdown();
        g_pAcclient = nullptr;
        delete pAcc;
    }

    // Drops the game connection: stopped, deleted, g_pClient null, its flags cleared.
    static void DropGame() {
        CGameClient *pGame = g_pClient;
        if (!pGame)
            return;
        m_bIsGameSevConnecting = 0;
        m_bIsPlayerInGame = 0;
        pGame->setBufferEmpty();
        pGame->Cleanup(0);
        g_pClient = nullptr;
        delete pGame;
    }

    // The next whole message of the game connection (before the pump takes it over).
    bool NextGameMessage(Bytes &out) { return NextMessage(g_pClient, out); }

private:
    bool NextMessage(CGameClient *pClient, Bytes &out) {
        out.clear();
        if (!pClient)
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nTimeoutMs);
        do {
            // What was staged before a stop still counts, so the open flag is read first.
            const bool bOpen = pClient->IsConnected();
            unsigned int n = 0;
            const unsigned char *p = pClient->GetPackFromServer(n);
            if (!p)
                return false;
            if (n > 0) {
                out.assign(p, p + n);
                return true;
            }
            if (!bOpen)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    int m_nTimeoutMs;
};

} // namespace testsupport
