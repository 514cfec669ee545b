#pragma once

#include <cstdint>

enum { MAX_NPCSKILL = 50 }; // slot 0 unused

struct KSkillListItem {
    uint16_t SkillId;
    int8_t SkillLevel; // base
    int8_t AddLevel;
    int8_t CurrentSkillLevel;
    int32_t nExp;
    int32_t nNextExp;
    int32_t bTempSkill;
    uint32_t NextCastTime; // world frame the cooldown ends, 0 none
};

struct KUiSkillData;

// The skill list of one NPC: learned skills, levels, experience and cooldowns.
class KSkillList {
public:
    int m_nNpcIndex = 0; // the owning NPC

    // The player's tap on the active skill at screen point (x, y); mode -1 aimed, else
    // automatic target. 1 when a cast started (or went to the automatic play).
    int UseSkill(int nX, int nY, int nMode);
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
    int SetExp(int nSlot, int nExp);
    int SetTemp(int nSlot, int bTemp);
    int RemoveIdx(int nSlot);
    // By skill id: set the byte when the id is present.
    void SetAddLevel(int nId, int nValue);
    void SetCurLevel(int nId, int nValue);
    int GetLevel(int nSlot) const;
    int GetCurrentLevel(int nSlot) const;
    int GetAddLevel(int nSlot) const;
    int GetSkillId(int nSlot) const;
    int GetExp(int nSlot) const;
    int GetNextExp(int nSlot) const;
    int GetTemp(int nSlot) const;
    uint32_t GetNextCastTime(int nSlot) const;
    // Every running cooldown ends now; one change notification per slot.
    void ClearAllCDExcept();

    // Cooldown: false while skill nId cools down (with bMessage: the seconds left are shown
    // and the player's selection cleared), for an unlearned id and for base level 0.
    bool CanCast(int nId, int bMessage) const;
    // Starts a cooldown of nFrames world frames, unless the owner's cooldown-exempt skill names
    // another skill.
    void SetNextCastTime(int nId, int nFrames);
    // Level bonuses from states: nId < 1 all counting skills, else one skill (granted as a
    // temporary skill when absent); n is negative when the bonus goes.
    void AllSkillV(int nId, int n);
    // Damage percent that the learned skills add to skill nId (1..2499).
    int GetEnhancePercent(int nId) const;
    // Whether skill nId may go on the left (or right) hand.
    bool GetSkillLRInfo(int nId, bool bLeft) const;
    // The index of skill nId among the listed skills, the count when absent, -1 for nId < 1.
    int GetSkillPosition(int nId) const;

    // The facade's lists: written from the start of pOut, the count returned. The skill list
    // takes MAX_NPCSKILL records, the others SKILL_PICK_RECORDS.
    enum { SKILL_PICK_RECORDS = 65 };
    int GetSkillSortList(KUiSkillData *pOut) const;
    int GetLeftSkillSortList(KUiSkillData *pOut) const;
    int GetRightSkillSortList(KUiSkillData *pOut) const;
    int GetAttackSkillSortList(KUiSkillData *pOut) const;
    int GetSupportSkillSortList(KUiSkillData *pOut, int bNoAura) const;

    KSkillListItem m_Skills[MAX_NPCSKILL] = {};
    int m_nAllSkillV = 0; // added level of every skill from states

private:
    static bool ValidSlot(int n) { return n >= 1 && n < MAX_NPCSKILL; }
    int SlotOf(int nId) const;
    // Casts a passive skill at the slot's current level; false when it cannot be instanced.
    bool PassiveCast(int nSlot);
    void NotifyChanged() const;
    // The hand lists: nHand 1 left, 2 right.
    int GetHandSkillSortList(KUiSkillData *pOut, int nHand) const;
};
