#pragma once

#include <cstdint>

#include "core/world/client_protocol.h"

enum {
    AUCTION_ENTRIES = 10,
    C2S_AUCTION_SEARCH_SIZE = 133,
    C2S_AUCTION_ACTION_SIZE = 9,
    S2C_AUCTION_ITEM_SIZE = 277,
};

// One market entry as the market panel reads it.
struct KAuctionEntry {
    int nKind; // 4 an item of the pool
    int nIndex;
    int nZero[2];
    int nWidth;
    int nHeight;
    int nAuctionId; // message offset 5: the sale a purchase names
    char szName[80];
    char szSeller[32];
    int nEntryValue;
    int nPrice; // message offset 269 (also the item's m_nServerValue): above 0 silver, else coins
};

// The market result page: at most ten entries.
class KAuctionItem {
public:
    // Empties the page and asks for a search; the text is cut to 127 characters.
    void SearchRequest(int nKind, const char *pText);
    void ActionRequest(int nValue1, int nValue2);
    // The facade's form: the market panel passes the auction id in the record pointer and the
    // price as the action.
    void ActionRequest(void *pRecord, int nAction);
    // S2C_AUCTION_ITEM: one entry; ignored once ten are there.
    void GetData(const uint8_t *pMsg, int nLen);
    void Clear();

    int GetCount() const { return m_nCount; }
    const KAuctionEntry *GetEntry(int i) const { return i >= 0 && i < m_nCount ? &m_Entry[i] : nullptr; }

private:
    int m_nCount = 0;
    KAuctionEntry m_Entry[AUCTION_ENTRIES] = {};
};

extern KAuctionItem g_cAuctionItem;
