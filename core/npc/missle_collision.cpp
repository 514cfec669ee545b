// Missile hits and damage: cell stepping, finding a hit, the damage pass and the damage ring.
#include <cstring>

#include "core/npc/missle.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/world/sub_world.h"

namespace {

// Index 0 counts as no NPC, which lets the damage pass below use 0 as its end-of-chain and
// empty-cell mark.
bool ValidNpc(int n) {
    return Npc && n >= 1 && n < MAX_NPC;
}

// The offsets i of a square scan of half size R (|i| < R) whose cells x + i one region step
// can reach: -16..31 across and -32..63 down.
void ScanBounds(int nRange, int nCell, int nCellsMax, int &nLo, int &nHi) {
    // Works in 64 bits so that a huge range cannot overflow before the clamp. A range of 3 gives
    // -2..2 and a range of 1 gives just 0..0, the centre cell.
    const int64_t r = int64_t(nRange) - 1;
    int64_t lo = -r, hi = r;
    const int64_t minI = -int64_t(nCellsMax) - nCell, maxI = 2 * int64_t(nCellsMax) - 1 - nCell;
    if (lo < minI)
        lo = minI;
    if (hi > maxI)
        hi = maxI;
    nLo = static_cast<int>(lo);
    nHi = static_cast<int>(hi);
}

// These skills are not ended by DoCollision even with m_bColVanish set. Running out of hits in
// ProcessCollision can still end them, as that path does not ask here.
bool IsColVanishException(int nSkillId) {
    return nSkillId == 375 || nSkillId == 182 || nSkillId == 387 || nSkillId == 1355;
}

} // namespace

int KMissle::GetOffsetAxis(int nSubWorld, int nRegion, int nX, int nY, int nDx, int nDy, int &nOutRegion, int &nOutX,
                           int &nOutY) {
    // On failure the region stays -1 and the cell outputs hold the plain sums, so callers must
    // test the result before using them.
    nOutRegion = -1;
    int64_t x = int64_t(nX) + nDx, y = int64_t(nY) + nDy;
    nOutX = static_cast<int>(x);
    nOutY = static_cast<int>(y);
    if (nRegion < 0 || nRegion >= MAX_REGION || nSubWorld != 0 || !SubWorld || !SubWorld[0].m_Region)
        return 0;
    const KSubWorld &w = SubWorld[0];
    const int nW = w.m_nRegionWidth, nH = w.m_nRegionHeight;
    int r = nRegion;
    // The sideways step comes first and the vertical step then starts from that neighbour. With 16
    // cells across, x = 14 and a step of 5 give 19, which becomes cell 3 of the right neighbour. A
    // diagonal region is therefore reached only if the side neighbour is loaded.
    if (x < 0) {
        r = w.m_Region[r].m_nConRegion[REGION_NEIGHBOUR_LEFT];
        x += nW;
    } else if (x >= nW) {
        r = w.m_Region[r].m_nConRegion[REGION_NEIGHBOUR_RIGHT];
        x -= nW;
    }
    // A missing neighbour must be caught here, because r indexes m_Region again for the vertical
    // step.
    if (r < 0 || r >= MAX_REGION)
        return 0;
    if (y < 0) {
        r = w.m_Region[r].m_nConRegion[REGION_NEIGHBOUR_UP];
        y += nH;
    } else if (y >= nH) {
        r = w.m_Region[r].m_nConRegion[REGION_NEIGHBOUR_DOWN];
        y -= nH;
    }
    if (r < 0 || r >= MAX_REGION)
        return 0;
    // One region step per axis; a cell still outside is not reachable.
    if (x < 0 || x >= nW || y < 0 || y >= nH)
        return 0;
    nOutRegion = r;
    nOutX = static_cast<int>(x);
    nOutY = static_cast<int>(y);
    return 1;
}

