#pragma once

#include <cstdint>

#include "core/world/client_protocol.h"

enum {
    STORE_PAGES = 5,
    STORE_PAGE_CELLS = 36,
    STORE_CELLS = STORE_PAGES * STORE_PAGE_CELLS, // cell y * 5 + page x
    C2S_VIEW_STORE_SIZE = 5,
    S2C_SYNC_STORE_ITEM_SIZE = 149,
    S2C_VIEW_STORE_ITEM_SIZE = 5,
    S2C_BUY_STORE_ITEM_SIZE = 7,
};

// Another player's stall being viewed: its owner and 5 x 36 cells of pool indexes.
class KStoreItem {
public:
    // NPC index 1..1023 only: empties the view and asks for that NPC's stall.
    void ApplyViewStore(int nNpcIndex);
    // S2C_SYNC_STORE_ITEM: one item of the stall.
    void GetItem(const uint8_t *pMsg, int nLen);
    // S2C_VIEW_STORE_ITEM: the owner; opens the stall panel.
    void GetData(const uint8_t *pMsg, int nLen);
    // S2C_BUY_STORE_ITEM: a cell sold, or owner 0 for a stall that closed.
    void FinishBuy(const uint8_t *pMsg, int nLen);
    void Clear();

    int GetCell(int nCell) const { return nCell >= 0 && nCell < STORE_CELLS ? m_nItem[nCell] : 0; }
    uint32_t GetOwner() const { return m_dwOwner; }
    bool IsComplete() const { return m_bComplete; }

private:
    void NotifyOpen();

    bool m_bComplete = false;
    uint32_t m_dwOwner = 0;
    int m_nItem[STORE_CELLS] = {};
};

extern KStoreItem g_cStoreItem;
