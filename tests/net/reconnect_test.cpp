/*
 * Feeds hand-built server messages straight into the reconnect and checks how it moves, with no
 * server involved. Most tests put it at a step with AtStep, pass bytes to Feed, then compare
 * state, step, deadline and the last popup; the others tick the watchdog or call the server switch
 * directly. State 2 is the value AtStep sets, so finding it again means the attempt is still open.
 */
#include <gtest/gtest.h>

#include "reconnect_helpers.h"
#include "support/account_msg_writer.h"

using namespace nettest;
using testsupport::Bytes;

namespace {

class ReconnectAnswers : public ReconnectTest {};

// With the remembered account and digest echoed back, only result 1 moves on to step 3. Results 2
// and 7 keep state 2 with popup kind -4, while the others end in state 100 with kind -1. AtStep at
// the top of the loop undoes the previous case.
TEST_F(ReconnectAnswers, LoginAnswerWithMatchingTexts) {
    struct Case {
        uint32_t result;
        const char *text;
        int kind, state, step;
    } cases[] = {
        {1, "Đang lấy thông tin nhân vật", -4, 2, 3}, {2, "Máy chủ đang bảo trì", -4, 2, 2},
        {3, "Tài khoản hoặc mật mã sai", -1, 100, 2}, {4, "Tài khoản đang sử dụng", -1, 100, 2},
        {5, "Tài khoản hết hạn", -1, 100, 2},         {10, "Đã có phiên bản mới!", -1, 100, 2},
        {11, "Tài khoản bị khóa", -1, 100, 2},        {7, "Kết nối máy chủ thất bại", -4, 2, 2},
    };
    for (const Case &c : cases) {
        AtStep(2);
        Feed(testsupport::WriteAccLoginResult(c.result, 5, kAccount, kDigest));
        ASSERT_NE(scene.LastPad(), nullptr) << c.result;
        EXPECT_EQ(scene.LastPad()->text, Tcvn(c.text)) << c.result;
        EXPECT_EQ(scene.LastPad()->kind, c.kind) << c.result;
        EXPECT_EQ(reconnect.m_nReconnectState, c.state) << c.result;
        EXPECT_EQ(reconnect.m_nReconnectStep, c.step) << c.result;
        // AtStep left the deadline at 1000003, so 1000015 proves that this answer renewed it, even
        // when it also ended the attempt. The cast avoids comparing signed with unsigned.
        EXPECT_EQ(static_cast<uint32_t>(reconnect.m_nNetDeadline), scene.uNow + 15) << c.result;
        EXPECT_TRUE(reconnect.m_bReconnectPadShown);
    }
}

// Here the answer names another account. Result 3, which ends the attempt when the texts match,
// now shows a busy text and stays in state 2, while result 10 still goes to state 100.
TEST_F(ReconnectAnswers, LoginAnswerWithOtherTexts) {
    struct Case {
        uint32_t result;
        const char *text;
        int kind, state;
    } cases[] = {
        {2, "Máy chủ đang bảo trì", -4, 2}, {10, "Đã có phiên bản mới!", -1, 100}, {3, "Hệ thống đang bận", -4, 2}};
    for (const Case &c : cases) {
        AtStep(2);
        Feed(testsupport::WriteAccLoginResult(c.result, 5, "someone", kDigest));
        ASSERT_NE(scene.LastPad(), nullptr);
        EXPECT_EQ(scene.LastPad()->text, Tcvn(c.text)) << c.result;
        EXPECT_EQ(scene.LastPad()->kind, c.kind) << c.result;
        EXPECT_EQ(reconnect.m_nReconnectState, c.state) << c.result;
        EXPECT_EQ(reconnect.m_nReconnectStep, 2) << c.result;
    }
    // The loop above filled pads, so they are emptied before silence is checked. With a digest
    // that does not match and no chat list panel, even result 10 neither opens a popup nor leaves
    // state 2.
    scene.pads.clear();
    scene.bChatList = false;
    for (uint32_t result : {1u, 2u, 3u, 10u}) {
        AtStep(2);
        Feed(testsupport::WriteAccLoginResult(result, 5, kAccount, "FFFF"));
        EXPECT_TRUE(scene.pads.empty()) << result;
        EXPECT_EQ(reconnect.m_nReconnectState, 2) << result;
    }
}

// Each message is either damaged in one place or intact but sent at the wrong step. Both kinds
// must be dropped without a trace.
TEST_F(ReconnectAnswers, MalformedOrMisplacedAnswersChangeNothing) {
    Bytes version4 = testsupport::WriteAccLoginResult(1, 4, kAccount, kDigest);
    Bytes length201 = testsupport::WriteAccLoginResult(1, 5, kAccount, kDigest);
    // Only the stated length changes, from 202 to 201; the message keeps all its 203 bytes. The
    // next case does the reverse and loses a byte while the length still says 202.
    length201[1] = 201;
    Bytes short202 = testsupport::WriteAccLoginResult(1, 5, kAccount, kDigest);
    short202.pop_back();
    Bytes noZero = testsupport::WriteAccLoginResult(1, 5, kAccount, kDigest);
    // The account field is 32 bytes from offset 7, so this fills it to the end and leaves no
    // terminator inside it.
    std::memset(noZero.data() + 7, 'a', 32);
    struct Case {
        const char *what;
        int step;
        Bytes msg;
    } cases[] = {
        {"version 4", 2, version4},
        {"length 201", 2, length201},
        {"202 bytes", 2, short202},
        {"account without 0", 2, noZero},
        {"login answer at step 3", 3, testsupport::WriteAccLoginResult(1, 5, kAccount, kDigest)},
        {"role list at step 2", 2, testsupport::WriteRoleList({kRole}, 1)},
        {"notice at step 3", 3, testsupport::WriteSelectRoleResult(kRole, 1, {}, 1)},
        {"other id", 2, Bytes{0x24, 1, 2, 3}},
        {"id only", 2, Bytes{0x20}},
    };
    for (const Case &c : cases) {
        AtStep(c.step);
        // Read after AtStep, so the comparison below shows that a dropped message does not prolong
        // the wait.
        const int deadline = reconnect.m_nNetDeadline;
        Feed(c.msg);
        EXPECT_TRUE(scene.pads.empty()) << c.what;
        EXPECT_EQ(reconnect.m_nReconnectStep, c.step) << c.what;
        EXPECT_EQ(reconnect.m_nReconnectState, 2) << c.what;
        EXPECT_EQ(reconnect.m_nNetDeadline, deadline) << c.what;
    }
    // A remembered name without a zero byte never matches.
    std::memset(m_ClientChoices.Account, 0x01, sizeof(m_ClientChoices.Account));
    AtStep(2);
    Feed(testsupport::WriteAccLoginResult(1, 5, kAccount, kDigest));
    EXPECT_TRUE(scene.pads.empty());
    EXPECT_EQ(reconnect.m_nReconnectStep, 2);
}

TEST_F(ReconnectAnswers, RoleListChecks) {
    Bytes zero = testsupport::WriteRoleList({kRole}, 1);
    // Clears the four bytes after the id and leaves the role entry in place; such a list must not
    // advance the step.
    zero[1] = zero[2] = zero[3] = zero[4] = 0;
    AtStep(3);
    Feed(zero);
    EXPECT_EQ(reconnect.m_nReconnectStep, 3);
    // Without an account connection the choice cannot go out: ignored as well.
    Feed(testsupport::WriteRoleList({kRole}, 1));
    EXPECT_EQ(reconnect.m_nReconnectStep, 3);
    // A completed login records one sleep of 1000 ms, so an empty list shows that the reconnect
    // never got that far.
    EXPECT_TRUE(scene.sleeps.empty());
}

// A refusal for the own role and an acceptance for a different one both show a popup but keep step
// 7 and state 2. The second must not create a game connection either, hence the null g_pClient.
TEST_F(ReconnectAnswers, NoticeRejectedOrForAnotherRole) {
    AtStep(7);
    Feed(testsupport::WriteSelectRoleResult(kRole, 0, {}, 1234));
    EXPECT_EQ(scene.LastText(), Tcvn("Máy chủ trò chơi từ chối kết nối lại"));
    EXPECT_EQ(scene.LastPad()->kind, -4);
    EXPECT_EQ(reconnect.m_nReconnectStep, 7);
    EXPECT_EQ(reconnect.m_nReconnectState, 2);

    Feed(testsupport::WriteSelectRoleResult("Dao", 1, {}, 1234));
    EXPECT_EQ(scene.LastText(), Tcvn("Kết nối máy chủ thất bại"));
    EXPECT_EQ(static_cast<uint32_t>(reconnect.m_nNetDeadline), scene.uNow + 15);
    EXPECT_EQ(g_pClient, nullptr);

    // From here on, an empty list means that the short notice and the one whose name fills all 32
    // bytes were dropped without a popup.
    scene.pads.clear();
    Bytes shortNotice = testsupport::WriteSelectRoleResult(kRole, 1, {}, 1234);
    shortNotice.pop_back();
    Feed(shortNotice);
    Bytes noZero = testsupport::WriteSelectRoleResult(kRole, 0, {}, 1234);
    std::memset(noZero.data() + 1, 'k', 32);
    Feed(noZero);
    EXPECT_TRUE(scene.pads.empty());
}

TEST_F(ReconnectAnswers, GivenUpStaysQuiet) {
    reconnect.m_nReconnectState = CAutoReconnect::RECONNECT_GIVEN_UP;
    // The sixty ticks below run far past this deadline, so an attempt would have started if this
    // state still allowed one.
    reconnect.m_nNetDeadline = static_cast<int>(scene.uNow + 5);
    for (uint32_t i = 1; i <= 60; ++i)
        TickAt(scene.uNow + 1);
    EXPECT_TRUE(scene.pads.empty());
    EXPECT_EQ(g_pAcclient, nullptr);
    // Shows that the ticks were really processed and did not just fall through.
    EXPECT_EQ(static_cast<uint32_t>(reconnect.m_nWatchdogSecond), scene.uNow);
    EXPECT_FALSE(g_PumpNetwork(reconnect, nullptr));
}

TEST_F(ReconnectAnswers, SwitchWithoutAddressOrPortLeavesTheConnection) {
    CGameClient *pGame = g_InitGameClient();
    uint8_t key[16] = {9};
    for (Bytes msg : {testsupport::WriteSwitchGameServer(key, 0x0100007F, 0),
                      testsupport::WriteSwitchGameServer(key, 0, 7000)}) {
        scene.messages.clear();
        EXPECT_EQ(reconnect.ProcessSwitchGameSvrMsg(msg.data()), 0);
        ASSERT_EQ(scene.messages.size(), 1u);
        EXPECT_EQ(scene.messages[0], Tcvn("Đường đi phía trước không thông"));
    }
    EXPECT_EQ(g_pClient, pGame);
    EXPECT_EQ(players[CLIENT_PLAYER_INDEX].m_bSwitchGameServer, 0);
    EXPECT_FALSE(standIns.Has("KScenePlaceC::ClosePlace"));
    EXPECT_EQ(reconnect.ProcessSwitchGameSvrMsg(nullptr), 0);
    // As long as a real switch message, 23 bytes, but with another id. The call takes no length,
    // so the buffer must hold the whole message.
    Bytes other(23, 0);
    other[0] = 0x36;
    EXPECT_EQ(reconnect.ProcessSwitchGameSvrMsg(other.data()), 0);
}

// Losing the game connection in play saves settings, closes the world and deletes the game client,
// but leaves the account client alone.
TEST_F(ReconnectAnswers, LossTearsDownAndCountsDown) {
    CGameClient *pAcc = g_InitAccClient();
    g_InitGameClient();
    m_bIsPlayerInGame = 1;
    m_bIsClientConnecting = 1;
    const uint32_t t = scene.uNow + 1;
    TickAt(t); // the game connection never started: its connected flag is clear
    EXPECT_EQ(reconnect.m_nReconnectState, 1);
    EXPECT_EQ(scene.LastText(), Tcvn("Bạn bị mất kết nối, hệ thống sẽ tự kết nối lại..."));
    EXPECT_EQ(scene.LastPad()->kind, -4);
    EXPECT_EQ(scene.nSaves, 1);
    EXPECT_TRUE(standIns.Has("KNpcSet::RemoveAll")); // the world set closed
    EXPECT_TRUE(g_ItemOperationGuard().IsOperationLocked());
    EXPECT_EQ(g_pClient, nullptr);
    EXPECT_EQ(g_pAcclient, pAcc);
    EXPECT_EQ(m_bIsPlayerInGame.load(), 0);
    EXPECT_EQ(m_bIsClientConnecting.load(), 0);
    // The number shown is the seconds left to the deadline plus one: 15 at t + 1, down to 1 at t +
    // 15. The next attempt would start at t + 16.
    for (int i = 1; i <= 15; ++i) {
        TickAt(t + i);
        EXPECT_EQ(scene.LastText(), Countdown(16 - i)) << i;
        EXPECT_EQ(scene.LastPad()->kind, -3);
    }
    TickAt(t + 15); // the same second runs nothing
    EXPECT_EQ(scene.LastText(), Countdown(1));
    EXPECT_EQ(reconnect.m_nReconnectState, 1);
}

} // namespace