// Returns 1 after a hit, 0 for no hit and -1 when the missile is at or below the ground or outside
// the loaded regions. Only the first matching NPC triggers the collision; reaching others around
// it is left to ProcessCollision and its damage range.
int KMissle::CheckCollision() {
    if (!ValidNpc(m_nLauncher) || m_nSubWorld != 0 || !SubWorld || !SubWorld[0].m_Region)
        return 0;
    if (m_nMapZ <= 0 || m_nRegion < 0)
        return -1;
    // Only heights 1 to 20 can hit; a higher missile passes over.
    if (m_nMapZ > 20)
        return 0;
    int R = m_nCollidRange;
    const bool bCellOnly = R <= 1;
    // Holds back certain skills and move kinds just after the start. With m_nStartLifeTime 10,
    // such a missile cannot hit at life 13 but can at 14. Move kind 5 with a one-cell range is
    // held back by default, skill 331 excepted; the others are listed by skill.
    if (m_nCurrentLife - m_nStartLifeTime <= 3) {
        if (R > 1 && (m_nSkillId == 700 || m_nSkillId == 111))
            R = 0;
        else if (R <= 1 && ((m_nMoveKind == 5 && m_nSkillId != 331) ||
                            (m_nMoveKind != 5 && (m_nSkillId == 112 || m_nSkillId == 141))))
            R = 0;
    }
    if (R <= 0)
        return 0;
    KSubWorld &w = SubWorld[0];
    int iLo, iHi, jLo, jHi;
    ScanBounds(R, m_nMapX, REGION_CELLS_X_MAX, iLo, iHi);
    ScanBounds(R, m_nMapY, REGION_CELLS_Y_MAX, jLo, jHi);
    for (int i = iLo; i <= iHi; ++i) {
        for (int j = jLo; j <= jHi; ++j) {
            int nRegion, cx, cy;
            if (!GetOffsetAxis(m_nSubWorld, m_nRegion, m_nMapX, m_nMapY, i, j, nRegion, cx, cy))
                continue;
            const int n = w.m_Region[nRegion].FindNpc(cx, cy, m_nLauncher, m_nTargetRelation);
            if (!ValidNpc(n))
                continue;
            const KNpc &npc = Npc[n];
            // The NPC's own position must agree with the cell searched, otherwise the region's
            // answer is ignored.
            if (npc.m_MapX != cx || npc.m_MapY != cy)
                continue;
            // A missile that may hit enemies ignores NPCs higher than 19; the damage pass applies
            // the same limit.
            if ((m_nTargetRelation & relation_enemy) && npc.m_Height > 19)
                continue;
            if (!(NpcSet.GetRelation(m_nLauncher, n) & m_nTargetRelation))
                continue;
            if (bCellOnly && m_nDmgRange == 1)
                ProcessCollision(m_nLauncher, nRegion, cx, cy, 1, m_nTargetRelation);
            else
                ProcessCollision();
            if (m_nSkillId != 1089 && m_nCollidRange == 1)
                m_nStickNpc = n;
            // Runs after the damage pass because it may end the missile, and because it looks at
            // the effects that pass created.
            DoCollision(n);
            return 1;
        }
    }
    return 0;
}

int KMissle::ProcessCollision() {
    if (m_bClientSend)
        return 0;
    return ProcessCollision(m_nLauncher, m_nRegion, m_nMapX, m_nMapY, m_nDmgRange, m_nTargetRelation);
}

int KMissle::ProcessCollision(int nLauncher, int nRegion, int nX, int nY, int nRange, int) {
    if (m_bClientSend)
        return 0;
    // With an interval, passes are spaced by world time: an interval of 10 at frame 100 blocks
    // further passes until frame 110. The time is moved on before the checks below, so a pass that
    // finds nobody also uses up its turn.
    if (m_nDmgInterval != 0) {
        const int64_t nFrame = SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
        if (nFrame < m_nNextDamageLife)
            return 0;
        m_nNextDamageLife = nFrame + m_nDmgInterval;
    }
    if (nLauncher <= 0 || !ValidNpc(nLauncher) || nRange <= 0 || nRegion < 0 || nRegion >= MAX_REGION || !SubWorld ||
        !SubWorld[0].m_Region)
        return 0;
    const int nSubWorld = Npc[nLauncher].m_SubWorldIndex;
    if (nSubWorld != 0)
        return 0;
    KSubWorld &w = SubWorld[0];
    // The occupancy map of the held region, with each cell's NPCs chained in list order, so a
    // cell visit walks only the NPCs standing on it.
    int16_t nHead[REGION_CELLS_X_MAX][REGION_CELLS_Y_MAX];
    int16_t nTail[REGION_CELLS_X_MAX][REGION_CELLS_Y_MAX];
    // Left unset on purpose: an entry is written when its NPC is put on a chain, and is read only
    // by following a chain from nHead. The cell arrays need region sizes no larger than
    // REGION_CELLS_X_MAX by REGION_CELLS_Y_MAX.
    int16_t nNext[MAX_NPC];
    int nHeld = -1;
    int nCount = 0;
    int iLo, iHi, jLo, jHi;
    ScanBounds(nRange, nX, REGION_CELLS_X_MAX, iLo, iHi);
    ScanBounds(nRange, nY, REGION_CELLS_Y_MAX, jLo, jHi);
    for (int i = iLo; i <= iHi; ++i) {
        for (int j = jLo; j <= jHi; ++j) {
            int r, cx, cy;
            if (!GetOffsetAxis(nSubWorld, nRegion, nX, nY, i, j, r, cx, cy) || r < 0)
                continue;
            // The map is rebuilt whenever the scan enters another region. Since j runs inside i, a
            // square across an upper or lower region edge switches region within each column.
            if (r != nHeld) {
                std::memset(nHead, 0, sizeof(nHead));
                for (KNode *p = w.m_Region[r].m_NpcList.GetHead(); p; p = p->GetNext()) {
                    const int n = static_cast<KIndexNode *>(p)->m_nIndex;
                    if (!ValidNpc(n))
                        continue;
                    const int mx = Npc[n].m_MapX, my = Npc[n].m_MapY;
                    // A position outside the arrays would write past them, so such an NPC is left
                    // out of the pass.
                    if (mx < 0 || mx >= REGION_CELLS_X_MAX || my < 0 || my >= REGION_CELLS_Y_MAX)
                        continue;
                    nNext[n] = 0;
                    if (nHead[mx][my])
                        nNext[nTail[mx][my]] = static_cast<int16_t>(n);
                    else
                        nHead[mx][my] = static_cast<int16_t>(n);
                    nTail[mx][my] = static_cast<int16_t>(n);
                }
                nHeld = r;
            }
            for (int n = nHead[cx][cy]; n; n = nNext[n]) {
                const KNpc &npc = Npc[n];
                if (npc.m_Height > 19 && (m_nTargetRelation & relation_enemy))
                    continue;
                if (!(NpcSet.GetRelation(nLauncher, n) & m_nTargetRelation))
                    continue;
                // Without an interval each NPC is taken at most once until the list is cleared.
                // The entry is made before CheckCanDamage, so an NPC refused there stays listed
                // too. Once all 20 slots hold others, a new NPC ends the pass.
                if (m_nDmgInterval == 0) {
                    int nFree = -1;
                    bool bSeen = false;
                    for (int k = 0; k < MISSLE_DAMAGE_LIST; ++k) {
                        if (m_nHitOnceList[k] == n) {
                            bSeen = true;
                            break;
                        }
                        if (nFree < 0 && m_nHitOnceList[k] == 0)
                            nFree = k;
                    }
                    if (bSeen)
                        continue;
                    if (nFree < 0)
                        return 0;
                    m_nHitOnceList[nFree] = n;
                }
                if (!CheckCanDamage(n))
                    continue;
                ++nCount;
                // A hidden NPC still counts as hit but gets no visible effect, which would show
                // where it stands.
                if (npc.m_HiddenState <= 0) {
                    int x = 0, y = 0;
                    npc.GetMpsPos(&x, &y);
                    CreateSpecialEffect(MISSLE_STATUS_COLLISION, x, y, m_nMapZ, m_bColFollowTarget ? n : 0);
                }
                PushNpcInDamageStack(n);
                // Each counted NPC uses one hit: starting from 3, the third brings it to 0 and
                // ends the pass. A count already at 0 means unlimited and is not decremented.
                if (m_nHitCount != 0 && --m_nHitCount == 0) {
                    if (m_bColVanish)
                        DoVanish();
                    return nCount;
                }
                if (m_eMissleStatus == MISSLE_STATUS_VANISH)
                    return nCount;
                // Nothing moves NPCs during the pass, so the held map stays right.
            }
        }
    }
    return nCount;
}

