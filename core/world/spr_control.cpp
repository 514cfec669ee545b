/*
 * Keeps the current frame of a sprite whose frames lie in equal runs, one run per direction, so a
 * frame is direction * frames per direction + offset. The timer holds a world time: GetNextFrame
 * derives the offset from the time passed since then, while GetPrevFrame steps back one frame at a
 * time. Both do nothing until a name is set.
 */
#include "core/world/spr_control.h"

#include <cstring>

#include "base/file_path.h"
#include "core/world/sub_world.h"

unsigned int KSprControl::WorldFrame() {
    return SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

void KSprControl::Release() {
    m_nCurFrame = 0;
    m_nChanged = 1;
    m_nTotalFrame = 1;
    m_nTotalDir = 1;
    m_nCurDir = 0;
    m_dwTimer = 0;
    m_nInterval = 1;
    m_dwChangeColor = 0;
    m_nXpos = m_nYpos = m_nCgXpos = m_nCgYpos = 0;
    m_szName[0] = 0;
    m_dwNameID = 0;
}

namespace {

// The length of a name that fits the field, -1 for one that does not.
int FittingLength(const char *pName) {
    size_t n = strnlen(pName, KSprControl::SPR_NAME_MAX);
    return n < KSprControl::SPR_NAME_MAX ? static_cast<int>(n) : -1;
}

} // namespace

void KSprControl::SetSprFile(const char *pName, int nTotalFrame, int nTotalDir, int nInterval) {
    if (!pName)
        return;
    if (!pName[0]) {
        Release();
        return;
    }
    int nLen = FittingLength(pName);
    // Setting the name it already has changes nothing, so the new counts and interval are ignored
    // and the animation runs on.
    if (nLen < 0 || std::strcmp(m_szName, pName) == 0)
        return;
    std::memcpy(m_szName, pName, static_cast<size_t>(nLen) + 1);
    m_dwNameID = g_FileName2Id(m_szName);
    m_nTotalDir = nTotalDir > 1 ? nTotalDir : 1;
    m_nChanged = 1;
    m_nInterval = nInterval;
    // At least one frame per direction: 4 frames with 8 directions become 8.
    m_nTotalFrame = nTotalFrame > m_nTotalDir ? nTotalFrame : m_nTotalDir;
    m_dwTimer = WorldFrame();
}

void KSprControl::SetFileName(const char *pName) {
    if (!pName)
        return;
    if (!pName[0]) {
        Release();
        return;
    }
    int nLen = FittingLength(pName);
    if (nLen < 0)
        return;
    std::memmove(m_szName, pName, static_cast<size_t>(nLen) + 1);
    m_nChanged = 1;
}

void KSprControl::SetTotalFrame(int n) {
    if (n > 0)
        m_nTotalFrame = n;
}

void KSprControl::SetTotalDir(int n) {
    if (n > 0)
        m_nTotalDir = n;
}

int KSprControl::GetOneDirFrames() const {
    // Integer division: 17 frames in 8 directions give 2 each.
    return m_nTotalDir > 0 ? m_nTotalFrame / m_nTotalDir : 0;
}

void KSprControl::SetCurFrame(int nFrame) {
    if (nFrame < 0 || nFrame >= m_nTotalFrame)
        return;
    const int p = GetOneDirFrames();
    m_nCurFrame = nFrame;
    m_nCurDir = p ? nFrame / p : 0;
    m_dwTimer = WorldFrame();
}

// Returns 1 only when the direction was already current; 0 covers both a change and a refused
// value.
int KSprControl::SetCurDir(int nDir) {
    if (nDir == m_nCurDir)
        return 1;
    if (nDir >= 0 && nDir < m_nTotalDir) {
        m_nCurDir = nDir;
        m_nCurFrame = nDir * GetOneDirFrames();
        m_dwTimer = WorldFrame();
    }
    return 0;
}

int KSprControl::Dir64ToDir(int nDir64) const {
    const int d = m_nTotalDir > 0 ? m_nTotalDir : 1;
    const int nStep = 64 / d;
    // Half a step is added to round to the nearest direction. With 8 directions 59 gives 63 / 8 =
    // 7, while 60 gives 64 / 8 = 8, which wraps to 0.
    const int p = nStep ? (nDir64 + 32 / d) / nStep : 0;
    return p >= d ? p - d : p;
}

int KSprControl::SetCurDir64(int nDir64) {
    if (nDir64 < 0 || nDir64 > 63)
        return 0;
    const int p = Dir64ToDir(nDir64);
    if (p == m_nCurDir)
        return 1;
    m_nCurDir = p;
    m_nCurFrame = p * GetOneDirFrames();
    m_dwTimer = WorldFrame();
    return 0;
}

void KSprControl::SetDirFrame(int nDir, int nFrame) {
    if (nDir < 0 || nDir >= m_nTotalDir)
        return;
    const int p = GetOneDirFrames();
    m_nCurDir = nDir;
    // An offset outside the run falls back to its first frame: with 4 frames per direction,
    // direction 2 and frame 3 give 11, frame 4 gives 8.
    m_nCurFrame = nDir * p + (nFrame >= 0 && nFrame < p ? nFrame : 0);
    m_dwTimer = WorldFrame();
}

void KSprControl::Set64DirFrame(int nDir64, int nFrame) {
    if (nDir64 < 0 || nDir64 > 63)
        return;
    const int p = GetOneDirFrames();
    m_nCurDir = Dir64ToDir(nDir64);
    m_nCurFrame = m_nCurDir * p + (nFrame >= 0 && nFrame < p ? nFrame : 0);
    m_dwTimer = WorldFrame();
}

void KSprControl::SetDirStart() {
    m_nCurFrame = m_nCurDir * GetOneDirFrames();
    m_dwTimer = WorldFrame();
}

void KSprControl::SetDirEnd() {
    const int p = GetOneDirFrames();
    m_nCurFrame = m_nCurDir * p + p - 1;
}

int KSprControl::GetCurDirFrameNo() const {
    return m_nCurFrame - m_nCurDir * GetOneDirFrames();
}

bool KSprControl::CheckEnd() const {
    const int p = GetOneDirFrames();
    return m_nCurFrame == m_nCurDir * p + p - 1;
}

int KSprControl::GetNextFrame(bool bLoop) {
    if (!m_szName[0])
        return 0;
    // A negative interval would turn into a huge unsigned one below.
    if (m_nInterval < 1)
        m_nInterval = 1;
    const unsigned int w = WorldFrame();
    const unsigned int e = w - m_dwTimer;
    const int p = GetOneDirFrames();
    const int nFirst = m_nCurDir * p;
    const unsigned int uInterval = static_cast<unsigned int>(m_nInterval);
    if (e < uInterval) {
        // The interval covers the whole run, not one frame: 8 frames, interval 16 and 6 elapsed
        // give offset 3.
        m_nCurFrame = nFirst + static_cast<int>(static_cast<unsigned int>(p) * e / uInterval);
    } else if (bLoop) {
        m_dwTimer = w;
        m_nCurFrame = nFirst;
    } else {
        // The timer is left alone, so later calls stay on the last frame until something restarts
        // it; CheckEnd then reports the end.
        m_nCurFrame = nFirst + p - 1;
    }
    return 1;
}

int KSprControl::GetPrevFrame(bool bLoop) {
    if (!m_szName[0])
        return 0;
    const unsigned int w = WorldFrame();
    // At most one step per world time value, however often it is called.
    if (m_dwTimer == w)
        return 1;
    m_dwTimer = w;
    const int p = GetOneDirFrames();
    const int nFirst = m_nCurDir * p;
    --m_nCurFrame;
    if (m_nCurFrame >= nFirst)
        return 1;
    if (bLoop) {
        m_nCurFrame = nFirst + p - 1;
        return 1;
    }
    m_nCurFrame = nFirst;
    return 0;
}
