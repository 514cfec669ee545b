#pragma once

#include <cstdint>
#include <vector>

class KItem;

// The shop record of S2C_OPEN_SALE_BOX, copied unchanged into the player's shop fields.
struct BuySellInfo {
    int32_t nShop;
    int32_t nMode;
    uint8_t btPriceRate; // percent; the rest of the word is padding
    uint8_t btPad[3];
    int32_t nValues[3];
};
static_assert(sizeof(BuySellInfo) == 24, "as the server sends it");

// Seconds since 1970 for goods expiry; tests replace the source (null restores the system clock).
int64_t g_GoodsNowSeconds();
void g_SetGoodsClock(int64_t (*pNow)());

// The NPC shops: the goods catalogue built once at start-up, and each shop's slots as goods
// indexes (-1 an empty slot).
class KBuySell {
public:
    KBuySell();
    ~KBuySell();
    KBuySell(const KBuySell &) = delete;
    KBuySell &operator=(const KBuySell &) = delete;

    // Reads "\settings\goods.txt" and "\settings\buysell.txt"; false (and no shops) when either
    // is missing or too small.
    int Init();
    // Null for an index outside the goods.
    KItem *GetItem(int nIndex);
    // -1 for a shop or slot out of range, or a stored index that names no goods.
    int GetItemIndex(int nShop, int nSlot) const;
    // Copies the record into the client player's shop fields and opens the shop panel.
    void OpenSale(const BuySellInfo *pInfo);

    int GetShopCount() const { return m_nShopCount; }
    int GetSlotCount() const { return m_nSlotCount; }
    int GetGoodsCount() const { return static_cast<int>(m_Goods.size()); }

private:
    void Release();

    std::vector<std::vector<int>> m_Shops;
    std::vector<KItem> m_Goods;
    int m_nSlotCount = 0;
    int m_nShopCount = 0;
};

extern KBuySell BuySell;
