/*
 * Walks the player's own character along an A* route. GoTo turns a target cell into a goal node
 * and runs the search to its end; GetPath then copies the route, or Active does so after a replan.
 * From there Active compares the character's node with the route and the last ordered target, and
 * ends in a new run order, a wait, a replan or a stop. The route lies goal first, so walking on
 * means going to lower indexes. Three units are in play: map units for the character, cells in
 * GoTo's arguments, nodes in the route.
 */
#include "autoplay/auto_path_finder.h"

#include <cmath>
#include <cstdlib>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/player_pk.h"
#include "core/world/net_client.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "platform/host/log.h"

namespace {

constexpr auto kArrived = g_MakeTcvn("Đã đến nơi cần đến.");
static_assert(kArrived.size() + 1 == 20, "the arrival text is copied with a limit of 20 bytes");

inline int64_t Abs64(int64_t v) {
    return v < 0 ? -v : v;
}

inline bool FreeInside(const ObstacleMapEntry *pMap, int64_t x, int64_t y) {
    return g_ObstacleInside(pMap, x, y) && g_ObstacleCell(pMap, x, y) == 0;
}

inline int Sign(int64_t v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

} // namespace

AutoPathFinder::AutoPathFinder() {
    m_Path.reserve(AStarPathFinder::RESERVE_ENTRIES);
}

void AutoPathFinder::Restart() {
    m_Search.Clear();
    m_Path.clear();
    m_nNodeSize = 1;
    m_Goal = {0, 0};
    m_bArrivalMsg = 0;
    m_nFindMode = FIND_PATH_WALKING;
    m_nFindFlag = FIND_PATH_FLAG_NONE;
    ResetWalkProgress();
}

// Null when the index lies outside 1 to MAX_NPC - 1 or there is no Npc array, so callers have to
// test the result.
KNpc *AutoPathFinder::OwnNpc() const {
    const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return Npc && n > 0 && n < MAX_NPC ? &Npc[n] : nullptr;
}

const ObstacleMapEntry *AutoPathFinder::CurrentMap() const {
    return g_MapObstacleMgr.GetMapObstacle(SubWorld[0].m_SubWorldID);
}

// Map units to cell to node: with size 2, point (500, 300) lies in cell (15, 9) and node (7, 4).
// MapPointOf returns the node's centre, here (480, 288), not the original point.
_Coordinate AutoPathFinder::NodeOf(const _Coordinate &p) const {
    const int s = m_nNodeSize >= NODE_SIZE_MIN && m_nNodeSize <= NODE_SIZE_MAX ? m_nNodeSize : 1;
    return {p.x / OBSTACLE_CELL_SIZE / s, p.y / OBSTACLE_CELL_SIZE / s};
}

_Coordinate AutoPathFinder::MapPointOf(const _Coordinate &node) const {
    _Coordinate wp{0, 0};
    const int s = m_nNodeSize >= NODE_SIZE_MIN && m_nNodeSize <= NODE_SIZE_MAX ? m_nNodeSize : 1;
    m_MapPosFuncs[s](node, node, wp);
    return wp;
}

void AutoPathFinder::SetMode(int nFindMode, int nFindFlag) {
    m_nFindMode = nFindMode;
    m_nFindFlag = nFindFlag;
}

void AutoPathFinder::ResetWalkProgress() {
    m_uLastMoveLoop = 0;
    // With no last position, the next Active takes the character as having moved and starts the
    // stall timer afresh. A negative m_Target.x means that no run has been ordered yet.
    m_LastPos = {-1, -1};
    m_Target = {-1, -1};
    m_WalkPoint = {-1, -1};
    m_uHandledLoop = 0;
    m_bHandled = 0;
    m_nStallCount = 0;
    m_nMissCount = 0;
}

void AutoPathFinder::GetPath() {
    if (!m_Search.IsFinished())
        return;
    m_Path = m_Search.GetPath();
    ResetWalkProgress();
}

// Cancels the walk by ordering a run to the spot where the character already stands, both locally
// and at the server. The message flag is left alone, because Arrival reads it after this call.
void AutoPathFinder::StopAutoWalk() {
    m_Path.clear();
    ResetWalkProgress();
    m_nMissCount = 0;
    if (KNpc *n = OwnNpc()) {
        int x = 0, y = 0;
        n->GetMpsPos(&x, &y);
        n->SendCommand(do_run, x, y, 0);
        g_pNetClient->SendClientCmdRun(x, y);
    }
    m_nStallCount = 0;
}

// Leaves the search finished and empty, so a refused replan makes Active stop the walk instead of
// waiting for a result.
bool AutoPathFinder::Refuse() {
    m_Search.FinishEmpty();
    return false;
}

bool AutoPathFinder::GoTo(int x, int y, int nNodeSize, bool bNoSnap, int bArrivalMsg, bool bStopFirst) {
    if (bStopFirst)
        StopAutoWalk();
    if (nNodeSize < NODE_SIZE_MIN || nNodeSize > NODE_SIZE_MAX)
        return Refuse();
    m_nNodeSize = nNodeSize;
    m_bArrivalMsg = bArrivalMsg;
    const int nMapId = SubWorld[0].m_SubWorldID;
    const ObstacleMapEntry *pMap = g_MapObstacleMgr.GetMapObstacle(nMapId);
    if (!pMap || !g_ObstacleInside(pMap, x, y))
        return Refuse();
    KNpc *n = OwnNpc();
    if (!n)
        return Refuse();
    int px = 0, py = 0;
    n->GetMpsPos(&px, &py);
    const _Coordinate pc{px / OBSTACLE_CELL_SIZE, py / OBSTACLE_CELL_SIZE};
    if (g_ObstacleCell(pMap, x, y)) {
        bool bTaken = false;
        if (!bNoSnap) {
            // Scans the window from its lowest x and y, upper ends excluded, and takes the first
            // free cell, which need not be the nearest.
            for (int64_t i = int64_t(x) - SNAP_HALF_WINDOW; i < int64_t(x) + SNAP_HALF_WINDOW && !bTaken; ++i)
                for (int64_t j = int64_t(y) - SNAP_HALF_WINDOW; j < int64_t(y) + SNAP_HALF_WINDOW; ++j)
                    if (FreeInside(pMap, i, j)) {
                        // inside the map, so inside int
                        x = static_cast<int>(i);
                        y = static_cast<int>(j);
                        bTaken = true;
                        break;
                    }
        }
        // Also reached when bNoSnap forbids the scan: the target is then pulled back along the
        // line towards the character.
        if (!bTaken) {
            _Coordinate b{x, y};
            if (!FindMapEdgePos(nMapId, pMap, pc, b))
                return Refuse();
            x = b.x;
            y = b.y;
        }
    }
    m_Goal = {x / nNodeSize, y / nNodeSize};
    const _Coordinate start{pc.x / nNodeSize, pc.y / nNodeSize};
    const bool bFound = m_Search.FindPath(pMap, m_CostFuncs[nNodeSize], start, m_Goal);
    if (!bFound && m_Search.IsPoolExhausted())
        host::log(host::LogLevel::Warn, "AutoPath", "%d,%d to %d,%d: too far for %d nodes", start.x, start.y, m_Goal.x,
                  m_Goal.y, static_cast<int>(AStarPathFinder::NODE_POOL_SIZE));
    return bFound;
}

// Halves the line between a and the blocked b: a free midpoint replaces a, a blocked one replaces
// b, and once the two are close b receives a. With a wall from x = 10, a at 0 and b at 16, the gap
// narrows to 8..16, 8..12 and 8..10 while it exceeds EDGE_NEAR_CELLS. b is overwritten on the way,
// so it has no meaning when the result is false.
bool AutoPathFinder::FindMapEdgePos(int nMapId, const ObstacleMapEntry *pMap, _Coordinate a, _Coordinate &b) const {
    // Both ends on the map keep the squared distance inside 32 bits.
    if (!g_ObstacleInside(pMap, a.x, a.y) || !g_ObstacleInside(pMap, b.x, b.y))
        return false;
    for (int i = 0; i < EDGE_HALVINGS_MAX; ++i) {
        const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
        const int64_t sum = dy * dy + dx * dx;
        const int d = static_cast<int>(std::sqrt(static_cast<double>(sum)));
        if (d <= EDGE_NEAR_CELLS) {
            b = a;
            return true;
        }
        const _Coordinate m{static_cast<int>((int64_t(a.x) + b.x) / 2), static_cast<int>((int64_t(a.y) + b.y) / 2)};
        const ObstacleMapEntry *pNow = g_MapObstacleMgr.GetMapObstacle(nMapId);
        if (!pNow || !g_ObstacleInside(pNow, m.x, m.y))
            return false;
        if (g_ObstacleCell(pNow, m.x, m.y))
            b = m;
        else
            a = m;
    }
    return false;
}

void AutoPathFinder::Arrival() {
    Player[CLIENT_PLAYER_INDEX].m_nAutoPathOwner = 0;
    StopAutoWalk();
    if (m_bArrivalMsg)
        g_PlayerSystemMessage(kArrived.c_str());
}

void AutoPathFinder::Active() {
    // The search started by a replan in Stuck is picked up on a later call. An empty result stops
    // the walk, and either way the mode falls back to walking.
    if (m_nFindMode == FIND_PATH_REPLANNED) {
        if (!m_Search.IsFinished())
            return;
        if (IsPathFound())
            GetPath();
        else
            StopAutoWalk();
        m_nFindMode = FIND_PATH_WALKING;
        m_nFindFlag = FIND_PATH_FLAG_NONE;
        return;
    }
    if (m_Path.empty())
        return;
    KNpc *pNpc = OwnNpc();
    if (!pNpc || pNpc->m_SubWorldIndex != 0 || pNpc->m_RegionIndex < 0)
        return;
    KNpc &npc = *pNpc;
    const uint32_t uLoop = static_cast<uint32_t>(g_SubWorldSet.m_nLoopRate);
    // Further calls at the same loop count do nothing. m_bHandled is needed to tell a handled loop
    // 0 from none handled yet.
    if (m_bHandled && m_uHandledLoop == uLoop)
        return;
    m_uHandledLoop = uLoop;
    m_bHandled = 1;
    switch (npc.m_Doing) {
    case do_none:
    case do_stand:
    case do_walk:
    case do_run:
    case do_sit:
        break;
    default:
        return;
    }
    if (!npc.CheckCanMove() || npc.m_RandMoveFrames > 0)
        return;
    _Coordinate p{0, 0};
    npc.GetMpsPos(&p.x, &p.y);
    bool bStuck = false;
    if (p == m_LastPos) {
        // The unsigned subtraction stays right when the loop counter wraps: 5 - 0xFFFFFFFB is 10.
        bStuck = uLoop - m_uLastMoveLoop > STUCK_LOOPS;
    } else {
        m_uLastMoveLoop = uLoop;
        m_nStallCount = 0;
        m_nMissCount = 0;
    }
    const _Coordinate k = NodeOf(p);
    if (k == m_Goal) {
        Arrival();
        return;
    }
    _Coordinate next{0, 0};
    // No order has been taken yet. The first pass orders a run at once; if that was refused and
    // the character has not moved by the next pass, Stuck sees to the retry.
    if (m_Target.x < 0) {
        if (p == m_LastPos) {
            Stuck(npc, p, k, bStuck, uLoop);
            return;
        }
        m_LastPos = p;
        if (GetNextCellInPath(k, next))
            RunTo(npc, next, p, k, bStuck, uLoop);
        return;
    }
    if (k == m_Target) {
        if (GetNextCellInPath(k, next) && next != k) {
            m_LastPos = p;
            RunTo(npc, next, p, k, bStuck, uLoop);
            return;
        }
        // There is no next node, as when the route ended beside a goal it could not step onto.
        // Restarting the timer makes each stall last a full interval, and after more than
        // STALLS_MAX of them the walk is given up.
        if (bStuck) {
            ++m_nStallCount;
            m_uLastMoveLoop = uLoop;
            if (m_nStallCount > STALLS_MAX) {
                StopAutoWalk();
                return;
            }
        }
        m_LastPos = p;
        return;
    }
    if (p == m_LastPos) {
        Stuck(npc, p, k, bStuck, uLoop);
        return;
    }
    // The line test exists for single cells alone, and the last leg has no later node to turn to.
    if (m_nNodeSize == 1 && m_Target != m_Goal)
        Shortcut(npc, p, bStuck, uLoop);
    else
        m_LastPos = p;
}

void AutoPathFinder::Stuck(KNpc &npc, const _Coordinate &p, const _Coordinate &k, bool bStuck, uint32_t uLoop) {
    if (!bStuck) {
        m_LastPos = p;
        return;
    }
    m_uLastMoveLoop = uLoop;
    _Coordinate next{0, 0};
    int nCount = 0;
    // The character is off the route or on its last node. Misses add up until it moves, and at
    // each multiple of MISSES_PER_REPLAN a new search replaces the route.
    if (!GetNextCellInPath(k, next)) {
        ++m_nMissCount;
        if (m_nMissCount % MISSES_PER_REPLAN == 0) {
            const _Coordinate goal = m_Goal;
            const int s = m_nNodeSize;
            StopAutoWalk();
            GoTo(goal.x * s, goal.y * s, s, false, 1, true);
            m_nFindMode = FIND_PATH_REPLANNED;
            m_nFindFlag = FIND_PATH_FLAG_NONE;
            m_LastPos = p;
            return;
        }
        const bool bFound = GetNextFirstCellInPath(m_Path, m_Target, nCount, next);
        m_LastPos = p;
        if (bFound)
            RunTo(npc, next, p, k, bStuck, uLoop);
        return;
    }
    // The far target has already failed, so fall back to the direct successor of k: from index 6
    // with the target at index 2, the run now goes to index 5.
    if (next == m_Target) {
        const bool bFound = GetNextFirstCellInPath(m_Path, k, nCount, next);
        m_LastPos = p;
        if (bFound)
            RunTo(npc, next, p, k, bStuck, uLoop);
        return;
    }
    m_LastPos = p;
    RunTo(npc, next, p, k, bStuck, uLoop);
}

void AutoPathFinder::Shortcut(KNpc &npc, const _Coordinate &p, bool bStuck, uint32_t uLoop) {
    const int s = static_cast<int>(npc.m_CurrentRunSpeed);
    const int w = SubWorld[0].m_nCellWidth;
    if (s > 0 && w > 1) {
        // The turning distance grows with run speed, capped by the cell width: speed 10 and width
        // 32 give r = 22.
        const int64_t r = 2 * (int64_t(std::min(s, w - 1)) + 1);
        const int64_t dx = int64_t(p.x) - m_WalkPoint.x, dy = int64_t(p.y) - m_WalkPoint.y;
        if (dx * dx + dy * dy <= r * r) {
            _Coordinate next{0, 0};
            // Looks on from m_Target, not from the character's node, so the next leg can begin
            // before this one is finished.
            if (GetNextCellInPath(m_Target, next) && CanAdvanceDirectly(p, next)) {
                m_LastPos = p;
                RunTo(npc, next, p, NodeOf(p), bStuck, uLoop);
                return;
            }
        }
    }
    m_LastPos = p;
}

// Target, walk point and timer change after the character has accepted the order. On a refusal the
// old values stand, so a later Active can try again.
void AutoPathFinder::RunTo(KNpc &npc, const _Coordinate &n, const _Coordinate &p, const _Coordinate &k, bool bStuck,
                           uint32_t uLoop) {
    const _Coordinate wp = MapPointOf(n);
    // Inside the target node but off its centre, with the way to n not clear: let the character go
    // on to the centre first.
    if (m_Target.x >= 0 && k == m_Target && p != m_WalkPoint && !CanAdvanceDirectly(p, n))
        return;
    if (wp == m_WalkPoint && !bStuck)
        return;
    if (!npc.SendCommand(do_run, wp.x, wp.y, 0))
        return;
    m_Target = n;
    m_WalkPoint = wp;
    m_uLastMoveLoop = uLoop;
    g_pNetClient->SendClientCmdRun(wp.x, wp.y);
}

// Finds k and returns a node further along the straight stretch ahead, so one run order covers
// several nodes. False when k is missing or is the route's last node.
bool AutoPathFinder::GetNextCellInPath(const _Coordinate &k, _Coordinate &next) const {
    const int nSize = static_cast<int>(m_Path.size());
    int idx = -1;
    for (int i = nSize - 1; i >= 0; --i)
        if (m_Path[i] == k) {
            idx = i;
            break;
        }
    if (idx <= 0)
        return false;
    if (idx == 1) {
        next = m_Path[0];
        return true;
    }
    // The kind of direction comes from the second step. With k at index 6 it is taken from 5 to 4;
    // if 4 to 3 and 3 to 2 match and 2 to 1 turns, index 2 is returned, provided LOOK_AHEAD_MOVES
    // allows two moves.
    const _Coordinate a = m_Path[idx - 1], b = m_Path[idx - 2];
    enum { ROW, COLUMN, DIAGONAL } kind;
    if (a.y == b.y)
        kind = ROW;
    else if (a.x == b.x)
        kind = COLUMN;
    else if (Abs64(int64_t(a.x) - b.x) == Abs64(int64_t(a.y) - b.y))
        kind = DIAGONAL;
    else {
        next = a;
        return true;
    }
    int cur = idx - 2;
    for (int moves = 0; cur > 0 && moves < LOOK_AHEAD_MOVES; ++moves) {
        const _Coordinate &from = m_Path[cur], &to = m_Path[cur - 1];
        const bool bSame = kind == ROW      ? from.y == to.y
                           : kind == COLUMN ? from.x == to.x
                                            : Abs64(int64_t(from.x) - to.x) == Abs64(int64_t(from.y) - to.y);
        if (!bSame)
            break;
        --cur;
    }
    next = m_Path[cur];
    return true;
}

// nCount is the number of nodes looked at from the start end: in a path of 10, k at index 7 gives
// 3, and next is index 6. On false, next is left as it was.
bool AutoPathFinder::GetNextFirstCellInPath(const std::vector<_Coordinate> &path, const _Coordinate &k, int &nCount,
                                            _Coordinate &next) {
    const int nSize = static_cast<int>(path.size());
    nCount = 0;
    for (int i = nSize - 1; i >= 0; --i) {
        ++nCount;
        if (path[i] == k) {
            if (i == 0)
                return false;
            next = path[i - 1];
            return true;
        }
    }
    return false;
}

// Distance is |dx| + |dy|. On a tie the strict comparison keeps the node nearer the start; an
// empty path returns k.
_Coordinate AutoPathFinder::GetNearestPos(const std::vector<_Coordinate> &path, const _Coordinate &k) {
    for (size_t i = path.size(); i-- > 0;)
        if (path[i] == k)
            return k;
    _Coordinate best = k;
    int64_t bestDist = -1;
    for (size_t i = path.size(); i-- > 0;) {
        const int64_t d = Abs64(int64_t(path[i].x) - k.x) + Abs64(int64_t(path[i].y) - k.y);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = path[i];
        }
    }
    return best;
}

