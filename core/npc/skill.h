#pragma once

#include <cstdint>
#include <vector>

#include "core/npc/magic_attrib.h"

class KITabFile;
class KMissle;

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

// What one cast hands to its layout step.
struct TSkillParam {
    int nLauncher;      // launcher NPC
    int eLauncherType;  // 0 for every cast that reaches a layout
    int nParent;        // launching missile, 0 for an NPC
    int eChildType;     // launcher type of child casts: 2 after a missile, else 0
    int nWaitTime;      // start delay in frames
    int nTargetId;      // target NPC, -1 or 0 for none
};

// The range circle of a cast aimed at a screen point.
struct KManualRange {
    int nX;
    int nY;
    int nRadius;
};

// The current manual range of this thread; null when none.
KManualRange *g_GetManualRange();
// Sets the manual range for one scope and puts back the previous value, also around nested casts.
class KManualRangeScope {
public:
    explicit KManualRangeScope(KManualRange *pRange);
    ~KManualRangeScope();
    KManualRangeScope(const KManualRangeScope &) = delete;
    KManualRangeScope &operator=(const KManualRangeScope &) = delete;

private:
    KManualRange *m_pPrevious;
};

// Nested casts (start events, child skills, missile events) stop this many levels below the
// outermost one; nested descriptions too.
constexpr int MAX_SKILL_NESTING = 8;

// The ids whose aimed casts carry the manual-range bit of the skill word.
bool g_IsManualRangeSkill(int nId);
constexpr int SKILL_MANUAL_RANGE_FLAG = 0x40000000;
constexpr int SKILL_ID_MASK = static_cast<int>(0xBFFFFFFFu);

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

    // Casting. Each returns 1 when the cast went ahead, 0 when refused.
    int Cast(int nLauncher, int nX, int nY, int nWaitTime = 0, int eLauncherType = SKILL_LAUNCHER_NPC) const;
    int CastWithManualRange(int nNpc, int nX, int nY, int bManualRange) const;
    int CastMissles(int nLauncher, int nX, int nY, int nWaitTime, int eLauncherType) const;
    int CastInitiativeSkill() const { return 1; }
    int CastPassivitySkill() const { return 1; }
    // Layouts: the number of missiles made or child casts done.
    int CastWall(const TSkillParam *pParam, int nDir, int nX, int nY) const;
    int CastLine(const TSkillParam *pParam, int nDir, int nX, int nY) const;
    int CastSpread(const TSkillParam *pParam, int nDir, int nX, int nY) const;
    int CastCircle(const TSkillParam *pParam, int nDir, int nX, int nY) const;
    int CastRound(const TSkillParam *pParam, int nDir, int nX, int nY) const;
    int CastZone(const TSkillParam *pParam, int nDir, int nX, int nY) const;
    int CastExtractiveLineMissle(const TSkillParam *pParam, int nDir, int nX, int nY, int nXFactor, int nYFactor,
                                 int nTargetX, int nTargetY) const;
    int CastExtractiveSpreadMissle(const TSkillParam *pParam, int nDir, int nX, int nY, int nXFactor, int nYFactor,
                                   int nTargetX, int nTargetY) const;
    // Fills the new missile nMissle from template nTemplate and this skill.
    void CreateMissle(int nLauncher, int nTemplate, int nMissle) const;
    int GetMissleGenerateTime(int nIndex) const;
    // Missile events: 1 when an event skill was cast.
    int FlyEvent(KMissle *pMissle) const;
    int Collidsion(KMissle *pMissle) const;
    int Vanish(KMissle *pMissle) const;
    // May NPC nNpc cast now at the point or target; may turn a point cast into a self cast.
    bool CanCastSkill(int nNpc, int &nX, int &nY) const;
    void PlayPreCastSound(int bFemale) const;

    // Appends this level's tooltip lines to pText, a buffer of nCapacity bytes holding a
    // terminated text; never writes past it.
    void GetDescAboutLevel(int nSkillId, char *pText, int nCapacity, int bNext, int bNested, int bNoSeries) const;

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
    // Where a layout puts one missile or child cast; false when the layout must end.
    enum eLayoutPoint { POINT_SKIPPED, POINT_PLACED, POINT_END };
    eLayoutPoint PlaceAt(const TSkillParam *pParam, int nIndex, int nDir, int nX, int nY, int eHeading,
                         int nChildX, int nChildY, bool bChildFromNpc, int *pMissle) const;
    // A fan of child missiles around the direction at radius value 2, value 1 apart.
    int CastFan(const TSkillParam *pParam, int nDir, int nX, int nY) const;
    int OnMissleEvent(int nEvent, KMissle *pMissle) const;
    void GetDescAboutLevelAt(int nSkillId, char *pText, int nCapacity, int bNext, int bNested, int bNoSeries,
                             int nDepth) const;

    // Adds to the immediate list (Y = 0) or the state list; false when that list is full.
    bool CanAppend(const KMagicAttrib &a) const;
    void Append(const KMagicAttrib &a);
    void ClearLevelLists();
};
