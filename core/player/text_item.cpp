/*
 * Turns script text into pool items and keeps their indexes until Clear gives them back. GetData
 * parses one piece and appends at most one item, so a list needs one call per piece, with the
 * pointer moved on by the caller.
 */
#include "core/player/text_item.h"

#include <cstdint>
#include <cstring>

#include "base/ini_file.h"
#include "core/player/holder_item.h"
#include "core/player/item.h"
#include "core/player/item_set.h"

KTextItem g_cTextItem;

void KTextItem::GetData(int nMode, const char *pText) {
    if (!pText)
        return;
    int v[10] = {};
    // This and the next value are fallbacks for numbers the text leaves out, since the parse loop
    // passes each v[k] in as the default.
    v[7] = 1;
    v[8] = nMode == 0 ? 1 : 0;
    // Only this piece: a list hands over whole texts whose pieces end at '|'.
    char szPiece[256];
    size_t n = std::strcspn(pText, "|");
    if (n > sizeof(szPiece) - 1)
        n = sizeof(szPiece) - 1;
    std::memcpy(szPiece, pText, n);
    szPiece[n] = 0;
    const char *p = szPiece;
    for (int k = 0; k < 10; ++k) {
        v[k] = ZEF_StringGetInt(&p, v[k]);
        ZEF_StringSkipSymbol(&p, ',');
    }
    int nMagic[16] = {};
    for (int k = 0; k < 6; ++k)
        nMagic[k] = v[7];
    const int nClass = v[0];
    int i;
    // Classes 2 and 3 pack two numbers into one argument: v[6] = 2 and v[4] = 5 give 2 * 65536 + 5
    // = 131077. The mask keeps a negative v[4] out of the upper half.
    if (nClass == 2 || nClass == 3)
        i = ItemSet.Add(nClass, 0, 0, 0,
                        static_cast<int>(static_cast<uint32_t>(v[6]) << 16 | (static_cast<uint32_t>(v[4]) & 0xFFFF)),
                        v[2], 0, v[7] ? nMagic : nullptr, 3, 0);
    else
        i = ItemSet.Add(nClass, v[1], v[5], v[4], v[6], v[2], v[3], nMagic, 3, 0);
    if (!i)
        return;
    if (nMode == 0)
        Item[i].m_nStackNum = v[8];
    else if (nMode == 1)
        Item[i].m_wLifeDays = static_cast<uint16_t>(v[8]);
    Item[i].m_nShopPrice = v[9];
    m_Items.push_back(i);
}

void KTextItem::Clear() {
    for (int &n : m_Items)
        g_ReleaseHolderItem(n);
    m_Items.clear();
    m_szCurrency[0] = 0;
}

int KTextItem::FindItem(int nIndex) const {
    for (size_t k = 0; k < m_Items.size(); ++k)
        if (m_Items[k] == nIndex)
            return static_cast<int>(k);
    return -1;
}

void KTextItem::SetCurrency(const char *pText, int nMax) {
    if (nMax > TEXT_ITEM_CURRENCY_SIZE - 1)
        nMax = TEXT_ITEM_CURRENCY_SIZE - 1;
    size_t n = pText ? strnlen(pText, static_cast<size_t>(nMax < 0 ? 0 : nMax)) : 0;
    // pText may be null when n is 0, and memcpy must not get a null pointer.
    if (n)
        std::memcpy(m_szCurrency, pText, n);
    m_szCurrency[n] = 0;
}
