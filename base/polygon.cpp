/*
 * Builds, edits and queries a small convex polygon held as a vertex array and a count. Adding a
 * vertex keeps the outline turning one way, and the point test relies on that: it only compares on
 * which side of each edge the point lies. Slots past the count are kept at zero.
 */
#include "base/polygon.h"

// Products are taken in 64 bits: map coordinates of distant points overflow int.

void KPolygon::Clear() {
    m_nVertex = 0;
    for (auto &p : m_Pos)
        p = POINT{0, 0};
}

bool KPolygon::IsConvex(int nCount) const {
    int sign = 0;
    for (int i = 0; i < nCount; ++i) {
        const POINT &cur = m_Pos[i];
        const POINT &prev = m_Pos[(i + nCount - 1) % nCount];
        const POINT &next = m_Pos[(i + 1) % nCount];
        // Cross product of the two edges at cur; its sign is the turning direction. For (0,0),
        // (10,0), (10,10) the turn at (10,0) is 0 * 0 - 10 * -10 = 100. Zero means a straight run
        // or a repeated point and decides nothing.
        int64_t turn = (int64_t(next.x) - cur.x) * (int64_t(prev.y) - cur.y) -
                       (int64_t(next.y) - cur.y) * (int64_t(prev.x) - cur.x);
        if (turn == 0)
            continue;
        int s = turn > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

int KPolygon::AddPointToVertex(int x, int y) {
    if (m_nVertex >= MAX_VERTEX)
        return 0;
    m_Pos[m_nVertex] = POINT{x, y};
    // Up to three points cannot turn both ways, so the test starts with the fourth.
    if (m_nVertex < 3) {
        ++m_nVertex;
        return 1;
    }
    // The candidate already sits in its slot, so the count passed is one more than the stored one;
    // a refusal wipes the slot again.
    if (!IsConvex(m_nVertex + 1)) {
        m_Pos[m_nVertex] = POINT{0, 0};
        return 0;
    }
    ++m_nVertex;
    return 1;
}

int KPolygon::RemoveIndexVertex(int nIndex) {
    // A polygon is never cut below three vertices.
    if (m_nVertex < 4 || nIndex < 0 || nIndex >= m_nVertex)
        return 0;
    for (int i = nIndex; i < m_nVertex - 1; ++i)
        m_Pos[i] = m_Pos[i + 1];
    --m_nVertex;
    m_Pos[m_nVertex] = POINT{0, 0};
    return 1;
}

int KPolygon::GetIndexVertex(int nIndex, POINT *pPoint) const {
    if (nIndex < 0 || nIndex >= m_nVertex || !pPoint)
        return 0;
    *pPoint = m_Pos[nIndex];
    return 1;
}

int KPolygon::GetNearVertex(POINT pt) const {
    int best = 0;
    uint64_t bestDist = 0;
    for (int i = 0; i < m_nVertex; ++i) {
        int64_t dx = int64_t(m_Pos[i].x) - pt.x;
        int64_t dy = int64_t(m_Pos[i].y) - pt.y;
        uint64_t d = uint64_t(dx * dx) + uint64_t(dy * dy);
        // On equal distance the lower index stays. An empty polygon also gives 0.
        if (i == 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return best;
}

int KPolygon::GetLeftVertex() const {
    if (m_nVertex < 2)
        return 0;
    int best = 0;
    for (int i = 1; i < m_nVertex; ++i)
        if (m_Pos[i].x < m_Pos[best].x)
            best = i;
    return best;
}

int KPolygon::GetRightVertex() const {
    if (m_nVertex < 2)
        return 0;
    int best = 0;
    for (int i = 1; i < m_nVertex; ++i)
        if (m_Pos[i].x > m_Pos[best].x)
            best = i;
    return best;
}

int KPolygon::GetCenterPos(POINT *pPoint) const {
    if (!pPoint)
        return m_nVertex;
    if (m_nVertex == 0) {
        *pPoint = POINT{0, 0};
        return 0;
    }
    // The mean of the vertices, not the centre of the area. Division drops the fraction towards
    // zero: a sum of -7 over 4 gives -1.
    int64_t sx = 0;
    int64_t sy = 0;
    for (int i = 0; i < m_nVertex; ++i) {
        sx += m_Pos[i].x;
        sy += m_Pos[i].y;
    }
    *pPoint = POINT{static_cast<int>(sx / m_nVertex), static_cast<int>(sy / m_nVertex)};
    return m_nVertex;
}

// Renumbers the vertices so that nStart becomes index 0; negative values count from the end. With
// four vertices, -1 gives the order 3, 0, 1, 2.
void KPolygon::LoopVertex(int nStart) {
    if (m_nVertex == 0 || nStart > m_nVertex || nStart < -m_nVertex)
        return;
    if (nStart < 0)
        nStart += m_nVertex;
    POINT old[MAX_VERTEX];
    for (int i = 0; i < m_nVertex; ++i)
        old[i] = m_Pos[i];
    for (int k = 0; k < m_nVertex; ++k)
        m_Pos[k] = old[(nStart + k) % m_nVertex];
}

int KPolygon::ShiftVertex(int nDir, int nDistance) {
    // Direction 0 is +y, 2 is -x, 4 is -y and 6 is +x. Diagonals move the full distance on both
    // axes: direction 1 by 5 adds (-5, +5).
    static const int kDx[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    static const int kDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    if (nDir < 0 || nDir > 7)
        return 0;
    for (int i = 0; i < m_nVertex; ++i) {
        // Added as unsigned, because signed overflow would be undefined.
        m_Pos[i].x = static_cast<int>(static_cast<uint32_t>(m_Pos[i].x) + static_cast<uint32_t>(int64_t(kDx[nDir]) * nDistance));
        m_Pos[i].y = static_cast<int>(static_cast<uint32_t>(m_Pos[i].y) + static_cast<uint32_t>(int64_t(kDy[nDir]) * nDistance));
    }
    return 1;
}

bool KPolygon::IsPointInPolygon(int x, int y) const {
    if (m_nVertex < 2)
        return true;
    int sign = 0;
    for (int i = 0; i < m_nVertex; ++i) {
        const POINT &a = m_Pos[i];
        const POINT &b = m_Pos[(i + 1) % m_nVertex];
        int64_t ax = int64_t(a.x) - x, ay = int64_t(a.y) - y;
        int64_t bx = int64_t(b.x) - x, by = int64_t(b.y) - y;
        // The sign tells the side of edge a-b the point is on. Zero is skipped, so border points
        // count as inside. With two vertices the edge is walked both ways with opposite signs, so
        // only points on their line pass.
        int64_t c = ax * by - bx * ay;
        if (c == 0)
            continue;
        int s = c > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}
