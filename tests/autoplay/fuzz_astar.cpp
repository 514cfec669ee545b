// Searches on maps of up to 64 x 64 cells. Input: width and height (1..64), node size (1..3),
// start x, start y, goal x, goal y (signed bytes, so they may lie off the map), then one bit
// per cell, rows from the top (missing bits are free). The path must step between
// neighbours, cross only free nodes apart from the start and end at the start; towards a
// free goal whose 8 neighbours are free its cost must equal the textbook search's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "autoplay/astar_path_finder.h"
#include "support/obstacle_maps.h"

namespace {

AStarPathFinder &Finder() {
    static AStarPathFinder *s_pFinder = new AStarPathFinder;
    return *s_pFinder;
}

bool NodeFree(const ObstacleMapEntry &map, int nSize, const _Coordinate &c) {
    if (nSize == 1)
        return g_ObstacleCell(&map, c.x, c.y) == 0;
    return (nSize == 2 ? GetObstacleInBinarySearch(&map, c.x, c.y) : GetObstacleInTernarySearch(&map, c.x, c.y)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    if (nSize < 7)
        return 0;
    const int w = 1 + pData[0] % 64, h = 1 + pData[1] % 64, nNode = 1 + pData[2] % 3;
    const _Coordinate start{static_cast<int8_t>(pData[3]), static_cast<int8_t>(pData[4])};
    const _Coordinate goal{static_cast<int8_t>(pData[5]), static_cast<int8_t>(pData[6])};
    ObstacleMapEntry map = testsupport::OpenObstacleMap(w, h);
    for (int i = 0; i < w * h; ++i) {
        const size_t at = 7 + size_t(i) / 8;
        if (at < nSize && (pData[at] >> (i % 8)) & 1)
            map.cells[size_t(i)] = OBSTACLE_BLOCKED;
    }
    const AStarCostFunc cost = nNode == 1   ? GetCostInUnarySearch
                               : nNode == 2 ? GetCostInBinarySearch
                                            : GetCostInTernarySearch;
    AStarPathFinder &f = Finder();
    const bool found = f.FindPath(&map, cost, start, goal);
    const std::vector<_Coordinate> &p = f.GetPath();
    if (!f.IsFinished() || found != !p.empty())
        abort();
    if (!found)
        return 0;
    if (!(p.back() == start))
        abort();
    int64_t sum = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const int64_t dx = std::llabs(int64_t(p[i].x) - p[i + 1].x), dy = std::llabs(int64_t(p[i].y) - p[i + 1].y);
        if (dx > 1 || dy > 1 || (dx == 0 && dy == 0) || !NodeFree(map, nNode, p[i]))
            abort();
        const int c = cost(&map, p[i + 1], p[i]);
        if (c < 0)
            abort();
        sum += c;
    }
    bool bOpenGoal = NodeFree(map, nNode, goal);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            bOpenGoal = bOpenGoal && NodeFree(map, nNode, {goal.x + dx, goal.y + dy});
    if (bOpenGoal && sum != testsupport::TextbookAStar(&map, cost, start, goal))
        abort();
    return 0;
}
