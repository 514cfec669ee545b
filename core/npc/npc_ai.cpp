/*
 * Steers NPCs on the client: it drives the client player's NPC towards a locked NPC or object, and
 * plans short random walks for show NPCs. Both halves work on the NPC whose index is in m_nNpcIdx,
 * so that field must be set before a call; Activate stores it and lets ProcessPlayer act on the
 * two locks. ProcessShowNpc picks a behaviour by m_AIMode, which draws a turn and a length, writes
 * the frame plan back into m_AIParams and then sends a command. Walk goals are computed in 64 bits
 * and clamped before they are sent as int.
 */
#include "core/npc/npc_ai.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/random.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/direction.h"
#include "core/world/net_client.h"
#include "core/world/obj.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"

KNpcAI NpcAI;

namespace {

enum {
    FOLLOW_NEAR_SQUARE = 2304,    // 48 map units
    FOLLOW_RUN_SQUARE = 9999,     // beyond about 100 units the player may run
    OBJECT_REACH_SQUARE = 159999, // closer than 400 units
};

int ClampInt(int64_t v) {
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int SaturateInt(double v) {
    // NaN is the one value that differs from itself. It must be caught first, as it fails both
    // range tests below and its cast to int is undefined.
    if (!(v == v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// g_Random of a bound computed wide: the bound reaches the generator as its unsigned 32-bit value.
int64_t Random(int64_t nBound) {
    return g_Random(static_cast<uint32_t>(nBound));
}

// Squares and sums saturate, so any two map points compare.
uint64_t Square(int64_t d) {
    const uint64_t a = static_cast<uint64_t>(d < 0 ? -d : d);
    // The square of 2^32 no longer fits in 64 bits, while that of 2^32 - 1 still does.
    if (a >= (uint64_t(1) << 32))
        return std::numeric_limits<uint64_t>::max();
    return a * a;
}

uint64_t SumSquares(int64_t dx, int64_t dy) {
    const uint64_t a = Square(dx), b = Square(dy);
    // Compares against the room left above b, because a + b itself could wrap round and make a far
    // point look near.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

bool ValidNpc(int n) {
    return Npc && n > 0 && n < MAX_NPC;
}

KPlayer *ClientPlayer() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

// What every show behaviour draws first: the turn and the walk length; A5 and A6 are set for
// the caller that ends the walk.
struct KShowWalk {
    // Signed change of heading, in 64ths of a full circle.
    int64_t nTurn;
    int64_t nLength;
};

KShowWalk PrepareShow(KNpc &n, bool bKeepFramesWhenStill) {
    // The array counts from 0, so the A5 and A6 of the comments are A[4] and A[5] here.
    int *A = n.m_AIParams;
    KShowWalk w{};
    // With A[3] at 0 or below the turn is exactly A[2]. Otherwise A[3] is the smallest turn: A[2]
    // = 10 and A[3] = 4 give a bound of 7, and a draw of 2 makes the turn 6, or -6 after the coin
    // flip below.
    w.nTurn = A[3] <= 0 ? int64_t(A[2]) : int64_t(A[3]) + Random(int64_t(A[2]) - A[3] + 1);
    if (g_Random(2))
        w.nTurn = -w.nTurn;
    // A[0] is the longest walk and A[1] the spread below it: 20 and 5 give 15 plus a draw with
    // bound 6, so a draw of 3 makes 18.
    w.nLength = int64_t(A[0]) - A[1] + Random(int64_t(A[1]) + 1);
    if (n.m_CurrentWalkSpeed > 0) {
        // Frames needed at the current speed, with the fraction cut off: length 18 at speed 4
        // gives 4. The speed test above also keeps the divisor from being zero.
        A[4] = SaturateInt(double(w.nLength) / n.m_CurrentWalkSpeed);
        A[5] = 0;
    } else if (!bKeepFramesWhenStill) {
        A[4] = 0;
        A[5] = 0;
    }
    return w;
}

// A walk of 1024 x L along direction D, the way every move steps: (+g_nCos[D], +g_nSin[D]).
void ShowWalk(KNpc &n, int64_t nDir, int64_t nLength) {
    // The mask keeps the table index in 0..63 for a negative heading too.
    const int d = static_cast<int>(nDir & 63);
    int x = 0, y = 0;
    n.GetMpsPos(&x, &y);
    const int64_t gx = int64_t(x) + nLength * g_nCos[d];
    const int64_t gy = int64_t(y) + nLength * g_nSin[d];
    n.SendCommand(do_walk, ClampInt(gx), ClampInt(gy));
}

void ShowHeight(KNpc &n) {
    // A[6] is the upper end of the height: 10 gives 6 plus a draw with bound 5, so a draw of 3
    // lifts the NPC to 9.
    n.m_Height = ClampInt(int64_t(n.m_AIParams[6]) - 4 + Random(5));
}

void TurnAndWalk(KNpc &n, const KShowWalk &w) {
    // Headings wrap at 64: 60 + 10 becomes 6, and 3 - 5 becomes 62.
    n.m_Dir = static_cast<int>((int64_t(n.m_Dir) + w.nTurn) & 63);
    ShowWalk(n, n.m_Dir, w.nLength);
}

// The walking show with its height: plan the walk, lift, then turn and walk.
void ShowAndWalk(KNpc &n, bool bKeepFramesWhenStill) {
    const KShowWalk w = PrepareShow(n, bKeepFramesWhenStill);
    ShowHeight(n);
    TurnAndWalk(n, w);
}

} // namespace

// ---- the client player's NPC

void KNpcAI::Activate(int nNpcIndex) {
    m_nNpcIdx = nNpcIndex;
    if (!ValidNpc(nNpcIndex) || !Npc[nNpcIndex].IsPlayer())
        return;
    g_pScenePlace->SetPaintEnabled(true);
    ProcessPlayer();
}

void KNpcAI::ProcessPlayer() {
    if (!ValidNpc(m_nNpcIdx))
        return;
    KNpc &p = Npc[m_nNpcIdx];
    // The two locks are independent, so one call can serve both. The object lock is read only
    // after FollowPeople has returned.
    if (p.m_LockedNpc > 0)
        FollowPeople(p.m_LockedNpc);
    if (p.m_LockedObject > 0)
        FollowObject(p.m_LockedObject);
}

// Trading comes first, so an open trade stops the following whatever the target is. The index is
// checked before it is used to read the NPC array.
int KNpcAI::CheckNpc(int nTarget) {
    KPlayer *pPlayer = ClientPlayer();
    if (pPlayer && pPlayer->CheckTrading())
        return 1;
    if (!ValidNpc(nTarget))
        return 1;
    const KNpc &t = Npc[nTarget];
    if (t.m_CurrentLifeMax <= 0 || t.m_RegionIndex < 0 || t.m_HiddenState > 0)
        return 1;
    if (t.m_Doing == do_death || t.m_Doing == do_revive)
        return 1;
    return 0;
}

void KNpcAI::FollowPeople(int nTarget) {
    if (!ValidNpc(m_nNpcIdx))
        return;
    KNpc &p = Npc[m_nNpcIdx];
    if (CheckNpc(nTarget)) {
        // Dropping the lock keeps ProcessPlayer from coming back to this target on the next call.
        p.m_LockedNpc = 0;
        return;
    }
    KNpc &t = Npc[nTarget];
    const int64_t d2 = NpcSet.GetDistanceSquare(nTarget, m_nNpcIdx);
    const int nRelation = NpcSet.GetRelation(m_nNpcIdx, nTarget);
    if (t.m_Kind == 3) {
        // Outside the talk distance the player walks up; inside it, the dialog is requested.
        if (d2 > t.m_FollowDistanceSquare) {
            int tx = 0, ty = 0, mx = 0, my = 0;
            t.GetMpsPos(&tx, &ty);
            p.GetMpsPos(&mx, &my);
            int64_t vx = int64_t(tx) - mx, vy = int64_t(ty) - my;
            // The goal lies at the root of half the squared talk distance, well inside the range,
            // so that arriving there passes the test above. For 5000, h is 2500 and the reach 50:
            // a player at (0, 0) and a target at (300, 0) give the goal (250, 0).
            const int h = t.m_FollowDistanceSquare > 0 ? t.m_FollowDistanceSquare / 2 : 0;
            const double fLen2 = double(vx) * double(vx) + double(vy) * double(vy);
            // Scales the vector only when it is longer than the reach, which also rules out a
            // division by zero length.
            if (fLen2 > h) {
                const float fLen = std::sqrt(static_cast<float>(fLen2));
                const float fReach = std::sqrt(static_cast<float>(h));
                vx = static_cast<int64_t>(static_cast<float>(vx) * fReach / fLen);
                vy = static_cast<int64_t>(static_cast<float>(vy) * fReach / fLen);
            }
            int gx = ClampInt(int64_t(tx) - vx), gy = ClampInt(int64_t(ty) - vy);
            // A blocked stopping point is replaced by the target's own position.
            if (SubWorld && SubWorld[0].TestBarrier(gx, gy) != 0) {
                gx = tx;
                gy = ty;
            }
            p.ClientGotoPos(gx, gy, 0);
        } else {
            if (p.m_Doing != do_stand) {
                p.SendCommand(do_stand);
                p.ProcNetCommand(do_stand);
            }
            const uint32_t u = t.m_dwID;
            // The message is the opcode and then the NPC id, low byte first: 0x01020304 goes out
            // as 04 03 02 01.
            const uint8_t msg[5] = {C2S_DIALOG_NPC, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
            g_pNetClient->SendPackToServer(msg, sizeof(msg));
            // Releasing the lock here makes one approach send one request instead of one per call.
            p.m_LockedNpc = 0;
            if (KPlayer *pPlayer = ClientPlayer())
                pPlayer->m_nTalkNpc = nTarget;
            t.TurnTo(m_nNpcIdx);
        }
    }
    if (nRelation == relation_enemy) {
        if (p.CheckCanSkill()) {
            // The lock stays set in both cases, so later calls go on chasing or striking. The -1
            // marks the next argument as an NPC index and not a map coordinate.
            if (NpcSet.GetDistance(nTarget, m_nNpcIdx) > p.m_AttackRadius)
                p.ClientGotoNpc(nTarget, 0);
            else
                p.ClientDoSkill(p.m_ActiveSkill, -1, nTarget, 0);
        }
    } else if (t.m_Kind == 1) {
        if (p.m_PlayerSyncFlag2) {
            // Merely being locked does not start a follow: the target must also be m_FollowNpc.
            // Within 48 units the player stays put. At 50 units (2500) the last argument is 1, at
            // 100 units (10000) it is 0.
            p.m_LockedNpc = 0;
        } else if (nTarget == p.m_FollowNpc && d2 > FOLLOW_NEAR_SQUARE) {
            int tx = 0, ty = 0;
            t.GetMpsPos(&tx, &ty);
            p.ClientGotoPos(tx, ty, d2 > FOLLOW_RUN_SQUARE ? 0 : 1);
        }
    }
}

void KNpcAI::FollowObject(int nObject) {
    if (!ValidNpc(m_nNpcIdx) || !Object || nObject < 1 || nObject >= MAX_OBJECT)
        return;
    int ox = 0, oy = 0, x = 0, y = 0;
    Object[nObject].GetMpsPos(&ox, &oy);
    Npc[m_nNpcIdx].GetMpsPos(&x, &y);
    // This method does not move the player; beyond the reach it just waits for a later call. A
    // squared distance of 159999 still passes, 160000 does not.
    if (SumSquares(int64_t(ox) - x, int64_t(oy) - y) > OBJECT_REACH_SQUARE)
        return;
    if (KPlayer *pPlayer = ClientPlayer())
        pPlayer->CheckObject(nObject);
}

// ---- show NPCs

int KNpcAI::ProcessShowNpc() {
    if (!ValidNpc(m_nNpcIdx))
        return 0;
    int n = 0;
    switch (Npc[m_nNpcIdx].m_AIMode) {
    case 11:
        n = ShowNpcType11();
        break;
    case 12:
        n = ShowNpcType12();
        break;
    case 13:
        n = ShowNpcType13();
        break;
    case 14:
        n = ShowNpcType14();
        break;
    case 15:
        n = ShowNpcType15();
        break;
    case 16:
        n = ShowNpcType16();
        break;
    case 17:
        n = ShowNpcType17();
        break;
    default:
        // Other modes count as handled, though nothing is done for them.
        return 1;
    }
    return n ? 1 : 0;
}

int KNpcAI::ShowNpcType11() {
    if (!ValidNpc(m_nNpcIdx))
        return 0;
    ShowAndWalk(Npc[m_nNpcIdx], true);
    return 1;
}

int KNpcAI::ShowNpcType12() {
    if (!ValidNpc(m_nNpcIdx))
        return 0;
    ShowAndWalk(Npc[m_nNpcIdx], false);
    return 1;
}

int KNpcAI::ShowNpcType14() {
    if (!ValidNpc(m_nNpcIdx))
        return 0;
    KNpc &n = Npc[m_nNpcIdx];
    const KShowWalk w = PrepareShow(n, false);
    // The draw follows PrepareShow, so the frame plan in A[4] and A[5] is written even when the
    // NPC stands. Draws 3, 4 and 5 stand, the others walk.
    const int64_t r = Random(10);
    if (r >= 3 && r <= 5) {
        n.SendCommand(do_stand);
        return 0;
    }
    TurnAndWalk(n, w);
    return 1;
}

int KNpcAI::ShowNpcType17() {
    if (!ValidNpc(m_nNpcIdx))
        return 0;
    KNpc &n = Npc[m_nNpcIdx];
    const KShowWalk w = PrepareShow(n, false);
    ShowHeight(n);
    // When the NPC was just sent home, its own walk is skipped, as that would replace the command.
    // The heading then stays unchanged.
    if (KeepActiveRange())
        return 0;
    TurnAndWalk(n, w);
    return 1;
}

int KNpcAI::ShowNpcType13() {
    if (!ValidNpc(m_nNpcIdx))
        return 0;
    KNpc &n = Npc[m_nNpcIdx];
    const KShowWalk w = PrepareShow(n, false);
    // The player check must follow PrepareShow, since DoShowFlee overwrites the frame plan with
    // that of the flight. Undisturbed, the NPC keeps its heading and the drawn turn goes unused.
    if (const int nPlayer = IsPlayerCome()) {
        DoShowFlee(nPlayer);
        return 0;
    }
    ShowWalk(n, n.m_Dir, w.nLength);
    return 1;
}

int KNpcAI::ShowNpcType15() {
    return ShowNpcType13();
}

int KNpcAI::ShowNpcType16() {
    if (!ValidNpc(m_nNpcIdx))
        return 0;
    KNpc &n = Npc[m_nNpcIdx];
    const KShowWalk w = PrepareShow(n, false);
    if (const int nPlayer = IsPlayerCome()) {
        DoShowFlee(nPlayer);
        // A flight counts as a walk here, whereas type 13 reports 0 for it.
        return 1;
    }
    // Turns one way only, by a draw with bound 7 in place of the prepared turn.
    n.m_Dir = static_cast<int>((int64_t(n.m_Dir) + Random(7)) & 63);
    ShowWalk(n, n.m_Dir, w.nLength);
    return 1;
}

int KNpcAI::IsPlayerCome() {
    const int nMe = g_PlayerNpcIndex();
    if (!ValidNpc(m_nNpcIdx) || !nMe)
        return 0;
    const KNpc &n = Npc[m_nNpcIdx];
    const int d = NpcSet.GetDistance(nMe, m_nNpcIdx);
    if (d < 0 || d >= n.m_BaseVisionRadius)
        return 0;
    const KPlayer *pPlayer = ClientPlayer();
    // A running player scares the NPC anywhere inside the base radius, a walking one only within a
    // quarter of the current radius. With both radii at 400, a walker is noticed at 99 but not at
    // 100.
    if ((pPlayer && pPlayer->m_RunStatus) || int64_t(4) * d < n.m_CurrentVisionRadius)
        return nMe;
    return 0;
}

int KNpcAI::DoShowFlee(int nPlayerNpc) {
    if (!ValidNpc(m_nNpcIdx) || !ValidNpc(nPlayerNpc))
        return 0;
    KNpc &n = Npc[m_nNpcIdx];
    // The NPC takes over the player's heading; the positions of the two play no part.
    n.m_Dir = Npc[nPlayerNpc].m_Dir;
    const int nLength = n.m_AIParams[6];
    ShowWalk(n, n.m_Dir, nLength);
    // The flight is timed by the base walk speed, in whole frames: 30 at speed 4 gives 7. Speed 0
    // gives 0 frames instead of a division by zero.
    n.m_AIParams[4] = n.m_BaseWalkSpeed ? ClampInt(int64_t(nLength) / n.m_BaseWalkSpeed) : 0;
    n.m_AIParams[5] = 0;
    return 1;
}

int KNpcAI::KeepActiveRange() {
    if (!ValidNpc(m_nNpcIdx))
        return 0;
    KNpc &n = Npc[m_nNpcIdx];
    const int R = n.m_ActiveRadius;
    int x = 0, y = 0;
    n.GetMpsPos(&x, &y);
    const uint64_t d2 = SumSquares(int64_t(x) - n.m_OriginX, int64_t(y) - n.m_OriginY);
    // Leaving the full radius halves the limit, so that the NPC returns well inside before it
    // roams again. With R = 200, distance 201 sets the limit to 100; on the way back, 150 still
    // sends it home, and at 100 or less the full 200 is restored.
    if (d2 > Square(R))
        n.m_CurrentActiveRadius = R >> 1;
    if (d2 > Square(n.m_CurrentActiveRadius)) {
        n.SendCommand(do_walk, n.m_OriginX, n.m_OriginY);
        return 1;
    }
    n.m_CurrentActiveRadius = R;
    return 0;
}
