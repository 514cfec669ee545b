#include "core/npc/skill_list.h"

#include "core/world/stand_in.h"

int KSkillList::UseSkill(int nX, int nY, int nTarget) {
    return g_StandInCall(1, "KSkillList::UseSkill %d %d %d", nX, nY, nTarget);
}
