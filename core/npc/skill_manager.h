#pragma once

#include "core/npc/skill.h"

// Skill ids are 1..MAX_SKILL wherever the skill table is used.
constexpr int MAX_SKILL = 2500;

inline bool g_IsValidSkillId(int nId) {
    return nId >= 1 && nId <= MAX_SKILL;
}

// NPC skill use: the client makes active, casts and switches auras only for ids 1..MAX_CAST_SKILL,
// one below the registry's top id.
constexpr int MAX_CAST_SKILL = 2499;

inline bool g_IsCastableSkillId(int nId) {
    return nId >= 1 && nId <= MAX_CAST_SKILL;
}

// What the registry knows of one skill id from the skill table.
struct KSkillRowInfo {
    int nRow;        // table row, 0 = none
    int nStyle;      // "SkillStyle", -1 = none
    int nFirstLevel; // the level instanced first, 0 = none yet
    int nMaxLevel;   // "MaxLevel"
};

// The registry of skill definitions: one immutable KSkill per (id, level), made on first use
// and kept for the life of the process. Main thread only.
class KSkillManager {
public:
    KSkillManager();
    ~KSkillManager();
    KSkillManager(const KSkillManager &) = delete;
    KSkillManager &operator=(const KSkillManager &) = delete;

    // Fills the row table from the skill table; false when it has fewer than 2 rows.
    int Init();
    // The skill at that level, made on first use; null for an id outside 1..MAX_SKILL, a level
    // outside 1..63, no row or a style outside 0..3.
    KSkill *InstanceSkill(int nId, int nLevel) {
        if (!g_IsValidSkillId(nId) || !g_IsValidSkillLevel(nLevel))
            return nullptr;
        KSkill *p = m_pOrdinSkill[nId - 1][nLevel - 1];
        return p ? p : MakeSkill(nId, nLevel);
    }
    // The skills the aura switches on; their number.
    int GetAuraChildSkills(int nAuraId, int nLevel, int *pOut, int nCapacity);
    bool IsAuraChildSkill(int nId);
    // The aura whose children include the id; 0 when none.
    int GetAuraParentSkill(int nId);
    // The row entry of an id; null outside 1..MAX_SKILL.
    const KSkillRowInfo *GetRowInfo(int nId) const { return g_IsValidSkillId(nId) ? &m_SkillInfo[nId - 1] : nullptr; }

    // [id - 1][level - 1]; null until made. Callers read it first and call InstanceSkill only
    // for a null pointer.
    KSkill *m_pOrdinSkill[MAX_SKILL][MAX_SKILLLEVEL];

private:
    KSkill *MakeSkill(int nId, int nLevel);
    void FreeSkills();
    void CollectAuraChildSkills(int nId, int nLevel, int *pOut, int *pCount, int nCapacity, int nDepth);
    void BuildAuraCaches();

    KSkillRowInfo m_SkillInfo[MAX_SKILL];
};

extern KSkillManager g_SkillManager;
