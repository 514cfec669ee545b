#pragma once

// A* on one map's obstacle bitmap. A node is one 32 x 32 cell, or a block of 2 x 2 or 3 x 3
// cells; the caller picks the node size by the cost function it hands in. A search runs to
// its end inside FindPath; its result stays readable until the next search. Main thread only.

#include <cstdint>
#include <vector>

#include "core/world/map_obstacle.h"

struct _Coordinate {
    int x;
    int y;
};
inline bool operator==(const _Coordinate &a, const _Coordinate &b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const _Coordinate &a, const _Coordinate &b) {
    return !(a == b);
}

// The step cost from one node to a neighbour; ASTAR_NO_STEP when the step is not allowed.
using AStarCostFunc = int (*)(const ObstacleMapEntry *pMap, const _Coordinate &from, const _Coordinate &to);
// A path node to the map point the walker runs to; the reference coordinate is not used.
using AStarMapPosFunc = void (*)(const _Coordinate &ref, const _Coordinate &node, _Coordinate &pos);

enum {
    ASTAR_NO_STEP = -1,
    ASTAR_COST_STRAIGHT = 10,
    ASTAR_COST_DIAGONAL = 14,
    OBSTACLE_CELL_SIZE = 32, // map units per cell side
};

// The byte of cell (x, y); OBSTACLE_BLOCKED outside the rectangle or beyond the cell vector.
int g_ObstacleCell(const ObstacleMapEntry *pMap, int64_t x, int64_t y);
// True when cell (x, y) lies inside the map's rectangle.
bool g_ObstacleInside(const ObstacleMapEntry *pMap, int64_t x, int64_t y);

// The OR of the 4 cells of a 2 x 2 node, or of the 9 cells of a 3 x 3 node.
int GetObstacleInBinarySearch(const ObstacleMapEntry *pMap, int x, int y);
int GetObstacleInTernarySearch(const ObstacleMapEntry *pMap, int x, int y);

int GetCostInUnarySearch(const ObstacleMapEntry *pMap, const _Coordinate &from, const _Coordinate &to);
int GetCostInBinarySearch(const ObstacleMapEntry *pMap, const _Coordinate &from, const _Coordinate &to);
int GetCostInTernarySearch(const ObstacleMapEntry *pMap, const _Coordinate &from, const _Coordinate &to);

void GetNewMapPosInUnarySearch(const _Coordinate &ref, const _Coordinate &node, _Coordinate &pos);
void GetNewMapPosInBinarySearch(const _Coordinate &ref, const _Coordinate &node, _Coordinate &pos);
void GetNewMapPosInTernarySearch(const _Coordinate &ref, const _Coordinate &node, _Coordinate &pos);

class AStarPathFinder {
public:
    enum {
        NODE_POOL_SIZE = 800000,
        RESERVE_ENTRIES = 512,
        // Coordinates beyond this magnitude are refused, so neighbour and block arithmetic
        // stays inside int.
        COORD_LIMIT = 1 << 26,
    };

    struct _NodeInfo {
        int F; // G + H, the heap key
        int H; // octile distance to the goal
        int G; // cost from the start along the parent chain
        _Coordinate cell;
        _Coordinate parent; // (-1, -1) for the start
        int nPoolIndex;
        int nHeapSlot;   // its slot in the open heap while open
        int nIndexSlot;  // its slot in the coordinate index, -1 when not indexed
        uint8_t byState; // NODE_NONE, NODE_OPEN or NODE_CLOSED
    };
    enum { NODE_NONE = 0, NODE_OPEN = 1, NODE_CLOSED = 2 };

    AStarPathFinder();
    ~AStarPathFinder();
    AStarPathFinder(const AStarPathFinder &) = delete;
    AStarPathFinder &operator=(const AStarPathFinder &) = delete;

    // True when the search finished with a non-empty path (goal first, start last).
    bool FindPath(const ObstacleMapEntry *pMap, AStarCostFunc pCost, _Coordinate start, _Coordinate goal);
    void Clear();
    // Makes the node pool and the coordinate index when they are not there yet.
    void InitPool();
    bool HasPool() const { return !m_Pool.empty(); }
    // A request refused before any search: finished, no path.
    void FinishEmpty();

    bool IsFinished() const { return m_bFinished != 0; }
    const std::vector<_Coordinate> &GetPath() const { return m_Path; }
    // The last search wanted a node while every pool record was in use: a "no path" that
    // may only mean "too far".
    bool IsPoolExhausted() const { return m_bPoolExhausted; }
    // Nodes taken off the heap, and pool records used, by the last search.
    int GetExpansions() const { return m_nExpansions; }
    int GetNodesMade() const { return static_cast<int>(m_InUse.size()); }
    // The F, G and H of the node at a coordinate of the last search, when it has one.
    const _NodeInfo *FindNode(const _Coordinate &c) const;

    static bool GreaterFScore(const _NodeInfo *a, const _NodeInfo *b) { return a->F > b->F; }

private:
    void FindPathByAStar();
    void ProcessNode(const _Coordinate &c, _NodeInfo *p);
    _NodeInfo *GetMinFScoreNode();
    void ConstructPath(_NodeInfo *n);
    _NodeInfo *NewNode();
    void PushHeap(_NodeInfo *n);
    void SiftUp(int nSlot);
    int Heuristic(const _Coordinate &c) const;
    uint32_t IndexSlotOf(const _Coordinate &c) const;
    _NodeInfo *Lookup(const _Coordinate &c) const;
    void Index(_NodeInfo *n);

    std::vector<_NodeInfo> m_Pool;
    std::vector<int> m_Free;  // ascending when made; a new node takes the last
    std::vector<int> m_InUse; // in the order taken
    const ObstacleMapEntry *m_pMap = nullptr;
    AStarCostFunc m_pCost = nullptr;
    _Coordinate m_Start{0, 0};
    _Coordinate m_Goal{0, 0};
    uint8_t m_bFinished = 0;
    bool m_bPoolExhausted = false;
    int m_nExpansions = 0;
    std::vector<_NodeInfo *> m_Heap;
    // The open and closed sets: one open-addressing index from coordinate to pool record
    // (the record's state tells open from closed), sized for the whole pool.
    std::vector<int> m_IndexTable; // pool indexes, -1 for an empty slot
    uint32_t m_uIndexMask = 0;
    std::vector<_Coordinate> m_Path;
};
