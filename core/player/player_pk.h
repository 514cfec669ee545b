#pragma once

#include <cstdint>

// The player's feud, duel and PK state. Fields only until the PK code arrives.
class KPlayerPK {
public:
    int m_nEnmityState = 0; // 0 none, 2 fighting
    uint32_t m_dwEnmityID = 0;
    int m_nEnmityTime = 0;
    char m_szEnmityName[32] = {};
    int m_nExerciseState = 0;
    uint32_t m_dwExerciseID = 0;
    char m_szExerciseName[32] = {};
    int m_nPKValue = 0; // 0..10
    int m_nNormalPKState = 0;
};
