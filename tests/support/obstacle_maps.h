#pragma once

// Obstacle bitmaps for the path finder's tests and benchmarks: maps from text rows, large
// open, random and maze maps, rings and cleared blocks; the same bitmap as the cache picture
// the obstacle map manager loads; and a plain textbook A* to compare search costs with.

#include <cstdint>
#include <string>
#include <vector>

#include "autoplay/astar_path_finder.h"
#include "core/world/map_obstacle.h"
#include "support/region_writer.h"

namespace testsupport {

// '.' free, any other character blocked (255); rows from the top.
ObstacleMapEntry ObstacleMapFromRows(const std::vector<std::string> &rows, int nOriginX = 0, int nOriginY = 0);
ObstacleMapEntry OpenObstacleMap(int nWidth = 512, int nHeight = 512);
// Row by row, a cell is blocked when its draw of std::mt19937(seed) modulo 100 is below the
// percentage.
ObstacleMapEntry RandomObstacleMap(int nWidth, int nHeight, int nPercent, uint32_t uSeed);
// A perfect maze: the odd cells are rooms, carved depth first from (1, 1) in a seeded order;
// everything else is wall.
ObstacleMapEntry MazeObstacleMap(int nWidth, int nHeight, uint32_t uSeed);
void SetObstacleCell(ObstacleMapEntry &map, int x, int y, unsigned char value);
// Blocks the 16 cells at Chebyshev distance 2 around (x, y).
void RingAround(ObstacleMapEntry &map, int x, int y);
// Frees the 3 x 3 block around (x, y).
void ClearAround(ObstacleMapEntry &map, int x, int y);

// The map as an obstacle cache picture (palette 0 free, 1 blocked); its origin must lie on a
// region corner (x a multiple of 16, y of 32).
Bytes ObstacleMapPicture(const ObstacleMapEntry &map);
// Writes "\settings\MapList.ini" with the map and its cache picture under root, so that
// KMapObstacleMgr::LoadMapObstacleBitmap (nMapId) reads it back.
bool WriteObstacleMapCache(const std::string &root, int nMapId, const std::string &folder, const ObstacleMapEntry &map);

// The textbook search: a priority queue with lazy deletion, g-scores and parents in hash maps,
// a hash-set closed list, the goal tested when popped, the octile heuristic and the given cost
// function. The cost of the cheapest path, or -1.
int64_t TextbookAStar(const ObstacleMapEntry *pMap, AStarCostFunc pCost, _Coordinate start, _Coordinate goal);

} // namespace testsupport
