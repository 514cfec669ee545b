#pragma once

// The skill list of one NPC. Minimal for now: the cast from a screen point.
class KSkillList {
public:
    int m_nNpcIndex = 0; // the owning NPC, for the stand-in's record only

    int UseSkill(int nX, int nY, int nTarget);
};
