#pragma once

#include <cstdint>
#include <vector>

#include "core/npc/magic_attrib.h"

class KITabFile;

// Skill levels are 1..MAX_SKILLLEVEL - 1; the instance table keeps MAX_SKILLLEVEL slots per id.
constexpr int MAX_SKILLLEVEL = 64;
constexpr int MAX_SKILL_LEVEL_USED = 63;
// Capacity of each attribute list and of the level settings of one row.
constexpr int MAX_SKILL_ATTRIBS = 20;
constexpr int MAX_SKILL_LEVEL_SETTINGS = 20;

inline bool g_IsValidSkillLevel(int nLevel) {
    return nLevel >= 1 && nLevel <= MAX_SKILL_LEVEL_USED;
}

// Skill styles (column "SkillStyle").
enum eSkillStyle {
    SKILL_SS_Missles = 0,
    SKILL_SS_Melee = 1,
    SKILL_SS_InitiativeNpcState = 2,
    SKILL_SS_PassivityNpcState = 3
};

// Who launches a cast.
enum eSkillLauncherType {
    SKILL_LAUNCHER_NPC = 0,
    SKILL_LAUNCHER_MISSLE = 2,
};

// A skill named with the level it runs at.
struct KSkillSimpleInfo {
    int nSkillId;
    int nSkillLevel;
};

// One skill at one level: its table row and that level's data. Made only by the skill manager and
// never changed afterwards.
class KSkill {
public:
    KSkill();
    virtual ~KSkill();
    KSkill(const KSkill &) = default;
    KSkill &operator=(const KSkill &) = default;

    // The row's columns; the one-argument form reads the skill table. False for a null file or a
    // negative row.
    bool GetInfoFromTabFile(int nRow);
    bool GetInfoFromTabFile(KITabFile *pFile, int nRow);
    // The level data of the row (cells or level script); nothing for a row below 2.
    void LoadSkillLevelData(int nLevel, int nRow);
    void LoadSkillLevelData(KITabFile *pFile, int nLevel, int nRow);
    // Applies one level attribute; false for a name that is no attribute name or a full list.
    bool ParseString2MagicAttrib(int nLevel, const char *szMagicAttribName, const char *szValue);
    int GetChildSkillNum() const { return m_nChildSkillNum; }
    // For state kinds 1 and 18: the state list is shown without a timer.
    bool IsNoTimeState(int nStateKind) const;

    // Casting, until skill casting lands (stand-in in skill_use_stand_in.cpp): casts nothing, 1.
    int Cast(int nLauncher, int nX, int nY, int nWaitTime = 0, int eLauncherType = SKILL_LAUNCHER_NPC) const;

    int m_ulLevel;
    char m_szSkillIcon[260];
    char m_szSkillIcon24[260];
    char m_szPreCastEffectFile[260];
    char m_szManCastSnd[260];
    char m_szFMCastSnd[260];
    int m_eLRSkillInfo;
    char m_szLevelDesc[512];
    uint16_t m_usReqLevel;

    int m_nId;
    int m_nCharClass;
    int m_eSkillStyle;
    int m_bClientSend;
    int m_bStopWhenMove;
    int m_bHeelAtParent;
    int m_nCharActionId;
    int m_nWaitTime;
    int m_bIsAura;
    int m_bIsMelee;
    int m_bUseAttackRate;
    int m_bTargetOnly;
    int m_bTargetEnemy;
    int m_bTargetAlly;
    int m_bTargetObj;
    int m_bTargetNoNpc;
    int m_bTargetSelf;
    int m_nTargetMask;

    char m_szName[64];
    char m_szClassName[32];

    int m_nAttrib;
    int m_bBaseSkill;
    int m_bByMissle;
    int m_bIsPhysical;
    int m_nCost;
    int m_nSkillCostType;
    int m_nMinTimePerCast;
    int m_nMinTimePerCastOnHorse;
    int m_nChildSkillNum;
    int m_eMisslesForm;
    int m_nValue1;
    int m_nValue2;
    int m_nEventSkillLevel;

    KMagicAttrib m_MissleAttribs[MAX_SKILL_ATTRIBS];
    int m_nMissleAttribsNum;
    KMagicAttrib m_DamageAttribs[MAX_SKILL_ATTRIBS];
    int m_nDamageAttribsNum;
    KMagicAttrib m_ImmediateAttribs[MAX_SKILL_ATTRIBS];
    int m_nImmediateAttribsNum;
    KMagicAttrib m_StateAttribs[MAX_SKILL_ATTRIBS];
    int m_nStateAttribsNum;
    KMagicAttrib m_EnhanceAttribs[MAX_SKILL_ATTRIBS];
    int m_nEnhanceAttribsNum;

    int m_nChildSkillId;
    int m_nChildSkillLevel;
    int m_bFlyingEvent;
    int m_bStartEvent;
    int m_bCollideEvent;
    int m_bVanishedEvent;
    int m_nFlySkillId;
    int m_nFlyEventTime;
    int m_nStartSkillId;
    int m_nVanishedSkillId;
    int m_nCollideSkillId;

    int m_eMissleGenerateStyle;
    int m_nMissleGenerateData;
    int m_nMaxShadowNum;
    int m_bNeedShadow;
    int m_nAttackRadius;
    int m_nStateSpecialId;
    int m_nEquiptLimited;
    int m_nHorseLimited;

    std::vector<KSkillSimpleInfo> m_vecAppendSkills;

    int m_nLifeReplenish;
    int m_bDoHurt;
    int m_nSeries;
    int m_bIsExpSkill;
    int m_bShowAddition;
    int m_nMaxMissle;
    int m_bShowEvent;

    char m_szDesc[256];

private:
    // Adds to the immediate list (Y = 0) or the state list; false when that list is full.
    bool CanAppend(const KMagicAttrib &a) const;
    void Append(const KMagicAttrib &a);
    void ClearLevelLists();
};
