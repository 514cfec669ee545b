/*
 * Takes a slot from the global item pool, then overwrites its fields from a plain description, so
 * a test controls the values regardless of what the pool's own generation chose. Equipment and
 * Potion prepare common descriptions for MakePoolItem, which does the work.
 */
#pragma once

// Pool items for the item-list tests: one made from a fixture row through the pool, then the
// fields a test needs written directly. Header-only: it needs the core, which testsupport
// does not link.

#include <cstdint>
#include <vector>

#include "core/player/item.h"
#include "core/player/item_set.h"

namespace testsupport {

struct ItemMagic {
    int nSlot; // 0..7
    int nType;
    int nValue;
};

struct ItemSpec {
    // The defaults describe a single potion of one cell; Equipment changes the genre and clears
    // the short key.
    int nGenre = 1; // 0 equipment, 1 potion
    int nDetail = 0;
    int nParticular = 0;
    int nLevel = 1;
    int nClass = 0;
    int nSeries = 0;
    int nWidth = 1;
    int nHeight = 1;
    int nStack = 1;
    int nMaxStack = 1;
    int nSetNum = 0;
    int nSetPiece = 0;
    int nSetStep = 0;
    int nSetSize = 0;
    int nGoldRecord = -1;
    int nEnhance = 0;
    int nDur = -1;
    int nShortKey = 1;
    uint32_t uId = 0; // 0: a fresh one
    std::vector<ItemMagic> magic;
    std::vector<ItemMagic> base; // base attributes: slot 0..6
};

inline ItemSpec Equipment(int nDetail, int nSeries = 0) {
    ItemSpec s;
    s.nGenre = 0;
    s.nDetail = nDetail;
    s.nSeries = nSeries;
    s.nShortKey = 0;
    return s;
}

inline ItemSpec Potion(int nStack = 1, int nMaxStack = 1) {
    ItemSpec s;
    s.nStack = nStack;
    s.nMaxStack = nMaxStack;
    return s;
}

// Pool index of the new item, 0 when the pool is full.
inline int MakePoolItem(const ItemSpec &s) {
    // Incremented before use, so the first fresh id is 1001. A given id is taken as it is, with no
    // check for duplicates.
    static uint32_t s_uNextId = 1000;
    // Classes below 2 are passed as 0; the real class is written to the item afterwards.
    const int n = ItemSet.Add(s.nClass < 2 ? 0 : s.nClass, s.nGenre, s.nSeries, s.nLevel, 0, s.nDetail, s.nParticular,
                              nullptr, 3, 7);
    // Index 0 means no item was added, so nothing may be written to it.
    if (!n)
        return 0;
    KItem &it = Item[n];
    it.SetID(s.uId ? s.uId : ++s_uNextId);
    // The casts cut values to the field's width: a class of 256 would be stored as 0.
    it.m_btClass = static_cast<uint8_t>(s.nClass);
    it.m_wGenre = static_cast<uint16_t>(s.nGenre);
    it.m_nDetailType = s.nDetail;
    it.m_nParticularType = s.nParticular;
    it.m_btLevel = static_cast<uint8_t>(s.nLevel);
    it.m_btSeries = static_cast<uint8_t>(s.nSeries);
    it.m_nGoldRecord = s.nGoldRecord;
    it.m_btWidth = static_cast<uint8_t>(s.nWidth);
    it.m_btHeight = static_cast<uint8_t>(s.nHeight);
    it.m_nStackNum = s.nStack;
    it.m_nMaxStack = s.nMaxStack;
    it.m_shSetNum = static_cast<int16_t>(s.nSetNum);
    it.m_shSetPiece = static_cast<int16_t>(s.nSetPiece);
    it.m_btSetStep = static_cast<uint8_t>(s.nSetStep);
    it.m_btSetSize = static_cast<uint8_t>(s.nSetSize);
    it.m_wEnhanceTimes = static_cast<uint16_t>(s.nEnhance);
    it.SetDurability(s.nDur);
    it.m_btShortKey = static_cast<uint8_t>(s.nShortKey);
    it.m_nEquippedSlot = -1;
    // Clears what generation left before the requested attributes go in. An empty magic slot has
    // type -1, an empty base or requirement slot type 0.
    for (KMagicAttrib &a : it.m_aryMagicAttrib)
        a = KMagicAttrib{-1, {0, 0, 0}, 0};
    for (KMagicAttrib &a : it.m_aryBaseAttrib)
        a = KMagicAttrib{0, {0, 0, 0}, 0};
    for (KMagicAttrib &a : it.m_aryRequireAttrib)
        a = KMagicAttrib{0, {0, 0, 0}, 0};
    // Slots out of range are skipped silently, and for a repeated slot the last entry wins.
    for (const ItemMagic &m : s.magic)
        if (m.nSlot >= 0 && m.nSlot < ITEM_MAGIC_COUNT)
            it.m_aryMagicAttrib[m.nSlot] = KMagicAttrib{m.nType, {m.nValue, 0, 0}, 0};
    for (const ItemMagic &m : s.base)
        if (m.nSlot >= 0 && m.nSlot < ITEM_BASE_COUNT)
            it.m_aryBaseAttrib[m.nSlot] = KMagicAttrib{m.nType, {m.nValue, 0, 0}, 0};
    return n;
}

} // namespace testsupport
