#include "core/npc/npc.h"

// Timed states and the base-value restore: filled in with the states.
bool KNpc::ProcessState() {
    return false;
}
void KNpc::RestoreNpcBaseInfo() {}
void KNpc::ClearSkillState() {}
void KNpc::ClearNormalState() {}
void KNpc::ClearNpcState() {}
