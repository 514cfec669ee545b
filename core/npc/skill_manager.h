#pragma once

// Skill ids are 1..MAX_SKILL wherever the skill table is used.
constexpr int MAX_SKILL = 2500;

inline bool g_IsValidSkillId(int nId) {
    return nId >= 1 && nId <= MAX_SKILL;
}

// The skill manager. Minimal for now: start-up.
class KSkillManager {
public:
    int Init();
};

extern KSkillManager g_SkillManager;
