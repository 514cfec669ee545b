#pragma once

// The player's guild membership. Fields only until the guild code arrives.
class KPlayerTong {
public:
    // Stand-in until the guild code arrives.
    void Init(int nPlayerIndex);
    void Release() {
        m_nFlag = m_nFigure = 0;
        m_dwTongNameID = 0;
        m_szName[0] = 0;
    }

    int m_nFlag = 0;
    int m_nFigure = 0;
    unsigned int m_dwTongNameID = 0;
    char m_szName[32] = {};
};
