#pragma once

// What the brain's fight, pick-up and potion parts share: index checks on the pools and the
// area the settings allow. Internal to autoplay/.

#include <cstdint>

#include "core/npc/npc.h"
#include "core/player/item.h"
#include "core/world/obj.h"

namespace aiparts {

inline bool ValidNpc(int n) {
    return Npc && n > 0 && n < MAX_NPC;
}
inline bool ValidObject(int n) {
    return Object && n > 0 && n < MAX_OBJECT;
}
inline bool ValidItem(int n) {
    return Item && n > 0 && n < MAX_ITEM;
}

inline bool WithinRange(int x1, int y1, int x2, int y2, int64_t nLimit) {
    const int64_t dx = int64_t(x1) - x2, dy = int64_t(y1) - y2;
    return nLimit >= 0 && dx * dx + dy * dy <= nLimit * nLimit;
}

// The ground item's values as the object message carries them.
inline int ObjItemGenre(const KObj &o) {
    return o.GetItemInfo(OBJ_ITEM_NUM);
}
inline int ObjItemWidth(const KObj &o) {
    const int n = o.GetItemInfo(OBJ_ITEM_NUM + 1);
    return n > 0 ? n : 1;
}
inline int ObjItemHeight(const KObj &o) {
    const int n = o.GetItemInfo(OBJ_ITEM_NUM + 2);
    return n > 0 ? n : 1;
}
inline int ObjItemDetail(const KObj &o) {
    return o.GetItemInfo(OBJ_ITEM_NUM + 3);
}
inline int ObjItemMagicCount(const KObj &o) {
    return o.GetItemInfo(OBJ_ITEM_NUM + 4);
}

enum { GENRE_EQUIPMENT = 0, GENRE_MEDICINE = 1, GENRE_SCROLL = 5 };
enum {
    DETAIL_RING = 3,
    DETAIL_AMULET = 4,
    DETAIL_PENDANT = 9,
    DETAIL_HORSE = 10,
    DETAIL_LAST_PLAIN = 9,
    DETAIL_LAST = 17
};
enum { DETAIL_TRAVEL_CHARM = 2 };
enum { PARTICULAR_LIFE = 0, PARTICULAR_MANA = 1, PARTICULAR_ALL_PURPOSE = 2 };

} // namespace aiparts
