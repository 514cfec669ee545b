/*
 * Runs A* over a byte map of obstacles, with the node size set by the cost function passed in.
 * FindPath resets the last search, seeds the start, then keeps taking the open node with the
 * lowest F and opening or improving its neighbours until the goal is met or the heap runs dry.
 * Records come from one fixed pool; the heap points into it and the coordinate index holds
 * positions in it, so the pool must not be resized while a search is held. Parents are stored as
 * coordinates, and the route is rebuilt by looking them up in that index.
 */
#include "autoplay/astar_path_finder.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The table must keep more slots than the pool has records: probing stops at an empty slot, so a
// full table would make Lookup loop forever on a missing coordinate.
enum { INDEX_BITS = 21 }; // 2M slots: under 40 % full with the whole pool in use

inline int64_t Abs64(int64_t v) {
    return v < 0 ? -v : v;
}

// The cell vector index of (x, y), or -1 when the cell reads as blocked.
inline int64_t CellIndex(const ObstacleMapEntry *pMap, int64_t x, int64_t y) {
    const int64_t lx = x - pMap->nOriginX, ly = y - pMap->nOriginY;
    if (lx < 0 || ly < 0 || lx >= pMap->nWidth || ly >= pMap->nHeight)
        return -1;
    // With width 100 and origin (10, 20), cell (13, 22) gives lx 3, ly 2 and index 203.
    const int64_t i = ly * pMap->nWidth + lx;
    return i < static_cast<int64_t>(pMap->cells.size()) ? i : -1;
}

// Blocked cells among the 8 around (x, y). Inside the map the 3 x 3 block is read straight
// from the rows; only at the border is every cell checked.
int CrowdOfCell(const ObstacleMapEntry *pMap, int64_t x, int64_t y) {
    const int64_t w = pMap->nWidth;
    const int64_t lx = x - pMap->nOriginX, ly = y - pMap->nOriginY;
    // The last term is the highest index the block touches, its lower right cell, so one
    // comparison with the vector's size covers all eight reads.
    if (lx >= 1 && ly >= 1 && lx + 1 < w && ly + 1 < pMap->nHeight &&
        (ly + 1) * w + lx + 1 < static_cast<int64_t>(pMap->cells.size())) {
        const unsigned char *r0 = pMap->cells.data() + (ly - 1) * w + lx - 1;
        const unsigned char *r1 = r0 + w;
        const unsigned char *r2 = r1 + w;
        return (r0[0] != 0) + (r0[1] != 0) + (r0[2] != 0) + (r1[0] != 0) + (r1[2] != 0) + (r2[0] != 0) + (r2[1] != 0) +
               (r2[2] != 0);
    }
    // Cells off the map count as blocked, so a corner cell of an open map already has a crowd of
    // 5.
    int n = 0;
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && g_ObstacleCell(pMap, x + dx, y + dy))
                ++n;
    return n;
}

// The OR of the size x size cells of node (x, y).
int NodeObstacle(const ObstacleMapEntry *pMap, int64_t x, int64_t y, int nSize) {
    const int64_t cx = x * nSize, cy = y * nSize;
    const int64_t lx = cx - pMap->nOriginX, ly = cy - pMap->nOriginY;
    const int64_t w = pMap->nWidth;
    if (lx >= 0 && ly >= 0 && lx + nSize <= w && ly + nSize <= pMap->nHeight &&
        (ly + nSize - 1) * w + lx + nSize <= static_cast<int64_t>(pMap->cells.size())) {
        int v = 0;
        const unsigned char *r = pMap->cells.data() + ly * w + lx;
        for (int j = 0; j < nSize; ++j, r += w)
            for (int i = 0; i < nSize; ++i)
                v |= r[i];
        return v;
    }
    int v = 0;
    for (int j = 0; j < nSize; ++j)
        for (int i = 0; i < nSize; ++i)
            v |= g_ObstacleCell(pMap, cx + i, cy + j);
    return v;
}

