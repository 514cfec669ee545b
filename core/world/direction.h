#pragma once

#include <cmath>
#include <cstdint>

// Unit vectors of the 64 movement directions at scale 1024: direction 0 points to +y, 16 to
// -x, 32 to -y and 48 to +x. g_nSin[d] = round(1024 cos(2 pi d / 64)) and
// g_nCos[d] = round(-1024 sin(2 pi d / 64)), half away from zero, so g_nCos[d] = g_nSin[(d + 16) & 63].
// Fixed tables, so that no floating point runs and every build moves the same way.
inline constexpr int g_nSin[64] = {
    1024,  1019,  1004,  980,  946,  903,  851,  792,  724,  650,  569,  483,  392,  297,  200,   100,
    0,     -100,  -200,  -297, -392, -483, -569, -650, -724, -792, -851, -903, -946, -980, -1004, -1019,
    -1024, -1019, -1004, -980, -946, -903, -851, -792, -724, -650, -569, -483, -392, -297, -200,  -100,
    0,     100,   200,   297,  392,  483,  569,  650,  724,  792,  851,  903,  946,  980,  1004,  1019,
};

inline constexpr int g_nCos[64] = {
    0,     -100,  -200,  -297, -392, -483, -569, -650, -724, -792, -851, -903, -946, -980, -1004, -1019,
    -1024, -1019, -1004, -980, -946, -903, -851, -792, -724, -650, -569, -483, -392, -297, -200,  -100,
    0,     100,   200,   297,  392,  483,  569,  650,  724,  792,  851,  903,  946,  980,  1004,  1019,
    1024,  1019,  1004,  980,  946,  903,  851,  792,  724,  650,  569,  483,  392,  297,  200,   100,
};

namespace direction_detail {
constexpr bool TablesAgree() {
    for (int d = 0; d < 64; ++d)
        if (g_nCos[d] != g_nSin[(d + 16) & 63] || g_nSin[(64 - d) & 63] != g_nSin[d] ||
            g_nSin[(32 - d) & 63] != -g_nSin[d])
            return false;
    for (int d = 0; d < 32; ++d)
        if (g_nSin[d] <= g_nSin[d + 1])
            return false;
    return true;
}
static_assert(TablesAgree(), "direction tables out of step");
} // namespace direction_detail

// The direction 0..63 of the vector (dx, dy), -1 for a zero vector. The length is taken in
// single precision and truncated, so (1, 1) points along +y; the nearer table entry wins and
// a tie keeps the lower one.
inline int g_GetDirIndex(int nDx, int nDy) {
    if (nDx == 0 && nDy == 0)
        return -1;
    const double fSquare = double(nDx) * nDx + double(nDy) * nDy;
    const int64_t nLen = static_cast<int64_t>(std::sqrt(static_cast<float>(fSquare)));
    if (nLen <= 0)
        return -1;
    const int64_t s = int64_t(nDy) * 1024 / nLen;
    // First i in 0..31 with g_nSin[i] < s; the table strictly decreases.
    int lo = 0, hi = 32;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (g_nSin[mid] < s)
            hi = mid;
        else
            lo = mid + 1;
    }
    int d = lo < 32 ? lo - 1 : 31;
    if (d < 0)
        d = 0;
    if (s != g_nSin[d] && d < 32 && s - g_nSin[d + 1] < g_nSin[d] - s)
        ++d;
    if (d != 0 && nDx >= 0)
        d = 64 - d;
    return d;
}
