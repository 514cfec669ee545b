#pragma once

#include <cstdint>

// The record every item grid keeps per drawn cell and hands to the description request: kind,
// index, cell state, x, y, width, height, container code, then the tapped cell's rectangle in
// screen units. The description reads the third field as the shop row (NPC shop goods) or the
// market goods id, and the index as the skill id for skills and states.
struct KUiItemdObject {
    int32_t nKind;
    int32_t nIndex;
    int32_t nExtra;
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nPlace;
    float fRectX;
    float fRectY;
    float fRectWidth;
    float fRectHeight;
};

// What a description describes (the first argument of the description request).
enum DESC_KIND {
    DESC_KIND_ITEM = 0,
    DESC_KIND_SKILL = 1,
    DESC_KIND_STATE = 2,
};

// Where a described item came from: decides its record, its lines and its action buttons.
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

// The place field of a cell record as the price line reads it.
enum DESC_CELL_PLACE {
    DESC_CELL_PLACE_BAG = 5,
    DESC_CELL_PLACE_SHOP = 10,
};

// The currency of a shop's prices; the text-item currency names itself.
enum CURRENCY_KIND {
    CURRENCY_TEXT_ITEM = -1,
    CURRENCY_MONEY = 0,
    CURRENCY_COIN = 1,
    CURRENCY_BOUND_COIN = 2,
    CURRENCY_FORTUNE = 3,
    CURRENCY_REPUTE = 4,
    CURRENCY_ACCUMULATION = 5,
    CURRENCY_HONOUR = 6,
    CURRENCY_PRESTIGE = 7,
};

// Object kinds of skill list entries.
enum {
    SKILL_OBJECT_PANEL = 0x10003,  // the skill panel's list
    SKILL_OBJECT_CHOICE = 0x30003, // the left, right and support choice lists
};
