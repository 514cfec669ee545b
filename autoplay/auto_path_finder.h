#pragma once

// Walks the client player's character along an A* route on the current map: plans from the
// character's cell, then, once per core loop, runs it towards a point ahead on the path,
// cutting straight runs and free corners, notices when it stands still, plans again after
// repeated misses and reports the arrival. Coordinates handed in are obstacle cells (map
// units / 32). Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "autoplay/astar_path_finder.h"

class KNpc;

class AutoPathFinder {
public:
    enum enFindPathMode { FIND_PATH_WALKING = 0, FIND_PATH_REPLANNED = 1 };
    enum enFindPathFlag { FIND_PATH_FLAG_NONE = 0 };
    enum {
        NODE_SIZE_MIN = 1,
        NODE_SIZE_MAX = 3,
        SNAP_HALF_WINDOW = 8,   // the free-cell scan covers x - 8 .. x + 7, y - 8 .. y + 7
        EDGE_NEAR_CELLS = 8,    // the line halving stops within this many cells
        EDGE_HALVINGS_MAX = 64, // more than the bits of any distance
        STUCK_LOOPS = 5,        // more loops than this without moving is stuck
        STALLS_MAX = 10,        // more stalls than this on the target ends the walk
        MISSES_PER_REPLAN = 20,
        LOOK_AHEAD_MOVES = 32,
        STRAIGHT_STEPS_MAX = 128,
        ROUTE_POINT_EVERY = 5,
    };

    AutoPathFinder();

    // Plans a walk to cell (x, y); true when the search found a path. A request refused
    // before any search leaves the search finished without a path.
    bool GoTo(int x, int y, int nNodeSize, bool bNoSnap, int bArrivalMsg, bool bStopFirst);
    void Active();
    void StopAutoWalk();
    void ResetWalkProgress();
    void GetPath();
    bool IsFoundFinished() const { return m_Search.IsFinished(); }
    bool IsPathFound() const { return m_Search.IsFinished() && !m_Search.GetPath().empty(); }
    void SetMode(int nFindMode, int nFindFlag);
    void InitAStar() { m_Search.InitPool(); }
    // Back to the state at creation; the node pool is kept.
    void Restart();

    // The route points in map units, from the character's node towards the goal.
    void GetWalkingPos(std::vector<std::pair<int, int>> &list) const;
    // The same for the character standing on node k.
    void GetWalkingPos(std::vector<std::pair<int, int>> &list, const _Coordinate &k) const;

    bool GetNextCellInPath(const _Coordinate &k, _Coordinate &next) const;
    static bool GetNextFirstCellInPath(const std::vector<_Coordinate> &path, const _Coordinate &k, int &nCount,
                                       _Coordinate &next);
    static _Coordinate GetNearestPos(const std::vector<_Coordinate> &path, const _Coordinate &k);
    // A straight run from map point p to the map point of node n crosses only free cells.
    bool CanAdvanceDirectly(const _Coordinate &p, const _Coordinate &n) const;
    // The cell walk of that test between two map points of a one-cell node map.
    bool CanRunStraight(const _Coordinate &p, const _Coordinate &q) const;
    // Moves the blocked end b towards the free end a until it is free and near a blocked
    // point of the line.
    bool FindMapEdgePos(int nMapId, const ObstacleMapEntry *pMap, _Coordinate a, _Coordinate &b) const;

    // The character's node for its map position.
    _Coordinate NodeOf(const _Coordinate &p) const;
    _Coordinate MapPointOf(const _Coordinate &node) const;

    int m_nNodeSize = 1;
    _Coordinate m_Goal{0, 0};
    _Coordinate m_LastPos{-1, -1};
    _Coordinate m_Target{-1, -1};
    _Coordinate m_WalkPoint{-1, -1};
    uint32_t m_uHandledLoop = 0;
    uint32_t m_uLastMoveLoop = 0;
    uint8_t m_bHandled = 0;
    AStarCostFunc m_CostFuncs[4] = {nullptr, GetCostInUnarySearch, GetCostInBinarySearch, GetCostInTernarySearch};
    AStarMapPosFunc m_MapPosFuncs[4] = {nullptr, GetNewMapPosInUnarySearch, GetNewMapPosInBinarySearch,
                                        GetNewMapPosInTernarySearch};
    std::vector<_Coordinate> m_Path; // goal first
    AStarPathFinder m_Search;
    int m_nMissCount = 0;
    int m_nStallCount = 0;
    int m_bArrivalMsg = 0;
    int m_nFindMode = FIND_PATH_WALKING;
    int m_nFindFlag = FIND_PATH_FLAG_NONE;

private:
    KNpc *OwnNpc() const;
    const ObstacleMapEntry *CurrentMap() const;
    void Arrival();
    void Stuck(KNpc &npc, const _Coordinate &p, const _Coordinate &k, bool bStuck, uint32_t uLoop);
    void Shortcut(KNpc &npc, const _Coordinate &p, bool bStuck, uint32_t uLoop);
    void RunTo(KNpc &npc, const _Coordinate &n, const _Coordinate &p, const _Coordinate &k, bool bStuck,
               uint32_t uLoop);
    // GoTo's refusal before a search.
    bool Refuse();
};
