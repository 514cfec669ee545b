/*
 * Reads the item tables of the settings folder into arrays of fixed-size records and finds rows by
 * index or by genre and detail type. Each table class lists where the columns of a line go in its
 * record, and the free LoadRecord fills the fields in that order. KLibOfBPT::Init releases all
 * tables, then loads them one by one; a table is kept only when every row reads. The record
 * pointers handed out point into a table's buffer, so they end with its next load or release.
 */
#include "core/player/item_tables.h"

#include <cstring>

#include "base/file_path.h"
#include "base/str_base.h"
#include "base/tab_file.h"

// The position in this list is the detail type, so reordering the names would load the wrong file
// for a type.
const char *const TABFILE_EQUIPMENT[ITEM_EQUIP_DETAIL_COUNT] = {
    "MeleeWeapon.txt", "RangeWeapon.txt", "Armor.txt",  "Ring.txt",    "Amulet.txt", "Boot.txt",
    "Belt.txt",        "Helm.txt",        "Cuff.txt",   "Pendant.txt", "Horse.txt",  "Mask.txt",
    "Mantle.txt",      "Signet.txt",      "Shipin.txt", "Hoods.txt",   "Coat.txt",   "Book.txt",
};

namespace {

const char kItemFolder[] = "\\settings\\item";

// Text needs its capacity, which limits the copy; an integer is written as one int and carries
// size 0.
tagPROPINFO Text(char *p, int nSize) {
    return {0, p, nSize};
}
tagPROPINFO Int(int *p) {
    return {1, p, 0};
}

// Columns 1..12, shared by the equipment, gold and medicine rows.
template <typename R> tagPROPINFO *CommonColumns(R &r, tagPROPINFO *p) {
    *p++ = Text(r.szName, sizeof(r.szName));
    *p++ = Int(&r.nItemGenre);
    *p++ = Int(&r.nDetailType);
    *p++ = Int(&r.nParticularType);
    *p++ = Text(r.szImageName, sizeof(r.szImageName));
    *p++ = Int(&r.nObjIdx);
    *p++ = Int(&r.nWidth);
    *p++ = Int(&r.nHeight);
    *p++ = Text(r.szIntro, sizeof(r.szIntro));
    *p++ = Int(&r.nSeries);
    *p++ = Int(&r.nPrice);
    *p++ = Int(&r.nLevel);
    // Returns the next unused entry, from which the caller appends its own columns.
    return p;
}

// Columns 13..45: the base ranges and the requirements.
template <typename R> tagPROPINFO *EquipColumns(R &r, tagPROPINFO *p) {
    p = CommonColumns(r, p);
    // Seven triples take columns 13 to 33, then six pairs take 34 to 45.
    for (auto &b : r.aryPropBasic) {
        *p++ = Int(&b.nType);
        *p++ = Int(&b.nMin);
        *p++ = Int(&b.nMax);
    }
    for (auto &q : r.aryPropReq) {
        *p++ = Int(&q.nType);
        *p++ = Int(&q.nValue);
    }
    return p;
}

} // namespace

bool LoadRecord(KTabFile *pTab, int nRecord, const tagPROPINFO *pInfo, int nCount) {
    if (!pTab || !pInfo || nRecord < 0 || nRecord > pTab->GetHeight() - 2)
        return false;
    const int nLine = nRecord + 2;
    for (int k = 0; k < nCount; ++k) {
        const tagPROPINFO &c = pInfo[k];
        if (c.nType == 1) {
            // A number cannot fail the row: -1 is passed as its default and the result is not
            // checked.
            pTab->GetInteger(nLine, k + 1, -1, static_cast<int *>(c.pData));
        } else {
            char *pText = static_cast<char *>(c.pData);
            // One empty text ends the row here, and LoadFromTab then drops the whole table.
            if (!pTab->GetString(nLine, k + 1, "", pText, c.nDataSize) || !pText[0])
                return false;
        }
    }
    return true;
}

// A name keeps at most 31 bytes; the last byte is set to zero whatever the copy did.
void KBasicPropertyTable::SetFileName(const char *pName) {
    g_StrCpyLen(m_szFileName, pName ? pName : "", sizeof(m_szFileName) - 1);
    m_szFileName[sizeof(m_szFileName) - 1] = 0;
}

// Pointer and count are cleared together, because FindRecord trusts the count alone. A second call
// does no harm.
void KBasicPropertyTable::ReleaseMemory() {
    delete[] m_pBuf;
    m_pBuf = nullptr;
    m_nNumOfRecords = 0;
}

