/*
 * Rebuilds an item from its table row and the parameters sent with it. For equipment the caller
 * must put m_nRandSeed into the item first, because the reproducible generator is seeded from it
 * before the row's base ranges are rolled. The row is copied first, then the values that the copy
 * resets, such as class, are written over it, and magic attributes come last. A kind without a row
 * becomes the visible placeholder and still counts as success.
 */
#include "core/player/item_generator.h"

#include <cstring>

#include "base/random.h"
#include "base/tab_file.h"
#include "core/npc/magic_attrib.h"
#include "core/player/item.h"
#include "platform/engine/message_box.h"

KItemGenerator ItemGen;

namespace {
// Rows of the gold magic attributes, read afresh on every gold item without a block.
const char kGoldMagicTable[] = "\\settings\\item\\magicattrib_ge.txt";
} // namespace

int KItemGenerator::Init() {
    if (m_BPTLib.Init())
        return 1;
    eng::messageBox("[ITEMGEN]CAN NOT LOAD.", "ITEMGEN");
    return 0;
}

bool KItemGenerator::Gen_Equipment(int nClass, int nDetail, int nParticular, int nSeries, int nLevel,
                                   const int *pnMagicParam, int nGenerateValue, int, KItem *pItem) {
    if (!pItem || nClass < 0 || nClass > 3)
        return false;
    if (nClass <= 1) {
        g_RandomGenSeed(static_cast<uint32_t>(pItem->m_nRandSeed));
        pItem->m_nGenerateValue = nGenerateValue;
        const KBASICPROP_EQUIPMENT *pRecord = nullptr;
        // Particular 3 at level 4 reads row 33. The upper bound keeps the product in range:
        // 0x7FFFFFF * 10 + 9 is 1342177279.
        if (nDetail >= 0 && nDetail <= 10) {
            // Ten levels per particular: any other level would take a neighbour's row.
            if (nLevel >= 1 && nLevel <= 10 && nParticular >= 0 && nParticular <= 0x7FFFFFF)
                pRecord = m_BPTLib.GetEquipmentRecord(nDetail, nParticular * 10 + nLevel - 1);
        } else if (nDetail >= 11 && nDetail < ITEM_EQUIP_DETAIL_COUNT) {
            // These details have one row per particular, so the level does not choose the row and
            // is just stored below.
            pRecord = m_BPTLib.GetEquipmentRecord(nDetail, nParticular);
        }
        if (!pRecord) {
            pItem->m_btClass = static_cast<uint8_t>(nClass);
            pItem->CreateUnAvailableItem();
            return true;
        }
        pItem->SetAttrib_CBR(pRecord);
        // Copying the row has already written series, class and level, so these three must follow
        // SetAttrib_CBR.
        pItem->m_btSeries = static_cast<uint8_t>(nSeries >= 0 ? nSeries : static_cast<int>(g_Random(5)));
        pItem->m_btClass = static_cast<uint8_t>(nClass);
        pItem->m_btLevel = static_cast<uint8_t>(nLevel);
        KMagicAttrib attribs[ITEM_MAGIC_COUNT];
        if (pnMagicParam && Gen_MagicAttrib(pnMagicParam, attribs))
            pItem->SetAttrib_MA(attribs);
        return true;
    }
    // An index past the table fails with the item unchanged, whereas a row that is not found below
    // yields the placeholder and true.
    if (nDetail >= m_BPTLib.GetGoldEquipNumber())
        return false;
    g_RandomGenSeed(static_cast<uint32_t>(pItem->m_nRandSeed));
    pItem->m_nGenerateValue = nGenerateValue;
    const KBASICPROP_EQUIPMENT_GOLD *pRecord = m_BPTLib.GetGoldEquipRecord(nDetail);
    if (!pRecord) {
        pItem->m_btClass = static_cast<uint8_t>(nClass);
        pItem->CreateUnAvailableItem();
        return true;
    }
    pItem->SetAttrib_CBR(pRecord);
    // The copy left class 2 and m_nGoldRecord -1, so both are set after it; series and level stay
    // as the row gives them.
    pItem->m_btClass = static_cast<uint8_t>(nClass);
    pItem->m_nGoldRecord = nDetail;
    KMagicAttrib attribs[ITEM_MAGIC_COUNT];
    if (Gen_GoldMagicAttrib(nDetail, pnMagicParam, attribs))
        pItem->SetAttrib_MA(attribs);
    return true;
}

