#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The planner of the server-driven inventory sort: plain functions over the records of one
// room, with no list and no network behind them. KItemList reads the room into records,
// asks for one step and sends it.

enum {
    SORT_NAME_LEN = 128,
    SORT_MAX_ITEMS = 446,     // items of one snapshot and entries of one walk
    SORT_MAX_CELLS = 180,     // columns x rows of a room
    SORT_MAX_COMMANDS = 3576, // commands of one sort
    SORT_COMMAND_SIZE = 40,
    SORT_REPLY_SIZE = 324,
    SORT_ITEM_PAYLOAD = 154, // one S2C_SYNC_ITEM
};

// One item of a planned room, compared field by field.
struct InventorySortItem {
    uint32_t id = 0;
    int x = 0;
    int y = 0;
    int w = 1;
    int h = 1;
    int count = 1; // 1 for items whose max stack is below 2
    int max = 1;   // 1 below 2
    int nClass = 0;
    int genre = 0;
    int detail = 0;
    int particular = 0;
    int sortValue = 0;
    int level = 0;
    int appearance = 0;
    int timeStamp = 0;
    int expiryMode = 0;
    int shopLock = 0; // 1 for genre 4 whatever the item says
    int tradeLock = 0;
    int dropLock = 0;
    int extraValue = 0;
    int stackable = 0; // max stack 2 or more
    char name[SORT_NAME_LEN] = {};
};

enum : uint32_t {
    SORT_HASH_BASIS = 2166136261u,
    SORT_HASH_PRIME = 16777619u,
};

// FNV-1a (32-bit) of n bytes folded into hash.
uint32_t g_SortHash(uint32_t uHash, const void *pData, size_t nSize);
// The loop guard's hash: id, x, y and count of each record, 4 bytes each, little-endian.
uint32_t g_HashSortLayout(const std::vector<InventorySortItem> &items);

// The rectangle lies inside columns x rows and overlaps no record but the skipped id's.
bool g_SortFits(const std::vector<InventorySortItem> &items, int nColumns, int nRows, int nX, int nY, int nW, int nH,
                uint32_t uSkipId);
// Record a (to move) may be stacked onto b.
bool g_SortCanMerge(const InventorySortItem &a, const InventorySortItem &b);
// The planned order: the stable order's ids found in the room, then the rest in room order,
// then grouped by byte-equal name.
std::vector<InventorySortItem> g_OrderSortItems(const std::vector<InventorySortItem> &room,
                                                const std::vector<uint32_t> &stableOrder);
// First-fit target cells of the records in order (rows from the top, then columns); false
// when one fits nowhere.
bool g_PlanSortTargets(const std::vector<InventorySortItem> &items, int nColumns, int nRows, std::vector<int> *pX,
                       std::vector<int> *pY);

struct KSortStep {
    enum Kind { FAIL = -1, FINISHED = 0, MOVE = 1 };
    int nKind = FAIL;
    int nIndex = -1; // the record to move
    int nToX = 0;
    int nToY = 0;
    const char *pFailText = nullptr;
};
// The one step after the order: merges, then the target layout and the move towards it.
KSortStep g_ChooseSortStep(const std::vector<InventorySortItem> &items, int nColumns, int nRows);
// The first record whose area holds the cell; -1 for none.
int g_FindSortItemAt(const std::vector<InventorySortItem> &items, int nX, int nY);

// The stop texts of the planner.
extern const char g_szSortNoLayout[];
extern const char g_szSortNoRoom[];
