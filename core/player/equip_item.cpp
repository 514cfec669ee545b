/*
 * Keeps the equipment of one viewed player as items in the shared pool. A request marks the view
 * incomplete but leaves the old items in place until a reply empties it. The data message is
 * checked as a whole, then replaces the items and the parade data and ends with a notice. Clear
 * gives the pool items back.
 */
#include "core/player/equip_item.h"

#include <cstring>

#include "core/player/holder_item.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/player/msg_bytes.h"
#include "core/world/client_callback.h"
#include "core/world/net_client.h"

using namespace msgbytes;

KEquipItem g_cEquipItem;

void KEquipItem::ApplyViewEquip(const char *pName) {
    m_bComplete = false;
    if (!pName || !pName[0])
        return;
    uint8_t msg[C2S_VIEW_EQUIP_SIZE] = {};
    msg[0] = C2S_VIEW_EQUIP;
    // At most 31 bytes go in from offset 1, so byte 32 stays 0 and ends the name.
    std::memcpy(msg + 1, pName, strnlen(pName, 31));
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
}

void KEquipItem::Clear() {
    for (int &n : m_nItem)
        g_ReleaseHolderItem(n);
}

void KEquipItem::GetItem(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < S2C_VIEW_ITEM_SIZE)
        return;
    // Once the view is complete this message changes nothing, so items set by GetData stay.
    if (!m_bComplete) {
        Clear();
        m_bComplete = true;
    }
}

void KEquipItem::GetData(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < S2C_VIEW_DATA_SIZE)
        return;
    // The first pass only checks, so a refused message leaves the old view whole. A repeated slot
    // would overwrite an index in m_nItem and leave its pool item without a holder. Records with
    // id 0 are empty, and their slot byte is not checked.
    bool bUsed[EQUIP_VIEW_SLOTS] = {};
    for (int k = 0; k < EQUIP_VIEW_SLOTS; ++k) {
        // Records are packed: record 2 starts at 140 + 109 * 2 = 358.
        const uint8_t *r = pMsg + VIEW_DATA_FIRST_RECORD + VIEW_DATA_RECORD_SIZE * k;
        if (I32(r, 1) == 0)
            continue;
        int nSlot = U8(r, 0);
        if (nSlot >= EQUIP_VIEW_SLOTS || bUsed[nSlot])
            return;
        bUsed[nSlot] = true;
    }
    Clear();
    m_bComplete = true;
    std::memcpy(m_Parade.Data, pMsg + 3, sizeof(m_Parade.Data));
    for (int k = 0; k < EQUIP_VIEW_SLOTS; ++k) {
        // Byte 108 of the last record lies past the message; nothing reads it.
        const uint8_t *r = pMsg + VIEW_DATA_FIRST_RECORD + VIEW_DATA_RECORD_SIZE * k;
        uint32_t dwID = U32(r, 1);
        if (dwID == 0)
            continue;
        int nMagic[16];
        MagicParams(r + 18, nMagic);
        int i = ItemSet.Add(U8(r, 5), U8(r, 6), U8(r, 15), U8(r, 16), U8(r, 17), I32(r, 7), I32(r, 11), nMagic,
                            U16(r, 86), I32(r, 88));
        if (!i)
            return;
        KItem &item = Item[i];
        item.SetID(dwID);
        item.SetDurability(static_cast<int>(U32(r, 82)));
        item.m_shChangeAppearance = static_cast<int16_t>(I32(r, 92));
        item.m_nWealth = I32(r, 100);
        item.SetEnhanceTimes(I32(r, 96));
        item.m_nTimeStamp = I32(r, 104);
        // The first pass has shown this slot to be below EQUIP_VIEW_SLOTS.
        m_nItem[U8(r, 0)] = i;
    }
    // Passes the address of the member, whose contents change with the next GetData.
    CoreDataChanged(CORE_NOTIFY_VIEW_EQUIP, reinterpret_cast<uintptr_t>(&m_Parade), 0);
}
