// Stand-ins for the NPC skill use that the skill list calls; they go when it lands. Each
// reports its call, so tests can watch and steer it.

#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_init.h"
#include "core/world/stand_in.h"

KSkill *KNpc::GetActiveSkill() const {
    if (m_ActiveSkill <= 0)
        return nullptr;
    for (int i = 1; i < MAX_NPCSKILL; ++i) {
        const KSkillListItem &s = m_SkillList.m_Skills[i];
        if (s.SkillId == m_ActiveSkill)
            return s.SkillLevel ? g_SkillManager.InstanceSkill(s.SkillId, s.CurrentSkillLevel) : nullptr;
    }
    return nullptr;
}

bool KNpc::TestCost(int nKind, int nValue, int bShowMessage) const {
    return g_StandInCall(1, "KNpc::TestCost %d %d %d %d", m_Index, nKind, nValue, bShowMessage) != 0;
}

bool KNpc::IsWeaponSkill(int nSkillId) {
    return nSkillId == 1 || nSkillId == 2 || nSkillId == 53 || nSkillId == 2104;
}

int KNpc::GetCurActiveWeaponSkill() const {
    return g_StandInCall(g_nHandSkill, "KNpc::GetCurActiveWeaponSkill %d", m_Index);
}

void KNpc::ClientDoSkill(int nSkillId, int nX, int nY, int nFreeAim) {
    g_StandInCall(0, "KNpc::ClientDoSkill %d %d %d %d %d", m_Index, nSkillId, nX, nY, nFreeAim);
}
