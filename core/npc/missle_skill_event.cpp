// The missile's side of the skill events: the skill is named by (id, level) and instanced
// through the skill manager. Until skill casting brings KSkill::FlyEvent, Collidsion and
// Vanish, the raise is reported as a stand-in call.
#include "core/npc/missle.h"
#include "core/npc/skill_manager.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"

void KMissle::RaiseSkillEvent(eSkillEvent eEvent) {
    if (!g_IsValidSkillId(m_nSkillId) || !g_IsValidSkillLevel(m_nSkillLevel))
        return;
    static const char *const s_pNames[] = {"KSkill::FlyEvent", "KSkill::Collidsion", "KSkill::Vanish"};
    const unsigned int dwFrame = SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
    g_StandInCall(0, "%s %d %d %d %u", s_pNames[eEvent], m_nSkillId, m_nSkillLevel, m_nIndex, dwFrame);
}