int CrowdOfNode(const ObstacleMapEntry *pMap, int64_t x, int64_t y, int nSize) {
    int n = 0;
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && NodeObstacle(pMap, x + dx, y + dy, nSize))
                ++n;
    return n;
}

// The rules shared by the three cost functions; without bCrowd the factor stays 1.
int StepCost(const ObstacleMapEntry *pMap, const _Coordinate &from, const _Coordinate &to, int nSize, bool bCrowd) {
    // The target is tested but not from, so a search can walk out of a start that is itself
    // blocked.
    if (!pMap || NodeObstacle(pMap, to.x, to.y, nSize))
        return ASTAR_NO_STEP;
    int f = 1;
    // The factor runs from 1 to 9 and steers routes away from walls: a diagonal step onto a cell
    // with 3 blocked neighbours costs 14 * 4 = 56.
    if (bCrowd)
        f += nSize == 1 ? CrowdOfCell(pMap, to.x, to.y) : CrowdOfNode(pMap, to.x, to.y, nSize);
    if (from.x == to.x || from.y == to.y)
        return ASTAR_COST_STRAIGHT * f;
    const int64_t dx = static_cast<int64_t>(to.x) - from.x, dy = static_cast<int64_t>(to.y) - from.y;
    if (Abs64(dx) != 1 || Abs64(dy) != 1)
        return ASTAR_NO_STEP;
    // Both nodes beside a diagonal must be free, so a step does not cut the corner of an obstacle.
    if (NodeObstacle(pMap, to.x, from.y, nSize) || NodeObstacle(pMap, from.x, to.y, nSize))
        return ASTAR_NO_STEP;
    return ASTAR_COST_DIAGONAL * f;
}

} // namespace

int g_ObstacleCell(const ObstacleMapEntry *pMap, int64_t x, int64_t y) {
    if (!pMap)
        return OBSTACLE_BLOCKED;
    const int64_t i = CellIndex(pMap, x, y);
    return i < 0 ? static_cast<int>(OBSTACLE_BLOCKED) : pMap->cells[static_cast<size_t>(i)];
}

bool g_ObstacleInside(const ObstacleMapEntry *pMap, int64_t x, int64_t y) {
    if (!pMap)
        return false;
    const int64_t lx = x - pMap->nOriginX, ly = y - pMap->nOriginY;
    return lx >= 0 && ly >= 0 && lx < pMap->nWidth && ly < pMap->nHeight;
}

int GetObstacleInBinarySearch(const ObstacleMapEntry *pMap, int x, int y) {
    return pMap ? NodeObstacle(pMap, x, y, 2) : static_cast<int>(OBSTACLE_BLOCKED);
}

int GetObstacleInTernarySearch(const ObstacleMapEntry *pMap, int x, int y) {
    return pMap ? NodeObstacle(pMap, x, y, 3) : static_cast<int>(OBSTACLE_BLOCKED);
}

int GetCostInUnarySearch(const ObstacleMapEntry *pMap, const _Coordinate &from, const _Coordinate &to) {
    return StepCost(pMap, from, to, 1, true);
}

int GetCostInBinarySearch(const ObstacleMapEntry *pMap, const _Coordinate &from, const _Coordinate &to) {
    return StepCost(pMap, from, to, 2, true);
}

// Unlike the two smaller sizes there is no crowd factor: a step costs a flat 10 or 14.
int GetCostInTernarySearch(const ObstacleMapEntry *pMap, const _Coordinate &from, const _Coordinate &to) {
    return StepCost(pMap, from, to, 3, false);
}

// The centre of the cell in map units: node 5 spans 160 to 191 and gives 176.
void GetNewMapPosInUnarySearch(const _Coordinate &, const _Coordinate &node, _Coordinate &pos) {
    pos.x = node.x * 32 + 16;
    pos.y = node.y * 32 + 16;
}

void GetNewMapPosInBinarySearch(const _Coordinate &, const _Coordinate &node, _Coordinate &pos) {
    pos.x = node.x * 64 + 32;
    pos.y = node.y * 64 + 32;
}

