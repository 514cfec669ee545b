#pragma once

// The skill list of one NPC. Minimal for now: the cast from a screen point.
class KSkillList {
public:
    int m_nNpcIndex = 0; // the owning NPC, for the stand-in's record only

    int UseSkill(int nX, int nY, int nTarget);
    // The slot 1..49 holding skill nId, 0 when not learned.
    int FindSame(int nId);
    // Ends the cooldown of slot 1..49; other slots are ignored.
    void ClearCDTime(int nSlot);
    void Clear();
};
