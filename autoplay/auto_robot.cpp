/*
 * Drives one automatic walk at a time as a small state machine. An accepted AutoRunTo starts the
 * walker's path search and enters the waiting mode; later Activate calls pick up the finished
 * path, switch to walking and step the walker until its path is empty, then go idle. A failed
 * search or a wait of over 100 seconds also ends in idle. Apart from Restart, mode changes go
 * through SetMode, which stops the walker when a walk is given up. The brain's robot methods at
 * the end forward to the one shared robot.
 */
#include "autoplay/auto_robot.h"

#include <cstring>

#include "autoplay/player_ai_brain.h"
#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/player_pk.h"
#include "core/world/core_time.h"

namespace {

// Twenty-two characters of one byte each, plus the closing zero, make the 23 bytes checked below.
constexpr auto kUnreachable = g_MakeTcvn("Nơi này không thể đến!");
static_assert(kUnreachable.size() + 1 == 23, "the failure text is copied with a limit of 23 bytes");

} // namespace

uint32_t AutoRobotMgr::s_uLastRunTo = 0;

AutoRobotMgr &AutoRobotMgr::Singleton() {
    static AutoRobotMgr s_Robot;
    return s_Robot;
}

// Sets the mode directly, not through SetMode, as the walker has just been restarted and has no
// walk left to stop.
void AutoRobotMgr::Restart() {
    m_Walker.Restart();
    m_nMode = ROBOT_MODE_IDLE;
    m_nTargetMap = 0;
    m_nTargetX = m_nTargetY = -1;
    m_nRecalcCount = 0;
    std::memset(m_szRoleName, 0, sizeof(m_szRoleName));
    m_nNextMode = ROBOT_MODE_IDLE;
    m_bFailMsg = 0;
    m_uWaitStart = 0;
    m_nFlag = ROBOT_FLAG_NONE;
    s_uLastRunTo = 0;
}

int AutoRobotMgr::AutoRunTo(int x, int y, int nNodeSize, bool bFailMsg, bool bNoSnap, int bArrivalMsg) {
    m_bFailMsg = bFailMsg ? 1 : 0;
    const uint32_t uNow = IR_GetWallClockMs();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x200 is 768 ms,
    // so the call passes the 500 ms limit.
    if (uNow - s_uLastRunTo <= RUN_TO_INTERVAL_MS)
        return RUN_TO_REFUSED;
    // A refused GoTo leaves its search finished without a path, so the wait below ends
    // through ProcessNextModeFail.
    m_Walker.GoTo(x, y, nNodeSize, bNoSnap, bArrivalMsg, true);
    m_nTargetX = x;
    m_nTargetY = y;
    m_nRecalcCount = 0;
    SetMode(ROBOT_MODE_WAIT_PATH, ROBOT_MODE_WALK, ROBOT_FLAG_NONE);
    s_uLastRunTo = uNow;
    return RUN_TO_ACCEPTED;
}

void AutoRobotMgr::SetMode(int nMode, int nNextMode, int nFlag) {
    if (nMode >= ROBOT_MODE_IDLE && nMode <= ROBOT_MODE_WAIT_PATH) {
        // Going from walking to waiting is left out: AutoRunTo has already given the walker its
        // new goal, and a stop here would come after it.
        if (m_nMode == ROBOT_MODE_WALK && (nMode == ROBOT_MODE_IDLE || nMode == ROBOT_MODE_MAP_SEARCH))
            m_Walker.StopAutoWalk();
        if (m_nMode == ROBOT_MODE_MAP_SEARCH && (nMode == ROBOT_MODE_IDLE || nMode == ROBOT_MODE_WALK))
            StopMapSearch();
        m_nMode = nMode;
        m_nNextMode = nNextMode;
        if (nMode == ROBOT_MODE_WAIT_PATH)
            m_uWaitStart = IR_GetWallClockMs();
    }
    // A flag outside 1..3, ROBOT_FLAG_NONE included, leaves the stored flag as it is.
    if (nFlag >= ROBOT_FLAG_MIN && nFlag <= ROBOT_FLAG_MAX)
        m_nFlag = nFlag;
}

