#pragma once

// Helpers shared by the skill-use files of the NPC record.

class KNpc;
class KSkill;
class KSkillList;

namespace npcskill {

// KSkill::CastWithManualRange and the pre-cast sound, watched by the skill-use recorder.
int Launch(const KSkill *pSkill, int nNpc, int nX, int nY, int nFreeAim);
void PlayPreCastSound(const KSkill *pSkill, int nFemale);
unsigned int WorldFrame();
// A system message from a UTF-8 constant, sent as TCVN3.
void SystemMessage(const char *pUtf8, int nType, int nSubKind, int nThird);
int SlotOf(const KSkillList &list, int nId);
int CurrentLevelOf(const KSkillList &list, int nId);
KSkill *Instance(int nId, int nLevel);
bool InRegion(const KNpc &n);
bool HurtDeadOrReviving(const KNpc &n);
// NPC slot 1..1023 in use, else null.
KNpc *TargetNpc(int nSlot);
// "TimePerCast", or "TimePerCastOnHorse" while riding when it is 1 or more.
int CastFrames(const KNpc &n, const KSkill &s);

} // namespace npcskill