bool KBasicPropertyTable::Load() {
    // Released before the file is opened, so a failed load does not leave the former rows in
    // place.
    ReleaseMemory();
    g_SetRootPath(nullptr);
    char szPath[KPATH_BUF_LEN];
    g_UnitePathAndName(kItemFolder, m_szFileName, szPath);
    KTabFile tab;
    if (!szPath[0] || !tab.Load(szPath))
        return false;
    return LoadFromTab(&tab);
}

bool KBasicPropertyTable::LoadFromTab(KTabFile *pTab) {
    // A reload starts afresh: the old array may be smaller than the new table.
    ReleaseMemory();
    if (!pTab)
        return false;
    const int nHeight = pTab->GetHeight();
    if (nHeight < 2)
        return false;
    // The trailing parentheses zero the buffer. It is raw bytes, sized by the record size the
    // derived class gave its constructor.
    m_pBuf = new unsigned char[static_cast<size_t>(nHeight - 1) * static_cast<size_t>(m_nSizeOfRecord)]();
    // Has to be set before the loop, since ValidRecord in the derived LoadRecord checks the row
    // number against it.
    m_nNumOfRecords = nHeight - 1;
    for (int i = 0; i < m_nNumOfRecords; ++i) {
        if (!LoadRecord(i, pTab)) {
            // A half-read table would hand out rows with empty texts; it stays empty instead.
            ReleaseMemory();
            return false;
        }
    }
    return true;
}

// A detail type out of range leaves the file name as it was.
void KBPT_Equipment::Init(int nDetail) {
    if (nDetail >= 0 && nDetail < ITEM_EQUIP_DETAIL_COUNT)
        SetFileName(TABFILE_EQUIPMENT[nDetail]);
}

bool KBPT_Equipment::LoadRecord(int nRecord, KTabFile *pTab) {
    if (!ValidRecord(nRecord, pTab))
        return false;
    auto &r = reinterpret_cast<KBASICPROP_EQUIPMENT *>(m_pBuf)[nRecord];
    // The 45 shared columns and the preview column fill all 46 entries. A new column needs a
    // larger COLUMNS, or the list is written past its end.
    tagPROPINFO cols[COLUMNS];
    tagPROPINFO *p = EquipColumns(r, cols);
    *p++ = Int(&r.nPreviewNpc);
    // The leading colons pick the free function; the member of the same name hides it here.
    return ::LoadRecord(pTab, nRecord, cols, static_cast<int>(p - cols));
}

const KBASICPROP_EQUIPMENT *KBPT_Equipment::GetRecord(int nIndex) const {
    if (!m_pBuf || nIndex < 0 || nIndex >= m_nNumOfRecords)
        return nullptr;
    return reinterpret_cast<const KBASICPROP_EQUIPMENT *>(m_pBuf) + nIndex;
}

void KBPT_Equipment_Gold::Init() {
    SetFileName("GoldEquip.txt");
}

bool KBPT_Equipment_Gold::LoadRecord(int nRecord, KTabFile *pTab) {
    if (!ValidRecord(nRecord, pTab))
        return false;
    auto &r = reinterpret_cast<KBASICPROP_EQUIPMENT_GOLD *>(m_pBuf)[nRecord];
    tagPROPINFO cols[COLUMNS];
    tagPROPINFO *p = EquipColumns(r, cols);
    // The magic rows are split in the file: the first six are columns 46 to 51, the set fields 52
    // to 55, the last two 56 and 57, and the preview 58.
    for (int i = 0; i < 6; ++i)
        *p++ = Int(&r.aryMagicRow[i]);
    *p++ = Int(&r.nSet);
    *p++ = Int(&r.nSetStep);
    *p++ = Int(&r.nSetSize);
    *p++ = Int(&r.nSetPiece);
    *p++ = Int(&r.aryMagicRow[6]);
    *p++ = Int(&r.aryMagicRow[7]);
    *p++ = Int(&r.nPreviewNpc);
    return ::LoadRecord(pTab, nRecord, cols, static_cast<int>(p - cols));
}

const KBASICPROP_EQUIPMENT_GOLD *KBPT_Equipment_Gold::GetRecord(int nIndex) const {
    if (!m_pBuf || nIndex < 0 || nIndex >= m_nNumOfRecords)
        return nullptr;
    return reinterpret_cast<const KBASICPROP_EQUIPMENT_GOLD *>(m_pBuf) + nIndex;
}

