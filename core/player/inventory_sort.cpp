/*
 * Plans one step at a time how to tidy a grid of items, working on plain records and neither
 * moving nor sending anything itself. A caller orders a room's records with g_OrderSortItems, can
 * hash that order with g_HashSortLayout to notice a repeated layout, and asks g_ChooseSortStep for
 * a single step. The step is a stack merge if one is possible, otherwise a move that brings the
 * first misplaced record closer to its first-fit cell. Nothing is remembered between calls, so the
 * caller carries the move out, reads the room again and asks again until the answer is FINISHED or
 * FAIL.
 */
#include "core/player/inventory_sort.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

const char g_szSortNoLayout[] = "Khong tim duoc bo cuc an toan cho kich thuoc cac vat pham.";
const char g_szSortNoRoom[] = "Khong du khoang trong de doi cho vat pham nhieu o an toan.";

namespace {

// Rectangles that only touch do not overlap: x 0 with width 2 against x 2 fails on 2 < 0 + 2.
bool Overlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

bool Covers(const InventorySortItem &r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// The far edge is tested by subtraction, so x + w is never formed and cannot overflow. In 5
// columns a width of 2 allows x up to 3; a width or height of zero never fits.
bool InGrid(int nColumns, int nRows, int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && w <= nColumns && h <= nRows && x <= nColumns - w && y <= nRows - h;
}

// The special medicine keeps room at a full stack: the server takes one more on it.
bool HasRoom(const InventorySortItem &a) {
    if (a.nClass == 0 && a.detail == 14 && a.particular == 2 && a.level == 5 && a.w == 1 && a.h == 1 && a.max == 60)
        return a.count <= 60;
    return a.count < a.max;
}

// Cells covered by the records, counted; a record's cells outside the grid are left out.
class KCellMap {
public:
    // Both sides are held to 180 before they are multiplied, so the product stays within 32400. A
    // rejected grid leaves m_Cells empty, which turns Mark into a no-op and makes Free answer
    // false.
    KCellMap(int nColumns, int nRows) : m_nColumns(nColumns), m_nRows(nRows) {
        // Rooms are read only up to 180 cells; a larger grid has no free cell here.
        if (nColumns > 0 && nRows > 0 && nColumns <= SORT_MAX_CELLS && nRows <= SORT_MAX_CELLS &&
            nColumns * nRows <= SORT_MAX_CELLS)
            m_Cells.assign(static_cast<size_t>(nColumns) * static_cast<size_t>(nRows), 0);
    }
    void Mark(int x, int y, int w, int h) {
        if (m_Cells.empty())
            return;
        for (int j = y > 0 ? y : 0; j < y + h && j < m_nRows; ++j)
            for (int i = x > 0 ? x : 0; i < x + w && i < m_nColumns; ++i)
                ++m_Cells[static_cast<size_t>(j) * m_nColumns + i];
    }
    // The same answer as g_SortFits over the marked records with nothing skipped.
    bool Free(int x, int y, int w, int h) const {
        if (m_Cells.empty() || !InGrid(m_nColumns, m_nRows, x, y, w, h))
            return false;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (m_Cells[static_cast<size_t>(j) * m_nColumns + i])
                    return false;
        return true;
    }

private:
    int m_nColumns;
    int m_nRows;
    std::vector<int> m_Cells;
};

KSortStep Move(int nIndex, int x, int y) {
    KSortStep s;
    s.nKind = KSortStep::MOVE;
    s.nIndex = nIndex;
    s.nToX = x;
    s.nToY = y;
    return s;
}

KSortStep Fail(const char *pText) {
    KSortStep s;
    s.pFailText = pText;
    return s;
}

void PutLE(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

// Passing the previous result as uHash continues one hash over several pieces. Null data leaves
// the hash unchanged.
uint32_t g_SortHash(uint32_t uHash, const void *pData, size_t nSize) {
    const uint8_t *p = static_cast<const uint8_t *>(pData);
    for (size_t i = 0; p && i < nSize; ++i)
        uHash = (uHash ^ p[i]) * SORT_HASH_PRIME;
    return uHash;
}

// The order of the records counts: the same cells listed in another order give another hash. A
// merge changes a count, so it changes the hash even when no record changes its cell.
uint32_t g_HashSortLayout(const std::vector<InventorySortItem> &items) {
    uint32_t h = SORT_HASH_BASIS;
    for (const InventorySortItem &r : items) {
        uint8_t b[16];
        PutLE(b, r.id);
        PutLE(b + 4, static_cast<uint32_t>(r.x));
        PutLE(b + 8, static_cast<uint32_t>(r.y));
        PutLE(b + 12, static_cast<uint32_t>(r.count));
        h = g_SortHash(h, b, sizeof(b));
    }
    return h;
}

bool g_SortFits(const std::vector<InventorySortItem> &items, int nColumns, int nRows, int nX, int nY, int nW, int nH,
                uint32_t uSkipId) {
    // An uSkipId of 0 skips nothing, so a record whose id is 0 still blocks the rectangle.
    if (!InGrid(nColumns, nRows, nX, nY, nW, nH))
        return false;
    for (const InventorySortItem &r : items)
        if (!(uSkipId != 0 && r.id == uSkipId) && Overlap(nX, nY, nW, nH, r.x, r.y, r.w, r.h))
            return false;
    return true;
}

// Not symmetric for the special medicine: a stack of 60 may move onto one of 59, but the 59 may
// not move onto the 60, because b must be below its max.
bool g_SortCanMerge(const InventorySortItem &a, const InventorySortItem &b) {
    return a.stackable && b.stackable && a.expiryMode != 1 && a.expiryMode == b.expiryMode && a.nClass == b.nClass &&
           a.genre == b.genre && a.detail == b.detail && a.particular == b.particular && a.sortValue == b.sortValue &&
           a.level == b.level && a.appearance == b.appearance && a.timeStamp == b.timeStamp &&
           a.shopLock == b.shopLock && a.tradeLock == b.tradeLock && a.dropLock == b.dropLock &&
           a.extraValue == b.extraValue && a.max == b.max && HasRoom(a) && b.count < b.max;
}

std::vector<InventorySortItem> g_OrderSortItems(const std::vector<InventorySortItem> &room,
                                                const std::vector<uint32_t> &stableOrder) {
    const size_t n = room.size();
    std::unordered_map<uint32_t, size_t> byId;
    byId.reserve(n);
    // For a repeated id emplace keeps the first index; the later record is picked up by the loop
    // over unused records, so none is lost.
    for (size_t i = 0; i < n; ++i)
        byId.emplace(room[i].id, i);
    std::vector<size_t> order;
    order.reserve(n);
    std::vector<char> used(n, 0);
    for (uint32_t id : stableOrder) {
        auto it = byId.find(id);
        if (it != byId.end() && !used[it->second]) {
            used[it->second] = 1;
            order.push_back(it->second);
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (!used[i])
            order.push_back(i);
    // Grouping by name keeps the first appearance's place and the members' order: the same
    // result as taking each untaken item and then every later one of its name.
    std::unordered_map<std::string_view, size_t> group;
    group.reserve(n);
    std::vector<std::vector<size_t>> members;
    for (size_t i : order) {
        const char *pName = room[i].name;
        std::string_view name(pName, strnlen(pName, SORT_NAME_LEN));
        // A new name gets the index members.size(), which tells it from a known one. Names A, B,
        // A, C, B come out as A, A, B, B, C. The views point into room, which outlives the map.
        auto it = group.emplace(name, members.size()).first;
        if (it->second == members.size())
            members.emplace_back();
        members[it->second].push_back(i);
    }
    std::vector<InventorySortItem> out;
    out.reserve(n);
    for (const std::vector<size_t> &m : members)
        for (size_t i : m)
            out.push_back(room[i]);
    return out;
}

bool g_PlanSortTargets(const std::vector<InventorySortItem> &items, int nColumns, int nRows, std::vector<int> *pX,
                       std::vector<int> *pY) {
    pX->assign(items.size(), 0);
    pY->assign(items.size(), 0);
    // The map starts empty, so current positions play no part. With 5 columns, a 2x2 record takes
    // (0,0) and a 1x1 after it goes to (2,0). On failure the records not yet placed keep target
    // 0,0.
    KCellMap placed(nColumns, nRows);
    for (size_t k = 0; k < items.size(); ++k) {
        const InventorySortItem &r = items[k];
        bool bFound = false;
        for (int y = 0; y < nRows && !bFound; ++y)
            for (int x = 0; x < nColumns && !bFound; ++x)
                if (placed.Free(x, y, r.w, r.h)) {
                    bFound = true;
                    (*pX)[k] = x;
                    (*pY)[k] = y;
                    placed.Mark(x, y, r.w, r.h);
                }
        if (!bFound)
            return false;
    }
    return true;
}

int g_FindSortItemAt(const std::vector<InventorySortItem> &items, int nX, int nY) {
    for (size_t i = 0; i < items.size(); ++i)
        if (Covers(items[i], nX, nY))
            return static_cast<int>(i);
    return -1;
}

KSortStep g_ChooseSortStep(const std::vector<InventorySortItem> &v, int nColumns, int nRows) {
    const size_t n = v.size();
    // Merges come before any layout, since a stack that disappears changes the targets. The later
    // record moves onto the earlier one, which keeps its place in the order.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (g_SortCanMerge(v[j], v[i]))
                return Move(static_cast<int>(j), v[i].x, v[i].y);

    std::vector<int> tx, ty;
    if (!g_PlanSortTargets(v, nColumns, nRows, &tx, &ty))
        return Fail(g_szSortNoLayout);
    size_t a = 0;
    // Records before a already stand on their targets and stay there. An empty list ends here as
    // FINISHED.
    while (a < n && v[a].x == tx[a] && v[a].y == ty[a])
        ++a;
    if (a == n) {
        KSortStep s;
        s.nKind = KSortStep::FINISHED;
        return s;
    }
    const InventorySortItem &A = v[a];
    const int Tx = tx[a], Ty = ty[a];
    const int o = g_FindSortItemAt(v, Tx, Ty);
    if (o >= 0) {
        const InventorySortItem &O = v[static_cast<size_t>(o)];
        if (static_cast<size_t>(o) != a && O.x == Tx && O.y == Ty) {
            // The loop above has tried this pair the other way round, so only a 60 stack of the
            // special medicine standing earlier than a smaller one still passes here.
            if (g_SortCanMerge(A, O))
                return Move(static_cast<int>(a), Tx, Ty);
            // A move onto an occupied cell is planned as a swap, so each item must fit in the
            // other's place. Each test ignores only the item that leaves, hence the last check
            // that the two new rectangles stay apart.
            if (g_SortFits(v, nColumns, nRows, Tx, Ty, A.w, A.h, O.id) &&
                g_SortFits(v, nColumns, nRows, A.x, A.y, O.w, O.h, A.id) &&
                !Overlap(Tx, Ty, A.w, A.h, A.x, A.y, O.w, O.h))
                return Move(static_cast<int>(a), Tx, Ty);
        }
    }
    // A's own cells are marked too, so a target that partly covers A's present place is not free
    // and A has to step aside first.
    KCellMap now(nColumns, nRows);
    for (const InventorySortItem &r : v)
        now.Mark(r.x, r.y, r.w, r.h);
    if (o < 0 && now.Free(Tx, Ty, A.w, A.h))
        return Move(static_cast<int>(a), Tx, Ty);
    // Clear the way: move an item out of A's target, as far to the bottom right as it goes.
    for (size_t b = a; b < n; ++b) {
        // Starting at a is enough, because the planned targets are disjoint and earlier records
        // cannot lie in this one. A itself may be the blocker: a 2x2 at (1,0) bound for (0,0) is
        // first sent clear of it, then moved in by a later step.
        const InventorySortItem &B = v[b];
        if (!Overlap(B.x, B.y, B.w, B.h, Tx, Ty, A.w, A.h))
            continue;
        for (int y = nRows - B.h; y >= 0; --y)
            for (int x = nColumns - B.w; x >= 0; --x)
                if (!Overlap(x, y, B.w, B.h, Tx, Ty, A.w, A.h) && now.Free(x, y, B.w, B.h))
                    return Move(static_cast<int>(b), x, y);
    }
    return Fail(g_szSortNoRoom);
}
