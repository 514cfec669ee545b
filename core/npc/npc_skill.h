#pragma once

#include <cstdint>

class KSkill;

// Cost kinds of a skill ("SkillCostType").
enum NPCATTRIB {
    attrib_mana = 0,
    attrib_stamina = 1,
    attrib_life = 2,
    attrib_mana_percent = 3,
    attrib_stamina_percent = 4,
    attrib_life_percent = 5,
    attrib_energy = 6,
};

// The skill word of a skill command and of the client cast message: the id with bit 30 as the
// free-aim flag.
constexpr int SKILL_WORD_FREE_AIM = 0x40000000;

inline int g_SkillWordId(int nWord) {
    return nWord & ~SKILL_WORD_FREE_AIM;
}

// One of the skills whose aimed casts carry the free-aim bit.
bool g_IsFreeAimSkill(int nSkillId);
// The word for a cast of nSkillId: bit 30 only for a free-aim skill with nFreeAim set.
int g_MakeSkillWord(int nSkillId, int nFreeAim);

// The stand-ins of skill casting (the skill's launch and its cast rules) and of the skill
// list's cooldowns, reported through the stand-in observer until those services are linked.
int g_SkillCastWithManualRange(const KSkill *pSkill, int nNpc, int nX, int nY, int nFreeAim);
int g_SkillGetMissleGenerateTime(const KSkill *pSkill, int nStep);
void g_SkillPlayPreCastSound(const KSkill *pSkill, int nFemale, int nX, int nY);
// May change the point.
bool g_SkillCanCastSkill(const KSkill *pSkill, int nNpc, int &nX, int &nY);
