/*
 * Loads a fixed array of state sprite records from a tab file and gives out their fields by
 * 1-based state number. Every record has defaults before the file is opened, so lookups work with
 * no table loaded; each row then overwrites its own record. GetInfo copies the values out and does
 * not expose the record.
 */
#include "core/npc/state_magic_table.h"

#include <cstring>

#include "base/tab_file.h"

namespace {

void SetEmpty(CStateMagicTable::KStateInfo &info) {
    info = {};
    info.nPos = 1;
    info.bOnce = 1;
    info.nFrames = info.nDirs = info.nInterval = info.nC10 = 1;
}

void CopyName(char *pOut, int nSize, const char *pName) {
    if (!pOut || nSize <= 0)
        return;
    size_t n = std::strlen(pName);
    // Cut to leave room for the terminator: nSize 4 stores "abcdef" as "abc".
    if (n >= static_cast<size_t>(nSize))
        n = static_cast<size_t>(nSize) - 1;
    std::memcpy(pOut, pName, n);
    pOut[n] = 0;
}

} // namespace

CStateMagicTable::CStateMagicTable() {
    for (auto &info : m_Info)
        SetEmpty(info);
}

bool CStateMagicTable::Init(const char *pPath) {
    // Reset again, so that a repeated Init whose load fails does not keep the rows of the earlier
    // table.
    for (auto &info : m_Info)
        SetEmpty(info);
    KTabFile file;
    if (!file.Load(pPath))
        return false;
    char buf[64];
    for (int i = 0; i < MAX_STATE; ++i) {
        KStateInfo &info = m_Info[i];
        // Row 1 holds no state: element 0 is state 1 in row 2, element 511 is state 512 in row
        // 513.
        int nRow = i + 2;
        file.GetString(nRow, 2, "", info.szName, NAME_LEN);
        file.GetString(nRow, 3, "", buf, sizeof(buf));
        // The match is exact; any other text, an empty cell included, gives 1.
        info.nPos = std::strcmp(buf, "Head") == 0 ? 0 : (std::strcmp(buf, "Foot") == 0 ? 2 : 1);
        file.GetString(nRow, 4, "", buf, sizeof(buf));
        info.bOnce = std::strcmp(buf, "Loop") == 0 ? 0 : 1;
        file.GetInteger(nRow, 5, 0, &info.nC5);
        file.GetInteger(nRow, 6, 0, &info.nC6);
        file.GetInteger(nRow, 7, 1, &info.nFrames);
        file.GetInteger(nRow, 8, 1, &info.nDirs);
        file.GetInteger(nRow, 9, 1, &info.nInterval);
        file.GetInteger(nRow, 10, 1, &info.nC10);
    }
    return true;
}

void CStateMagicTable::GetInfo(int nState, char *pName, int nNameSize, int *pPos, int *pOnce, int *pC5, int *pC6,
                               int *pFrames, int *pDirs, int *pInterval, int *pC10) const {
    // These defaults differ from SetEmpty: nPos, bOnce and nC10 stay 0 here.
    KStateInfo none = {};
    none.nFrames = none.nDirs = none.nInterval = 1;
    const KStateInfo &info = nState >= 1 && nState <= MAX_STATE ? m_Info[nState - 1] : none;
    CopyName(pName, nNameSize, info.szName);
    if (pPos)
        *pPos = info.nPos;
    if (pOnce)
        *pOnce = info.bOnce;
    if (pC5)
        *pC5 = info.nC5;
    if (pC6)
        *pC6 = info.nC6;
    if (pFrames)
        *pFrames = info.nFrames;
    if (pDirs)
        *pDirs = info.nDirs;
    if (pInterval)
        *pInterval = info.nInterval;
    if (pC10)
        *pC10 = info.nC10;
}
