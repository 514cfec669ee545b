/*
 * Keeps the client's copy of one viewed stall as item pool indexes and updates it from server
 * messages. ApplyViewStore empties the cells and sends the request; GetItem then fills one cell
 * per message, while GetData and FinishBuy set the owner and announce it through NotifyOpen. Each
 * message is length-checked before a byte is read. Cells own their pool items, so an index is
 * released before its cell is reused.
 */
#include "core/player/store_item.h"

#include <cstring>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/holder_item.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/player/msg_bytes.h"
#include "core/world/client_callback.h"
#include "core/world/net_client.h"
#include "core/world/ui_records.h"

using namespace msgbytes;

KStoreItem g_cStoreItem;

void KStoreItem::Clear() {
    for (int &n : m_nItem)
        g_ReleaseHolderItem(n);
}

void KStoreItem::ApplyViewStore(int nNpcIndex) {
    if (nNpcIndex <= 0 || nNpcIndex >= MAX_NPC || !Npc)
        return;
    Clear();
    // Lowering the flag makes the next GetItem start from empty cells; m_dwOwner keeps its old
    // value until an owner message arrives.
    m_bComplete = false;
    uint8_t msg[C2S_VIEW_STORE_SIZE] = {};
    msg[0] = C2S_VIEW_STORE;
    PutU32(msg, 1, Npc[nNpcIndex].m_dwID);
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
}

void KStoreItem::GetItem(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < S2C_SYNC_STORE_ITEM_SIZE)
        return;
    if (!m_bComplete) {
        Clear();
        m_bComplete = true;
    }
    int x = U8(pMsg, 17), y = U8(pMsg, 18);
    // x is the page (0..4) and y the cell in it (0..35): page 3, cell 7 gives 7 * 5 + 3 = 38, and
    // the largest index is 35 * 5 + 4 = 179. Without the check the reference below could point
    // past the array.
    if (x >= STORE_PAGES || y >= STORE_PAGE_CELLS)
        return;
    int &cell = m_nItem[y * STORE_PAGES + x];
    g_ReleaseHolderItem(cell);

    const int nClass = U8(pMsg, 5), nGenre = U8(pMsg, 6);
    const int nDetail = I32(pMsg, 7), nGenerate = I32(pMsg, 19), nVersion = U16(pMsg, 87), nSeed = I32(pMsg, 93);
    int nMagic[16];
    MagicParams(pMsg + 23, nMagic);
    int i = ItemSet.Add(nClass, nGenre, U8(pMsg, 15), U8(pMsg, 16), nGenerate, nDetail, I32(pMsg, 11), nMagic, nVersion,
                        nSeed);
    if (!i)
        return;
    KItem &item = Item[i];
    item.SetID(U32(pMsg, 1));
    // The same message field is a detail type for classes 0 and 1 and a gold record for higher
    // ones.
    if (nClass <= 1)
        item.m_nDetailType = nDetail;
    else
        item.m_nGoldRecord = nDetail;
    item.SetDurability(static_cast<int>(U32(pMsg, 89)));
    item.m_nStackNum = I32(pMsg, 97);
    item.m_nTimeStamp = I32(pMsg, 101);
    item.m_shExpireMode = I16(pMsg, 105);
    item.m_nExpireTime = I32(pMsg, 109);
    item.m_btShopLock = I32(pMsg, 113) > 0;
    item.m_btTradeLock = I32(pMsg, 117) > 0;
    item.m_btDropLock = I32(pMsg, 121) > 0;
    item.m_nExtraValue = I32(pMsg, 125);
    item.m_shChangeAppearance = static_cast<int16_t>(I32(pMsg, 129));
    item.m_nWealth = I32(pMsg, 133);
    item.SetEnhanceTimes(I32(pMsg, 137));
    item.m_nServerValue = I32(pMsg, 141);
    // Generation may have rewritten these; the server's values hold.
    item.m_nRandSeed = nSeed;
    item.m_nVersion = nVersion;
    item.m_nGenerateValue = nGenerate;
    cell = i;
}

void KStoreItem::NotifyOpen() {
    KUiPlayerItem who = {};
    who.uId = m_dwOwner;
    int n = NpcSet.SearchID(m_dwOwner);
    if (n > 0) {
        std::memcpy(who.Name, Npc[n].m_Name, strnlen(Npc[n].m_Name, sizeof(who.Name) - 1));
        who.nIndex = n;
    }
    // who lives on this stack frame, so the receiver must copy what it needs before returning. An
    // owner that was not found still gets here, with an empty name and index 0.
    CoreDataChanged(CORE_NOTIFY_STALL_OPEN, reinterpret_cast<uintptr_t>(&who), 0);
}

void KStoreItem::GetData(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < S2C_VIEW_STORE_ITEM_SIZE)
        return;
    m_dwOwner = U32(pMsg, 1);
    NotifyOpen();
}

void KStoreItem::FinishBuy(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < S2C_BUY_STORE_ITEM_SIZE)
        return;
    uint32_t dwOwner = U32(pMsg, 1);
    if (dwOwner == 0) {
        Clear();
        m_dwOwner = 0;
        CoreDataChanged(CORE_NOTIFY_STALL_OPEN, 0, 0);
        return;
    }
    int nCell = U8(pMsg, 6) * STORE_PAGES + U8(pMsg, 5);
    if (nCell < STORE_CELLS)
        g_ReleaseHolderItem(m_nItem[nCell]);
    m_dwOwner = dwOwner;
    NotifyOpen();
}
