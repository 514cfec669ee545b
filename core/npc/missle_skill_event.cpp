// The missile's side of the skill events: the skill is named by (id, level), instanced through
// the skill manager and handed the missile.
#include "core/npc/missle.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/world/sub_world.h"

namespace {

KMissleEventObserver s_pObserver = nullptr;

} // namespace

void g_SetMissleEventObserver(KMissleEventObserver pObserver) {
    s_pObserver = pObserver;
}

void KMissle::RaiseSkillEvent(eSkillEvent eEvent) {
    if (!g_IsValidSkillId(m_nSkillId) || !g_IsValidSkillLevel(m_nSkillLevel))
        return;
    if (s_pObserver) {
        static const char *const s_pNames[] = {"KSkill::FlyEvent", "KSkill::Collidsion", "KSkill::Vanish"};
        const unsigned int dwFrame = SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
        s_pObserver(s_pNames[eEvent], m_nSkillId, m_nSkillLevel, m_nIndex, dwFrame);
    }
    const KSkill *pSkill = g_SkillManager.InstanceSkill(m_nSkillId, m_nSkillLevel);
    if (!pSkill)
        return;
    switch (eEvent) {
    case EVENT_FLY:
        pSkill->FlyEvent(this);
        break;
    case EVENT_COLLIDE:
        pSkill->Collidsion(this);
        break;
    case EVENT_VANISH:
        pSkill->Vanish(this);
        break;
    }
}
