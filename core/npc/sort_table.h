#pragma once

#include <cstddef>

class CActionName;

// Part drawing orders from a render-order ini: 16 DEFAULT direction rows, then per action
// 16 direction rows (when it has any "Dir%d" key) and its "Line%d" rows. Each row holds a
// key (the frame number of a line row) and N part numbers, -1 where no number stands.
class CSortTable {
public:
    enum { MAX_ACTION = 128, DIR_ROWS = 16, NAME_LEN = 80 };

    CSortTable() = default;
    ~CSortTable() { Release(); }
    CSortTable(const CSortTable &) = delete;
    CSortTable &operator=(const CSortTable &) = delete;

    // False (and no table) for a missing file, a failed allocation or fewer than 16 rows.
    bool GetTable(const char *pFile, const CActionName &actions, int nPartCount);
    void Release();
    // Copies the N part numbers of the source row (at most nCount) and fills the rest of
    // out up to nCount with -1. False for a null out, an action outside 0..127, a group
    // outside 0..15 or no table.
    bool GetSort(int nAction, int nGroup, int nFrame, int *pOut, int nCount) const;
    bool HasTable() const { return m_pRows != nullptr; }
    int GetPartsPerRow() const { return m_nParts; }
    int GetRowCount() const { return m_nRows; }

private:
    struct KActionRows {
        int nFirst = 0;
        int nCount = 0;
        int bNoDirRows = 1;
    };
    int *Row(int n) const { return m_pRows + static_cast<size_t>(n) * (m_nParts + 1); }
    void ParseRow(const char *pText, int *pRow) const;

    KActionRows m_Action[MAX_ACTION];
    int m_nParts = 1;
    int *m_pRows = nullptr;
    int m_nRows = 0;
    char m_szFile[NAME_LEN] = {};
};
