#include "core/npc/skill_manager.h"

#include "core/world/stand_in.h"

KSkillManager g_SkillManager;

int KSkillManager::Init() {
    return g_StandInCall(1, "KSkillManager::Init");
}
