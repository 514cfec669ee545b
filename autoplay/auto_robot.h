#pragma once

// The auto robot: runs the automatic walks of the client player's character. A walk is asked
// for by AutoRunTo; every core loop Activate waits for the planned path and then steps the
// walker until the walk ends. Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "autoplay/auto_path_finder.h"

class AutoRobotMgr {
public:
    enum enRobotMode {
        ROBOT_MODE_IDLE = 1,
        ROBOT_MODE_WALK = 2,
        ROBOT_MODE_ATTACK = 3,
        ROBOT_MODE_MAP_SEARCH = 4,
        ROBOT_MODE_WAIT_PATH = 5,
    };
    enum enRobotFlag { ROBOT_FLAG_NONE = 0, ROBOT_FLAG_MIN = 1, ROBOT_FLAG_MAX = 3 };
    enum {
        RUN_TO_ACCEPTED = 0,
        RUN_TO_REFUSED = 2,
        RUN_TO_INTERVAL_MS = 500,
        WAIT_PATH_MS = 100000,
        ROLE_NAME_SIZE = 32,
    };

    static AutoRobotMgr &Singleton();

    void InitAStar() { m_Walker.InitAStar(); }
    int AutoRunTo(int x, int y, int nNodeSize, bool bFailMsg, bool bNoSnap, int bArrivalMsg);
    void SetMode(int nMode, int nNextMode, int nFlag);
    void Activate();
    void GetWalkingPos(std::vector<std::pair<int, int>> &list) const { m_Walker.GetWalkingPos(list); }
    void ProcessNextModeSuccess(int nNextMode);
    void ProcessNextModeFail();
    void StopMapSearch();
    int GetMode() const { return m_nMode; }
    int GetFlag() const { return m_nFlag; }
    // Back to the state at creation (the walker's node pool is kept), the throttle included.
    void Restart();

    int m_nMode = ROBOT_MODE_IDLE;
    AutoPathFinder m_Walker;
    int m_nTargetMap = 0;
    int m_nTargetX = -1;
    int m_nTargetY = -1;
    int m_nRecalcCount = 0;
    char m_szRoleName[ROLE_NAME_SIZE] = {};
    int m_nNextMode = ROBOT_MODE_IDLE;
    uint8_t m_bFailMsg = 0;
    uint32_t m_uWaitStart = 0;
    int m_nFlag = ROBOT_FLAG_NONE;
    // The time of the last accepted AutoRunTo, wall-clock milliseconds.
    static uint32_t s_uLastRunTo;

private:
    AutoRobotMgr() = default;
    AutoRobotMgr(const AutoRobotMgr &) = delete;
    AutoRobotMgr &operator=(const AutoRobotMgr &) = delete;
};
