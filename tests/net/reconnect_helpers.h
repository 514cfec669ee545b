/*
 * Lets tests drive the reconnect logic without a screen, a real clock or real waiting. The scene
 * installs itself as g_pGameWorld and records what the reconnect asks of it, while the fixture
 * fills the remembered login in m_ClientChoices, points Player at its own array and initialises
 * the reconnect object. A test then moves time with TickAt or hands raw bytes to Feed, and reads
 * the reconnect's state and the recorded popups.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/game_world.h"
#include "net/account_messages.h"
#include "net/auto_reconnect.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/item_guard.h"
#include "platform/host/settings.h"
#include "support/core_fakes.h"
#include "support/loopback_server.h"

namespace nettest {

// The main scene as the reconnect sees it: a settable clock, a sleep that only records, and a
// record of the popups (TCVN3 texts), closes, saves and system messages.
class ReconnectScene final : public iGameWorld {
public:
    struct Pad {
        std::string text;
        int kind;
    };
    ReconnectScene() { g_pGameWorld = this; }
    ~ReconnectScene() { g_pGameWorld = nullptr; }
    // A copy would clear g_pGameWorld in its destructor while the first scene is still in use.
    ReconnectScene(const ReconnectScene &) = delete;
    ReconnectScene &operator=(const ReconnectScene &) = delete;

    void OpenReconnectPad(const char *pText, int nKind) override {
        pads.push_back({pText, nKind});
        bPadOpen = true;
    }
    void CloseReconnectPad() override {
        ++nPadCloses;
        bPadOpen = false;
    }
    using iGameWorld::SavePrivateSetting;
    // The using line above keeps the base class overloads callable, because this override would
    // otherwise hide them.
    void SavePrivateSetting() override { ++nSaves; }
    bool HasChatListPanel() override { return bChatList; }
    uint32_t WallClockSeconds() override { return uNow; }
    void SleepMs(int nMs) override { sleeps.push_back(nMs); }
    void AMessageArrival(KSystemMessage *pMsg, void *) override { messages.push_back(pMsg->szMessage); }

    // Points into pads, so the next popup may invalidate it. Null while nothing was opened.
    const Pad *LastPad() const { return pads.empty() ? nullptr : &pads.back(); }
    std::string LastText() const { return pads.empty() ? std::string() : pads.back().text; }

    uint32_t uNow = 1000000;
    bool bChatList = true;
    bool bPadOpen = false;
    int nPadCloses = 0;
    int nSaves = 0;
    std::vector<Pad> pads;
    std::vector<int> sleeps;
    std::vector<std::string> messages;
};

inline std::string Tcvn(const char *utf8) {
    return g_Utf8ToTcvn(utf8);
}

inline std::string Countdown(int n) {
    return Tcvn(("Sau " + std::to_string(n) + " giây tự kết nối lại...").c_str());
}

constexpr const char *kAccount = "admin";
constexpr const char *kDigest = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char *kRole = "Kiem";

// Takes the pointer by reference and nulls it, so a second call does nothing.
inline void DropConnection(CGameClient *&p) {
    if (!p)
        return;
    p->Cleanup(0);
    delete p;
    p = nullptr;
}

// The remembered login of a player on 127.0.0.1, the stand-ins recorded, the players made, and
// every global the reconnect touches put back afterwards.
class ReconnectTest : public ::testing::Test {
protected:
    // Only the outer two address bytes are written, as the memset already left the middle ones
    // zero: 127.0.0.1.
    void SetUp() override {
        std::memset(&m_ClientChoices, 0, sizeof(m_ClientChoices));
        m_ClientChoices.AccountServerIp[0] = 127;
        m_ClientChoices.AccountServerIp[3] = 1;
        g_StoreChoiceAccount(kAccount);
        g_StoreChoiceDigest(kDigest);
        std::strcpy(m_ClientChoices.szRoleName, kRole);
        m_pSavedPlayer = Player;
        Player = players;
        g_ItemOperationFlags().Reset();
        reconnect.Init();
    }
    // Connections go first, while the scene and players they may still reach exist; members are
    // destroyed only after TearDown.
    void TearDown() override {
        DropConnection(g_pClient);
        DropConnection(g_pAcclient);
        m_bIsClientConnecting = 0;
        m_bIsGameSevConnecting = 0;
        m_bIsPlayerInGame = 0;
        Player = m_pSavedPlayer;
        g_ItemOperationFlags().Reset();
        std::memset(&m_ClientChoices, 0, sizeof(m_ClientChoices));
        host::resetSettings();
    }

    // The reconnect waiting for an account answer of the given step.
    void AtStep(int nStep) {
        reconnect.m_nReconnectState = CAutoReconnect::RECONNECT_LOGIN_SENT;
        reconnect.m_nReconnectStep = nStep;
        reconnect.m_nNetDeadline = static_cast<int>(scene.uNow + 3);
    }
    void Feed(const testsupport::Bytes &m) { reconnect.ProcessAutoReconnectMsg(m.data(), m.size()); }
    // One watchdog tick at the given second.
    void TickAt(uint32_t uNow) {
        scene.uNow = uNow;
        g_ReconnectWatchdog(reconnect);
    }

    // Declared before place, which keeps its address and must be destroyed first.
    testsupport::StandInRecorder standIns;
    testsupport::FakeScenePlace place{&standIns};
    ReconnectScene scene;
    KPlayer players[MAX_PLAYER];
    CAutoReconnect reconnect;

private:
    KPlayer *m_pSavedPlayer = nullptr;
};

} // namespace nettest
