/*
 * Manages the slots of the global Item array and fills them with items built from given values.
 * Two index lists split the pool: Add moves an index from free to used, Remove moves it back, and
 * 0 stands for no item. Init or ClearPool fills the free list, so one of them has to come before
 * the first Add. Init also reads the price and repair scales and the enhance rows.
 */
#include "core/player/item_set.h"

#include "base/ini_file.h"
#include "base/tab_file.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "platform/host/log.h"

KItemSet ItemSet;

// Resets the lists alone; whatever the Item array holds stays there.
void KItemSet::ClearPool() {
    m_FreeIdx.Init(MAX_ITEM);
    m_UseIdx.Init(MAX_ITEM);
    // Inserted at the front: index 1 goes out first.
    for (int i = MAX_ITEM - 1; i > 0; --i)
        m_FreeIdx.Insert(i);
}

int KItemSet::Init() {
    ClearPool();

    KIniFile ini;
    ini.Load("\\settings\\item\\AbradeRate.ini");
    ini.GetInteger("Main", "BuySellScale", 4, &m_nBuySellScale);
    // Falls back on the scale just read, so the order matters: BuySellScale=5 without a
    // SpecBuySellScale gives 5 for both.
    ini.GetInteger("Main", "SpecBuySellScale", m_nBuySellScale, &m_nSpecBuySellScale);
    ini.GetInteger("Main", "ItemPriceScale", 50, &m_nItemPriceScale);
    ini.GetInteger("Main", "MagicPriceScale", 16, &m_nMagicPriceScale);
    ini.GetInteger("Main", "GoldPriceScale", 30, &m_nGoldPriceScale);
    ini.GetInteger("Main", "PlatinaPriceScale", 30, &m_nPlatinaPriceScale);
    ini.GetInteger("Main", "WarningBaseline", 10, &m_nWarningBaseline);
    ini.GetInteger("Main", "BaseEquipRepair", 1, &m_nBaseEquipRepair);
    ini.GetInteger("Main", "SpecialEquipRepair", 3, &m_nSpecialEquipRepair);

    m_Enhance.clear();
    KTabFile tab;
    tab.Load("\\settings\\item\\EnhanceRate.txt");
    const int nHeight = tab.GetHeight();
    if (nHeight < 2) {
        host::log(host::LogLevel::Debug, "ItemSet", "EnhanceInfo is null!");
        return 1;
    }
    m_Enhance.resize(static_cast<size_t>(nHeight - 1));
    for (int row = 2; row <= nHeight; ++row) {
        KEnhanceRow &r = m_Enhance[static_cast<size_t>(row - 2)];
        for (int c = 0; c < 3; ++c)
            tab.GetInteger(row, c + 2, 0, &r.nValue[c]);
    }
    return 1;
}

int KItemSet::Add(int nClass, int nGenre, int nSeries, int nLevel, int nGenerateValue, int nDetail, int nParticular,
                  const int *pnMagicParam, int nVersion, int nSeed) {
    const int i = FindFree();
    if (!i || !Item)
        return 0;
    KItem &item = Item[i];
    // The slot may have held an item with an id; this one has none until its caller says.
    item.m_dwID = 0;
    item.m_nRandSeed = nSeed;
    item.m_nVersion = nVersion;
    bool bMade;
    if (nGenre == 0)
        bMade = ItemGen.Gen_Equipment(nClass, nDetail, nParticular, nSeries, nLevel, pnMagicParam, nGenerateValue,
                                      nVersion, &item);
    else if (nGenre == 1)
        bMade = ItemGen.Gen_Medicine(nDetail, &item);
    else
        bMade = ItemGen.Gen_Other(nGenre, nDetail, 0, nLevel, nSeries, &item);
    if (!bMade) {
        // A kind this client cannot build (say a newer server's gold row) still shows as an error item.
        item.m_btClass = static_cast<uint8_t>(nClass);
        item.CreateUnAvailableItem();
    }
    m_FreeIdx.Remove(i);
    m_UseIdx.Insert(i);
    return i;
}

void KItemSet::Remove(int nIndex) {
    if (!Item || !m_UseIdx.IsMember(nIndex))
        return;
    Item[nIndex].Remove();
    m_UseIdx.Remove(nIndex);
    // Goes in at the front, so the index freed last is the next one handed out.
    m_FreeIdx.Insert(nIndex);
}

int KItemSet::SearchID(unsigned int dwID) const {
    // Add leaves new items with id 0, so a search for 0 would match one that has no id yet.
    if (dwID == 0 || !Item)
        return 0;
    for (int i = m_UseIdx.GetFirst(); i; i = m_UseIdx.GetNext(i))
        if (Item[i].m_dwID == dwID)
            return i;
    return 0;
}
