#pragma once

// The route points of the automatic walker written the plain way, as the reference for its
// tests and benchmark: from the character's nearest node, each next node is searched again
// from the start end of the path. Quadratic in the path length. Header-only.

#include <cstdlib>
#include <utility>
#include <vector>

#include "autoplay/astar_path_finder.h"

namespace testsupport {

inline bool OracleNextFirst(const std::vector<_Coordinate> &path, const _Coordinate &k, int &nCount,
                            _Coordinate &next) {
    nCount = 0;
    for (size_t i = path.size(); i-- > 0;) {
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

inline _Coordinate OracleNearest(const std::vector<_Coordinate> &path, const _Coordinate &k) {
    for (size_t i = path.size(); i-- > 0;)
        if (path[i] == k)
            return k;
    _Coordinate best = k;
    long long bestDist = -1;
    for (size_t i = path.size(); i-- > 0;) {
        const long long d =
            std::llabs(static_cast<long long>(path[i].x) - k.x) + std::llabs(static_cast<long long>(path[i].y) - k.y);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = path[i];
        }
    }
    return best;
}

// Route points for a character on node k, node size nSize.
inline void OracleWalkingPos(const std::vector<_Coordinate> &path, const _Coordinate &k, int nSize,
                             std::vector<std::pair<int, int>> &list) {
    list.clear();
    if (path.empty())
        return;
    _Coordinate cur = OracleNearest(path, k), next{0, 0};
    int nCount = 0;
    bool bMade = false;
    std::pair<int, int> last;
    while (OracleNextFirst(path, cur, nCount, next)) {
        last = {next.x * 32 * nSize, next.y * 32 * nSize};
        bMade = true;
        if (nCount % 5 == 0)
            list.push_back(last);
        cur = next;
    }
    if (bMade && nCount % 5 != 0)
        list.push_back(last);
}

} // namespace testsupport