bool AutoPathFinder::CanAdvanceDirectly(const _Coordinate &p, const _Coordinate &n) const {
    const ObstacleMapEntry *pMap = CurrentMap();
    const _Coordinate q = MapPointOf(n);
    if (!pMap || p.x < 0 || p.y < 0 || q.x < 0 || q.y < 0)
        return false;
    return m_nNodeSize != 1 || CanRunStraight(p, q);
}

// Follows the line from p to q, both in map units, cell by cell and fails at the first blocked
// one. tx and ty are the distances from p to the next vertical and horizontal border.
bool AutoPathFinder::CanRunStraight(const _Coordinate &p, const _Coordinate &q) const {
    const ObstacleMapEntry *pMap = CurrentMap();
    if (!pMap || p.x < 0 || p.y < 0 || q.x < 0 || q.y < 0)
        return false;
    const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
    const int sx = Sign(dx), sy = Sign(dy);
    int64_t cx = p.x / OBSTACLE_CELL_SIZE, cy = p.y / OBSTACLE_CELL_SIZE;
    const int64_t qx = q.x / OBSTACLE_CELL_SIZE, qy = q.y / OBSTACLE_CELL_SIZE;
    int64_t tx = sx > 0 ? OBSTACLE_CELL_SIZE * (cx + 1) - p.x : p.x - OBSTACLE_CELL_SIZE * cx;
    int64_t ty = sy > 0 ? OBSTACLE_CELL_SIZE * (cy + 1) - p.y : p.y - OBSTACLE_CELL_SIZE * cy;
    // A vertical line exactly on a border touches the columns on both sides: x = 64 needs columns
    // 1 and 2 free.
    const bool bOnXBorder = sx == 0 && p.x % OBSTACLE_CELL_SIZE == 0;
    const bool bOnYBorder = sy == 0 && p.y % OBSTACLE_CELL_SIZE == 0;
    const int64_t adx = Abs64(dx), ady = Abs64(dy);
    for (int step = 0; step < STRAIGHT_STEPS_MAX; ++step) {
        if (!FreeInside(pMap, cx, cy))
            return false;
        if (bOnXBorder && !FreeInside(pMap, cx - 1, cy))
            return false;
        if (bOnYBorder && !FreeInside(pMap, cx, cy - 1))
            return false;
        if (cx == qx && cy == qy)
            return true;
        if (sx && sy) {
            // Compares tx / adx with ty / ady without dividing, so ties are exact. From (16, 16)
            // to (112, 48), 32 * 16 = 512 against 96 * 16 = 1536 crosses in x first; then 1536
            // meets 1536, a corner, where both side cells must be free.
            const int64_t ex = ady * tx, ey = adx * ty;
            if (ex < ey) {
                cx += sx;
                tx += OBSTACLE_CELL_SIZE;
            } else if (ex > ey) {
                cy += sy;
                ty += OBSTACLE_CELL_SIZE;
            } else {
                if (!FreeInside(pMap, cx + sx, cy) || !FreeInside(pMap, cx, cy + sy))
                    return false;
                cx += sx;
                cy += sy;
                tx += OBSTACLE_CELL_SIZE;
                ty += OBSTACLE_CELL_SIZE;
            }
        } else if (sx) {
            cx += sx;
        } else if (sy) {
            cy += sy;
        } else {
            return false;
        }
    }
    return false;
}

