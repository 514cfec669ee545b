#include "core/npc/skill_list.h"

#include "core/world/stand_in.h"

int KSkillList::UseSkill(int nX, int nY, int nTarget) {
    return g_StandInCall(1, "KSkillList::UseSkill %d %d %d", nX, nY, nTarget);
}

int KSkillList::FindSame(int nId) {
    return g_StandInCall(0, "KSkillList::FindSame %d %d", m_nNpcIndex, nId);
}

void KSkillList::ClearCDTime(int nSlot) {
    if (nSlot >= 1 && nSlot < 50)
        g_StandInCall(0, "KSkillList::ClearCDTime %d %d", m_nNpcIndex, nSlot);
}

void KSkillList::Clear() {
    g_StandInCall(0, "KSkillList::Clear %d", m_nNpcIndex);
}
