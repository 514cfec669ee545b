#pragma once

#include <cstddef>
#include <vector>

enum { TEXT_ITEM_CURRENCY_SIZE = 64 };

// The items attached to a script text (a treasure chest, a currency shop) and the shop's
// currency name.
class KTextItem {
public:
    // One item from ten comma-separated integers; mode 0 takes the 9th as the stack count,
    // mode 1 as the lifetime days. Appends its pool index; nothing when the pool is full.
    void GetData(int nMode, const char *pText);
    // Every item back to the pool, the list and the currency text emptied.
    void Clear();

    int GetCount() const { return static_cast<int>(m_Items.size()); }
    int GetItem(int i) const { return i >= 0 && i < GetCount() ? m_Items[static_cast<size_t>(i)] : 0; }
    // Position of a pool index in the list, -1 when absent.
    int FindItem(int nIndex) const;
    void SetCurrency(const char *pText, int nMax);

    char m_szCurrency[TEXT_ITEM_CURRENCY_SIZE] = {};

private:
    std::vector<int> m_Items;
};

extern KTextItem g_cTextItem;