void AutoPathFinder::GetWalkingPos(std::vector<std::pair<int, int>> &list) const {
    list.clear();
    KNpc *n = OwnNpc();
    if (m_Path.empty() || !n)
        return;
    _Coordinate p{0, 0};
    n->GetMpsPos(&p.x, &p.y);
    GetWalkingPos(list, NodeOf(p));
}

void AutoPathFinder::GetWalkingPos(std::vector<std::pair<int, int>> &list, const _Coordinate &k) const {
    list.clear();
    if (m_Path.empty())
        return;
    const _Coordinate nearest = GetNearestPos(m_Path, k);
    int nNode = 0;
    for (size_t i = m_Path.size(); i-- > 0;)
        if (m_Path[i] == nearest) {
            nNode = static_cast<int>(i);
            break;
        }
    // One pass from the character's node towards the goal: the point of path[i - 1] belongs
    // to count = its predecessor's place from the start end.
    const int nSize = static_cast<int>(m_Path.size());
    // Points are the node's corner with the lowest coordinates, not its centre: node 7 of size 2
    // gives 448.
    const int64_t unit = int64_t(OBSTACLE_CELL_SIZE) * m_nNodeSize;
    auto point = [unit](const _Coordinate &c) {
        return std::pair<int, int>(static_cast<int>(c.x * unit), static_cast<int>(c.y * unit));
    };
    // Places are counted from the start of the route, so these points do not shift as the
    // character walks on; those behind it drop out.
    for (int i = nNode; i > 0; --i)
        if ((nSize - i) % ROUTE_POINT_EVERY == 0)
            list.push_back(point(m_Path[i - 1]));
    if (nNode > 0 && nSize % ROUTE_POINT_EVERY != 0)
        list.push_back(point(m_Path[0]));
}
