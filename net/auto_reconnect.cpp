/*
 * Notices when the game connection breaks or falls silent, logs the player back in step by step,
 * and also moves the game connection to another server on request. The watchdog starts an attempt
 * and repeats it once its deadline has passed; the pump feeds the answers to the handler that fits
 * the current step. m_nReconnectState decides which connection the pump reads, m_nReconnectStep
 * which answer is accepted next. A handler may destroy the very connection its message came from,
 * so the loops compare the client pointers and m_uConnectionDrops before going on. Init has to run
 * first, since a deadline of 0 counts as passed.
 */
#include "net/auto_reconnect.h"

#include <cstring>
#include <ctime>
#include <string>

#include "base/code_page.h"
#include "base/secret_settings.h"
#include "base/sprintf.h"
#include "base/str_base.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_reset.h"
#include "core/world/core_shell.h"
#include "core/world/game_world.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world_set.h"
#include "net/client_globals.h"
#include "net/client_reset.h"
#include "net/game_client.h"
#include "net/item_guard.h"
#include "net/payload_walk.h"
#include "net/protocol_size.h"
#include "platform/host/log.h"

namespace {

constexpr const char *kTag = "Reconnect";

constexpr auto kTextLost = g_MakeTcvn("Bạn bị mất kết nối, hệ thống sẽ tự kết nối lại...");
constexpr auto kTextReconnecting = g_MakeTcvn("Đang tự kết nối lại...");
constexpr auto kTextVerifying = g_MakeTcvn("Đang xác thực tài khoản và mật khẩu");
constexpr auto kTextConnectFailed = g_MakeTcvn("Kết nối máy chủ thất bại");
constexpr auto kTextRoleInfo = g_MakeTcvn("Đang lấy thông tin nhân vật");
constexpr auto kTextMaintenance = g_MakeTcvn("Máy chủ đang bảo trì");
constexpr auto kTextWrongPassword = g_MakeTcvn("Tài khoản hoặc mật mã sai");
constexpr auto kTextInUse = g_MakeTcvn("Tài khoản đang sử dụng");
constexpr auto kTextExpired = g_MakeTcvn("Tài khoản hết hạn");
constexpr auto kTextNewVersion = g_MakeTcvn("Đã có phiên bản mới!");
constexpr auto kTextLocked = g_MakeTcvn("Tài khoản bị khóa");
constexpr auto kTextBusy = g_MakeTcvn("Hệ thống đang bận");
constexpr auto kTextRejected = g_MakeTcvn("Máy chủ trò chơi từ chối kết nối lại");
constexpr auto kTextNoRoad = g_MakeTcvn("Đường đi phía trước không thông");
// The watchdog puts the remaining seconds between head and tail, so with 15 left the popup reads
// "Sau 15 giây tự kết nối lại...".
constexpr auto kTextCountdownHead = g_MakeTcvn("Sau ");
constexpr auto kTextCountdownTail = g_MakeTcvn(" giây tự kết nối lại...");
static_assert(kTextLost.exact() && kTextReconnecting.exact() && kTextVerifying.exact() && kTextConnectFailed.exact() &&
                  kTextRoleInfo.exact() && kTextMaintenance.exact() && kTextWrongPassword.exact() &&
                  kTextInUse.exact() && kTextExpired.exact() && kTextNewVersion.exact() && kTextLocked.exact() &&
                  kTextBusy.exact() && kTextRejected.exact() && kTextNoRoad.exact() && kTextCountdownTail.exact(),
              "every reconnect text has TCVN3 codes");

constexpr int kSwitchAttempts = 3;
constexpr int kRoleListPauseMs = 1000;

uint16_t U16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t U32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Asked before strcmp touches a fixed-size field: one filled to its last byte has no terminator,
// and the comparison would run past it.
bool HasZero(const char *p, size_t n) {
    return std::memchr(p, 0, n) != nullptr;
}

// The remembered account-server address, dotted.
void RememberedAddress(char (&szAddress)[16]) {
    const uint8_t *ip = m_ClientChoices.AccountServerIp;
    t_sprintf(szAddress, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
}

// A remembered port of 0 means that none was stored, and the configured one takes its place.
uint16_t RememberedAccountPort() {
    return m_ClientChoices.nAccountServerPort ? m_ClientChoices.nAccountServerPort : g_AccountPortSetting();
}

void SavePrivateSetting() {
    if (g_pGameWorld)
        g_pGameWorld->SavePrivateSetting();
}

// Stops the world until the game connection is back: settings saved, world closed, item
// requests refused.
void LeaveWorld() {
    SavePrivateSetting();
    g_SubWorldSet.Close();
    g_ItemOperationGuard().LockOperation();
}

} // namespace

uint32_t CAutoReconnect::Now() const {
    return g_pGameWorld ? g_pGameWorld->WallClockSeconds() : static_cast<uint32_t>(std::time(nullptr));
}

void CAutoReconnect::SetDeadline(int nSeconds) {
    m_nNetDeadline = static_cast<int>(Now() + nSeconds);
}

void CAutoReconnect::Init() {
    m_nReconnectState = RECONNECT_NONE;
    m_nReconnectStep = 0;
    // Zero differs from the current clock second, so the first watchdog call is not taken for a
    // repeat within the same second.
    m_nWatchdogSecond = 0;
    SetDeadline(kNetSilence);
}

void CAutoReconnect::showReconnectMsg(const char *pText, int nKind) {
    if (g_pGameWorld)
        g_pGameWorld->CloseReconnectPad();
    m_bReconnectPadShown = false;
    if (!pText || !pText[0])
        return;
    if (g_pGameWorld)
        g_pGameWorld->OpenReconnectPad(pText, nKind);
    m_bReconnectPadShown = true;
}

void CAutoReconnect::ProcessAccountPassword(char *pAccount, char *pDigest) {
    g_ReadChoiceAccountPassword(pAccount, pDigest);
}

// Clears the global before the delete, so nobody finds a dead object through g_pClient, and raises
// the count that the pump and its sink compare. Pointers into the connection's receive buffer end
// here, so callers copy what they need first.
void CAutoReconnect::DropGameClient() {
    if (!g_pClient)
        return;
    CGameClient *pClient = g_pClient;
    m_bIsGameSevConnecting = 0;
    pClient->setBufferEmpty();
    pClient->Cleanup(0);
    g_pClient = nullptr;
    delete pClient;
    ++m_uConnectionDrops;
}

// Called only once a game login has gone out. A step that fails earlier keeps the account client
// in place for Attempt to find.
void CAutoReconnect::CloseAccountClient() {
    if (!g_pAcclient)
        return;
    CGameClient *pClient = g_pAcclient;
    m_bIsClientConnecting = 0;
    pClient->Cleanup(1);
    pClient->Shutdown();
    g_pAcclient = nullptr;
    delete pClient;
    ++m_uConnectionDrops;
}

// Behaves by state: from play it takes the connections down and sets the first wait, and once a
// reconnect is running it goes straight to Attempt. A loss therefore leads to a login only after
// kAttemptWait has run out.
void CAutoReconnect::NotifyToReconnect() {
    if (m_nReconnectState != RECONNECT_NONE) {
        Attempt();
        return;
    }
    LeaveWorld();
    showReconnectMsg(kTextLost.c_str(), INFOR_PROGRESS);
    m_nReconnectState = RECONNECT_WAIT;
    SetDeadline(kAttemptWait);
    host::log(host::LogLevel::Info, kTag, "game connection lost");
    // The account client is emptied and shut down but not deleted; it stays in g_pAcclient for
    // Attempt, so the drop count does not rise for it.
    if (CGameClient *pAcc = g_pAcclient) {
        m_bIsClientConnecting = 0;
        pAcc->setBufferEmpty();
        pAcc->Cleanup(0);
        pAcc->Shutdown();
    }
    if (CGameClient *pGame = g_pClient) {
        pGame->setBufferEmpty();
        m_bIsPlayerInGame = 0;
        m_bIsGameSevConnecting = 0;
        pGame->Cleanup(0);
        pGame->Shutdown();
        g_pClient = nullptr;
        delete pGame;
        ++m_uConnectionDrops;
    }
}

// Failing to get a client, to connect or to send leaves the state as it was. The deadline must be
// set before those exits: it makes the watchdog wait before the next try, where an expired one
// would start an attempt every second.
void CAutoReconnect::Attempt() {
    showReconnectMsg(kTextReconnecting.c_str(), INFOR_PROGRESS);
    SetDeadline(kAttemptWait);
    // Must be read before g_InitAccClient, after which the pointer no longer tells an old client
    // from a new one.
    const bool bExisted = g_pAcclient != nullptr;
    CGameClient *pAcc = g_InitAccClient();
    if (!pAcc)
        return;
    if (bExisted) {
        // An earlier attempt may still hold its connection and unread answers.
        pAcc->setBufferEmpty();
        pAcc->Cleanup(0);
    }
    char szAddress[16];
    RememberedAddress(szAddress);
    bool bSent = false;
    if (pAcc->ConnectTo(szAddress, RememberedAccountPort()) && pAcc->Startup()) {
        pAcc->SetConnected(true);
        m_bIsClientConnecting = 1;
        char szAccount[kAccNameSize];
        char szDigest[kAccDigestSize];
        unsigned char aRequest[kAccLoginSize];
        ProcessAccountPassword(szAccount, szDigest);
        // The remembered fields are copied as they are and may lack a terminator, so the last byte
        // is forced to zero before the request is built.
        szAccount[kAccNameSize - 1] = 0;
        szDigest[kAccDigestSize - 1] = 0;
        g_BuildAccLogin(aRequest, szAccount, szDigest, &m_Filler);
        bSent = pAcc->SendMsg(aRequest, static_cast<int>(sizeof(aRequest)));
        g_WipeSecret(szAccount, sizeof(szAccount));
        g_WipeSecret(szDigest, sizeof(szDigest));
        g_WipeSecret(aRequest, sizeof(aRequest));
    }
    if (bSent) {
        m_nReconnectStep = LOGIN_STEP_ACCOUNT_SENT;
        m_bIsGameSevConnecting = 0;
        showReconnectMsg(kTextVerifying.c_str(), INFOR_PROGRESS);
        m_nReconnectState = RECONNECT_LOGIN_SENT;
        SetDeadline(kAttemptWait);
        host::log(host::LogLevel::Info, kTag, "login request sent, %u bytes", static_cast<unsigned>(kAccLoginSize));
        return;
    }
    pAcc->Cleanup(0);
    showReconnectMsg(kTextConnectFailed.c_str(), INFOR_PROGRESS);
    host::log(host::LogLevel::Info, kTag, "account server unreachable");
}

// Routes by step and id together, so an answer that comes out of turn matches no pair and is
// dropped. Only the login handler gets the message without its id byte.
void CAutoReconnect::ProcessAutoReconnectMsg(const unsigned char *pMsg, size_t nLength) {
    if (!pMsg || nLength == 0)
        return;
    const unsigned char id = pMsg[0];
    if (m_nReconnectStep == LOGIN_STEP_ACCOUNT_SENT && id == S2C_ACC_LOGIN_RESULT)
        ProcessAccountLoginResponse(pMsg + 1, nLength - 1);
    else if (m_nReconnectStep == LOGIN_STEP_WAIT_ROLE_LIST && id == S2C_ACC_ROLE_LIST)
        ProcessRoleListResponse(pMsg, nLength);
    else if (m_nReconnectStep == LOGIN_STEP_WAIT_GAME_LOGIN && id == S2C_ACC_SELECT_ROLE_RESULT)
        ProcessToLoginGameServResponse(pMsg, nLength);
}

// Success counts only if the answer repeats the remembered account and digest. Results that are
// not final change just the popup: state and step stay, the deadline renewed here runs out, and
// the watchdog logs in again.
void CAutoReconnect::ProcessAccountLoginResponse(const unsigned char *pMsg, size_t nLength) {
    KAccLoginAnswer answer;
    if (m_nReconnectStep != LOGIN_STEP_ACCOUNT_SENT || !g_ReadAccLoginResult(pMsg, nLength, answer))
        return;
    char szAccount[kAccNameSize];
    char szDigest[kAccDigestSize];
    ProcessAccountPassword(szAccount, szDigest);
    // Nothing forces a terminator here as Attempt does. If either field has no zero byte, strcmp
    // is not reached and the answer is ignored once the copies are wiped.
    const bool bRemembered = HasZero(szAccount, sizeof(szAccount)) && HasZero(szDigest, sizeof(szDigest));
    const bool bSame =
        bRemembered && std::strcmp(answer.pAccount, szAccount) == 0 && std::strcmp(answer.pDigest, szDigest) == 0;
    g_WipeSecret(szAccount, sizeof(szAccount));
    g_WipeSecret(szDigest, sizeof(szDigest));
    if (!bRemembered)
        return;
    SetDeadline(kAttemptWait);
    const uint32_t uResult = answer.uResult;
    host::log(host::LogLevel::Info, kTag, "login answer %u, texts %s", uResult, bSame ? "match" : "differ");
    // With differing texts even result 1 does not advance the step. Only result 10 ends the
    // reconnect here; 3 or 5, final in the switch below, show the busy text and leave room for
    // another attempt.
    if (!bSame) {
        if (!g_pGameWorld || !g_pGameWorld->HasChatListPanel())
            return;
        if (uResult == 2) {
            showReconnectMsg(kTextMaintenance.c_str(), INFOR_PROGRESS);
        } else if (uResult == 10) {
            showReconnectMsg(kTextNewVersion.c_str(), INFOR_FINAL);
            m_nReconnectState = RECONNECT_GIVEN_UP;
        } else {
            showReconnectMsg(kTextBusy.c_str(), INFOR_PROGRESS);
        }
        return;
    }
    const char *pFinal = nullptr;
    switch (uResult) {
    case 1:
        m_nReconnectStep = LOGIN_STEP_WAIT_ROLE_LIST;
        showReconnectMsg(kTextRoleInfo.c_str(), INFOR_PROGRESS);
        return;
    case 2:
        showReconnectMsg(kTextMaintenance.c_str(), INFOR_PROGRESS);
        return;
    case 3:
        pFinal = kTextWrongPassword.c_str();
        break;
    case 4:
        pFinal = kTextInUse.c_str();
        break;
    case 5:
        pFinal = kTextExpired.c_str();
        break;
    case 10:
        pFinal = kTextNewVersion.c_str();
        break;
    case 11:
        pFinal = kTextLocked.c_str();
        break;
    default:
        showReconnectMsg(kTextConnectFailed.c_str(), INFOR_PROGRESS);
        return;
    }
    // Shared end of results 3, 4, 5, 10 and 11. RECONNECT_GIVEN_UP stops the watchdog's attempts
    // and its countdown, so the popup with the reason is not overwritten.
    showReconnectMsg(pFinal, INFOR_FINAL);
    m_nReconnectState = RECONNECT_GIVEN_UP;
}

// The role asked for is the remembered one, whatever the list holds. All tests come before the
// deadline is renewed, so a list that fails one does not prolong the wait.
void CAutoReconnect::ProcessRoleListResponse(const unsigned char *pMsg, size_t nLength) {
    if (m_nReconnectStep != LOGIN_STEP_WAIT_ROLE_LIST || !pMsg || nLength == 0 || pMsg[0] != S2C_ACC_ROLE_LIST ||
        !g_CheckRoleList(pMsg, nLength) || !HasZero(m_ClientChoices.szRoleName, kRoleNameSize) || !g_pAcclient)
        return;
    SetDeadline(kAttemptWait);
    m_nNumRole = static_cast<int16_t>(g_DecodeRoleList(pMsg, nLength, m_RoleList));
    if (g_pGameWorld)
        g_pGameWorld->SleepMs(kRoleListPauseMs);
    unsigned char aChoice[kSelectRoleSize];
    g_BuildSelectRole(aChoice, m_ClientChoices.szRoleName);
    // The sleep may not hand the connection away, but the pointer is read again all the same.
    const bool bSent = g_pAcclient && g_pAcclient->SendPackToServer(aChoice, sizeof(aChoice));
    // Advances even when the choice was not sent. No answer will come then, and the expired
    // deadline leads back to Attempt.
    m_nReconnectStep = LOGIN_STEP_WAIT_GAME_LOGIN;
    host::log(host::LogLevel::Info, kTag, "role choice %s", bSent ? "sent" : "not sent");
}

// The order matters: check the notice, drop the old game client, log in with a new one, and close
// the account client only at the end. Leaving before that keeps the state unchanged, so the
// deadline leads to another attempt.
void CAutoReconnect::ProcessToLoginGameServResponse(const unsigned char *pMsg, size_t nLength) {
    // Copied out first: the message lies in a buffer of the account connection dropped below.
    KSelectRoleNotice notice;
    if (m_nReconnectStep != LOGIN_STEP_WAIT_GAME_LOGIN || !g_ReadSelectRoleResult(pMsg, nLength, notice) ||
        !HasZero(m_ClientChoices.szRoleName, kRoleNameSize))
        return;
    host::log(host::LogLevel::Info, kTag, "game-server notice %d", notice.nResult);
    if (notice.nResult != 1) {
        showReconnectMsg(kTextRejected.c_str(), INFOR_PROGRESS);
        return;
    }
    SetDeadline(kAttemptWait);
    if (std::strcmp(notice.szRoleName, m_ClientChoices.szRoleName) != 0) {
        showReconnectMsg(kTextConnectFailed.c_str(), INFOR_PROGRESS);
        return;
    }
    DropGameClient();
    CGameClient *pGame = g_InitGameClient();
    if (!pGame)
        return;
    char szAddress[16];
    RememberedAddress(szAddress);
    // Only the port comes from the notice; the host is the remembered account-server address.
    if (!pGame->ConnectTo(szAddress, notice.nPort)) {
        showReconnectMsg(kTextConnectFailed.c_str(), INFOR_PROGRESS);
        return;
    }
    pGame->Startup();
    pGame->SetConnected(true);
    m_bIsGameSevConnecting = 1;
    unsigned char aLogin[kGameLoginSize];
    g_BuildGameLogin(aLogin, notice.aTicket);
    const bool bSent = pGame->SendPackToServer(aLogin, sizeof(aLogin));
    g_WipeSecret(aLogin, sizeof(aLogin));
    g_WipeSecret(notice.aTicket, sizeof(notice.aTicket));
    if (!bSent) {
        pGame->Cleanup(0);
        return;
    }
    // pMsg points into freed memory after this line. The raised drop count makes g_PumpNetwork
    // leave its account loop without touching the old client.
    CloseAccountClient();
    // From the next call on the pump reads the game connection, and the deadline changes its
    // meaning from attempt time to silence.
    m_nReconnectState = RECONNECT_NONE;
    SetDeadline(kNetSilence);
    showReconnectMsg(nullptr, 0);
    host::log(host::LogLevel::Info, kTag, "game login sent, %u bytes", static_cast<unsigned>(kGameLoginSize));
}

// No length is passed in and only the id is tested, so the caller must have made sure that bytes 1
// to 22 exist.
int CAutoReconnect::ProcessSwitchGameSvrMsg(const unsigned char *pMsg) {
    if (!pMsg || pMsg[0] != S2C_SWITCH_GAME_SERVER)
        return 0;
    // Copied before anything else: the message lies in the packet buffer of the connection
    // that the switch destroys.
    uint8_t aKey[kLoginTicketSize];
    std::memcpy(aKey, pMsg + 1, sizeof(aKey));
    const uint32_t uAddress = U32(pMsg + 17);
    const uint16_t nPort = U16(pMsg + 21);
    const int nResult = SwitchGameServer(aKey, uAddress, nPort);
    g_WipeSecret(aKey, sizeof(aKey));
    return nResult;
}

// Returns 1 only when a new connection has taken the login. A zero address or port is refused
// before anything is touched, so play goes on; later failures return 0 with the world already
// reset and the old connection gone. uAddress is only tested for zero: the connection goes to the
// remembered address with nPort.
int CAutoReconnect::SwitchGameServer(const uint8_t (&aKey)[kLoginTicketSize], uint32_t uAddress, uint16_t nPort) {
    if (uAddress == 0 || nPort == 0) {
        KSystemMessage msg;
        std::memset(&msg, 0, sizeof(msg));
        g_StrCpyLen(msg.szMessage, kTextNoRoad.c_str(), sizeof(msg.szMessage) - 1);
        if (g_pGameWorld)
            g_pGameWorld->AMessageArrival(&msg, nullptr);
        return 0;
    }
    SavePrivateSetting();
    // The new server sends the world afresh: nothing of this one carries over (the reset
    // closes the world and the place too).
    g_ResetCoreState();
    g_ClearNetWorldState();
    g_ItemOperationGuard().LockOperation();
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_bSwitchGameServer = 1;
    DropGameClient();
    if (!g_InitGameClient())
        return 0;
    char szAddress[16];
    RememberedAddress(szAddress);
    for (int i = 0; i < kSwitchAttempts; ++i) {
        // Read again on each pass, because a failed pass destroys this client and makes another.
        CGameClient *pGame = g_pClient;
        if (pGame->ConnectTo(szAddress, nPort) && pGame->Startup()) {
            pGame->SetConnected(true);
            m_bIsGameSevConnecting = 1;
            unsigned char aLogin[kGameLoginSize];
            g_BuildGameLogin(aLogin, aKey);
            const bool bSent = pGame->SendPackToServer(aLogin, sizeof(aLogin));
            g_WipeSecret(aLogin, sizeof(aLogin));
            if (bSent) {
                CloseAccountClient();
                host::log(host::LogLevel::Info, kTag, "game server switched");
                return 1;
            }
        }
        // This runs after the last failure too, so g_pClient then holds a new client that was
        // never connected. The state is still RECONNECT_NONE, and the watchdog decides what
        // follows.
        DropGameClient();
        if (!g_InitGameClient())
            return 0;
    }
    host::log(host::LogLevel::Info, kTag, "game server switch failed");
    return 0;
}

namespace {

// Hands the walked messages to the facade while the same game connection and the playing
// state hold.
class CPumpSink final : public iNetMsgSink, public iSwitchGameServerSink {
public:
    CPumpSink(CAutoReconnect &r, CGameClient *pClient, iCoreShell *pShell)
        : m_Reconnect(r), m_pClient(pClient), m_pShell(pShell), m_uDrops(r.m_uConnectionDrops) {}

