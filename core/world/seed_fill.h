#pragma once

// Scan-line seed fill over a two-dimensional array of fixed-size elements. One instance
// serves the process (main thread only); its node pool only grows.

#include <cstddef>
#include <vector>

class CSeedFill {
public:
    enum { POOL_GROW = 2000, ELEMENT_MAX = 16 };

    static CSeedFill &Instance();

    // The array is width x height elements of nElemSize bytes, row by row.
    bool SetRegion(void *pArray, int nWidth, int nHeight, const void *pBoundary, int nElemSize);
    bool Fill(int x, int y, const void *pFill, bool bDrawBorder);
    // Fill, then cells of the fill colour become 0 and every other cell the boundary colour.
    bool ReverseFill(int x, int y, const void *pFill, bool bDrawBorder);
    bool ScanLine(int nLeft, int y, int nRight, bool bDown);

    size_t PoolSize() const { return m_Nodes.size(); }

private:
    struct Node {
        int x, y;
        int next; // -1 ends a list
    };
    unsigned char *Cell(int x, int y) const { return m_pArray + (static_cast<size_t>(y) * m_nWidth + x) * m_nElemSize; }
    bool Is(int x, int y, const unsigned char *pColour) const;
    void Paint(int x, int y, const unsigned char *pColour);
    bool Push(int x, int y);
    bool Pop(int &x, int &y);

    unsigned char *m_pArray = nullptr;
    int m_nWidth = 0, m_nHeight = 0, m_nElemSize = 0;
    unsigned char m_Boundary[ELEMENT_MAX] = {};
    unsigned char m_Fill[ELEMENT_MAX] = {};
    int m_nTop = -1;  // the span stack, linked through the nodes in use
    int m_nFree = -1; // the free list
    std::vector<Node> m_Nodes;
};
