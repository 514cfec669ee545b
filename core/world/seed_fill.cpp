/*
 * Paints the connected area around a start cell, stopping at cells of the boundary colour.
 * SetRegion must succeed first, since Fill works on the array and boundary stored there. Fill pops
 * a seed cell, paints its whole row span, and ScanLine pushes new seeds from the rows below and
 * above until the stack is empty. The stack and the free list are threaded through one node vector
 * by index, so growing the vector breaks no link.
 */
#include "core/world/seed_fill.h"

#include <cstring>
#include <new>

CSeedFill &CSeedFill::Instance() {
    static CSeedFill s_Fill;
    return s_Fill;
}

// Keeps the array by pointer but copies the boundary colour, so the array must outlive later
// fills. A refused call leaves the previous region in force.
bool CSeedFill::SetRegion(void *pArray, int nWidth, int nHeight, const void *pBoundary, int nElemSize) {
    if (!pArray || !pBoundary || nWidth <= 0 || nHeight <= 0 || nElemSize <= 0 || nElemSize > ELEMENT_MAX)
        return false;
    m_pArray = static_cast<unsigned char *>(pArray);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nElemSize = nElemSize;
    memcpy(m_Boundary, pBoundary, static_cast<size_t>(nElemSize));
    return true;
}

bool CSeedFill::Is(int x, int y, const unsigned char *pColour) const {
    return memcmp(Cell(x, y), pColour, static_cast<size_t>(m_nElemSize)) == 0;
}

void CSeedFill::Paint(int x, int y, const unsigned char *pColour) {
    memcpy(Cell(x, y), pColour, static_cast<size_t>(m_nElemSize));
}

// An empty free list grows the pool by 2000 nodes: the first growth links 0 to 1999 and hands out
// node 0. If memory runs out, both lists stay as they were.
bool CSeedFill::Push(int x, int y) {
    if (m_nFree < 0) {
        const size_t nOld = m_Nodes.size();
        try {
            m_Nodes.resize(nOld + POOL_GROW);
        } catch (const std::bad_alloc &) {
            return false;
        }
        for (size_t i = nOld; i < m_Nodes.size(); ++i)
            m_Nodes[i].next = i + 1 < m_Nodes.size() ? static_cast<int>(i + 1) : -1;
        m_nFree = static_cast<int>(nOld);
    }
    const int n = m_nFree;
    m_nFree = m_Nodes[n].next;
    m_Nodes[n] = {x, y, m_nTop};
    m_nTop = n;
    return true;
}

bool CSeedFill::Pop(int &x, int &y) {
    if (m_nTop < 0)
        return false;
    const int n = m_nTop;
    x = m_Nodes[n].x;
    y = m_Nodes[n].y;
    m_nTop = m_Nodes[n].next;
    m_Nodes[n].next = m_nFree;
    m_nFree = n;
    return true;
}

// Pushes the last open cell of each run between nLeft and nRight, one seed per run. For a span 2
// to 8 with a boundary at 5, the seeds are 4 and 8.
bool CSeedFill::ScanLine(int nLeft, int y, int nRight, bool bDown) {
    const int row = bDown ? y + 1 : y - 1;
    if (row < 0 || row >= m_nHeight)
        return true;
    bool bInRun = false;
    for (int x = nLeft; x <= nRight; ++x) {
        const bool bOpen = !Is(x, row, m_Boundary) && !Is(x, row, m_Fill);
        if (bOpen) {
            bInRun = true;
            continue;
        }
        if (bInRun && !Push(x - 1, row))
            return false;
        bInRun = false;
    }
    return !bInRun || Push(nRight, row);
}

bool CSeedFill::Fill(int x, int y, const void *pFill, bool bDrawBorder) {
    if (!m_pArray || !pFill || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return false;
    memcpy(m_Fill, pFill, static_cast<size_t>(m_nElemSize));
    if (bDrawBorder) {
        for (int i = 0; i < m_nWidth; ++i) {
            Paint(i, 0, m_Boundary);
            Paint(i, m_nHeight - 1, m_Boundary);
        }
        for (int j = 0; j < m_nHeight; ++j) {
            Paint(0, j, m_Boundary);
            Paint(m_nWidth - 1, j, m_Boundary);
        }
    }
    // Equal fill and boundary colours are refused, and so is a start on a boundary cell, which
    // includes the edge once the border is drawn.
    if (memcmp(m_Fill, m_Boundary, static_cast<size_t>(m_nElemSize)) == 0 || Is(x, y, m_Boundary))
        return false;
    // A stack left over from a failed fill must not leak into this one.
    int nx, ny;
    while (Pop(nx, ny)) {
    }
    if (!Push(x, y))
        return false;
    while (Pop(nx, ny)) {
        Paint(nx, ny, m_Fill);
        int r = nx;
        while (r + 1 < m_nWidth && !Is(r + 1, ny, m_Boundary))
            Paint(++r, ny, m_Fill);
        int l = nx;
        while (l - 1 >= 0 && !Is(l - 1, ny, m_Boundary))
            Paint(--l, ny, m_Fill);
        if (!ScanLine(l, ny, r, true) || !ScanLine(l, ny, r, false)) {
            while (Pop(nx, ny)) {
            }
            return false;
        }
    }
    return true;
}

bool CSeedFill::ReverseFill(int x, int y, const void *pFill, bool bDrawBorder) {
    if (!Fill(x, y, pFill, bDrawBorder))
        return false;
    const unsigned char zero[ELEMENT_MAX] = {};
    for (int j = 0; j < m_nHeight; ++j)
        for (int i = 0; i < m_nWidth; ++i)
            Paint(i, j, Is(i, j, m_Fill) ? zero : m_Boundary);
    return true;
}