    // Tested on both sides of the callback: an earlier message may have ended the connection, and
    // so may this one. The result lets the walk stop.
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        if (!Holds())
            return false;
        m_pShell->NetMsgCallbackFunc(const_cast<unsigned char *>(pMsg));
        return Holds();
    }
    void OnSwitchGameServer(const unsigned char *pMsg, size_t) override {
        if (Holds())
            m_Reconnect.ProcessSwitchGameSvrMsg(pMsg);
    }

private:
    // The state belongs to the test because a handler may start a reconnect, after which no
    // further play message should reach the facade.
    bool Holds() const {
        return g_pClient == m_pClient && m_Reconnect.m_uConnectionDrops == m_uDrops &&
               m_Reconnect.m_nReconnectState == CAutoReconnect::RECONNECT_NONE;
    }

    CAutoReconnect &m_Reconnect;
    CGameClient *m_pClient;
    iCoreShell *m_pShell;
    unsigned m_uDrops;
};

} // namespace

// With RECONNECT_WAIT or RECONNECT_LOGIN_SENT only account messages are read, and with
// RECONNECT_GIVEN_UP nothing is. A reconnect completed during this call still returns false; the
// game connection gets its turn on the next one.
bool g_PumpNetwork(CAutoReconnect &r, iCoreShell *pCoreShell) {
    const int nState = r.m_nReconnectState;
    if (nState == CAutoReconnect::RECONNECT_WAIT || nState == CAutoReconnect::RECONNECT_LOGIN_SENT) {
        // A handler may drop the connection or end the reconnect: never use a pointer from before.
        const unsigned uDrops = r.m_uConnectionDrops;
        while (CGameClient *pAcc = g_pAcclient) {
            unsigned int n = 0;
            const unsigned char *p = pAcc->GetPackFromServer(n);
            if (!p || n == 0)
                break;
            if (p[0] >= 0x20 && p[0] <= 0x23)
                r.ProcessAutoReconnectMsg(p, n);
            // The state is compared with its value at entry, so a reconnect given up by a handler
            // ends the loop even though the same client is still there.
            if (g_pAcclient != pAcc || r.m_uConnectionDrops != uDrops || r.m_nReconnectState != nState)
                break;
        }
        return false;
    }
    if (nState != CAutoReconnect::RECONNECT_NONE)
        return false;
    const unsigned uDrops = r.m_uConnectionDrops;
    while (CGameClient *pGame = g_pClient) {
        unsigned int n = 0;
        const unsigned char *p = pGame->GetPackFromServer(n);
        if (!p || n == 0)
            break;
        r.m_nNetDeadline = static_cast<int>(r.Now() + CAutoReconnect::kNetSilence);
        if (!pCoreShell)
            continue; // without the facade the buffer is dropped
        CPumpSink sink(r, pGame, pCoreShell);
        g_WalkNetPayload(p, n, sink, &sink);
        // A sink that stops the walk does not stop this loop, so the same conditions are tested
        // again before another buffer is fetched.
        if (g_pClient != pGame || r.m_uConnectionDrops != uDrops ||
            r.m_nReconnectState != CAutoReconnect::RECONNECT_NONE)
            break;
    }
    return r.m_nReconnectState == CAutoReconnect::RECONNECT_NONE;
}

