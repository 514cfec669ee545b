#pragma once

#include <cstddef>
#include <vector>

#include "base/link_array.h"

// Hands out and takes back the indexes of the item pool and rebuilds items from the
// server's values; also keeps the price, repair and enhance settings.
class KItemSet {
public:
    struct KEnhanceRow {
        int nValue[3];
    };

    // Lists and settings; a missing settings file keeps the defaults. Always true.
    int Init();
    // Every slot free again (index 1 first); the tables stay.
    void ClearPool();
    // First free index, 0 when the pool is full.
    int FindFree() const { return m_FreeIdx.GetFirst(); }
    // Index of the new item, 0 when the pool is full. A kind the generator refuses still
    // gets its index, as the placeholder.
    int Add(int nClass, int nGenre, int nSeries, int nLevel, int nGenerateValue, int nDetail, int nParticular,
            const int *pnMagicParam, int nVersion, int nSeed);
    // Indexes not in use are ignored.
    void Remove(int nIndex);
    // First used index (most recent first) with that server id; 0 for none and for id 0.
    int SearchID(unsigned int dwID) const;
    int GetUsedCount() const { return m_UseIdx.GetCount(); }
    int GetFirstUsed() const { return m_UseIdx.GetFirst(); }
    int GetNextUsed(int nIndex) const { return m_UseIdx.GetNext(nIndex); }

    int GetBuySellScale() const { return m_nBuySellScale; }
    int GetSpecBuySellScale() const { return m_nSpecBuySellScale; }
    int GetItemPriceScale() const { return m_nItemPriceScale; }
    int GetMagicPriceScale() const { return m_nMagicPriceScale; }
    int GetGoldPriceScale() const { return m_nGoldPriceScale; }
    int GetPlatinaPriceScale() const { return m_nPlatinaPriceScale; }
    int GetWarningBaseline() const { return m_nWarningBaseline; }
    // The repair scales: "BaseEquipRepair" for classes 0 and 1, "SpecialEquipRepair" for
    // classes 2 and 3.
    int GetOrdinaryRepairScale() const { return m_nBaseEquipRepair; }
    int GetSpecialRepairScale() const { return m_nSpecialEquipRepair; }

    int GetEnhanceCount() const { return static_cast<int>(m_Enhance.size()); }
    const KEnhanceRow *GetEnhanceRow(int i) const {
        return i >= 0 && i < GetEnhanceCount() ? &m_Enhance[static_cast<size_t>(i)] : nullptr;
    }

private:
    KLinkArray m_FreeIdx;
    KLinkArray m_UseIdx;
    int m_nBuySellScale = 4;
    int m_nSpecBuySellScale = 4;
    int m_nItemPriceScale = 50;
    int m_nMagicPriceScale = 16;
    int m_nGoldPriceScale = 30;
    int m_nPlatinaPriceScale = 30;
    int m_nWarningBaseline = 10;
    int m_nBaseEquipRepair = 1;
    int m_nSpecialEquipRepair = 3;
    std::vector<KEnhanceRow> m_Enhance;
};

extern KItemSet ItemSet;
