/*
 * Copies the action names of a table into fixed arrays and translates between name and number, by
 * linear search one way and by index the other. Init has to run first: until then the count is 0
 * and every lookup finds nothing.
 */
#include "core/npc/action_name.h"

#include <cstring>

#include "base/tab_file.h"

CActionName::CActionName() : m_nMax(MAX_ACTION) {
    Clear();
}

void CActionName::Clear() {
    m_nCount = 0;
    for (auto &name : m_szName)
        name[0] = 0;
}

bool CActionName::Init(const char *pPath) {
    Clear();
    KTabFile file;
    if (!file.Load(pPath))
        return false;
    int nRows = file.GetHeight() - 1;
    // Rows beyond the array are ignored.
    if (nRows > m_nMax)
        nRows = m_nMax;
    for (int i = 0; i < nRows; ++i)
        file.GetString(i + 2, 1, "", m_szName[i], NAME_LEN);
    // An empty file has height 0, which makes nRows -1; the count must not go negative.
    m_nCount = nRows > 0 ? nRows : 0;
    return true;
}

int CActionName::GetActionNo(const char *pName) const {
    if (!pName || !*pName)
        return -1;
    for (int i = 0; i < m_nCount; ++i)
        if (std::strcmp(m_szName[i], pName) == 0)
            return i;
    return -1;
}

const char *CActionName::Name(int nIndex) const {
    return nIndex >= 0 && nIndex < m_nCount ? m_szName[nIndex] : nullptr;
}

bool CActionName::GetActionName(int nIndex, char *pOut, int nSize) const {
    const char *pName = Name(nIndex);
    if (!pName || !pOut || nSize <= 0)
        return false;
    size_t n = std::strlen(pName);
    // A name as long as the buffer is refused as well, since its terminating zero needs one more
    // byte.
    if (n >= static_cast<size_t>(nSize))
        return false;
    std::memcpy(pOut, pName, n + 1);
    return true;
}