KBPT_Medicine::KBPT_Medicine() : KBasicPropertyTable(sizeof(KBASICPROP_MEDICINE)) {
    SetFileName("potion.txt");
}

bool KBPT_Medicine::LoadRecord(int nRecord, KTabFile *pTab) {
    if (!ValidRecord(nRecord, pTab))
        return false;
    auto &r = reinterpret_cast<KBASICPROP_MEDICINE *>(m_pBuf)[nRecord];
    tagPROPINFO cols[COLUMNS];
    // 12 common columns, the stack size and two triples make 19.
    tagPROPINFO *p = CommonColumns(r, cols);
    *p++ = Int(&r.nMaxStack);
    for (auto &a : r.aryAttrib) {
        *p++ = Int(&a.nType);
        *p++ = Int(&a.nMin);
        *p++ = Int(&a.nMax);
    }
    return ::LoadRecord(pTab, nRecord, cols, static_cast<int>(p - cols));
}

const KBASICPROP_MEDICINE *KBPT_Medicine::GetRecord(int nIndex) const {
    if (!m_pBuf || nIndex < 0 || nIndex >= m_nNumOfRecords)
        return nullptr;
    return reinterpret_cast<const KBASICPROP_MEDICINE *>(m_pBuf) + nIndex;
}

KBPT_Other::KBPT_Other() : KBasicPropertyTable(sizeof(KBASICPROP_OTHER)) {
    SetFileName("General.txt");
}

bool KBPT_Other::LoadRecord(int nRecord, KTabFile *pTab) {
    if (!ValidRecord(nRecord, pTab))
        return false;
    auto &r = reinterpret_cast<KBASICPROP_OTHER *>(m_pBuf)[nRecord];
    // The entries stand in column order. These rows have no particular type, series or level, so
    // the common column list does not fit them.
    tagPROPINFO cols[COLUMNS] = {
        Text(r.szName, sizeof(r.szName)),
        Int(&r.nItemGenre),
        Int(&r.nDetailType),
        Text(r.szImageName, sizeof(r.szImageName)),
        Int(&r.nObjIdx),
        Int(&r.nWidth),
        Int(&r.nHeight),
        Text(r.szIntro, sizeof(r.szIntro)),
        Text(r.szScript, sizeof(r.szScript)),
        Int(&r.nPrice),
        Int(&r.nShortKey),
        Int(&r.nMaxStack),
    };
    return ::LoadRecord(pTab, nRecord, cols, COLUMNS);
}

const KBASICPROP_OTHER *KBPT_Other::GetRecord(int nIndex) const {
    if (!m_pBuf || nIndex < 0 || nIndex >= m_nNumOfRecords)
        return nullptr;
    return reinterpret_cast<const KBASICPROP_OTHER *>(m_pBuf) + nIndex;
}

const KBASICPROP_OTHER *KBPT_Other::FindRecord(int nGenre, int nDetail) const {
    for (int i = 0; i < m_nNumOfRecords; ++i) {
        // Needs no null check: the count is above 0 only while the buffer exists.
        const KBASICPROP_OTHER *r = GetRecord(i);
        if (r->nItemGenre == nGenre && r->nDetailType == nDetail)
            return r;
    }
    return nullptr;
}

bool KLibOfBPT::Init() {
    // A second start sees only what this one loads.
    for (auto &t : m_Equipment)
        t.ReleaseMemory();
    m_GoldEquip.ReleaseMemory();
    m_Medicine.ReleaseMemory();
    m_Other.ReleaseMemory();
    for (int i = 0; i < ITEM_EQUIP_DETAIL_COUNT; ++i) {
        m_Equipment[i].Init(i);
        // On failure the tables before this one stay filled and those after it stay empty.
        if (!m_Equipment[i].Load())
            return false;
    }
    // The gold table gets its file name here, while the medicine and general tables set theirs in
    // their constructors.
    m_GoldEquip.Init();
    return m_GoldEquip.Load() && m_Medicine.Load() && m_Other.Load();
}

const KBASICPROP_EQUIPMENT *KLibOfBPT::GetEquipmentRecord(int nDetail, int nIndex) const {
    if (nDetail < 0 || nDetail >= ITEM_EQUIP_DETAIL_COUNT)
        return nullptr;
    return m_Equipment[nDetail].GetRecord(nIndex);
}

const KBASICPROP_OTHER *KLibOfBPT::FindOtherRecord(int nGenre, int nDetail, int) const {
    return m_Other.FindRecord(nGenre, nDetail);
}
