#pragma once

// The player's faction numbers as the server gave them.
class KPlayerFaction {
public:
    void Release() {
        m_nCurFaction = m_nFirstAddFaction = -1;
        m_nAddTimes = 0;
    }
    int GetCurFactionNo() const { return m_nCurFaction; }

    int m_nCurFaction = -1; // -1 none
    int m_nFirstAddFaction = -1;
    int m_nAddTimes = 0;
};
