/*
 * Holds one page of market search results and sends the market requests. A search empties the page
 * and goes to the server; each entry message that comes in then makes a pool item and appends an
 * entry that refers to it by index. The page holds those pool items until Clear releases them. The
 * change notice goes out only after a message whose first field is not 0.
 */
#include "core/player/auction_item.h"

#include <cstdint>
#include <cstring>

#include "core/player/holder_item.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/player/msg_bytes.h"
#include "core/world/client_callback.h"
#include "core/world/net_client.h"

using namespace msgbytes;

KAuctionItem g_cAuctionItem;

void KAuctionItem::Clear() {
    for (int k = 0; k < AUCTION_ENTRIES; ++k) {
        // The release must come before the reset, which would lose the index. Unused entries hold
        // index 0, for which nothing is removed.
        g_ReleaseHolderItem(m_Entry[k].nIndex);
        m_Entry[k] = KAuctionEntry{};
    }
    m_nCount = 0;
}

void KAuctionItem::SearchRequest(int nKind, const char *pText) {
    Clear();
    uint8_t msg[C2S_AUCTION_SEARCH_SIZE] = {};
    msg[0] = C2S_AUCTION_SEARCH;
    PutU32(msg, 1, static_cast<uint32_t>(nKind));
    // The text fills at most bytes 5 to 131, so byte 132 of the zeroed message stays 0 and ends
    // it.
    if (pText)
        std::memcpy(msg + 5, pText, strnlen(pText, 127));
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
}

void KAuctionItem::ActionRequest(int nValue1, int nValue2) {
    uint8_t msg[C2S_AUCTION_ACTION_SIZE] = {};
    msg[0] = C2S_AUCTION_ACTION;
    PutU32(msg, 1, static_cast<uint32_t>(nValue1));
    PutU32(msg, 5, static_cast<uint32_t>(nValue2));
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
}

void KAuctionItem::ActionRequest(void *pRecord, int nAction) {
    // The pointer is never followed; its value, narrowed to an int, is the number sent.
    ActionRequest(static_cast<int>(reinterpret_cast<intptr_t>(pRecord)), nAction);
}

void KAuctionItem::GetData(const uint8_t *pMsg, int nLen) {
    // A full page is refused before an item is made, as no entry would be left to hold its index.
    if (!pMsg || nLen < S2C_AUCTION_ITEM_SIZE || m_nCount >= AUCTION_ENTRIES)
        return;
    const int nClass = I32(pMsg, 129);
    // Classes 0 and 1 carry the detail number at offset 137, the others at 141. The same test
    // below decides whether it is stored as m_nDetailType or m_nGoldRecord.
    const int nDetail = I32(pMsg, nClass == 0 || nClass == 1 ? 137 : 141);
    const int nGenerate = I32(pMsg, 161), nVersion = I32(pMsg, 229), nSeed = I32(pMsg, 233);
    int nMagic[16];
    MagicParams(pMsg + 165, nMagic);
    int i = ItemSet.Add(nClass, I32(pMsg, 133), I32(pMsg, 153), I32(pMsg, 149), nGenerate, nDetail, I32(pMsg, 145),
                        nMagic, nVersion, nSeed);
    if (!i)
        return;
    KItem &item = Item[i];
    if (nClass == 0 || nClass == 1)
        item.m_nDetailType = nDetail;
    else
        item.m_nGoldRecord = nDetail;
    item.SetDurability(static_cast<int>(U32(pMsg, 237)));
    item.m_nStackNum = I32(pMsg, 241);
    item.m_nTimeStamp = I32(pMsg, 245);
    item.m_btShopLock = item.m_btTradeLock = item.m_btDropLock = 0;
    item.m_nExtraValue = I32(pMsg, 249);
    item.m_shChangeAppearance = static_cast<int16_t>(I32(pMsg, 253));
    item.m_nWealth = I32(pMsg, 257);
    item.m_shPreviewNpc = static_cast<int16_t>(I32(pMsg, 261));
    item.SetEnhanceTimes(I32(pMsg, 265));
    item.m_nServerValue = I32(pMsg, 269);
    item.m_nRandSeed = nSeed;
    item.m_nVersion = nVersion;
    item.m_nGenerateValue = nGenerate;

    KAuctionEntry &e = m_Entry[m_nCount];
    e = KAuctionEntry{};
    e.nKind = 4;
    e.nIndex = i;
    e.nWidth = item.m_btWidth;
    e.nHeight = item.m_btHeight;
    e.nAuctionId = I32(pMsg, 5);
    CopyField(e.szName, sizeof(e.szName), reinterpret_cast<const uint8_t *>(item.m_szName), sizeof(item.m_szName));
    CopyField(e.szSeller, sizeof(e.szSeller), pMsg + 17, 112);
    e.nEntryValue = I32(pMsg, 13);
    e.nPrice = item.m_nServerValue;
    // Raised only once the entry is filled, since GetEntry gives out everything below m_nCount.
    ++m_nCount;
    if (I32(pMsg, 1) != 0)
        CoreDataChanged(CORE_NOTIFY_MARKET_DATA, 0, 0);
}