// Does its work once per clock second, however often it is called. During a reconnect it counts
// down and then starts the next attempt; in play it looks for a lost or silent connection.
void g_ReconnectWatchdog(CAutoReconnect &r) {
    const uint32_t now = r.Now();
    if (now == static_cast<uint32_t>(r.m_nWatchdogSecond))
        return;
    if (r.m_nReconnectState != CAutoReconnect::RECONNECT_GIVEN_UP) {
        const uint32_t deadline = static_cast<uint32_t>(r.m_nNetDeadline);
        if (r.m_nReconnectState != CAutoReconnect::RECONNECT_NONE && deadline >= now) {
            std::string text = kTextCountdownHead.str();
            // One is added because the attempt starts in the second after the deadline. With a
            // deadline of 115, second 101 shows 15, second 115 shows 1, and second 116 starts the
            // attempt.
            text += std::to_string(deadline - now + 1);
            text += kTextCountdownTail.str();
            r.showReconnectMsg(text.c_str(), CAutoReconnect::INFOR_COUNTDOWN);
        } else if (r.m_nReconnectState == CAutoReconnect::RECONNECT_NONE && g_pClient && !g_pClient->IsConnected()) {
            r.NotifyToReconnect();
        } else if (deadline < now) {
            // Reached in play after too long a silence and in a reconnect when the wait is over;
            // NotifyToReconnect tells the two apart by the state.
            r.NotifyToReconnect();
        }
    }
    r.m_nWatchdogSecond = static_cast<int>(now);
}