int KMissle::CheckRepeatDamage(int nNpc) const {
    for (int k = 0; k < MISSLE_DAMAGE_LIST; ++k)
        if (m_nDamageStack[k] == nNpc)
            return 1;
    return 0;
}

// Move kind 0 may hit the same NPC again and again; other kinds skip NPCs still in the damage
// ring.
int KMissle::CheckCanDamage(int nNpc) const {
    if (m_nMoveKind == 0)
        return 1;
    return CheckRepeatDamage(nNpc) ? 0 : 1;
}

// The position advances before the write, so a fresh ring fills slots 1 to 19 and then 0. The 21st
// different NPC replaces the first, which can then be hit again. An NPC already present is not
// moved forward.
void KMissle::PushNpcInDamageStack(int nNpc) {
    if (CheckRepeatDamage(nNpc))
        return;
    int nPos = m_nDamageStackPos;
    if (nPos < 0 || nPos >= MISSLE_DAMAGE_LIST)
        nPos = 0;
    m_nDamageStackPos = (nPos + 1) % MISSLE_DAMAGE_LIST;
    m_nDamageStack[m_nDamageStackPos] = nNpc;
}

// The position may stay where it is, since with every slot empty the ring can start anywhere.
void KMissle::EmptyDamageStack() {
    std::memset(m_nDamageStack, 0, sizeof(m_nDamageStack));
}

void KMissle::DoCollision(int nNpc) {
    if (!ValidNpc(nNpc) || m_eMissleStatus == MISSLE_STATUS_COLLISION)
        return;
    // Raised before any vanishing, while the missile still has its place and state.
    if (m_bCollideEvent)
        RaiseSkillEvent(EVENT_COLLIDE);
    if (m_bColVanish && !IsColVanishException(m_nSkillId)) {
        m_MissleRes.m_bVanished = 1;
        int x = 0, y = 0;
        GetMpsPos(&x, &y);
        // The position is read and the effect made before DoVanish ends the missile. The last
        // argument 0 ties the effect to no NPC.
        CreateSpecialEffect(MISSLE_STATUS_VANISH, x, y, m_nMapZ, 0);
        DoVanish();
        return;
    }
    // The damage pass may already have put a hit effect on the list; this one is added only when
    // there is none, so a hit does not show twice.
    if (m_MissleRes.m_SpecialList.IsEmpty()) {
        int x = 0, y = 0;
        Npc[nNpc].GetMpsPos(&x, &y);
        CreateSpecialEffect(MISSLE_STATUS_COLLISION, x, y, m_nMapZ, 0);
    }
    // A missile the pass already ended stays vanishing.
}
