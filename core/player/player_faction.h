#pragma once

// The player's faction numbers as the server gave them.
class KPlayerFaction {
public:
    void Release() {
        m_nCurFaction = m_nFirstAddFaction = -1;
        m_nAddTimes = 0;
    }
    void LeaveFaction() { m_nCurFaction = -1; }
    int GetCurFactionNo() const { return m_nCurFaction; }
    // The current faction's name into nSize bytes (cut, terminated); with none, the newcomer
    // text once the character has joined any faction, else "".
    void GetCurFactionName(char *pBuffer, int nSize) const;

    int m_nCurFaction = -1; // -1 none
    int m_nFirstAddFaction = -1;
    int m_nAddTimes = 0; // factions joined
};
