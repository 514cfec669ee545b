#pragma once

#include <cstdint>

// Drives the animation of one sprite file against the sub world's frame: F frames split
// into D picture directions of P = F / D frames, direction d owning d * P .. d * P + P - 1.
// It only computes frame numbers; the owner draws.
class KSprControl {
public:
    enum { SPR_NAME_MAX = 256 };

    int m_nChanged = 1;
    int m_nTotalFrame = 1;
    int m_nCurFrame = 0;
    int m_nTotalDir = 1;
    int m_nCurDir = 0;
    unsigned int m_dwTimer = 0; // world frame at which the cycle began
    int m_nInterval = 1;        // world frames of one direction cycle; below 1 counts as 1
    unsigned int m_dwChangeColor = 0;
    int m_nXpos = 0;
    int m_nYpos = 0;
    int m_nCgXpos = 0;
    int m_nCgYpos = 0;
    char m_szName[SPR_NAME_MAX] = {};
    uint32_t m_dwNameID = 0;

    KSprControl() { Release(); }
    void Release();

    // A null name changes nothing, an empty one resets; a name of SPR_NAME_MAX bytes or more is
    // refused. The current name keeps the animation running.
    void SetSprFile(const char *pName, int nTotalFrame, int nTotalDir, int nInterval);
    void SetFileName(const char *pName);
    void SetTotalFrame(int n);
    void SetTotalDir(int n);
    void SetInterVal(int n) { m_nInterval = n; }
    void SetChangeColor(unsigned int c) { m_dwChangeColor = c; }
    void SetPos(int x, int y) {
        m_nXpos = x;
        m_nYpos = y;
    }
    void SetCenterPos(int x, int y) {
        m_nCgXpos = x;
        m_nCgYpos = y;
    }
    int GetOneDirFrames() const;
    void SetCurFrame(int nFrame);
    // 1 only when the direction is already current.
    int SetCurDir(int nDir);
    // One of the 64 movement directions; 0 outside 0..63, 1 when already current.
    int SetCurDir64(int nDir64);
    void SetDirFrame(int nDir, int nFrame);
    void Set64DirFrame(int nDir64, int nFrame);
    void SetDirStart();
    void SetDirEnd();
    int GetCurDirFrameNo() const;
    bool CheckEnd() const;
    int GetNextFrame(bool bLoop = true);
    int GetPrevFrame(bool bLoop = true);

private:
    int Dir64ToDir(int nDir64) const;
    static unsigned int WorldFrame();
};
