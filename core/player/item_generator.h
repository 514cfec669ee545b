#pragma once

#include "core/player/item_tables.h"

class KItem;
struct KMagicAttrib;

// Rebuilds items from the server's parameters and the item tables. The base values are
// rolled with the reproducible generator seeded by the item's seed, as the server rolls them.
class KItemGenerator {
public:
    // Loads the tables; a failure shows the start-up box and returns false.
    int Init();

    // pnMagicParam: 16 ints, element i the type (low 16 bits) and value 3 (high 16 bits)
    // of attribute i, element 8 + i its value 1 (0: absent). Null leaves the magic alone.
    bool Gen_Equipment(int nClass, int nDetail, int nParticular, int nSeries, int nLevel, const int *pnMagicParam,
                       int nGenerateValue, int nVersion, KItem *pItem);
    bool Gen_Medicine(int nIndex, KItem *pItem);
    bool Gen_Other(int nGenre, int nDetail, int nParticular, int nLevel, int nSeries, KItem *pItem);
    bool Gen_MagicAttrib(const int *pnMagicParam, KMagicAttrib *pAttribs) const;
    bool Gen_GoldMagicAttrib(int nGoldIndex, const int *pnMagicParam, KMagicAttrib *pAttribs) const;

    const KBASICPROP_EQUIPMENT_GOLD *GetGoldEquipRecord(int nIndex) const {
        return m_BPTLib.GetGoldEquipRecord(nIndex);
    }
    const KLibOfBPT &Tables() const { return m_BPTLib; }

private:
    KLibOfBPT m_BPTLib;
};

extern KItemGenerator ItemGen;
