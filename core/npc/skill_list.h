#pragma once

#include <cstdint>

enum { MAX_NPCSKILL = 50 }; // slot 0 unused

struct KSkillListItem {
    uint16_t SkillId;
    int8_t SkillLevel;   // base
    int8_t AddLevel;
    int8_t CurrentSkillLevel;
    int32_t nExp;
    int32_t nNextExp;
    int32_t bTempSkill;
    uint32_t NextCastTime; // world frame the cooldown ends, 0 none
};

// The skill list of one NPC: learned skills, levels, experience and cooldowns.
class KSkillList {
public:
    int m_nNpcIndex = 0; // the owning NPC

    int UseSkill(int nX, int nY, int nTarget);
    // The slot 1..49 holding skill nId, 0 when not learned.
    int FindSame(int nId);
    int FindFree();
    // Ends the cooldown of slot 1..49; other slots are ignored.
    void ClearCDTime(int nSlot);
    void Clear();

    // Slot operations take slots 1..49 and refuse anything else with 0.
    int Add(int nId, int nLevel, int nExp, int nNextExp, int bTemp);
    int IncreaseLevel(int nSlot, int nAdd);
    int SetLevel(int nSlot, int nLevel);
    int SetSkillLevel(int nId, int nLevel);
    int SetNextExp(int nSlot, int nNextExp);
    int GetLevel(int nSlot) const;
    int GetCurrentLevel(int nSlot) const;
    int GetAddLevel(int nSlot) const;
    int GetSkillId(int nSlot) const;
    int GetExp(int nSlot) const;
    int GetNextExp(int nSlot) const;
    uint32_t GetNextCastTime(int nSlot) const;
    // Every running cooldown ends now; one change notification per slot.
    void ClearAllCDExcept();

    KSkillListItem m_Skills[MAX_NPCSKILL] = {};
    int m_nAllSkillV = 0; // added level of every skill from states

private:
    static bool ValidSlot(int n) { return n >= 1 && n < MAX_NPCSKILL; }
    // Casts a passive skill at the slot's current level; false when it cannot be instanced.
    bool PassiveCast(int nSlot);
    void NotifyChanged();
};
