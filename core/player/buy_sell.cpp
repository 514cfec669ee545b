/*
 * Builds the shop goods and the shop layouts from two tab files, and passes an opened shop's
 * record to the client player. Init makes one item per goods row, then turns the shop cells into
 * indexes into that goods array. A caller goes from shop and slot through GetItemIndex to GetItem.
 * A replaceable clock supplies the time from which expiry is counted.
 */
#include "core/player/buy_sell.h"

#include <climits>
#include <ctime>

#include "base/tab_file.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"

KBuySell BuySell;

namespace {

int64_t SystemNow() {
    return static_cast<int64_t>(std::time(nullptr));
}
int64_t (*s_pGoodsNow)() = SystemNow;

} // namespace

int64_t g_GoodsNowSeconds() {
    return s_pGoodsNow();
}

// Goods feel a new clock only at the next Init, which reads the time once for the whole table.
void g_SetGoodsClock(int64_t (*pNow)()) {
    s_pGoodsNow = pNow ? pNow : SystemNow;
}

KBuySell::KBuySell() = default;
KBuySell::~KBuySell() = default;

void KBuySell::Release() {
    m_Shops.clear();
    m_Goods.clear();
    m_nSlotCount = m_nShopCount = 0;
}

int KBuySell::Init() {
    // Destroys the earlier goods, so a pointer from GetItem must not be kept across a second Init.
    Release();
    KTabFile shops, goods;
    if (!shops.Load("\\settings\\buysell.txt") || !goods.Load("\\settings\\goods.txt"))
        return 0;
    // Row 1 holds no goods: a height of 21 gives 20 items, with row 2 as index 0.
    const int nGoods = goods.GetHeight() - 1;
    if (nGoods < 1 || goods.GetWidth() <= 1)
        return 0;
    const int nShops = shops.GetHeight() - 1, nSlots = shops.GetWidth() - 1;
    if (nShops < 1 || nSlots < 1)
        return 0;

    // Sized in full before the loop, so the item references taken there are not moved by growth.
    m_Goods.resize(static_cast<size_t>(nGoods));
    const int64_t nNow = g_GoodsNowSeconds();
    for (int i = 0; i < nGoods; ++i) {
        // Defaults for columns 2 to 11, in order. A genre left at -1 goes to Gen_Other below.
        static const int nDefault[10] = {-1, -1, -1, -1, 0, 5, 0, 0, 0, 0};
        int v[10];
        for (int c = 0; c < 10; ++c)
            goods.GetInteger(i + 2, c + 2, nDefault[c], &v[c]);
        const int nClass = v[0], nGenre = v[1], nDetail = v[2], nParticular = v[3], nLevel = v[4], nSeries = v[5];
        KItem &item = m_Goods[static_cast<size_t>(i)];
        // Seed 0: the base values roll the same on every client.
        item.m_nRandSeed = 0;
        item.m_nVersion = 3;
        bool bMade;
        if (nGenre == 0)
            bMade = ItemGen.Gen_Equipment(nClass, nDetail, nParticular, nSeries, nLevel, nullptr, 0, 3, &item);
        else if (nGenre == 1)
            bMade = ItemGen.Gen_Medicine(nDetail, &item);
        else
            bMade = ItemGen.Gen_Other(nGenre, nDetail, 0, nLevel, nSeries, &item);
        // A row that cannot be made still keeps its place as an unavailable item, because shop
        // cells name goods by position and a gap would shift all later ones.
        if (!bMade) {
            item.m_btClass = static_cast<uint8_t>(nClass);
            item.CreateUnAvailableItem();
        }
        // 0 means no override: the price already in the item stays, and so do the life days below.
        if (v[6] != 0)
            item.m_nShopPrice = v[6];
        item.m_nExtraValue = v[7];
        if (v[8] != 0)
            item.m_wLifeDays = static_cast<uint16_t>(v[8]);
        // -1, -2 and -3 are stored as modes without a time. Any other value but 0 is an offset in
        // seconds from now, stored as mode 1; 0 leaves both fields alone.
        const int nExpire = v[9];
        if (nExpire == -1 || nExpire == -2 || nExpire == -3) {
            item.m_shExpireMode = static_cast<int16_t>(nExpire);
            item.m_nExpireTime = 0;
        } else if (nExpire != 0) {
            // Added in 64 bits and clamped to the 32-bit field: 2147483000 + 1000 is above INT_MAX
            // and is stored as 2147483647.
            int64_t t = nNow + nExpire;
            item.m_shExpireMode = 1;
            item.m_nExpireTime = static_cast<int32_t>(t > INT_MAX ? INT_MAX : t < INT_MIN ? INT_MIN : t);
        }
        item.SetEnhanceTimes(0);
    }

    m_nShopCount = nShops;
    m_nSlotCount = nSlots;
    // Each shop gets the same number of slots, so GetItemIndex can check a slot against
    // m_nSlotCount alone.
    m_Shops.assign(static_cast<size_t>(nShops), std::vector<int>(static_cast<size_t>(nSlots), -1));
    for (int j = 0; j < nShops; ++j)
        for (int k = 0; k < nSlots; ++k) {
            int n;
            shops.GetInteger(j + 2, k + 2, -1, &n);
            // Cells are 1-based goods numbers; 0 and below are kept as they are.
            m_Shops[static_cast<size_t>(j)][static_cast<size_t>(k)] = n > 0 ? n - 1 : n;
        }
    shops.Clear();
    goods.Clear();
    return 1;
}

KItem *KBuySell::GetItem(int nIndex) {
    if (nIndex < 0 || nIndex >= GetGoodsCount())
        return nullptr;
    return &m_Goods[static_cast<size_t>(nIndex)];
}

int KBuySell::GetItemIndex(int nShop, int nSlot) const {
    if (nShop < 0 || nShop >= m_nShopCount || nSlot < 0 || nSlot >= m_nSlotCount ||
        static_cast<size_t>(nShop) >= m_Shops.size())
        return -1;
    int n = m_Shops[static_cast<size_t>(nShop)][static_cast<size_t>(nSlot)];
    // The upper bound is tested here, not while loading: with 40 goods, a cell of 50 is stored as
    // 49 and gives -1.
    return n >= 0 && n < GetGoodsCount() ? n : -1;
}

void KBuySell::OpenSale(const BuySellInfo *pInfo) {
    if (!pInfo || !Player)
        return;
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    me.m_nBuySellShop = pInfo->nShop;
    me.m_nBuySellWord = pInfo->nMode;
    me.m_btPriceRate = pInfo->btPriceRate;
    me.m_nBuySellWord2 = pInfo->nValues[0];
    me.m_nBuySellWords[0] = pInfo->nValues[1];
    me.m_nBuySellWords[1] = pInfo->nValues[2];
    // Sent after the fields are filled, so that whoever handles the notice finds this shop in
    // them.
    CoreDataChanged(CORE_NOTIFY_NPC_SHOP_OPEN, 0, 0);
}
