/*
 * Keeps a grid in which an item fills its whole rectangle with its pool index, and a money amount
 * beside it. Placing and picking up check the entire rectangle before they write, so a refused
 * call changes nothing. The searches walk the cells in row order, and those that compare items
 * read their properties from the global pool. A large item shows up in several cells, so a search
 * that must meet it once needs a test of its own.
 */
#include "core/player/inventory.h"

#include "core/player/item.h"

namespace {

// Null for an empty cell, for an index outside the pool and while there is no pool, so callers
// need a single test.
const KItem *PoolItem(int nIdx) {
    return Item && nIdx > 0 && nIdx < MAX_ITEM ? &Item[nIdx] : nullptr;
}

} // namespace

bool KInventory::Init(int nWidth, int nHeight) {
    // Frees any earlier grid, so Init can be called again; its cells and money are lost.
    Release();
    // An empty size is accepted and leaves no array, and the rectangle checks then refuse
    // everything.
    if (nWidth <= 0 || nHeight <= 0)
        return true;
    // The trailing () zeroes the cells, and 0 means empty.
    m_pArray = new int[static_cast<unsigned>(nWidth * nHeight)]();
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return true;
}

// Leaves the same state as a new object, so it can be called again, as the destructor does.
void KInventory::Release() {
    delete[] m_pArray;
    m_pArray = nullptr;
    m_nWidth = m_nHeight = 0;
    m_nMoney = 0;
}

void KInventory::Clear() {
    ClearItem();
    m_nMoney = 0;
}

void KInventory::ClearItem() {
    for (int i = 0; m_pArray && i < m_nWidth * m_nHeight; ++i)
        m_pArray[i] = 0;
}

// Cell checks nothing itself, so PlaceItem, PickUpItem and CheckRoom depend on this test. In a
// grid 10 wide, nX 8 leaves 10 - 8 = 2, and nWidth 3 is refused.
bool KInventory::RangeOk(int nX, int nY, int nWidth, int nHeight) const {
    // Compared as differences so huge widths cannot overflow.
    return m_pArray && nX >= 0 && nY >= 0 && nWidth > 0 && nHeight > 0 && nX < m_nWidth && nY < m_nHeight &&
           nWidth <= m_nWidth - nX && nHeight <= m_nHeight - nY;
}

bool KInventory::PlaceItem(int nX, int nY, int nIdx, int nWidth, int nHeight) {
    // An index of 0 or below is refused because a 0 in the cells would read as empty. CheckRoom
    // covers both the bounds and the overlap.
    if (nIdx <= 0 || !CheckRoom(nX, nY, nWidth, nHeight))
        return false;
    for (int y = nY; y < nY + nHeight; ++y)
        for (int x = nX; x < nX + nWidth; ++x)
            Cell(x, y) = nIdx;
    return true;
}

bool KInventory::PickUpItem(int nIdx, int nX, int nY, int nWidth, int nHeight) {
    if (nIdx <= 0 || !RangeOk(nX, nY, nWidth, nHeight))
        return false;
    // All cells must hold nIdx before the second pass clears any, so a rectangle that reaches past
    // the item is refused with the grid unchanged.
    for (int y = nY; y < nY + nHeight; ++y)
        for (int x = nX; x < nX + nWidth; ++x)
            if (Cell(x, y) != nIdx)
                return false;
    for (int y = nY; y < nY + nHeight; ++y)
        for (int x = nX; x < nX + nWidth; ++x)
            Cell(x, y) = 0;
    return true;
}

bool KInventory::CheckRoom(int nX, int nY, int nWidth, int nHeight) const {
    if (!RangeOk(nX, nY, nWidth, nHeight))
        return false;
    for (int y = nY; y < nY + nHeight; ++y)
        for (int x = nX; x < nX + nWidth; ++x)
            if (Cell(x, y))
                return false;
    return true;
}

// The same index to the left or above shows that the item began earlier. An item 5 covering (2, 1)
// to (3, 2) gives 5 at (2, 1) and -1 at (3, 1).
int KInventory::FindItem(int nX, int nY) const {
    if (!m_pArray || nX < 0 || nY < 0 || nX >= m_nWidth || nY >= m_nHeight)
        return -1;
    const int n = Cell(nX, nY);
    if (n == 0)
        return 0;
    const int nCell = nX + nY * m_nWidth;
    if (nCell > 0 && m_pArray[nCell - 1] == n)
        return -1;
    if (nY > 0 && Cell(nX, nY - 1) == n)
        return -1;
    return n;
}

// Unlike FindItem, gives the index at whichever covered cell is asked for, and 0 outside the grid.
int KInventory::GetItem(int nX, int nY) const {
    if (!m_pArray || nX < 0 || nY < 0 || nX >= m_nWidth || nY >= m_nHeight)
        return 0;
    return Cell(nX, nY);
}

