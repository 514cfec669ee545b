#pragma once

#include <map>

// The player's stored task values. Minimal for now: the values by id.
class KPlayerTask {
public:
    // 0 when the id is negative or no value is stored.
    int GetSaveVal(int nId) const;
    void SetSaveVal(int nId, int nValue);
    void Release() { m_Values.clear(); }

private:
    std::map<int, int> m_Values;
};
