#pragma once

#include <cstdint>

#include "core/world/client_protocol.h"
#include "core/world/ui_records.h"

enum {
    EQUIP_VIEW_SLOTS = 18,
    C2S_VIEW_EQUIP_SIZE = 33,
    S2C_VIEW_ITEM_SIZE = 109,
    S2C_VIEW_DATA_SIZE = 2101,
    VIEW_DATA_FIRST_RECORD = 140,
    VIEW_DATA_RECORD_SIZE = 109,
};

// The worn equipment of another player being viewed: one pool index per slot, 0 none.
class KEquipItem {
public:
    // A null or empty name sends nothing; the view becomes incomplete either way.
    void ApplyViewEquip(const char *pName);
    // S2C_VIEW_ITEM: empties the view the first time after a request; the record is not read.
    void GetItem(const uint8_t *pMsg, int nLen);
    // S2C_VIEW_DATA: the whole view, dropped when a record names a bad or repeated slot.
    void GetData(const uint8_t *pMsg, int nLen);
    void Clear();

    int GetSlot(int nSlot) const { return nSlot >= 0 && nSlot < EQUIP_VIEW_SLOTS ? m_nItem[nSlot] : 0; }
    bool IsComplete() const { return m_bComplete; }
    const KUiPlayerParade &Parade() const { return m_Parade; }

private:
    bool m_bComplete = false;
    int m_nItem[EQUIP_VIEW_SLOTS] = {};
    KUiPlayerParade m_Parade = {};
};

extern KEquipItem g_cEquipItem;
