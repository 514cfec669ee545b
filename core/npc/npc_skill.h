#pragma once

#include <cstdint>

#include "core/npc/skill.h"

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

// The skill word of a skill command and of the client cast message: the id with the free-aim
// flag (SKILL_MANUAL_RANGE_FLAG, bit 30), set only for the skills of g_IsManualRangeSkill.
int g_MakeSkillWord(int nSkillId, int nFreeAim);

// Watches the launches and pre-cast sounds of NPC skill use (tests); null in production.
class KSkillUseRecorder {
public:
    virtual ~KSkillUseRecorder() = default;
    // After KSkill::CastWithManualRange, with its result.
    virtual void OnLaunch(const KSkill &skill, int nNpc, int nX, int nY, int nFreeAim, int nResult) = 0;
    virtual void OnPreCastSound(const KSkill &skill, int nFemale) = 0;
};
void g_SetSkillUseRecorder(KSkillUseRecorder *pRecorder);
