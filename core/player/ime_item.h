#pragma once

enum { IME_ITEM_COUNT = 9 };

// The quick bar's display items: one pool index per slot 0..8, 0 empty.
class KImeItem {
public:
    // 0 for a slot outside 0..8 or an empty one.
    int GetItem(int nSlot) const { return nSlot >= 0 && nSlot < IME_ITEM_COUNT ? m_nItem[nSlot] : 0; }
    void SetItem(int nSlot, int nIdx) {
        if (nSlot >= 0 && nSlot < IME_ITEM_COUNT)
            m_nItem[nSlot] = nIdx;
    }
    void Clear() {
        for (int &n : m_nItem)
            n = 0;
    }
    // A display item of that kind in the slot, replacing (and announcing the removal of) the one
    // there. Its pool index; 0 for a slot outside 0..8 or a full pool.
    int Create(int nSlot, int nGenre, int nDetail, int nParticular, int nLevel);

private:
    int m_nItem[IME_ITEM_COUNT] = {};
};

extern KImeItem g_cImeItem;
