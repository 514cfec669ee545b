#pragma once

#include <cstddef>
#include <cstdint>

#include "net/account_messages.h"

class iCoreShell;

// The automatic reconnect and the game-server switch of the main scene. When the game connection
// dies in play it tears both connections down, counts down, logs in again from m_ClientChoices,
// picks the same role and resumes. The scene (g_pGameWorld) gives the popup, the settings save,
// the system message, the chat list query, the clock and the sleep. Main thread only.
class CAutoReconnect {
public:
    enum {
        RECONNECT_NONE = 0,       // playing
        RECONNECT_WAIT = 1,       // waiting for the next attempt
        RECONNECT_LOGIN_SENT = 2, // attempt under way
        RECONNECT_GIVEN_UP = 100,
    };
    enum { INFOR_PROGRESS = -4, INFOR_COUNTDOWN = -3, INFOR_FINAL = -1 };
    static constexpr int kAttemptWait = 15; // seconds
    static constexpr int kNetSilence = 10;  // seconds without a received buffer

    // The scene's init: playing, deadline 10 s ahead.
    void Init();

    void NotifyToReconnect();
    // Replaces the popup; an empty or null text only removes it.
    void showReconnectMsg(const char *pText, int nKind);
    // Plain copies of the remembered account (32 bytes) and digest (64 bytes); either may be null.
    void ProcessAccountPassword(char *pAccount, char *pDigest);
    // A whole message of the account connection.
    void ProcessAutoReconnectMsg(const unsigned char *pMsg, size_t nLength);
    // The login answer without its id byte.
    void ProcessAccountLoginResponse(const unsigned char *pMsg, size_t nLength);
    void ProcessRoleListResponse(const unsigned char *pMsg, size_t nLength);
    void ProcessToLoginGameServResponse(const unsigned char *pMsg, size_t nLength);
    // A 0x35 message with at least 23 bytes: 1 when the game connection moved.
    int ProcessSwitchGameSvrMsg(const unsigned char *pMsg);
    int SwitchGameServer(const uint8_t (&aKey)[kLoginTicketSize], uint32_t uAddress, uint16_t nPort);

    // Wall-clock seconds of the scene (the system clock without one).
    uint32_t Now() const;

    int m_nReconnectState = RECONNECT_NONE;
    int m_nReconnectStep = 0;
    int m_nNetDeadline = 0;
    int m_nWatchdogSecond = 0;
    bool m_bReconnectPadShown = false;
    // Counts the connections this class destroyed: a new one may reuse the old one's address.
    unsigned m_uConnectionDrops = 0;
    // The reconnect's own filler, independent of the login scene's.
    KLoginFiller m_Filler;

private:
    void SetDeadline(int nSeconds);
    void Attempt();
    void DropGameClient();
    void CloseAccountClient();
};

// The network pump of the scene's update: drains the account connection into the reconnect
// while one runs, else the game connection into the dispatcher. True when the logic frames run.
bool g_PumpNetwork(CAutoReconnect &reconnect, iCoreShell *pCoreShell);
// The once-a-second watchdog of the scene's draw.
void g_ReconnectWatchdog(CAutoReconnect &reconnect);