void GetNewMapPosInTernarySearch(const _Coordinate &, const _Coordinate &node, _Coordinate &pos) {
    pos.x = node.x * 96 + 48;
    pos.y = node.y * 96 + 48;
}

AStarPathFinder::AStarPathFinder() = default;

AStarPathFinder::~AStarPathFinder() {
    Clear();
}

void AStarPathFinder::InitPool() {
    // Done once: open nodes are held as raw pointers into m_Pool, and a second resize could move
    // the records under them.
    if (!m_Pool.empty())
        return;
    m_Pool.resize(NODE_POOL_SIZE);
    m_Free.resize(NODE_POOL_SIZE);
    for (int i = 0; i < NODE_POOL_SIZE; ++i)
        m_Free[i] = i;
    m_InUse.reserve(NODE_POOL_SIZE);
    m_IndexTable.assign(size_t(1) << INDEX_BITS, -1);
    m_uIndexMask = (uint32_t(1) << INDEX_BITS) - 1;
}

// Undoes just the records the last search took, so the work follows the size of that search and
// not the 2M slots of the index.
void AStarPathFinder::Clear() {
    m_Path.clear();
    m_Heap.clear();
    m_bFinished = 0;
    // Returned in reverse, so the free list is ascending again.
    for (size_t i = m_InUse.size(); i-- > 0;) {
        _NodeInfo &n = m_Pool[m_InUse[i]];
        // A goal node reached by a step is not indexed and still carries -1. Emptying slots one by
        // one breaks probe chains midway, which does no harm because all indexed records are gone
        // before the next Lookup.
        if (n.nIndexSlot >= 0)
            m_IndexTable[n.nIndexSlot] = -1;
        n.nIndexSlot = -1;
        n.byState = NODE_NONE;
        m_Free.push_back(m_InUse[i]);
    }
    m_InUse.clear();
}

// The flag goes up after Clear, which lowers it. Callers then see a search that ended without a
// path, not one still pending.
void AStarPathFinder::FinishEmpty() {
    Clear();
    m_bPoolExhausted = false;
    m_nExpansions = 0;
    m_bFinished = 1;
}

bool AStarPathFinder::FindPath(const ObstacleMapEntry *pMap, AStarCostFunc pCost, _Coordinate start, _Coordinate goal) {
    if (!pMap || !pCost)
        return false;
    Clear();
    m_bPoolExhausted = false;
    m_nExpansions = 0;
    if (m_Heap.capacity() < RESERVE_ENTRIES)
        m_Heap.reserve(RESERVE_ENTRIES);
    if (m_Path.capacity() < RESERVE_ENTRIES)
        m_Path.reserve(RESERVE_ENTRIES);
    m_pMap = pMap;
    m_pCost = pCost;
    m_Start = start;
    m_Goal = goal;
    auto far = [](const _Coordinate &c) { return Abs64(c.x) > COORD_LIMIT || Abs64(c.y) > COORD_LIMIT; };
    if (far(start) || far(goal)) {
        // No node of such a search lies on a map; its neighbours could not even be named.
        m_bFinished = 1;
        return false;
    }
    InitPool();
    if (m_Free.empty())
        return false;
    _NodeInfo *n = NewNode();
    n->G = 0;
    n->H = Heuristic(start);
    n->F = n->H + n->G;
    n->cell = start;
    n->parent = {-1, -1};
    Index(n);
    n->byState = NODE_OPEN;
    PushHeap(n);
    if (start == goal)
        ConstructPath(n);
    else
        FindPathByAStar();
    return m_bFinished && !m_Path.empty();
}

// The record still holds costs and coordinates from an earlier use, which the caller must
// overwrite. When the pool is empty the flag is set and the search carries on with the nodes
// already open.
AStarPathFinder::_NodeInfo *AStarPathFinder::NewNode() {
    if (m_Free.empty()) {
        m_bPoolExhausted = true;
        return nullptr;
    }
    const int i = m_Free.back();
    m_Free.pop_back();
    m_InUse.push_back(i);
    _NodeInfo *n = &m_Pool[i];
    n->nPoolIndex = i;
    n->nIndexSlot = -1;
    n->byState = NODE_NONE;
    return n;
}

