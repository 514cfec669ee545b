/*
 * Loads part drawing orders from an ini into one flat int array and picks the order for an action,
 * direction group and frame. GetTable goes over the ini twice, first counting rows to give each
 * action its range, then filling them after a single allocation, so both passes must test the same
 * sections and keys. GetSort prefers a line row whose key is the frame, then the action's
 * direction row, then the DEFAULT row.
 */
#include "core/npc/sort_table.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/ini_file.h"
#include "base/sprintf.h"
#include "core/npc/action_name.h"
#include "core/npc/npc_res_node.h"

namespace {

constexpr int kRowText = 512;

// Only the return value of GetString matters, so the buffer need not hold the whole value.
bool HasKey(const KIniFile &ini, const char *pSection, const char *pKey) {
    char buf[2];
    return ini.GetString(pSection, pKey, "", buf, sizeof(buf));
}

} // namespace

// The action ranges index into m_pRows, so they are reset together with it.
void CSortTable::Release() {
    delete[] m_pRows;
    m_pRows = nullptr;
    m_nRows = 0;
    for (auto &a : m_Action)
        a = KActionRows();
}

// Everything except digits and '-' separates numbers. With 3 parts, "12,3,1" sets key 12 and parts
// 3 and 1; the last part keeps the -1 that GetTable put there beforehand.
void CSortTable::ParseRow(const char *pText, int *pRow) const {
    int nTaken = 0;
    const char *p = pText;
    while (*p && nTaken < m_nParts + 1) {
        while (*p && !((*p >= '0' && *p <= '9') || *p == '-'))
            ++p;
        if (!*p)
            break;
        char num[32];
        size_t n = 0;
        while ((*p >= '0' && *p <= '9') || *p == '-') {
            // Characters beyond 31 are dropped but still consumed, so a long run stays one number.
            if (n < sizeof(num) - 1)
                num[n++] = *p;
            ++p;
        }
        num[n] = 0;
        pRow[nTaken++] = std::atoi(num);
    }
}

bool CSortTable::GetTable(const char *pFile, const CActionName &actions, int nPartCount) {
    Release();
    m_nParts = nPartCount > 1 ? nPartCount : 1;
    m_szFile[0] = 0;
    if (!pFile || !*pFile)
        return false;
    if (std::strlen(pFile) < sizeof(m_szFile))
        std::memcpy(m_szFile, pFile, std::strlen(pFile) + 1);
    KIniFile ini;
    if (!ini.Load(KNpcResNode::TablePath(pFile).c_str()))
        return false;

    char key[16];
    int nDefaultKeys = 0;
    for (int d = 1; d <= DIR_ROWS; ++d) {
        t_sprintf(key, "Dir%d", d);
        if (HasKey(ini, "DEFAULT", key))
            ++nDefaultKeys;
    }
    int nActions = actions.GetActionCount();
    if (nActions > MAX_ACTION)
        nActions = MAX_ACTION;
    int nActionRows = 0;
    for (int a = 0; a < nActions; ++a) {
        const char *pName = actions.Name(a);
        if (!pName || !*pName || !ini.IsSectionExist(pName))
            continue;
        KActionRows &rows = m_Action[a];
        for (int d = 1; d <= DIR_ROWS; ++d) {
            t_sprintf(key, "Dir%d", d);
            if (HasKey(ini, pName, key)) {
                // A single Dir key reserves all 16 direction rows; the second pass fills the
                // absent ones from DEFAULT.
                rows.bNoDirRows = 0;
                rows.nCount = DIR_ROWS;
                break;
            }
        }
        // Line keys must be numbered from 1 without a gap: Line1, Line2 and Line4 count as two
        // rows.
        for (int l = 1;; ++l) {
            t_sprintf(key, "Line%d", l);
            if (!HasKey(ini, pName, key))
                break;
            ++rows.nCount;
        }
        // Action rows follow the 16 DEFAULT rows. A first action with direction rows and 2 lines
        // takes rows 16 to 33, so the next one starts at 34.
        if (rows.nCount)
            rows.nFirst = DIR_ROWS + nActionRows;
        nActionRows += rows.nCount;
    }
    if (nDefaultKeys + nActionRows < DIR_ROWS) {
        Release();
        return false;
    }
    size_t nValues = static_cast<size_t>(DIR_ROWS + nActionRows) * static_cast<size_t>(m_nParts + 1);
    m_pRows = new (std::nothrow) int[nValues];
    if (!m_pRows) {
        Release();
        return false;
    }
    for (size_t i = 0; i < nValues; ++i)
        m_pRows[i] = -1;
    m_nRows = DIR_ROWS + nActionRows;

    char text[kRowText];
    for (int d = 1; d <= DIR_ROWS; ++d) {
        t_sprintf(key, "Dir%d", d);
        if (ini.GetString("DEFAULT", key, "", text, sizeof(text)))
            ParseRow(text, Row(d - 1));
    }
    for (int a = 0; a < nActions; ++a) {
        const KActionRows &rows = m_Action[a];
        if (!rows.nCount)
            continue;
        const char *pName = actions.Name(a);
        int nAt = rows.nFirst;
        // The copies below rely on the DEFAULT rows having been parsed already.
        if (!rows.bNoDirRows) {
            for (int d = 1; d <= DIR_ROWS; ++d, ++nAt) {
                t_sprintf(key, "Dir%d", d);
                if (ini.GetString(pName, key, "", text, sizeof(text)))
                    ParseRow(text, Row(nAt));
                else
                    std::memcpy(Row(nAt), Row(d - 1), sizeof(int) * (m_nParts + 1));
            }
        }
        for (int l = 1; nAt < rows.nFirst + rows.nCount; ++l, ++nAt) {
            t_sprintf(key, "Line%d", l);
            if (ini.GetString(pName, key, "", text, sizeof(text)))
                ParseRow(text, Row(nAt));
        }
    }
    return true;
}

bool CSortTable::GetSort(int nAction, int nGroup, int nFrame, int *pOut, int nCount) const {
    if (!pOut || nAction < 0 || nAction >= MAX_ACTION || nGroup < 0 || nGroup >= DIR_ROWS || !m_pRows)
        return false;
    const KActionRows &rows = m_Action[nAction];
    const int *pSource = Row(nGroup);
    if (rows.nCount) {
        int nLines = rows.bNoDirRows ? rows.nFirst : rows.nFirst + DIR_ROWS;
        if (!rows.bNoDirRows)
            pSource = Row(rows.nFirst + nGroup);
        // The first line row with this frame wins, whatever the group. With nFirst 16 and
        // direction rows present, the search starts at row 32; without a match pSource keeps the
        // direction row.
        for (int r = nLines; r < rows.nFirst + rows.nCount; ++r) {
            if (Row(r)[0] == nFrame) {
                pSource = Row(r);
                break;
            }
        }
    }
    // Index 0 of a row is its key, so part i is read from i + 1.
    for (int i = 0; i < nCount; ++i)
        pOut[i] = i < m_nParts ? pSource[i + 1] : -1;
    return true;
}
