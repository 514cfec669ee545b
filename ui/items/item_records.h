#pragma once

#include "core/world/ui_records.h"
#include "platform/engine/geometry.h"

// The records of the item grids. A grid reads the facade's item lists as KUiDraggedObject (the
// six ints of KUiObjAtRegion) and keeps one KUiItemdObject per drawn cell, which is also what a
// tap hands to the description request.
using KUiDraggedObject = KUiObjAtRegion;

struct KUiItemdObject {
    int nKind;
    int nIndex;     // item pool index 1..511 (goods position for the NPC shop)
    int nCellState; // 0 drawn, -1 once a touch ended on it; the shop row for shop goods
    int nX;
    int nY;
    int nWidth;
    int nHeight;
    int nContainer;
    // The cell's tint rectangle once a touch ended on it, else zero.
    float fRectX;
    float fRectY;
    float fRectWidth;
    float fRectHeight;
};
static_assert(sizeof(KUiItemdObject) == 48, "eight ints and four floats");

// A touch on the cell's tint rectangle r: the rectangle is kept for the description's placement
// and the cell marked touched.
inline void KuiTouchedCell(KUiItemdObject &obj, const eng::Rect &r) {
    obj.fRectX = r.origin.x;
    obj.fRectY = r.origin.y;
    obj.fRectWidth = r.size.width;
    obj.fRectHeight = r.size.height;
    obj.nCellState = -1;
}

// First argument of the description request.
enum DESC_KIND {
    DESC_KIND_ITEM = 0,
    DESC_KIND_SKILL = 1,
    DESC_KIND_STATE = 2,
};

// Where a described item comes from (third argument of the description request).
enum DESC_SOURCE {
    DESC_SOURCE_NONE = -1,
    DESC_SOURCE_BAG = 0,
    DESC_SOURCE_CHAT_LINK = 1,
    DESC_SOURCE_GIVE = 2,
    DESC_SOURCE_EQUIPMENT = 3,
    DESC_SOURCE_VIEWED_EQUIPMENT = 4,
    DESC_SOURCE_STORE_BOX = 5,
    DESC_SOURCE_NPC_SHOP = 6,
    DESC_SOURCE_SKILL = 7,
    DESC_SOURCE_OWN_TRADE = 8,
    DESC_SOURCE_PARTNER_TRADE = 9,
    DESC_SOURCE_STALL = 10,
    DESC_SOURCE_EXCHANGE = 11,
    DESC_SOURCE_ENCHASE_SLOT = 12,
    DESC_SOURCE_ENCHASE_GRID = 13,
    DESC_SOURCE_MARKET = 14,
    DESC_SOURCE_COMPARE = 15,
    DESC_SOURCE_CURRENCY_SHOP = 16,
};

// Places of the move request (KCoreShell::MoveItem); the sort takes the item places
// (ITEM_PLACE_BAG, ITEM_PLACE_BOX of core/player/item_list.h).
enum ITEM_MOVE_PLACE {
    ITEM_MOVE_PLACE_BAG = 11,
    ITEM_MOVE_PLACE_BOX = 12,
};

// Only these pool indexes are ever drawn or acted on.
constexpr bool g_IsGridItemIndex(int nIndex) {
    return nIndex >= 1 && nIndex <= 511;
}