// Octile distance: never above the cheapest step sequence, since every step costs at least
// its base cost.
int AStarPathFinder::Heuristic(const _Coordinate &c) const {
    // With 5 across and 2 down: 10 * 5 + 4 * 2 = 58, the same as two diagonals and three
    // straights. Two ends within COORD_LIMIT differ by at most 1 << 27 per axis, and 14 times that
    // still fits an int.
    const int dx = std::abs(m_Goal.x - c.x), dy = std::abs(m_Goal.y - c.y);
    return ASTAR_COST_STRAIGHT * std::max(dx, dy) + (ASTAR_COST_DIAGONAL - ASTAR_COST_STRAIGHT) * std::min(dx, dy);
}

// Each 8 x 8 block of coordinates owns 64 neighbouring slots, so a node's neighbours are
// looked up in memory already at hand.
uint32_t AStarPathFinder::IndexSlotOf(const _Coordinate &c) const {
    const uint32_t ux = uint32_t(c.x), uy = uint32_t(c.y);
    const uint64_t k = (uint64_t(ux >> 3) << 32) | (uy >> 3);
    // The top 15 bits of the product pick one of 32768 blocks. Cell (13, 10) has y & 7 = 2 and x &
    // 7 = 5, so its home is slot 2 * 8 + 5 = 21 of its block.
    const uint32_t block = static_cast<uint32_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - (INDEX_BITS - 6)));
    return (block << 6) | ((uy & 7) << 3) | (ux & 7);
}

AStarPathFinder::_NodeInfo *AStarPathFinder::Lookup(const _Coordinate &c) const {
    if (m_IndexTable.empty())
        return nullptr;
    for (uint32_t s = IndexSlotOf(c);; s = (s + 1) & m_uIndexMask) {
        const int i = m_IndexTable[s];
        if (i < 0)
            return nullptr;
        if (m_Pool[i].cell == c)
            return const_cast<_NodeInfo *>(&m_Pool[i]);
    }
}

const AStarPathFinder::_NodeInfo *AStarPathFinder::FindNode(const _Coordinate &c) const {
    return Lookup(c);
}

// Does not look for duplicates: a cell is added after Lookup failed, or into an empty index. The
// cell and nPoolIndex must be set before the call.
void AStarPathFinder::Index(_NodeInfo *n) {
    uint32_t s = IndexSlotOf(n->cell);
    while (m_IndexTable[s] >= 0)
        s = (s + 1) & m_uIndexMask;
    m_IndexTable[s] = n->nPoolIndex;
    n->nIndexSlot = static_cast<int>(s);
}

// Keeps n out of the array while parents with a larger F slide down, then writes it once.
// nHeapSlot follows each move, because ProcessNode uses it to find an open node in the heap again.
void AStarPathFinder::SiftUp(int nSlot) {
    _NodeInfo *n = m_Heap[nSlot];
    while (nSlot > 0) {
        const int parent = (nSlot - 1) / 2;
        if (!GreaterFScore(m_Heap[parent], n))
            break;
        m_Heap[nSlot] = m_Heap[parent];
        m_Heap[nSlot]->nHeapSlot = nSlot;
        nSlot = parent;
    }
    m_Heap[nSlot] = n;
    n->nHeapSlot = nSlot;
}

void AStarPathFinder::PushHeap(_NodeInfo *n) {
    m_Heap.push_back(n);
    SiftUp(static_cast<int>(m_Heap.size()) - 1);
}

