#include "core/npc/npc.h"

// Skill use and the melee doings: filled in with the skill use.
bool KNpc::DoSkill(int, int, int) {
    return false;
}
bool KNpc::SetActiveSkillSlot(int) {
    return false;
}
void KNpc::OnSkill() {}
void KNpc::OnBlurAttack() {}
void KNpc::OnRunAttack() {}
void KNpc::OnManyAttack() {}
void KNpc::OnRushAttack() {}
void KNpc::OnRunAttackMany() {}

#include "core/npc/npc_ai.h"

KNpcAI NpcAI;

void KNpcAI::Activate(int) {}
