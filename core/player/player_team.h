#pragma once

#include <cstdint>

enum { MAX_TEAM_APPLY_LIST = 32 };

// The player's team part. Fields, and a stand-in panel update, until the team code arrives.
class KPlayerTeam {
public:
    struct KApplyEntry {
        uint32_t m_dwNpcID = 0; // 0 free
        int m_dwTimer = 0;      // frames
        int m_nLevel = 0;
        char m_szName[32] = {};
    };

    // Tells the team panel the apply list changed.
    void UpdateInterface();

    int m_nFlag = 0;   // in a team
    int m_nFigure = 0; // 0 captain, non-zero ordinary member
    uint32_t m_nApplyCaptainID = 0;
    int m_dwApplyTimer = 0; // frames
    KApplyEntry m_sApplyList[MAX_TEAM_APPLY_LIST];
};