AStarPathFinder::_NodeInfo *AStarPathFinder::GetMinFScoreNode() {
    const int nSize = static_cast<int>(m_Heap.size());
    if (nSize == 0)
        return nullptr;
    _NodeInfo *top = m_Heap[0];
    if (nSize > 1) {
        const int nLen = nSize - 1;
        _NodeInfo *moving = m_Heap[nLen];
        m_Heap[nLen] = top;
        int hole = 0;
        for (;;) {
            int child = 2 * hole + 1;
            if (child >= nLen)
                break;
            if (child + 1 < nLen && m_Heap[child + 1]->F < m_Heap[child]->F)
                ++child;
            // On equal F the child moves up and the refilled node sinks further. This tie rule
            // sets the order of expansion, and so which of several equal routes comes out.
            if (GreaterFScore(m_Heap[child], moving))
                break;
            m_Heap[hole] = m_Heap[child];
            m_Heap[hole]->nHeapSlot = hole;
            hole = child;
        }
        m_Heap[hole] = moving;
        moving->nHeapSlot = hole;
    }
    m_Heap.pop_back();
    top->nHeapSlot = -1;
    return top;
}

void AStarPathFinder::FindPathByAStar() {
    while (!m_bFinished) {
        _NodeInfo *n = GetMinFScoreNode();
        if (!n) {
            m_bFinished = 1;
            return;
        }
        // Has to come before the neighbours: ConstructPath follows closed parents, and n is the
        // parent of the nodes reached from here.
        n->byState = NODE_CLOSED;
        ++m_nExpansions;
        const int x = n->cell.x, y = n->cell.y;
        const _Coordinate around[8] = {{x - 1, y - 1}, {x, y - 1},     {x + 1, y - 1}, {x - 1, y},
                                       {x + 1, y},     {x - 1, y + 1}, {x, y + 1},     {x + 1, y + 1}};
        for (const _Coordinate &c : around) {
            ProcessNode(c, n);
            if (m_bFinished)
                break;
        }
    }
}

void AStarPathFinder::ProcessNode(const _Coordinate &c, _NodeInfo *p) {
    // The first expansion that touches the goal ends the search; other ways in are not compared,
    // so the route is not sure to be the cheapest. When the last step is refused, as for a blocked
    // goal, the route ends at p instead.
    if (c == m_Goal) {
        if (m_pCost(m_pMap, p->cell, c) == ASTAR_NO_STEP) {
            ConstructPath(p);
            return;
        }
        _NodeInfo *n = NewNode();
        if (!n)
            return;
        n->cell = c;
        n->parent = p->cell;
        ConstructPath(n);
        return;
    }
    // The closed test before the cost only saves the cost function's work: both refuse.
    _NodeInfo *n = Lookup(c);
    if (n && n->byState == NODE_CLOSED)
        return;
    const int cost = m_pCost(m_pMap, p->cell, c);
    if (cost == ASTAR_NO_STEP)
        return;
    const int g = p->G + cost;
    if (!n) {
        n = NewNode();
        if (!n)
            return;
        n->cell = c;
        n->parent = p->cell;
        n->H = Heuristic(c);
        n->G = g;
        n->F = n->H + n->G;
        Index(n);
        n->byState = NODE_OPEN;
        PushHeap(n);
        return;
    }
    // Here n is open. A smaller G lowers F, so moving the node up is enough to restore the heap
    // order.
    if (n->G > g) {
        n->G = g;
        n->F = g + n->H;
        n->parent = p->cell;
        SiftUp(n->nHeapSlot);
    }
}

// Writes the route from n back to the start by looking up each parent coordinate. n itself need
// not be indexed, since just its parent is looked up.
void AStarPathFinder::ConstructPath(_NodeInfo *n) {
    m_Path.push_back(n->cell);
    // The start has no parent, even when a node lies at the (-1, -1) its mark names. Parent
    // chains are acyclic; the bound only keeps a damaged one finite.
    for (size_t i = 0; i < m_InUse.size() && !(n->cell == m_Start); ++i) {
        _NodeInfo *p = Lookup(n->parent);
        if (!p || p->byState != NODE_CLOSED)
            break;
        n = p;
        m_Path.push_back(n->cell);
    }
    m_bFinished = 1;
}
