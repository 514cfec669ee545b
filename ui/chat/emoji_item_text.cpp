/*
 * Rebuilds a pool item from the comma-separated numbers of an item description text. A bounded
 * local copy is parsed into fields, ItemSet.Add makes the item from the first nine, and the rest
 * is written onto it.
 */
#include <cstring>

#include "base/ini_file.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "ui/chat/emoji.h"

int Emoji::createItemByBuff(const char *pText) {
    if (!pText || !pText[0])
        return 0;
    // Another player's text: read no further than the longest text an item writes.
    char text[ITEM_TEXT_MAX + 1];
    const size_t nLen = strnlen(pText, ITEM_TEXT_MAX);
    std::memcpy(text, pText, nLen);
    text[nLen] = 0;
    const char *p = text;
    int f[ITEM_TEXT_FIELDS + 1] = {};
    // Counted from 1. Field 10 falls back to -2, so a missing durability differs from 0.
    for (int i = 1; i <= ITEM_TEXT_FIELDS; ++i) {
        f[i] = ZEF_StringGetInt(&p, i == 10 ? ITEM_TEXT_NO_DURABILITY : 0);
        ZEF_StringSkipSymbol(&p, ',');
    }
    // The arguments do not follow the text's order: 3 and 4 come after 7, and 9 before 8.
    const int n = ItemSet.Add(f[1], f[2], f[5], f[6], f[7], f[3], f[4], nullptr, f[9], f[8]);
    if (n <= 0)
        return 0;
    KItem &it = Item[n];
    if (f[10] != ITEM_TEXT_NO_DURABILITY)
        it.SetDurability(f[10]);
    it.m_nTimeStamp = f[11];
    it.m_nExtraValue = f[12];
    it.m_shPreviewNpc = static_cast<int16_t>(f[13]);
    it.m_nWealth = f[15];
    it.SetEnhanceTimes(f[14]);
    // Reads on from where field 15 ended.
    for (KMagicAttrib &a : it.m_aryMagicAttrib) {
        a.nAttribType = ZEF_StringGetInt(&p, 0);
        ZEF_StringSkipSymbol(&p, ',');
        for (int32_t &v : a.nValue) {
            v = ZEF_StringGetInt(&p, 0);
            ZEF_StringSkipSymbol(&p, ',');
        }
    }
    return n;
}
