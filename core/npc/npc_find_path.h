#pragma once

// One-step-ahead steering of a walking NPC: straight at the destination while the step is
// free, else follow the obstacle along the main directions for a bounded number of steps.
class KNpcFindPath {
public:
    int m_nNpcIdx = 0;
    int m_nDestX = 0;
    int m_nDestY = 0;
    int m_nFindTimer = 0;
    int m_nMaxTimeLong = 30;
    int m_nFindState = 0;
    int m_nPathSide = 0;
    int m_nFindTimes = 0;

    void Init(int nNpc);
    void ClearSomeParameter();
    static int Dir64To8(int nDir) { return ((nDir + 4) >> 3) & 7; }
    static int Dir8To64(int nDir) { return nDir * 8; }
    // 1 when the squared distance is at least nDistance squared, 0 when smaller, -1 when the
    // squared distance does not fit a signed 64-bit value.
    static int CheckDistance(int x1, int y1, int x2, int y2, int nDistance);
    // Obstacle value of a step (dx, dy), 1/1024 map units, from the owner's position.
    int CheckBarrier(int nDx, int nDy) const;
    // x, y in 1/1024 map units; destination and speed in map units; nDir is unused.
    int GetDir(int x, int y, int nDir, int nDestX, int nDestY, int nSpeed, int *pOutDir);

private:
    int StepBarrier(int nDir, int nSpeed) const;
};
