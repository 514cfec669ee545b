/*
 * Chooses the direction of an NPC's next step towards a destination, going round obstacles by
 * local probing rather than by planning a route. GetDir first tries the straight direction; when
 * that is blocked it picks a free one of eight directions and remembers the side. Later calls keep
 * to that side until the straight way opens, the side is blocked or the time limit is reached.
 * This state lives in the object between calls, so Init must bind the NPC index first.
 */
#include "core/npc/npc_find_path.h"

#include <cstdint>

#include "core/npc/npc.h"
#include "core/world/direction.h"
#include "core/world/sub_world.h"

namespace {
// A slot of the loaded window.
bool SlotOk(int nSlot) {
    return SubWorld && SubWorld->m_Region && nSlot >= 0 && nSlot < MAX_REGION;
}
} // namespace

void KNpcFindPath::Init(int nNpc) {
    *this = KNpcFindPath();
    // Set after the reset, which would otherwise wipe it.
    m_nNpcIdx = nNpc;
}

void KNpcFindPath::ClearSomeParameter() {
    m_nFindTimer = 0;
    m_nFindState = 0;
    m_nFindTimes = 0;
}

// Gives 1 at nDistance or farther, 0 when nearer, and -1 when the squared sum exceeds the signed
// 64-bit range. Offsets 3 and 4 against 5 give 25 >= 25, so 1.
int KNpcFindPath::CheckDistance(int x1, int y1, int x2, int y2, int nDistance) {
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    const uint64_t ux = static_cast<uint64_t>(dx < 0 ? -dx : dx), uy = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    // Each difference is below 2^32, so each square fits unsigned 64 bits; the sum may not.
    const uint64_t sx = ux * ux, sy = uy * uy;
    if (sx > uint64_t(INT64_MAX) || sy > uint64_t(INT64_MAX) - sx)
        return -1;
    const uint64_t d = static_cast<uint64_t>(nDistance < 0 ? -int64_t(nDistance) : int64_t(nDistance));
    return sx + sy >= d * d ? 1 : 0;
}

// 0 means free. 255 also stands for a missing NPC or region, so callers treat the unknown as
// impassable. Obstacle mode 1 passes through everything.
int KNpcFindPath::CheckBarrier(int nDx, int nDy) const {
    if (!Npc || m_nNpcIdx <= 0 || m_nNpcIdx >= MAX_NPC)
        return 255;
    const KNpc &n = Npc[m_nNpcIdx];
    if (n.m_ObstacleMode == 1)
        return 0;
    if (!SubWorld || !SlotOk(n.m_RegionIndex))
        return 255;
    const int nFlag = n.m_ObstacleMode == 2 ? 0 : 1;
    return SubWorld->TestBarrierMin(n.m_RegionIndex, n.m_MapX, n.m_MapY, n.m_OffX, n.m_OffY, nDx, nDy, nFlag) & 0xFF;
}

int KNpcFindPath::StepBarrier(int nDir, int nSpeed) const {
    nDir = nDir < 0 ? nDir + 64 : nDir;
    nDir &= 63;
    return CheckBarrier(static_cast<int>(int64_t(nSpeed) * g_nCos[nDir]),
                        static_cast<int>(int64_t(nSpeed) * g_nSin[nDir]));
}