void AutoRobotMgr::Activate() {
    const int nNpc = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    if (Npc && nNpc > 0 && nNpc < MAX_NPC) {
        // The whole name, cut as it is stored: a stored "AnnaB" is another character than "Anna".
        char szName[ROLE_NAME_SIZE];
        const size_t n = strnlen(Npc[nNpc].m_Name, sizeof(szName) - 1);
        std::memcpy(szName, Npc[nNpc].m_Name, n);
        szName[n] = 0;
        // Another character's name drops the old one's walk. An empty name is no change; the first
        // name seen after Restart is one.
        if (n && std::strcmp(m_szRoleName, szName) != 0) {
            std::memcpy(m_szRoleName, szName, n + 1);
            SetMode(ROBOT_MODE_IDLE, ROBOT_MODE_IDLE, ROBOT_FLAG_NONE);
        }
    }
    switch (m_nMode) {
    case ROBOT_MODE_WALK:
        m_Walker.Active();
        // Checked after the step, so the call that uses up the path also ends the walk.
        if (m_Walker.m_Path.empty()) {
            // Leaving the walking mode stops the character once more, where it stands.
            m_nTargetX = m_nTargetY = -1;
            m_nRecalcCount = 0;
            SetMode(ROBOT_MODE_IDLE, ROBOT_MODE_IDLE, ROBOT_FLAG_NONE);
        }
        break;
    case ROBOT_MODE_WAIT_PATH:
        if (m_Walker.IsFoundFinished()) {
            if (m_Walker.IsPathFound()) {
                m_Walker.GetPath();
                // The next mode was set to walking by AutoRunTo; the first step comes with the
                // next Activate.
                ProcessNextModeSuccess(m_nNextMode);
            } else {
                ProcessNextModeFail();
            }
        } else if (IR_GetWallClockMs() - m_uWaitStart > WAIT_PATH_MS) {
            StopMapSearch();
            SetMode(ROBOT_MODE_IDLE, ROBOT_MODE_IDLE, ROBOT_FLAG_NONE);
        }
        break;
    default:
        break;
    }
}

void AutoRobotMgr::ProcessNextModeSuccess(int nNextMode) {
    SetMode(nNextMode, ROBOT_MODE_IDLE, ROBOT_FLAG_NONE);
}

void AutoRobotMgr::ProcessNextModeFail() {
    if (m_bFailMsg)
        g_PlayerSystemMessage(kUnreachable.c_str());
    Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner = 0;
    StopMapSearch();
    SetMode(ROBOT_MODE_IDLE, ROBOT_MODE_IDLE, ROBOT_FLAG_NONE);
}

// SetMode calls this before it stores the new mode, so the test below still sees the mode being
// left.
void AutoRobotMgr::StopMapSearch() {
    // No cross-map search is ever started here, so its step list is always empty.
    m_nTargetMap = 0;
    m_nTargetX = m_nTargetY = -1;
    m_nRecalcCount = 0;
    if (m_nMode == ROBOT_MODE_MAP_SEARCH)
        m_Walker.StopAutoWalk();
}

// The robot entries of the player's automatic play.
void KPlayerAIBrain::InitAStar() {
    AutoRobotMgr::Singleton().InitAStar();
}

void KPlayerAIBrain::RobotActivate() {
    AutoRobotMgr::Singleton().Activate();
}

const std::vector<std::pair<int, int>> &KPlayerAIBrain::GetWalkingPos() {
    // The brain's own list is refilled on each call, so a reference kept from an earlier call
    // shows the new positions.
    AutoRobotMgr::Singleton().GetWalkingPos(m_WalkingPos);
    return m_WalkingPos;
}

void KPlayerAIBrain::RobotSetMode(int nMode, int nNextMode, int nFlag) {
    AutoRobotMgr::Singleton().SetMode(nMode, nNextMode, nFlag);
}

void KPlayerAIBrain::RobotAutoRunTo(int nX, int nY, int nNodeSize, bool bFailMsg, bool bNoSnap, int bArrivalMsg) {
    AutoRobotMgr::Singleton().AutoRunTo(nX, nY, nNodeSize, bFailMsg, bNoSnap, bArrivalMsg);
}

int KPlayerAIBrain::RobotGetMode() {
    return AutoRobotMgr::Singleton().GetMode();
}

bool KPlayerAIBrain::RobotIsBusy() {
    return AutoRobotMgr::Singleton().GetFlag() != AutoRobotMgr::ROBOT_FLAG_NONE;
}
