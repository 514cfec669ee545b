/*
 * Builds obstacle maps cell by cell, stores them as a cache picture and searches them with a
 * reference A*. The cells lie row by row in one vector, 0 for free and nonzero for blocked. The
 * editing helpers write through SetObstacleCell, which takes coordinates that include the map's
 * origin. TextbookAStar reads no cells itself: passability and step cost both come from the cost
 * function it is given.
 */
#include "support/obstacle_maps.h"

#include <algorithm>
#include <cstdlib>
#include <queue>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "support/map_writer.h"

namespace testsupport {

namespace {

// Packs x into the high and y into the low 32 bits. Going through uint32_t keeps the sign of a
// negative y out of x's half: (-1, 2) becomes 0xFFFFFFFF00000002.
uint64_t Key(const _Coordinate &c) {
    return (uint64_t(uint32_t(c.x)) << 32) | uint32_t(c.y);
}

// The cost of crossing an empty grid at 10 per straight and 14 per diagonal step: dx 5 and dy 3
// give 50 + 12 = 62, which is three diagonals and two straights. Widening before the subtraction
// avoids int overflow.
int64_t Octile(const _Coordinate &a, const _Coordinate &b) {
    const int64_t dx = std::llabs(int64_t(a.x) - b.x), dy = std::llabs(int64_t(a.y) - b.y);
    return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
}

} // namespace

ObstacleMapEntry ObstacleMapFromRows(const std::vector<std::string> &rows, int nOriginX, int nOriginY) {
    ObstacleMapEntry e;
    e.nHeight = static_cast<int>(rows.size());
    e.nWidth = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    e.nOriginX = nOriginX;
    e.nOriginY = nOriginY;
    // The first row sets the width. Starting all blocked means a shorter later row ends in wall,
    // while a longer one is cut off.
    e.cells.assign(size_t(e.nWidth) * e.nHeight, OBSTACLE_BLOCKED);
    for (int y = 0; y < e.nHeight; ++y)
        for (int x = 0; x < e.nWidth && x < static_cast<int>(rows[y].size()); ++x)
            e.cells[size_t(y) * e.nWidth + x] = rows[y][x] == '.' ? 0 : OBSTACLE_BLOCKED;
    return e;
}

ObstacleMapEntry OpenObstacleMap(int nWidth, int nHeight) {
    ObstacleMapEntry e;
    e.nWidth = nWidth;
    e.nHeight = nHeight;
    e.cells.assign(size_t(nWidth) * nHeight, 0);
    return e;
}

ObstacleMapEntry RandomObstacleMap(int nWidth, int nHeight, int nPercent, uint32_t uSeed) {
    ObstacleMapEntry e = OpenObstacleMap(nWidth, nHeight);
    std::mt19937 rng(uSeed);
    // Takes one draw per cell, so a seed and size fix the map; 0 percent blocks nothing and 100
    // blocks everything.
    for (auto &c : e.cells)
        c = rng() % 100 < static_cast<uint32_t>(nPercent) ? OBSTACLE_BLOCKED : 0;
    return e;
}

ObstacleMapEntry MazeObstacleMap(int nWidth, int nHeight, uint32_t uSeed) {
    ObstacleMapEntry e = OpenObstacleMap(nWidth, nHeight);
    std::fill(e.cells.begin(), e.cells.end(), static_cast<unsigned char>(OBSTACLE_BLOCKED));
    // The first room at (1, 1) needs wall on both sides, so a smaller map stays solid.
    if (nWidth < 3 || nHeight < 3)
        return e;
    std::mt19937 rng(uSeed);
    std::vector<_Coordinate> stack{{1, 1}};
    SetObstacleCell(e, 1, 1, 0);
    // Steps of two jump over the wall between rooms and keep both coordinates odd.
    const int dirs[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    while (!stack.empty()) {
        const _Coordinate c = stack.back();
        int open[4], n = 0;
        for (int d = 0; d < 4; ++d) {
            const int x = c.x + dirs[d][0], y = c.y + dirs[d][1];
            // A candidate must lie inside the border and still be wall, meaning not visited yet.
            // With width 8 the last room column is 5, so columns 6 and 7 stay solid.
            if (x > 0 && y > 0 && x < nWidth - 1 && y < nHeight - 1 && e.cells[size_t(y) * nWidth + x])
                open[n++] = d;
        }
        if (!n) {
            stack.pop_back();
            continue;
        }
        const int d = open[rng() % n];
        // Opens the wall cell first, then the room: from (1, 1) going right, (2, 1) and (3, 1).
        // Since only unvisited rooms are joined, no loops arise.
        SetObstacleCell(e, c.x + dirs[d][0] / 2, c.y + dirs[d][1] / 2, 0);
        SetObstacleCell(e, c.x + dirs[d][0], c.y + dirs[d][1], 0);
        stack.push_back({c.x + dirs[d][0], c.y + dirs[d][1]});
    }
    return e;
}

// Coordinates outside the map are ignored, so RingAround and ClearAround can be used at an edge
// and are simply clipped.
void SetObstacleCell(ObstacleMapEntry &map, int x, int y, unsigned char value) {
    const int64_t lx = int64_t(x) - map.nOriginX, ly = int64_t(y) - map.nOriginY;
    if (lx < 0 || ly < 0 || lx >= map.nWidth || ly >= map.nHeight)
        return;
    const size_t i = size_t(ly * map.nWidth + lx);
    if (i < map.cells.size())
        map.cells[i] = value;
}

void RingAround(ObstacleMapEntry &map, int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (std::max(std::abs(dx), std::abs(dy)) == 2)
                SetObstacleCell(map, x + dx, y + dy, OBSTACLE_BLOCKED);
}

void ClearAround(ObstacleMapEntry &map, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            SetObstacleCell(map, x + dx, y + dy, 0);
}

Bytes ObstacleMapPicture(const ObstacleMapEntry &map) {
    CacheBmpSpec s;
    // The picture header counts its origin in regions of 16 x 32 cells: (80, 224) is stored as (5,
    // 7), and a remainder would be lost.
    s.originX = static_cast<uint16_t>(map.nOriginX / 16);
    s.originY = static_cast<uint16_t>(map.nOriginY / 32);
    s.width = map.nWidth;
    s.height = map.nHeight;
    s.coloursUsed = 2;
    s.palette = {0x000000, 0xFF0000};
    s.indexes.resize(map.cells.size());
    for (size_t i = 0; i < map.cells.size(); ++i)
        s.indexes[i] = map.cells[i] ? 1 : 0;
    return CacheBmp(s);
}

bool WriteObstacleMapCache(const std::string &root, int nMapId, const std::string &folder,
                           const ObstacleMapEntry &map) {
    // Ids up to 99 name the picture by number, so 5 gives "5.bmp"; from 100 on the folder name is
    // used.
    const std::string name = nMapId > 99 ? folder : std::to_string(nMapId);
    return WriteMapList(root, {{nMapId, folder, folder}}) &&
           WriteLogical(root, "\\Spr\\mapcache\\" + name + ".bmp", ObstacleMapPicture(map));
}

// A null map or cost function gives -1, the same as an unreachable goal. Start equal to goal costs
// 0. No bounds are checked here, so the cost function must refuse steps off the map, or a search
// for an unreachable goal would not end.
int64_t TextbookAStar(const ObstacleMapEntry *pMap, AStarCostFunc pCost, _Coordinate start, _Coordinate goal) {
    if (!pMap || !pCost)
        return -1;
    using Entry = std::pair<int64_t, uint64_t>; // f, key
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    std::unordered_map<uint64_t, int64_t> g;
    std::unordered_map<uint64_t, uint64_t> parent;
    std::unordered_set<uint64_t> closed;
    g[Key(start)] = 0;
    open.push({Octile(start, goal), Key(start)});
    while (!open.empty()) {
        const uint64_t k = open.top().second;
        open.pop();
        if (!closed.insert(k).second)
            continue; // a stale entry
        const _Coordinate c{int(int32_t(uint32_t(k >> 32))), int(int32_t(uint32_t(k)))};
        const int64_t gc = g[k];
        if (c == goal)
            return gc;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy)
                    continue;
                const _Coordinate n{c.x + dx, c.y + dy};
                const uint64_t nk = Key(n);
                // Closed cells are never reopened, so the result is the cheapest cost only if no
                // step costs less than the 10 and 14 that Octile assumes.
                if (closed.count(nk))
                    continue;
                // A negative cost means the step is not allowed.
                const int cost = pCost(pMap, c, n);
                if (cost < 0)
                    continue;
                auto it = g.find(nk);
                if (it == g.end() || gc + cost < it->second) {
                    g[nk] = gc + cost;
                    parent[nk] = k;
                    open.push({gc + cost + Octile(n, goal), nk});
                }
            }
    }
    return -1;
}

} // namespace testsupport
