#pragma once

// Action names of one table ("动作编号表.txt" or "npc动作表.txt"): column 1 of rows 2..; the
// action number is the row minus 2.
class CActionName {
public:
    enum { MAX_ACTION = 128, NAME_LEN = 512 };

    CActionName();
    // False for a missing or empty table; the names read before stay cleared.
    bool Init(const char *pPath);
    void Clear();
    // First equal name (bytes, case-sensitive); -1 when none or for an empty name.
    int GetActionNo(const char *pName) const;
    // False for an index out of range, a null out or a name that does not fit.
    bool GetActionName(int nIndex, char *pOut, int nSize) const;
    // The stored name, or null out of range.
    const char *Name(int nIndex) const;
    int GetActionCount() const { return m_nCount; }

private:
    int m_nMax;
    int m_nCount = 0;
    char m_szName[MAX_ACTION][NAME_LEN];
};
