/*
 * Makes display items for the quick bar slots out of the shared item pool. The old item is
 * announced and released before the new one is added.
 */
#include "core/player/ime_item.h"

#include "core/player/holder_item.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/world/client_callback.h"
#include "core/world/ui_records.h"

KImeItem g_cImeItem;

int KImeItem::Create(int nSlot, int nGenre, int nDetail, int nParticular, int nLevel) {
    if (nSlot < 0 || nSlot >= IME_ITEM_COUNT)
        return 0;
    int &slot = m_nItem[nSlot];
    if (slot) {
        // The quick bar's removal record; y, width and height carry the call's kind values.
        KUiObjAtContRegion r = {};
        r.nKind = UI_OBJ_ITEM;
        r.nIndex = slot;
        r.nX = nSlot;
        r.nY = nGenre;
        r.nWidth = nDetail;
        r.nHeight = nParticular;
        r.nContainer = ITEM_UI_CONTAINER_QUICK;
        // Sent before the release, which clears the slot. The record is a local, valid only during
        // this call.
        CoreDataChanged(CORE_NOTIFY_ITEM_CHANGED, reinterpret_cast<uintptr_t>(&r), 0);
        g_ReleaseHolderItem(slot);
    }
    int i = ItemSet.Add(0, nGenre, 0, nLevel, 0, nDetail, nParticular, nullptr, 3, 0);
    // The release has already zeroed the slot, so a failure here leaves it empty.
    if (!i)
        return 0;
    Item[i].SetID(0);
    slot = i;
    return i;
}
