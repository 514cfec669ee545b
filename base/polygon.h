/*
 * Declares an integer point and a polygon that stores its vertices in place, without heap memory.
 */
#pragma once

#include <cstdint>

struct POINT {
    int x;
    int y;
};

// Convex polygon of at most eight integer vertices, in either winding.
class KPolygon {
public:
    enum { MAX_VERTEX = 8 };

    KPolygon() { Clear(); }
    void Clear();

    int AddPointToVertex(POINT pt) { return AddPointToVertex(pt.x, pt.y); }
    // Returns 1 when the vertex was taken, 0 when the polygon is full or would stop being convex.
    int AddPointToVertex(int x, int y);
    int RemoveIndexVertex(int nIndex);
    int GetIndexVertex(int nIndex, POINT *pPoint) const;
    // Returns an index, so 0 is a valid answer here and not a failure.
    int GetNearVertex(POINT pt) const;
    int GetLeftVertex() const;
    int GetRightVertex() const;
    int GetCenterPos(POINT *pPoint) const;
    void LoopVertex(int nStart);
    int ShiftVertex(int nDir, int nDistance);
    bool IsPointInPolygon(POINT pt) const { return IsPointInPolygon(pt.x, pt.y); }
    bool IsPointInPolygon(int x, int y) const;
    int GetVertexNumber() const { return m_nVertex; }

private:
    bool IsConvex(int nCount) const;

    // Only the first m_nVertex entries of m_Pos are vertices.
    int m_nVertex;
    POINT m_Pos[MAX_VERTEX];
};
