#pragma once

#include <cstdint>

#include "core/world/client_protocol.h"

enum {
    PK_VALUE_MAX = 10,
    ENMITY_COUNTDOWN = 90,
};

// The client player's feud, duel and PK state; its texts reach the player as system messages.
class KPlayerPK {
public:
    // Feud, duel and normal PK mode cleared; the PK value stays.
    void Init();
    void SetNormalPkState(int nMode, int bShow);
    void ApplySetNormalPkState(int nMode);
    void ApplyEnmityPK(uint32_t dwServerId);
    // pName may be null (no name given); nExtra is carried by the message and not read.
    void SetEnmityPKState(int nState, uint32_t dwTarget, const char *pName, int nExtra);
    void SetExercisePKState(int bOn, uint32_t dwTarget, const char *pName);
    void SetPKValue(int nValue);
    int GetPKValue() const { return m_nPKValue; }
    int GetNormalPKState() const { return m_nNormalPKState; }

    int m_nEnmityState = 0; // 0 none, 2 fighting
    uint32_t m_dwEnmityID = 0;
    int m_nEnmityTime = 0;
    char m_szEnmityName[32] = {};
    int m_nExerciseState = 0;
    uint32_t m_dwExerciseID = 0;
    char m_szExerciseName[32] = {};
    int m_nPKValue = 0; // 0..10
    int m_nNormalPKState = 0;

private:
    void EndEnmity();
};

// A system message (control bytes 0) of a TCVN3 text, cut to the message's size.
void g_PlayerSystemMessage(const char *pTcvn);
// The same for a text given in UTF-8.
void g_PlayerSystemMessageUtf8(const char *pUtf8);