int KNpcFindPath::GetDir(int x, int y, int, int nDestX, int nDestY, int nSpeed, int *pOutDir) {
    // The position comes in 1/1024 units and the destination in whole ones: 10240 becomes 10.
    x >>= 10;
    y >>= 10;
    if (CheckDistance(x, y, nDestX, nDestY, nSpeed) != 1) {
        ClearSomeParameter();
        return 0;
    }
    // A detour belongs to one destination, so a new one discards it.
    if (nDestX != m_nDestX || nDestY != m_nDestY) {
        ClearSomeParameter();
        m_nDestX = nDestX;
        m_nDestY = nDestY;
    }
    const int64_t vx = int64_t(nDestX) - x, vy = int64_t(nDestY) - y;
    // The direction rule works on int vectors; a vector beyond that range keeps its direction
    // when halved.
    int64_t hx = vx, hy = vy;
    while (hx > INT32_MAX / 2 || hx < INT32_MIN / 2 || hy > INT32_MAX / 2 || hy < INT32_MIN / 2) {
        hx /= 2;
        hy /= 2;
    }
    const int D = g_GetDirIndex(static_cast<int>(hx), static_cast<int>(hy));
    const int nStraight = StepBarrier(D < 0 ? 63 : D, nSpeed);
    if (nStraight == 0) {
        m_nFindState = 0;
        *pOutDir = D;
        return 1;
    }
    // Returns without touching the detour state, unlike an ordinary obstacle.
    if (nStraight == 255)
        return -1;

    int k = Dir64To8(D);
    const int m = Dir8To64(k);
    if (m_nFindState == 1) {
        if (m_nFindTimer >= m_nMaxTimeLong) {
            m_nFindState = 0;
            return 0;
        }
        ++m_nFindTimer;
        if (m_nPathSide == 1) {
            // Starts one sector further when D is already past m on this side, so the scan does
            // not cross to the other side. With m 8 and D 10 the skip is 1. The test against 59
            // covers the wrap at 64.
            const int nSkip = ((D - m >= 1 && D - m <= 4) || m - D > 59) ? 1 : 0;
            for (int j = k + nSkip; j <= k + 3; ++j) {
                const int c = Dir8To64(j & 7);
                if (StepBarrier(c, nSpeed) == 0) {
                    *pOutDir = c;
                    return 1;
                }
            }
        } else {
            // Mirror of the other side; an exact match also skips m, as the straight step has just
            // failed.
            const int nSkip = (m == D || D - m > 4 || (m - D >= 1 && m - D <= 59)) ? 1 : 0;
            for (int j = k - nSkip; j >= k - 3; --j) {
                const int c = Dir8To64(j & 7);
                if (StepBarrier(c, nSpeed) == 0) {
                    *pOutDir = c;
                    return 1;
                }
            }
        }
        m_nFindState = 0;
        m_nFindTimer = 0;
        return 0;
    }

    const KNpc *pOwner = (Npc && m_nNpcIdx > 0 && m_nNpcIdx < MAX_NPC) ? &Npc[m_nNpcIdx] : nullptr;
    const bool bInRegion = pOwner && SubWorld && SlotOk(pOwner->m_RegionIndex);
    const bool bDestFree = bInRegion && SubWorld->TestBarrier(nDestX, nDestY) == 0;
    // A detour begins only if the destination is free, or still at least 64 away.
    if (!bDestFree && CheckDistance(x, y, nDestX, nDestY, 64) != 1) {
        m_nFindTimes = 0;
        return 0;
    }
    // Lets one search through; the next without a reset in between gives up and clears the count.
    if (++m_nFindTimes > 1) {
        m_nFindTimes = 0;
        return 0;
    }
    if (StepBarrier(m, nSpeed) == 0) {
        m_nFindTimer = 0;
        m_nFindState = 1;
        m_nPathSide = (m == D || D - m > 4 || (m - D >= 1 && m - D <= 59)) ? 1 : 0;
        *pOutDir = m;
        return 1;
    }
    // Fans out from k, trying the upper side first: for k = 0 the order is 1, 7, 2, 6, 3, 5. The
    // opposite direction is not tried.
    for (int j = 1; j <= 3; ++j) {
        for (int nSide = 1; nSide >= 0; --nSide) {
            const int c = Dir8To64((nSide ? k + j : k - j) & 7);
            if (StepBarrier(c, nSpeed) == 0) {
                m_nFindTimer = 0;
                m_nFindState = 1;
                m_nPathSide = nSide;
                *pOutDir = c;
                return 1;
            }
        }
    }
    return 0;
}