// Counts empty cells only in the rectangle whose corner is (0, 0): with a single 1 by 1 item at
// (0, 0), asking for 2 by 2 gives 3. A size larger than the grid gives 0.
int KInventory::FindFreeCell(int nWidth, int nHeight) const {
    if (!m_pArray || nWidth <= 0 || nHeight <= 0 || nWidth > m_nWidth || nHeight > m_nHeight)
        return 0;
    int n = 0;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            if (!Cell(x, y))
                ++n;
    return n;
}

// The first fit is the topmost one, and the leftmost in that row. On failure *pPos is (0, 0),
// which is also a valid position, so only the result tells the two apart.
bool KInventory::FindRoom(int nWidth, int nHeight, KPoint *pPos) const {
    if (pPos)
        *pPos = KPoint{0, 0};
    if (!m_pArray || nWidth <= 0 || nHeight <= 0 || nWidth > m_nWidth || nHeight > m_nHeight)
        return false;
    // The last start still fits: a grid 6 high and an item 2 high try y from 0 to 4.
    for (int y = 0; y <= m_nHeight - nHeight; ++y)
        for (int x = 0; x <= m_nWidth - nWidth; ++x)
            if (CheckRoom(x, y, nWidth, nHeight)) {
                if (pPos)
                    *pPos = KPoint{x, y};
                return true;
            }
    return false;
}

bool KInventory::AddMoney(int nMoney) {
    // Added in 64 bits, so neither end can wrap: 2147483647 plus 1 is refused. A negative amount
    // takes money away, but not below 0, and a refusal leaves the amount as it was.
    const long long n = static_cast<long long>(m_nMoney) + nMoney;
    if (n < 0 || n > 0x7fffffff)
        return false;
    m_nMoney = static_cast<int>(n);
    return true;
}

bool KInventory::SetMoney(int nMoney) {
    if (nMoney < 0)
        return false;
    m_nMoney = nMoney;
    return true;
}

// Scans in row order from the given cell, that cell included. To go on after a found item, pass
// its index as nSkip with its position, or the same item is found again.
int KInventory::GetNextItem(int nSkip, int nX, int nY, int *pX, int *pY) const {
    if (!m_pArray || !pX || !pY || nX < 0 || nY < 0 || nX >= m_nWidth || nY >= m_nHeight)
        return 0;
    for (int i = nX + nY * m_nWidth; i < m_nWidth * m_nHeight; ++i) {
        const int n = m_pArray[i];
        if (n <= 0 || n == nSkip)
            continue;
        // The same index in the cell above means the item began in an earlier row. With a width of
        // 10, cell 23 looks at cell 13.
        if (i >= m_nWidth && m_pArray[i - m_nWidth] == n)
            continue;
        *pX = i % m_nWidth;
        *pY = i / m_nWidth;
        return n;
    }
    return 0;
}

// Counts pieces, not cells. Stackable items add their stack number and others add 1, so matching
// stacks of 5 and 3 give 8.
int KInventory::CalcSameDetailType(int nGenre, int nDetail, int nParticular, int nLevel) const {
    if (!m_pArray)
        return 0;
    int nCount = 0;
    const int nCells = m_nWidth * m_nHeight;
    for (int i = 0; i < nCells; ++i) {
        const int n = m_pArray[i];
        if (n <= 0)
            continue;
        bool bSeen = false;
        // An index already met in an earlier cell is the same item, which must not be counted
        // again for each cell it covers.
        for (int j = 0; j < i && !bSeen; ++j)
            bSeen = m_pArray[j] == n;
        const KItem *p = PoolItem(n);
        if (bSeen || !p)
            continue;
        if (p->GetGenre() == nGenre && p->GetDetailType() == nDetail && p->GetParticular() == nParticular &&
            p->m_btLevel == nLevel)
            nCount += p->m_nMaxStack >= 2 ? p->m_nStackNum : 1;
    }
    return nCount;
}

// nItem serves only as the model and need not lie in this grid; if it does, it can be the one
// found. The first match in row order wins. Each output may be null, and none is written when
// nothing matches.
bool KInventory::FindSameItem(int nItem, int *pFound, int *pX, int *pY) const {
    const KItem *pRef = PoolItem(nItem);
    if (!m_pArray || !pRef)
        return false;
    for (int i = 0; i < m_nWidth * m_nHeight; ++i) {
        const KItem *p = PoolItem(m_pArray[i]);
        if (!p || !p->CanShortKey())
            continue;
        if (p->GetGenre() == pRef->GetGenre() && p->GetDetailType() == pRef->GetDetailType() &&
            p->GetParticular() == pRef->GetParticular() && p->m_btLevel == pRef->m_btLevel) {
            if (pFound)
                *pFound = m_pArray[i];
            if (pX)
                *pX = i % m_nWidth;
            if (pY)
                *pY = i / m_nWidth;
            return true;
        }
    }
    return false;
}

// Needs no position or size, unlike PickUpItem, so it also works when the item's rectangle is not
// known.
void KInventory::Sweep(int nIdx) {
    for (int i = 0; m_pArray && i < m_nWidth * m_nHeight; ++i)
        if (m_pArray[i] == nIdx)
            m_pArray[i] = 0;
}