bool KItemGenerator::Gen_Medicine(int nIndex, KItem *pItem) {
    if (!pItem)
        return false;
    if (const KBASICPROP_MEDICINE *pRecord = m_BPTLib.GetMedicineRecord(nIndex))
        *pItem = *pRecord;
    else
        pItem->CreateUnAvailableItem();
    return true;
}

bool KItemGenerator::Gen_Other(int nGenre, int nDetail, int nParticular, int nLevel, int nSeries, KItem *pItem) {
    if (!pItem)
        return false;
    const KBASICPROP_OTHER *pRecord = m_BPTLib.FindOtherRecord(nGenre, nDetail, nParticular);
    if (pRecord)
        *pItem = *pRecord;
    // Assigning the row sets series 5 and level 0, so the given values have to come after it.
    pItem->m_btSeries = static_cast<uint8_t>(nSeries);
    pItem->m_btLevel = static_cast<uint8_t>(nLevel);
    if (!pRecord)
        pItem->CreateUnAvailableItem();
    return true;
}

bool KItemGenerator::Gen_MagicAttrib(const int *pnMagicParam, KMagicAttrib *pAttribs) const {
    if (!pnMagicParam || !pAttribs)
        return false;
    for (int i = 0; i < ITEM_MAGIC_COUNT; ++i) {
        KMagicAttrib &a = pAttribs[i];
        // Unsigned, so that the shift brings in no sign bits: 0x0006007E splits into type 126 and
        // value 6. The type is dropped when the matching nValue1 is 0.
        const uint32_t nPacked = static_cast<uint32_t>(pnMagicParam[i]);
        const int nValue1 = pnMagicParam[ITEM_MAGIC_COUNT + i];
        if (nValue1 != 0) {
            a.nAttribType = static_cast<int32_t>(nPacked & 0xFFFFu);
            a.nValue[0] = nValue1;
            a.nValue[1] = -1;
            a.nValue[2] = static_cast<int32_t>(nPacked >> 16);
        } else {
            a.nAttribType = 0;
            a.nValue[0] = a.nValue[1] = a.nValue[2] = 0;
        }
        a.nReserve = 0;
    }
    return true;
}

bool KItemGenerator::Gen_GoldMagicAttrib(int nGoldIndex, const int *pnMagicParam, KMagicAttrib *pAttribs) const {
    if (!pAttribs)
        return false;
    if (pnMagicParam)
        return Gen_MagicAttrib(pnMagicParam, pAttribs);
    const KBASICPROP_EQUIPMENT_GOLD *pRecord = m_BPTLib.GetGoldEquipRecord(nGoldIndex);
    if (!pRecord)
        return false;
    KTabFile tab;
    tab.Load(kGoldMagicTable); // a missing file reads as zeros
    for (int i = 0; i < ITEM_MAGIC_COUNT; ++i) {
        KMagicAttrib &a = pAttribs[i];
        std::memset(&a, 0, sizeof(a));
        const int r = pRecord->aryMagicRow[i];
        // A row of 0 or less, or past the table's end, leaves the zeroed attribute. Row r is read
        // at line r + 1, so with a height of 100 the last usable r is 99.
        if (r <= 0 || r >= tab.GetHeight())
            continue;
        tab.GetInteger(r + 1, 5, 0, &a.nAttribType);
        tab.GetInteger(r + 1, 6, 0, &a.nValue[0]);
        tab.GetInteger(r + 1, 8, 0, &a.nValue[1]);
        tab.GetInteger(r + 1, 10, 0, &a.nValue[2]);
    }
    return true;
}
