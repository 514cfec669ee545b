#pragma once

// The player's partner record. Fields only until the partner code arrives.
class KPlayerPartner {
public:
    void Release() { m_nIndex = 0; }

    int m_nIndex = 0;
};
