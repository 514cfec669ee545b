/*
 * Moves an NPC step by step and turns the client's movement requests into commands. Test methods
 * store a destination, Do methods switch the action and its frame count, and On methods advance
 * it: walking, running and jumping go through ServeMove, which asks the path finder for a
 * direction and hands the offset to MovePos. TestJump has to succeed before DoJump, which uses the
 * direction and frame count it computed. The blur move is a separate sequence driven by
 * m_SkillStep, and its landing point must pass the bounded flood fill of AccessTest.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/player/player.h"
#include "core/player/player_stamina.h"
#include "core/world/net_client.h"
#include "core/world/direction.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"

namespace {
// A slot of the loaded window.
bool SlotOk(int nSlot) {
    return SubWorld && SubWorld->m_Region && nSlot >= 0 && nSlot < MAX_REGION;
}
} // namespace

namespace {

enum { FINE_SHIFT = 10, MAX_STEP = 31, RUN_ATTACK_EXTRA = 50 };

bool HurtDeadOrReviving(const KNpc &n) {
    return n.m_Doing == do_hurt || n.m_Doing == do_death || n.m_Doing == do_revive;
}

bool InRegion(const KNpc &n) {
    return SlotOk(n.m_RegionIndex);
}

// The sum is formed in double, narrowed to float before the root and then truncated, so (3, 4)
// gives 5 and (1, 1) gives 1. A zero vector gives 0, which TestMovePos has to reject before it
// divides by the length.
int64_t ISqrtF(int64_t dx, int64_t dy) {
    return static_cast<int64_t>(std::sqrt(static_cast<float>(double(dx) * double(dx) + double(dy) * double(dy))));
}

// Direction of a vector whose parts may not fit an int: halved together until they do.
int DirOf(int64_t dx, int64_t dy) {
    while (dx > INT32_MAX || dx < -INT32_MAX || dy > INT32_MAX || dy < -INT32_MAX) {
        dx /= 2;
        dy /= 2;
    }
    return g_GetDirIndex(static_cast<int>(dx), static_cast<int>(dy));
}

// Saturates instead of wrapping, since map units times 1024 can leave the int range: 3000000 *
// 1024 = 3072000000 becomes 2147483647.
int Clamp(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

} // namespace

bool KNpc::NeedRandMove() const {
    return m_Doing != do_death && m_Doing != do_revive && InRegion(*this) && m_RandMoveFrames != 0 &&
           CheckCanMove();
}

// Stores the destination without checking it, so the result is true for any point; obstacles are
// met later, one step at a time, in ServeMove. The subworld is stored as well because ServeMove
// ignores a destination that belongs to another one.
bool KNpc::TestWalk(int nX, int nY) {
    m_DestSubWorld = m_SubWorldIndex;
    m_DestX = nX;
    m_DestY = nY;
    return true;
}

bool KNpc::TestRun(int nX, int nY) {
    return TestWalk(nX, nY);
}

void KNpc::Goto(int nX, int nY) {
    TestWalk(nX, nY);
    DoWalk();
}

void KNpc::RunTo(int nX, int nY) {
    TestRun(nX, nY);
    DoRun();
}

// Scales the walk cycle with the speed: base speed 5, current speed 10 and 15 frames give 7.5 + 1,
// cut to 8. Frame and client action are reset only when another action was running, so repeated
// walk orders do not restart the animation.
void KNpc::DoWalk() {
    if (!InRegion(*this) || HurtDeadOrReviving(*this))
        return;
    if (m_MoveShadow > 0)
        m_DataRes.SetBlur(1, 6);
    else
        m_DataRes.SetBlur(0, 3);
    if (m_CurrentWalkSpeed != 0)
        m_ActionFrames = static_cast<int>(double(m_BaseWalkSpeed) * m_WalkFrames / m_CurrentWalkSpeed + 1.0);
    else
        m_ActionFrames = m_WalkFrames;
    if (m_Doing != do_walk) {
        SetDoing(do_walk);
        m_CurrentFrame = 0;
        m_ClientAction = (m_FightMode && m_DisguiseTemplate == -1) ? cdo_fightwalk : cdo_walk;
    }
}

// Scales the cycle as DoWalk does but without the extra frame: 5, 10 and 15 give 7. The client
// action is refreshed even during a run, so a change of fight mode or disguise shows at the next
// call.
void KNpc::DoRun() {
    if (!InRegion(*this) || HurtDeadOrReviving(*this))
        return;
    if (m_MoveShadow > 0)
        m_DataRes.SetBlur(1, 6);
    else
        m_DataRes.SetBlur(0, 3);
    if (m_CurrentRunSpeed != 0)
        m_ActionFrames = static_cast<int>(double(m_BaseRunSpeed) * m_RunFrames / m_CurrentRunSpeed);
    else
        m_ActionFrames = m_RunFrames;
    m_ClientAction = (m_FightMode && m_DisguiseTemplate == -1) ? cdo_fightrun : cdo_run;
    if (m_Doing != do_run) {
        SetDoing(do_run);
        m_CurrentFrame = 0;
    }
}

// Starts the jump prepared by TestJump. The arc makes the height in ServeMove, (f * arc - 5 * f *
// f) / 8, zero at the first and last frame: 9 frames give arc 40, height 10 at frame 4 and 0 again
// at frame 8. OnJump calls SetProcessAI at the end to match the ClearProcessAI here.
void KNpc::DoJump() {
    if (!InRegion(*this) || m_Doing == do_revive || m_Doing == do_jump || m_Doing == do_hurt ||
        m_Doing == do_death)
        return;
    m_DataRes.SetBlur(1, 6);
    SetDoing(do_jump);
    m_Dir = m_JumpDir;
    ClearProcessAI();
    m_CurrentFrame = 0;
    m_ActionFrames = m_JumpFrames;
    m_ClientAction = cdo_jump;
    m_JumpArc = Clamp(int64_t(5) * m_JumpFrames - 5);
}

// The result of WaitForFrame is ignored: a walk goes on past the end of its frame cycle until
// ServeMove arrives or gives up.
void KNpc::OnWalk() {
    if (!CheckCanMove() || HurtDeadOrReviving(*this)) {
        DoStand(true);
        SetProcessAI();
        return;
    }
    WaitForFrame();
    ServeMove(static_cast<int>(m_CurrentWalkSpeed));
}

void KNpc::OnRun() {
    if (!CheckCanMove() || HurtDeadOrReviving(*this)) {
        DoStand(true);
        SetProcessAI();
        return;
    }
    // Applies to the client's own NPC. DoWalk changes m_Doing first, then OnWalk makes this call's
    // step at walking speed; the return keeps a run step from being added to it.
    if (m_Index > 0 && m_Index == g_PlayerNpcIndex() && (m_PKState == 2 || m_PKState == 3) &&
        m_CurrentStamina < KPlayerStamina::KillRunSub()) {
        DoWalk();
        OnWalk();
        return;
    }
    WaitForFrame();
    int nSpeed = static_cast<int>(m_CurrentRunSpeed);
    // With a non-negative run speed the sum is already above MAX_STEP, so ServeMove cuts these
    // attacks to 31 units per step.
    if (m_Doing == do_runattack || m_Doing == do_rushattack || m_Doing == do_runattackmany)
        nSpeed = static_cast<int>(m_CurrentRunSpeed + RUN_ATTACK_EXTRA);
    ServeMove(nSpeed);
}

// Advances the jump until its frames have run out, then stands. An NPC that is hurt, dead or
// reviving skips the movement and the wait and drops straight to the end.
void KNpc::OnJump() {
    if (!HurtDeadOrReviving(*this)) {
        ServeJump(m_CurrentJumpSpeed);
        if (!WaitForFrame())
            return;
    }
    DoStand(true);
    SetProcessAI();
}

// Makes one step of at most 31 map units toward the stored destination. While that is at least a
// step away the path finder chooses the direction; closer in, the exact remainder is moved and the
// NPC stands. A speed below 1, an action that does not move or a destination in another subworld
// changes nothing.
void KNpc::ServeMove(int nSpeed) {
    const bool bMoving = m_Doing == do_walk || m_Doing == do_run || m_Doing == do_runattack ||
                         m_Doing == do_rushattack || m_Doing == do_runattackmany;
    if (!bMoving && m_Doing != do_jump)
        return;
    if (nSpeed < 1)
        return;
    const int nStep = nSpeed >= 32 ? MAX_STEP : nSpeed;
    if (!InRegion(*this)) {
        DoStand(true);
        SetProcessAI();
        return;
    }
    if (m_DestSubWorld != m_SubWorldIndex)
        return;
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    const int nFar = KNpcFindPath::CheckDistance(x, y, m_DestX, m_DestY, nStep);
    if (nFar == -1) {
        DoStand(true);
        return;
    }
    if (nFar == 1) {
        const int nResult = m_PathFinder.GetDir(Clamp(int64_t(x) * 1024), Clamp(int64_t(y) * 1024),
                                                m_Dir, m_DestX, m_DestY, nStep, &m_Dir);
        if (nResult == 1) {
            // Brings the direction into 0..63 before it indexes the tables: -3 becomes 61 and 64
            // becomes 0. The products are passed on in 1/1024 map units, the scale of MovePos.
            int d = m_Dir < 0 ? m_Dir + 64 : m_Dir;
            d &= 63;
            MovePos(nStep * g_nCos[d], nStep * g_nSin[d]);
            if (m_Doing == do_jump) {
                const int64_t f = m_CurrentFrame;
                const int64_t h = (f * m_JumpArc - 5 * f * f) / 8;
                m_Height = h < 0 ? 0 : Clamp(h);
            }
        } else if (nResult == -1) {
            // On -1 the NPC leaves the window. Cell and list entry go first, because both are
            // found through m_RegionIndex, which is cleared last.
            ReleaseCell();
            if (SlotOk(m_RegionIndex))
                SubWorld->m_Region[m_RegionIndex].RemoveNpc(m_Index, false);
            m_RegionIndex = -1;
        } else if (nResult == 0) {
            DoStand(true);
        }
        return;
    }
    // The map point drops the fine part of the offsets; taking it off lands exactly on the point.
    const int64_t rx = ((int64_t(m_DestX) - x) * 1024) - (m_OffX & 1023);
    const int64_t ry = ((int64_t(m_DestY) - y) * 1024) - (m_OffY & 1023);
    // The remaining distance is shorter than one step here, so both casts keep the value. If this
    // last piece is blocked the NPC stops short of the point; it stands in either case.
    if (m_PathFinder.CheckBarrier(static_cast<int>(rx), static_cast<int>(ry)) == 0) {
        MovePos(static_cast<int>(rx), static_cast<int>(ry));
        m_PathFinder.ClearSomeParameter();
    }
    DoStand(true);
}

void KNpc::ServeJump(int nSpeed) {
    if (m_Doing != do_jump)
        return;
    ServeMove(nSpeed);
}

// Samples the line to the target every nSpeed units and returns, through its references, where a
// move would end. From (100, 100) to (200, 100) with speed 10 and distance 100 there are 10
// samples, the third at x = 130. A trap ends the walk on the trap itself, an obstacle ends it at
// the last free sample. True may therefore come with distance 0; false means bad arguments, a
// zero-length line or an unknown barrier value.
bool KNpc::TestMovePos(int &nX, int &nY, int &nDistance, int nSpeed, bool bOverLow) {
    if (nX < 0 || nY < 0 || nSpeed < 1 || nSpeed > 32 || nDistance <= 0 || !SubWorld)
        return false;
    int cx = 0, cy = 0;
    GetMpsPos(&cx, &cy);
    const int64_t dx = int64_t(nX) - cx, dy = int64_t(nY) - cy;
    const int64_t nLen = ISqrtF(dx, dy);
    if (nLen <= 0)
        return false;
    const int64_t n = (nLen < nDistance ? nLen : nDistance) / nSpeed;
    const int64_t sx = nSpeed * dx * 1024 / nLen, sy = nSpeed * dy * 1024 / nLen;
    if (n < 1) {
        nDistance = 0;
        nX = cx;
        nY = cy;
        return true;
    }
    // Multiplies before shifting so that rounding does not add up along the line. The shift rounds
    // downward: an offset of -1500 becomes -2, where a division by 1024 would give -1.
    auto point = [&](int64_t i, int64_t s, int c) { return Clamp(c + ((i * s) >> FINE_SHIFT)); };
    int64_t nFree = 0;
    for (int64_t i = 1; i <= n; ++i) {
        const int px = point(i, sx, cx), py = point(i, sy, cy);
        if (SubWorld->GetTrap(px, py) != 0) {
            nDistance = Clamp(i * nSpeed);
            nX = px;
            nY = py;
            return true;
        }
        const int v = SubWorld->GetBarrier(px, py) & 0xFF;
        if (v == 0) {
            nFree = i;
            continue;
        }
        // With bOverLow these cells are passed over but do not update nFree, so the move can cross
        // them without ending on one.
        if (v == 3 || v == 4) {
            if (bOverLow)
                continue;
            break;
        }
        if (v == 1 || v == 2 || v == 255)
            break;
        return false;
    }
    nDistance = Clamp(nFree * nSpeed);
    nX = point(nFree, sx, cx);
    nY = point(nFree, sy, cy);
    return true;
}

// Prepares a jump: TestMovePos moves the landing point back to the last free sample or a trap,
// passing over low barriers. The frame count is the reach divided by the speed, so 100 units at
// speed 10 take 10 frames. TestMovePos refuses speeds above 32, and a reach of 0 is refused here.
bool KNpc::TestJump(int nX, int nY) {
    if (m_CurrentJumpSpeed <= 0)
        return false;
    int cx = 0, cy = 0;
    GetMpsPos(&cx, &cy);
    if (nX == cx && nY == cy)
        return false;
    const double fdx = double(nX) - cx, fdy = double(nY) - cy;
    const double fDist = std::sqrt(fdx * fdx + fdy * fdy);
    // The cap comes before the cast because converting a double outside the int range is
    // undefined.
    int nDistance = fDist >= double(INT32_MAX) ? INT32_MAX : static_cast<int>(fDist);
    if (!TestMovePos(nX, nY, nDistance, m_CurrentJumpSpeed, true))
        return false;
    int64_t nReach = nDistance;
    const int64_t nLimit = int64_t(m_CurrentJumpSpeed) * m_JumpFrameLimit;
    if (nReach > nLimit)
        nReach = nLimit;
    if (nReach < 1)
        return false;
    m_DestSubWorld = m_SubWorldIndex;
    m_DestX = nX;
    m_DestY = nY;
    m_JumpFrames = static_cast<int>(nReach / m_CurrentJumpSpeed);
    m_JumpDir = DirOf(int64_t(nX) - cx, int64_t(nY) - cy);
    return true;
}

// Places the NPC at a map point and lets it stand there. A valid NPC already on that point gets
// false, just as a failure does, so false does not by itself mean that the point is unusable.
bool KNpc::SetPos(int nX, int nY) {
    if (!SubWorld || !SubWorld->m_Region || m_SubWorldIndex < 0)
        return false;
    // Negative points have no region; refused before anything changes.
    if (nX < 0 || nY < 0)
        return false;
    int cx = 0, cy = 0;
    GetMpsPos(&cx, &cy);
    if (InRegion(*this) && nX == cx && nY == cy)
        return false;
    const int nRegionW = SubWorld->m_nRegionWidth * SubWorld->m_nCellWidth;
    const int nRegionH = SubWorld->m_nRegionHeight * SubWorld->m_nCellHeight;
    if (nRegionW <= 0 || nRegionH <= 0)
        return false;
    // The old cell has to be released while region and cell members still describe it;
    // ChangeRegion may alter the slot.
    ReleaseCell();
    // Whole regions are counted from the origin: with regions 512 units wide, nX 1300 lies in
    // column 2.
    const int nId = g_MakeRegionId(nX / nRegionW, nY / nRegionH);
    const int nCurId = InRegion(*this) ? m_RegionId : -1;
    if (nId != nCurId || !InRegion(*this))
        ChangeRegion(nCurId, nId, true);
    int nSlot = -1, nCellX = 0, nCellY = 0, nFineX = 0, nFineY = 0;
    // The point is mapped after ChangeRegion, since re-centring the window can give the same
    // region another slot.
    SubWorld->Mps2Map(nX, nY, &nSlot, &nCellX, &nCellY, &nFineX, &nFineY);
    if (nSlot < 0 || nSlot != m_RegionIndex) {
        // Outside the window the region lists no longer hold the NPC; it claims no slot.
        if (nSlot < 0 || SubWorld->FindRegion(m_RegionId) < 0)
            m_RegionIndex = -1;
        return false;
    }
    m_MapX = nCellX;
    m_MapY = nCellY;
    m_OffX = nFineX;
    m_OffY = nFineY;
    MarkCell();
    DoStand(true);
    SetProcessAI();
    m_ProcessState = 1;
    return true;
}

// ---- client requests

namespace {

// Both tests are ranges over the action enum, so inserting or reordering its values changes which
// actions block a move request.
bool BusyDoing(int nDoing) {
    return (nDoing >= do_skill && nDoing <= do_attack) || (nDoing >= do_hurt && nDoing <= do_runattackmany);
}

unsigned int WorldFrame() {
    return SubWorld ? SubWorld->m_dwCurrentTime : 0;
}

bool LowStamina(const KNpc &n) {
    return (n.m_PKState == 2 || n.m_PKState == 3) && n.m_CurrentStamina < KPlayerStamina::KillRunSub();
}

KPlayer *ClientPlayer() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

} // namespace

// Mode 3 stops at once, mode 2 runs, mode 0 runs if the player's run status and stamina allow it,
// and other modes walk. An accepted request holds back the next ones: taken at frame 100 it stores
// 101, so frames 100 and 101 are refused and 102 passes. Mode 3 ignores the hold but sets it too.
void KNpc::ClientGotoPos(int nX, int nY, int nMode) {
    KPlayer *pPlayer = ClientPlayer();
    const bool bMe = IsPlayer();
    if (nMode == 3) {
        if (m_Command == do_skill || BusyDoing(m_Doing))
            return;
        // The kind of report is chosen from the movement command still in m_Command, so this
        // stands ahead of the stand command below.
        if (bMe && g_pNetClient) {
            if (m_Command == do_walk)
                g_pNetClient->SendClientCmdWalk(nX, nY);
            else
                g_pNetClient->SendClientCmdRun(nX, nY);
        }
        SendCommand(do_stand);
        ProcNetCommand(do_stand);
        if (pPlayer)
            pPlayer->m_nPendingReportFrame = WorldFrame() + 1;
        return;
    }
    // The hold frame is compared unsigned against the world frame.
    if (pPlayer && pPlayer->m_nPendingReportFrame >= WorldFrame())
        return;
    if (m_Command == do_skill || BusyDoing(m_Doing) || !CheckCanMove() || m_RandMoveFrames > 0)
        return;
    bool bRun = false;
    if (nMode == 2)
        bRun = true;
    else if (nMode == 0)
        bRun = pPlayer && pPlayer->m_RunStatus && !LowStamina(*this);
    const int nCmd = bRun ? do_run : do_walk;
    // An identical order that is already in force is dropped, which saves sending it again while
    // the same point is requested repeatedly.
    if (m_Command == nCmd && m_CommandParam1 == nX && m_CommandParam2 == nY)
        return;
    if (!SendCommand(nCmd, nX, nY, 0))
        return;
    if (bMe && g_pNetClient) {
        if (bRun)
            g_pNetClient->SendClientCmdRun(nX, nY);
        else
            g_pNetClient->SendClientCmdWalk(nX, nY);
    }
    // An accepted move order cancels this one deferred skill and its target point; another
    // deferred skill is kept.
    if (m_DeferredSkill == 210)
        m_DeferredSkill = m_DeferredX = m_DeferredY = 0;
    if (pPlayer)
        pPlayer->m_nPendingReportFrame = WorldFrame() + 1;
}

// Uses the target's position at the moment of the call; following a moving NPC takes further
// calls.
void KNpc::ClientGotoNpc(int nNpc, int nMode) {
    if (!Npc || nNpc <= 0 || nNpc >= MAX_NPC)
        return;
    int x = 0, y = 0;
    Npc[nNpc].GetMpsPos(&x, &y);
    ClientGotoPos(x, y, nMode);
}

void KNpc::TurnTo(int nNpc) {
    if (!Npc || nNpc <= 0 || nNpc >= MAX_NPC || !Npc[nNpc].m_Index || !m_Index)
        return;
    int x = 0, y = 0, ox = 0, oy = 0;
    GetMpsPos(&x, &y);
    Npc[nNpc].GetMpsPos(&ox, &oy);
    m_Dir = DirOf(int64_t(ox) - x, int64_t(oy) - y);
}

// ---- blur move and reachability

namespace {

enum { ACCESS_RING = 256, ACCESS_HALF_W = 473, ACCESS_HALF_H = 688 };

// One cell of the flood fill in AccessTest. A direction bit means that the neighbour on that side
// needs no further look from here; with the four low bits set the entry can be dropped.
struct KAccessCell {
    int nFlags; // 1 +x known, 2 -x, 4 +y, 8 -y, 16 the start; 0 empty
    int nRegion, nX, nY;
};

// Steps of s needed until a candidate at offset d from the NPC can hold a qualifying cell
// (cell corner strictly within the half width h); -1 when it never can.
int64_t StepsInto(int64_t d, int64_t s, int64_t h) {
    // With h = 473 the upper bound is 504. A candidate at d = 600 moving by s = -10 has an excess
    // of 97 and needs 10 steps, which puts it at 500; with s = 10 it moves away and the result is
    // -1.
    const int64_t nHigh = h + 31; // the corner lies up to 31 units below the point
    if (d < nHigh && d > -h)
        return 0;
    const int64_t nExcess = d >= nHigh ? d - nHigh + 1 : -h - d + 1;
    const int64_t nStep = d >= nHigh ? -s : s;
    if (nStep <= 0)
        return -1;
    return (nExcess + nStep - 1) / nStep;
}

} // namespace

// Flood-fills from the NPC's own cell through side neighbours until the wanted cell turns up. A
// cell counts if its corner lies inside the window around the NPC and two probe points in it are
// free of obstacles. The answer is false when a whole pass over the ring adds nothing, and also
// when the ring has no free entry left, so a long or winding route can fail although it exists.
bool KNpc::AccessTest(int nRegion, int nCellX, int nCellY) {
    if (!SlotOk(nRegion) || !SlotOk(m_RegionIndex))
        return false;
    const KRegion &target = SubWorld->m_Region[nRegion];
    if (nCellX < 0 || nCellY < 0 || nCellX >= target.m_nWidth || nCellY >= target.m_nHeight)
        return false;
    int cx = 0, cy = 0;
    GetMpsPos(&cx, &cy);
    // Per cell of the window: its ring entry (-1 none) and its qualification (0 not yet known,
    // 1 yes, 2 no). They give the answers of scanning the ring and testing again, in bounded time.
    enum { CELLS = REGION_CELLS_X_MAX * REGION_CELLS_Y_MAX };
    int16_t where[MAX_REGION * CELLS];
    std::fill(std::begin(where), std::end(where), int16_t(-1));
    uint8_t known[MAX_REGION * CELLS] = {};
    auto key = [](int r, int x, int y) { return r * CELLS + y * REGION_CELLS_X_MAX + x; };
    auto qualifies = [&](int r, int x, int y) {
        // Each cell is tested once per call and the verdict kept, because entries beside an
        // obstacle stay in the ring and ask about it again on later passes.
        uint8_t &q = known[key(r, x, y)];
        if (q)
            return q == 1;
        int px = 0, py = 0;
        SubWorld->NewMap2Mps(r, x, y, 16, 16, &px, &py);
        bool bOk = int64_t(px) > int64_t(cx) - ACCESS_HALF_W && int64_t(px) < int64_t(cx) + ACCESS_HALF_W &&
                   int64_t(py) > int64_t(cy) - ACCESS_HALF_H && int64_t(py) < int64_t(cy) + ACCESS_HALF_H;
        bOk = bOk && SubWorld->TestBarrier(r, x, y, 5 * 1024, 5 * 1024, 0, 0) == 0 &&
              SubWorld->TestBarrier(r, x, y, 27 * 1024, 27 * 1024, 0, 0) == 0;
        q = bOk ? 1 : 2;
        return bOk;
    };
    KAccessCell ring[ACCESS_RING] = {};
    if (m_MapX < 0 || m_MapX >= REGION_CELLS_X_MAX || m_MapY < 0 || m_MapY >= REGION_CELLS_Y_MAX)
        return false;
    ring[0] = {16, m_RegionIndex, m_MapX, m_MapY};
    where[key(m_RegionIndex, m_MapX, m_MapY)] = 0;
    int nCursor = 1;
    bool bInserted = false, bFirst = true;
    // -x, +x, -y, +y: the bit of the direction and of its opposite.
    static const int s_Dx[4] = {-1, 1, 0, 0}, s_Dy[4] = {0, 0, -1, 1};
    static const int s_Bit[4] = {2, 1, 8, 4}, s_Opp[4] = {1, 2, 4, 8};
    for (int nIdx = 0;; nIdx = (nIdx + 1) % ACCESS_RING) {
        // Index 0 marks the start of a pass. If the previous one added no cell, nothing new can be
        // reached; bFirst keeps this from ending the search before it begins.
        if (nIdx == 0) {
            if (!bFirst && !bInserted)
                return false;
            bFirst = false;
            bInserted = false;
        }
        KAccessCell &e = ring[nIdx];
        if (!e.nFlags)
            continue;
        // The entries whose bits this visit changed; only they can become full.
        int nTouched[4], nTouchedCount = 0;
        for (int k = 0; k < 4; ++k) {
            if (e.nFlags & s_Bit[k])
                continue;
            int r = e.nRegion, x = e.nX + s_Dx[k], y = e.nY + s_Dy[k];
            const KRegion &here = SubWorld->m_Region[r];
            if (x < 0 || x >= here.m_nWidth) {
                r = here.m_nConRegion[x < 0 ? REGION_NEIGHBOUR_LEFT : REGION_NEIGHBOUR_RIGHT];
                if (!SlotOk(r))
                    continue;
                // Stepping over an edge continues in the neighbour region: x = -1 becomes 15 if
                // the left region is 16 cells wide, and leaving to the right subtracts the width
                // of this region.
                x += x < 0 ? SubWorld->m_Region[r].m_nWidth : -here.m_nWidth;
            } else if (y < 0 || y >= here.m_nHeight) {
                r = here.m_nConRegion[y < 0 ? REGION_NEIGHBOUR_UP : REGION_NEIGHBOUR_DOWN];
                if (!SlotOk(r))
                    continue;
                y += y < 0 ? SubWorld->m_Region[r].m_nHeight : -here.m_nHeight;
            }
            if (x < 0 || x >= SubWorld->m_Region[r].m_nWidth || y < 0 || y >= SubWorld->m_Region[r].m_nHeight)
                continue;
            if (!qualifies(r, x, y))
                continue;
            if (r == nRegion && x == nCellX && y == nCellY)
                return true;
            const int nKnown = where[key(r, x, y)];
            // The cell is already in the ring, so both entries are marked and neither looks at the
            // other again.
            if (nKnown >= 0) {
                ring[nKnown].nFlags |= s_Opp[k];
                e.nFlags |= s_Bit[k];
                nTouched[nTouchedCount++] = nKnown;
                continue;
            }
            int nFree = -1;
            for (int j = 0; j < ACCESS_RING && nFree < 0; ++j)
                if (!ring[(nCursor + j) % ACCESS_RING].nFlags)
                    nFree = (nCursor + j) % ACCESS_RING;
            if (nFree < 0)
                return false;
            ring[nFree] = {s_Opp[k], r, x, y};
            where[key(r, x, y)] = static_cast<int16_t>(nFree);
            e.nFlags |= s_Bit[k];
            nCursor = (nFree + 1) % ACCESS_RING;
            bInserted = true;
        }
        // Full entries are dropped after the four directions are done; doing it earlier could free
        // the entry that e refers to and let a new cell overwrite it.
        auto dropIfFull = [&](int i) {
            KAccessCell &c = ring[i];
            if (c.nFlags && (c.nFlags & 15) == 15) {
                where[key(c.nRegion, c.nX, c.nY)] = -1;
                c.nFlags = 0;
            }
        };
        dropIfFull(nIdx);
        for (int t = 0; t < nTouchedCount; ++t)
            dropIfFull(nTouched[t]);
    }
}

// Runs one stage of the dash, selected by m_SkillStep. Stage 0 picks a reachable landing point and
// enters the action, stage 1 sets the wind-up time from the active skill, and stage 2 moves the
// NPC and resets the step. OnBlurMove raises the step between the stages.
bool KNpc::DoBlurMove() {
    if (HurtDeadOrReviving(*this) || m_SkillTargetX <= 0)
        return false;
    if (!InRegion(*this)) {
        DoStand(true);
        SetProcessAI();
        m_SkillStep = 0;
        return false;
    }
    if (m_ActiveSkill <= 0)
        return false;
    ClearProcessAI();
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    if (m_SkillStep == 1) {
        const KSkill *pSkill = GetActiveSkill();
        m_ActionFrames = pSkill ? pSkill->GetMissleGenerateTime(0) : 0;
        m_CurrentFrame = 0;
        SetDoing(do_blurmove);
        return true;
    }
    if (m_SkillStep == 0) {
        if (m_DestSubWorld != m_SubWorldIndex)
            return false;
        if (m_DestX == -1) {
            // Cast at an NPC: dash toward its map position.
            if (!Npc || m_DestY <= 0 || m_DestY >= MAX_NPC || !Npc[m_DestY].m_dwID)
                return false;
            // m_DestY is the NPC index up to this call, which replaces both members with that
            // NPC's position.
            Npc[m_DestY].GetMpsPos(&m_DestX, &m_DestY);
        }
        const double fdx = double(x) - m_DestX, fdy = double(y) - m_DestY;
        const double fh = std::sqrt(fdx * fdx + fdy * fdy);
        if (fh < 10)
            return false;
        // The step points from the destination back to the NPC. From (100, 100) to (400, 500) the
        // distance is 500; with m_SkillTargetX 500 the step is (-6, -8), with 250 it doubles to
        // (-12, -16).
        const float fL = std::min(float(m_SkillTargetX), float(fh));
        const int64_t sx = static_cast<int64_t>(float(fdx) / fL * 10), sy = static_cast<int64_t>(float(fdy) / fL * 10);
        auto sameSide = [](int64_t c, int64_t own, int64_t dest) {
            return dest > own ? c > own : dest < own ? c < own : false;
        };
        for (int64_t k = 0;; ++k) {
            const int64_t px = m_DestX + k * sx, py = m_DestY + k * sy;
            // Ends the search once a candidate is no longer strictly on the destination's side of
            // the NPC on both axes.
            if (!sameSide(px, x, m_DestX) || !sameSide(py, y, m_DestY))
                return false;
            // A cell beyond the reachability window never qualifies; candidates walk toward the
            // NPC, so skip straight to the first one that can lie inside.
            const int64_t nSkip = std::max(StepsInto(px - x, sx, ACCESS_HALF_W), StepsInto(py - y, sy, ACCESS_HALF_H));
            if (nSkip < 0)
                return false;
            if (nSkip > 0) {
                // One less than the skip, because the loop header adds the last step.
                k += nSkip - 1;
                continue;
            }
            int nSlot = -1, ncx = 0, ncy = 0, nfx = 0, nfy = 0;
            SubWorld->Mps2Map(static_cast<int>(px), static_cast<int>(py), &nSlot, &ncx, &ncy, &nfx, &nfy);
            if (nSlot < 0 || !AccessTest(nSlot, ncx, ncy))
                continue;
            // The accepted candidate replaces the requested destination, and stage 2 lands on it.
            m_DestX = static_cast<int>(px);
            m_DestY = static_cast<int>(py);
            SetDoing(do_blurmove);
            return true;
        }
    }
    if (m_SkillStep != 2)
        return true;
    int nSlot = -1, ncx = 0, ncy = 0, nfx = 0, nfy = 0;
    SubWorld->Mps2Map(m_DestX, m_DestY, &nSlot, &ncx, &ncy, &nfx, &nfy);
    bool bOk = nSlot >= 0;
    if (bOk) {
        // The old slot is kept for the comparison below, and the old cell is released before the
        // position members are overwritten.
        const int nOldSlot = m_RegionIndex;
        ReleaseCell();
        m_RegionIndex = nSlot;
        m_MapX = ncx;
        m_MapY = ncy;
        m_OffX = nfx;
        m_OffY = nfy;
        MarkCell();
        if (nSlot != nOldSlot)
            ChangeRegion(m_RegionId, SubWorld->m_Region[nSlot].m_RegionID, false);
        // Read again after ChangeRegion, so that the blur line ends at the NPC's final position; x
        // and y still hold the start.
        int nx = 0, ny = 0;
        GetMpsPos(&nx, &ny);
        m_DataRes.MakeBlurLine(m_Index, x, y, m_Height, nx, ny, 0);
        DoStand(true);
    }
    SetProcessAI();
    m_SkillStep = 0;
    return bOk;
}

// Drives the stages: the first call starts the wind-up, later calls wait for its frames, and the
// call that sees them finished makes the jump. Losing the ability to move breaks off the dash.
void KNpc::OnBlurMove() {
    if (!CheckCanMove() || HurtDeadOrReviving(*this)) {
        DoStand(true);
        SetProcessAI();
        return;
    }
    if (m_SkillStep == 0) {
        m_SkillStep = 1;
        DoBlurMove();
    } else if (m_SkillStep == 1) {
        if (WaitForFrame()) {
            m_SkillStep = 2;
            DoBlurMove();
        }
    } else {
        DoStand(true);
        SetProcessAI();
        m_SkillStep = 0;
    }
}
