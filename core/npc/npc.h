#pragma once

#include <cstdint>
#include <set>

#include "core/npc/magic_attrib.h"
#include "core/npc/npc_find_path.h"
#include "core/npc/npc_res.h"
#include "core/npc/skill_list.h"
#include "core/npc/state_node.h"
#include "core/world/index_node.h"

enum { MAX_NPC = 1024 }; // pool size; slots 1..1023 hold NPCs

class KNpc;
class KSkill;

// Watches every attribute handed to KNpc::ModifyAttrib (tests); null in production.
class KAttribRecorder {
public:
    virtual ~KAttribRecorder() = default;
    virtual void OnModifyAttrib(const KNpc &npc, const KMagicAttrib &attrib) = 0;
};

// Doing states and commands.
enum NPCCMD {
    do_none = 0,
    do_stand = 1,
    do_walk = 2,
    do_run = 3,
    do_jump = 4,
    do_skill = 5,
    do_magic = 6,
    do_attack = 7,
    do_sit = 8,
    do_hurt = 9,
    do_death = 10,
    do_blurattack = 11,
    do_blurmove = 12,
    do_runattack = 13,
    do_manyattack = 14,
    do_revive = 15,
    do_knockback = 16,
    do_drag = 17,
    do_rushattack = 18,
    do_runattackmany = 19,
};

// Animation ids handed to the sprite composition.
enum CLIENTACTION {
    cdo_fightstand = 0,
    cdo_stand = 1,
    cdo_idle = 2,
    cdo_fightwalk = 3,
    cdo_walk = 4,
    cdo_fightrun = 5,
    cdo_run = 6,
    cdo_hurt = 7,
    cdo_death = 8,
    cdo_attack1 = 9,
    cdo_attack2 = 10,
    cdo_special = 11,
    cdo_sit = 12,
    cdo_jump = 13,
    cdo_none = 14,
};

enum {
    NPC_STATE_GRAPHICS = 18,
    NPC_RUN_ATTACK_TARGETS = 20,
    NPC_SHOWN_PLAYERS = 10,
    NPC_SYNC_TIMEOUT = 120,    // world frames without a server refresh before an NPC leaves
    NPC_CHAT_LIFETIME = 15000, // ms
};

// One nearest shown player: NPC index 0 marks an empty entry.
struct KShownPlayer {
    int nIndex;
    int nDistance;
};
extern KShownPlayer g_ShownPlayers[NPC_SHOWN_PLAYERS];

// Age of a server refresh in world frames; the world frame may go back or wrap, so the
// difference is taken signed.
inline int g_SyncAge(unsigned int dwWorldFrame, unsigned int dwLastSync) {
    return static_cast<int32_t>(dwWorldFrame - dwLastSync);
}

// The local steering of one NPC.

// One character in view: monsters, dialog NPCs, other players and the own character. Aligned so
// that the per-frame fields at its head share one cache line.
class alignas(64) KNpc {
public:
    // Identity and region link
    uint32_t m_dwID = 0; // server id; 0 marks an empty slot
    // Read for every NPC by the mini map and the relation test each frame: kept together in
    // the record's first cache line, in the order the mini map reads them.
    uint8_t m_Kind = 0; // 1 player character
    uint8_t m_PKState = 0;
    int m_RegionIndex = -1; // slot 0..8 in the 3x3 window, -1 in no region
    int m_RegionId = -1;
    int m_MapX = 0; // cell in the region
    int m_MapY = 0;
    int m_HiddenState = 0;
    int m_CurrentCamp = 4;
    int m_BattleGroup = 0;
    int m_Doing = do_stand;
    int m_ClientOnly = 0;
    int m_TeamServerID = -1; // team value, -1 none
    int m_FightMode = 0;
    int m_SideNo = -1; // side number, -1 none
    int m_TongId = 0;
    uint32_t m_FeudTargetID = 0; // feud target's server id, 0 none
    // End of the per-frame fields.
    int m_Index = 0;
    KIndexNode m_RegionNode;
    int m_Level = 0;
    int m_Series = 0;
    uint8_t m_PlateClass = 0;
    int m_Height = 0;
    uint8_t m_RankId = 0;
    // Ladder messages: place in ladder 1's top ten (1..10), 0 outside it.
    int m_LadderOneRank = 0;
    int m_TopTenRank = 0;     // server top-ten badge, 1..50; 0 none
    uint8_t m_FortuneRank = 0; // fortune-rank badge; 0 none
    int m_TitleId = 0; // the first of the four title numbers
    int m_TitleId2 = 0, m_TitleId3 = 0, m_TitleId4 = 0;
    int m_NameHidden = 0; // non-zero: others see the mystery name
    int m_Faction = -1;   // faction index 0..13, -1 none
    int m_Stature = 0;
    uint8_t m_TransLife = 0;

    // Normal states
    uint16_t m_StateGraphics[NPC_STATE_GRAPHICS] = {};
    uint8_t m_ObstacleMode = 0;
    int m_HideStates = 0;
    int m_StateTint = 0;
    int m_SlowState = 0;
    int m_StunState = 0;
    int m_FrozenState = 0;
    int m_PoisonState = 0;
    int m_StateFlag1 = 0;
    int m_StateFlag3 = 0;
    int m_MoveShadow = 0;
    int m_StateCounter1 = 0;
    int m_StateCounter2 = 0;
    int m_RandMoveFrames = 0;

    // Timed skill states, between the list's sentinels
    KList m_StateList;

    // Doing state
    int m_Camp = 4;
    int m_ClientAction = cdo_stand;
    int m_ActionFrames = 0;
    int m_CurrentFrame = 0;

    // Skills
    KSkillList m_SkillList;
    int m_SubWorldIndex = 0;
    int m_ActiveSkill = 0;
    int m_SkillParam = 0;
    int m_AuraSkill = 0;
    int m_PrevAuraSkill = 0;

    // Life, mana, stamina
    int m_CurrentLife = 100;
    int m_CurrentLifeMax = 100;
    int m_ResourceRecalcDepth = 0;
    int m_ServerLifeMax = -1;
    int m_ServerManaMax = -1;
    int m_ServerLife = 0;
    int m_ServerMana = 0;
    int m_LifeLimit = -1;
    int m_ManaLimit = -1;
    uint8_t m_ServerResources = 0;
    // -- Rage points from S2C_SYNC_CUR_NORMAL_DATA --
    int m_CurrentRage = 0;
    // -- end --
    int m_CurrentLifeReplenish = 0;
    int m_LifeReplenishPercent = 0;
    int m_CurrentMana = 100;
    int m_CurrentManaMax = 100;
    int m_CurrentManaReplenish = 0;
    int m_ManaReplenishPercent = 0;
    int m_CurrentStamina = 100;
    int m_CurrentStaminaMax = 100;

    // Combat values
    KMagicAttrib m_PhysicsDamage = {};
    KMagicAttrib m_PhysicsDamage2 = {};
    KMagicAttrib m_AddFireDamage = {};
    KMagicAttrib m_AddColdDamage = {};
    KMagicAttrib m_AddLightingDamage = {};
    KMagicAttrib m_AddPoisonDamage = {};
    KMagicAttrib m_AddFireMagic = {};
    KMagicAttrib m_AddColdMagic = {};
    KMagicAttrib m_AddLightingMagic = {};
    KMagicAttrib m_AddPoisonMagic = {};
    int m_CurrentAttackRating = 100;
    int m_CurrentDefence = 10;
    int m_PhysicsArmor = 0, m_ColdArmor = 0, m_LightingArmor = 0, m_PoisonArmor = 0, m_FireArmor = 0;
    int m_ManaShield = 0;
    int m_CurrentFireResist = 0, m_CurrentColdResist = 0, m_CurrentPoisonResist = 0;
    int m_CurrentLightingResist = 0, m_CurrentPhysicsResist = 0;
    int m_FireResistMax = 0, m_ColdResistMax = 0, m_PoisonResistMax = 0, m_LightingResistMax = 0;
    int m_PhysicsResistMax = 0;
    float m_CurrentWalkSpeed = 0;
    float m_CurrentRunSpeed = 0;
    int m_CurrentJumpSpeed = 12;
    int m_JumpFrameLimit = 40;
    int m_CurrentAttackSpeed = 0;
    int m_CurrentCastSpeed = 0;
    int m_AttackFrames = 18;
    int m_CastFrames = 18;
    int m_CurrentVisionRadius = 40;
    int m_AttackRadius = 30;
    int m_CurrentActiveRadius = 0;
    int m_CurrentHitRecover = 0;
    int m_MeleeDamageReturnPercent = 0, m_MeleeDamageReturn = 0, m_RangeDamageReturnPercent = 0;
    int m_RangeDamageReturn = 0, m_ReturnResPercent = 0, m_SlowMissle = 0;
    int m_PlayerCalc1 = 0, m_PlayerCalc2 = 0;
    int m_Damage2AddManaPercent = 0, m_StealLifePercent = 0, m_StealManaPercent = 0;
    int m_DeadlyStrikeEnhance = 0, m_FatallyStrikeEnhance = 0, m_FatallyStrikeResist = 0;
    int m_MissleCollisionChance = 0;
    int m_FreezeTimeReduce = 0, m_PoisonTimeReduce = 0, m_StunTimeReduce = 0, m_BurnTimeReduce = 0;
    int m_Reserved1 = 0;
    int m_ReturnSkillPercent = 0, m_IgnoreSkillPercent = 0;
    int m_Reserved2 = 0;
    int m_PoisonDamageReturnPercent = 0;
    int m_FireEnhance = 0, m_ColdEnhance = 0, m_PoisonEnhance = 0, m_LightingEnhance = 0;
    int m_AddPhysicsDamage = 0, m_AddPhysicsMagic = 0;
    // Attribute modifiers: physical damage percent per weapon class entry 0..10.
    int m_AddPhysicsDamagePercent[11] = {};
    int m_DynamicMagicShield = 0, m_StaticMagicShield = 0, m_Lucky = 0, m_ExpEnhance = 0;
    int m_SkillExpEnhance = 0, m_SkillEnhance = 0, m_FiveElementsEnhance = 0, m_FiveElementsResist = 0;
    int m_ManaToSkillEnhance = 0, m_ManaPer2SkillEnhance = 0, m_AntiAllResist = 0, m_SorbDamage = 0;
    int m_AntiSorbDamage = 0, m_BlockRate = 0, m_AntiBlockRate = 0, m_EnhanceHitRate = 0;
    int m_AntiEnhanceHitRate = 0, m_MeleeDamageReturnMana = 0, m_RangeDamageReturnMana = 0;
    int m_DoHurt = 0, m_AntiDoHurt = 0, m_DoWeak = 0, m_StunEnhance = 0, m_ClearCooldown = 0;
    int m_AddLightingMagicPercent = 0, m_AddDamagePercent = 0;
    int m_Energy = 0;

    // Position and movement
    int m_Dir = 0;
    int m_LightRed = 0;
    int m_LightGreen = 0;
    int m_LightBlue = 0;
    int m_OffX = 0; // fine offset in the cell, 1/1024 map unit
    int m_OffY = 0;
    int m_DestSubWorld = 0;
    int m_DestX = 0;
    int m_DestY = 0;
    int m_SkillTargetX = 0;
    int m_SkillTargetY = 0;
    int m_SkillStep = 0;
    int m_OriginX = 0;
    int m_OriginY = 0;
    int m_HurtDestX = 0;
    int m_HurtDestY = 0;
    int m_HurtHeight = 0;

    // Look
    uint8_t m_HelmType = 0;
    uint8_t m_ArmorType = 0;
    uint8_t m_HelmExtra = 255;
    uint8_t m_ArmorExtra = 255;
    uint8_t m_WeaponType = 0;
    int m_HorseType = -1;
    int m_RideHorse = 0; // non-zero while riding
    int m_DisguiseTemplate = -1;
    int m_MantleType = -1;
    int16_t m_HelmColor = 0;
    int16_t m_ArmorColor = 0;
    int16_t m_MantleColor = 0;
    int16_t m_WeaponColor = 0;
    int16_t m_HorseColor = 0;
    // Player sync: the side number (-1 none).
    int m_nSide = -1;
    int m_ShownDisguise = -1;
    char m_TongName[32] = {};
    char m_TongText2[32] = {};
    int m_TongFigure = 0;
    int m_GroupValue = 0;
    int m_SocialValue1 = 0;
    int m_SocialId1 = 0;
    int m_SocialId2 = 0;
    uint8_t m_SocialByte = 0;
    char m_StallName[32] = {};
    char m_Name[32] = {};
    int m_Female = 0;
    int m_TemplateIndex = 0; // -1 male player body, -2 female player body
    int m_CorpseIdx = 0;
    char m_ScriptFile[80] = {};
    uint32_t m_ScriptId = 0;
    int m_LockedNpc = 0;
    int m_LockedObject = 0;
    int m_FollowNpc = 0;
    int m_SelectedNpc = 0;

    // Base values and AI settings
    int m_BaseLifeMax = 100, m_BaseLifeReplenish = 0, m_BaseManaMax = 100, m_BaseManaReplenish = 0;
    int m_BaseStaminaMax = 100, m_BaseAttackRating = 100, m_BaseDefence = 10;
    int m_BaseFireResist = 0, m_BaseColdResist = 0, m_BasePoisonResist = 0, m_BaseLightingResist = 0;
    int m_BasePhysicsResist = 0, m_BaseFireResistMax = 0, m_BaseColdResistMax = 0;
    int m_BasePoisonResistMax = 0, m_BaseLightingResistMax = 0, m_BasePhysicsResistMax = 0;
    int m_BaseWalkSpeed = 6, m_BaseRunSpeed = 10, m_BaseJumpSpeed = 12, m_BaseAttackSpeed = 0;
    int m_BaseCastSpeed = 0, m_BaseVisionRadius = 40, m_ActiveRadius = 0, m_BaseHitRecover = 12;
    int m_RushFrame = 0;
    int m_AIMode = 0;
    int m_AIParams[7] = {};
    int m_FollowDistanceSquare = 15376;
    int m_HeadImage = 0;
    float m_PlateScale = 1.0f;
    int m_PendingSkill = 0;
    int m_PendingSkillLevel = 0;
    int m_RunAttackCapacity = 0;
    int m_RunAttackCount = 0;
    uint32_t m_RunAttackIds[NPC_RUN_ATTACK_TARGETS] = {};
    unsigned int m_LastSyncFrame = 0;
    int m_DeathCount = 0;
    int m_DisplayValues[4] = {};

    // NPC set: sync and query fields (the NPC and player syncs fill them); the relation fields are
    // at the head of the record.
    int m_SyncHighNibble = -1;                     // player sync flags byte: high nibble minus 1
    int m_SyncFlag3 = 0;                           // player sync flags byte: bit 3
    uint32_t m_ClientIdPair[2] = {0, 0xFFFFFFFFu}; // client-side id pair
    // End of the NPC set's fields.

    // World and player sync messages: values stored for drawing, the panels and the AI.
    int m_SyncPlayerValue[10] = {}; // player values 1..9 at their number
    int m_SyncPlayerFlag[3] = {};   // flags byte bits 1..3; the second is read by the NPC AI
    int m_ArmorThird = 0;           // the armor's third value
    uint8_t m_EquipExtra = 0;       // the further equipment byte
    uint8_t m_SyncKeptByte = 0;     // the byte at 28 of the full player sync
    uint8_t m_SyncNpcByte = 0;      // the byte at 86 of the minimal NPC sync
    int m_bReplace = 0;             // re-place flag: the next minimal sync moves the cell
    int m_ServerSkillCount = 0;     // skill commands the server drove
    // End of the world and player sync values.

    // Chat, deferred skill, counters
    char m_ChatText[256] = {};
    int m_ChatLength = 0;
    uint32_t m_ChatTime = 0;
    int m_ChatMark = -1;
    uint32_t m_ChatMarkEnd = 0;
    int m_DeferredSkill = 0;
    int m_DeferredX = 0;
    int m_DeferredY = 0;
    int m_DeferredTarget = -1;
    std::set<int> m_ForbiddenSkills;
    std::set<int> m_AllowedSkills;
    int m_ActiveFrames = 0;
    int m_PlayerIndex = 0;
    int m_DeathFrames = 15, m_StandFrames = 15, m_HurtFrames = 10, m_AttackSpeedFrames = 20;
    int m_CastSpeedFrames = 20, m_WalkFrames = 12, m_RunFrames = 15, m_SitFrames = 15;
    int m_JumpArc = 0;
    int m_Command = do_stand;
    int m_CommandParam1 = 0;
    int m_CommandParam2 = 0;
    int m_CommandParam3 = 0;
    int m_ProcessAI = 1;
    int m_ProcessState = 1;
    int m_JumpFrames = 0;
    int m_JumpDir = 0;
    KNpcFindPath m_PathFinder;
    int m_PaintDir = 0;
    KNpcRes m_DataRes;
    uint8_t m_FlyCharShown = 0;
    uint8_t m_MenuMarkShown = 0;
    // Client NPC AI: bit 1 of the flags byte of the last player sync; while set the AI stops
    // following another player.
    int m_PlayerSyncFlag2 = 0;

    KNpc();
    KNpc(const KNpc &) = delete;
    KNpc &operator=(const KNpc &) = delete;

    // Construction, reset, loading
    void Init();
    void Remove();
    void Load(int nTemplateIndex, int nLevel);
    void GetNpcCopyFromTemplate(int nTemplateIndex);
    void LoadDataFromTemplate(int nTemplateIndex);
    void ResetNpcTypeName(int nOwn);
    void NormalizePlayerRes(int nForce);

    // Identity and plain attributes
    bool IsPlayer() const;
    bool IsKindPlayer() const { return m_Kind == 1; }
    void SetPlayerIdx(int n);
    void SetCamp(int nCamp) { m_Camp = nCamp; }
    void SetSeries(int nSeries) { m_Series = nSeries; }
    void SetFightMode(int nMode) { m_FightMode = nMode; }
    void SetPhysicsDamage(int nMin, int nMax);
    void SetBaseAttackRating(int n);
    void SetBaseDefence(int n);
    void CalcCurLifeReplenish() { m_CurrentLifeReplenish = m_BaseLifeReplenish; }
    void SetBaseLifeMax(int n);
    void AddBaseLifeMax(int n);
    void AddCurLifeMax(int n);
    void SetBaseManaMax(int n);
    void AddBaseManaMax(int n);
    void AddCurManaMax(int n);
    void SetBaseStaminaMax(int n);
    void AddBaseStaminaMax(int n);
    void AddCurStaminaMax(int n);
    void ResetServerResourceLimits();
    void GetLifeResource(int &nCur, int &nMax) const;
    void GetManaResource(int &nCur, int &nMax) const;
    int GetLifePercent() const;
    int GetManaPercent() const;

    // Doing states and commands
    bool SendCommand(int nCmd, int nP1 = 0, int nP2 = 0, int nP3 = 0);
    void ProcCommand(int nMayStart);
    void ProcNetCommand(int nCmd, int nP1 = 0, int nP2 = 0, int nP3 = 0);
    void SetDoing(int nDoing);
    bool WaitForFrame();
    bool IsReachFrame(int nPercent) const;
    void Activate();
    void ProcStatus();
    void DoStand(bool bReport);
    void OnStand();
    void DoSit(int nDir);
    void OnSit();
    void ClientDoSit();
    void DoHurt(int nFrames, int nX, int nY);
    void OnHurt();
    void DoDeath(int a = 0, int b = 0);
    void OnDeath();
    void DoRevive();
    void OnRevive();
    void DoKnockBack(int nFrames, int nX, int nY);
    void OnKnockBack();
    void DoDrag(int nFrames, int nX, int nY);
    void OnDrag();

    // Position primitives
    void GetMpsPos(int *pX, int *pY) const;
    void FixPos();
    bool MoveNpc(int nX, int nY);
    bool MovePos(int nDx, int nDy);
    bool CheckCanMove() const;
    void MarkCell();
    void ReleaseCell();

    // Movement
    void ClientGotoPos(int nX, int nY, int nMode);
    void Goto(int nX, int nY);
    void RunTo(int nX, int nY);
    bool TestJump(int nX, int nY);
    void DoWalk();
    void DoRun();
    void DoJump();
    void OnWalk();
    void OnRun();
    void OnJump();
    void OnBlurMove();
    bool SetPos(int nX, int nY);
    // Movement steps and tests
    bool NeedRandMove() const;
    bool TestWalk(int nX, int nY);
    bool TestRun(int nX, int nY);
    bool TestMovePos(int &nX, int &nY, int &nDistance, int nSpeed, bool bOverLow);
    void ServeMove(int nSpeed);
    void ServeJump(int nSpeed);
    void ClientGotoNpc(int nNpc, int nMode);
    void TurnTo(int nNpc);
    bool DoBlurMove();
    bool AccessTest(int nRegion, int nCellX, int nCellY);
    // End of movement steps and tests

    // Skill use
    int CheckCanSkill() const;
    void SetProcessAI();
    void ClearProcessAI() { m_ProcessAI = 0; }
    KSkill *GetActiveSkill() const;
    bool SetActiveSkillSlot(int nSlot);
    int SetActiveSkill(int nSkillId);
    void SetAuraSkill(int nSkillId, int bByUser);
    bool TestCost(int nKind, int nValue, int bShowMessage) const;
    bool Cost(int nKind, int nValue) const { return TestCost(nKind, nValue, 1); }
    static bool IsWeaponSkill(int nSkillId);
    int GetCurActiveWeaponSkill() const;
    void ClientDoSkill(int nSkillId, int nX, int nY, int nFreeAim);
    bool DoSkill(int nX, int nY, int nFreeAim);
    bool DoOrdinSkill(KSkill *pSkill, int nX, int nY);
    bool CastMeleeSkill(KSkill *pSkill);
    void DoAttack(int nAction, int nFast);
    void DoMagic(int nAction, int nFast);
    void OnSkill();
    bool DoBlurAttack();
    void OnBlurAttack();
    bool DoRunAttack();
    void OnRunAttack();
    bool DoManyAttack();
    void OnManyAttack();
    bool DoRushAttack();
    void OnRushAttack();
    bool DoRunAttackMany();
    void OnRunAttackMany();

    // Timed states and attributes
    bool ProcessState();
    void RestoreNpcBaseInfo();
    void ClearSkillState();
    void ClearNormalState();
    void ClearNpcState();
    // Timed skill states: the list and its operations.
    ~KNpc();
    void SetStateSkillEffect(int nLauncher, int nSkillId, int nLevel, int nGraphicsId, KMagicAttrib *pAttribs,
                             int nCount, int nFrames, int nKeep);
    void RemoveStateSkillNodes(KList &list);
    void ClearSkillState(int nSkillId);
    KStateNode *GetSkillStateNode(int nSkillId) const;
    int64_t GetNpcStateLeftTime(int nSkillId) const;
    bool IsNpcStateExist(int nSkillId, int nFrames) const;
    bool RemoveNpcStateGraphics(int nId);
    bool IsNpcStateGraphicsExist(int nId) const;
    bool ModifyMissleCollsion(int nAlways) const;
    int ModifyMissleSpeed(int nSpeed) const;
    int ModifyMissleLifeTime(int nFrames) const { return nFrames; }
    // Missiles: the server's missile-status change vanishes this NPC's missiles around it.
    void ModifyMissleStatus(int nFilter, int nRadius);
    void ResourceClamp() { ClampResources(); }
    void ReCalcStateEffect();
    void SetNpcState(const uint16_t *pIds);
    // Styles: 0 unlearned skills, 1 own buffs (at most n), 2 enemy effects, 3 every state of skill n.
    void ClearCustomState(int nStyle, int n);
    void ReCalcStateEffectAfterRestore();
    // End of timed skill states.
    void ModifyAttrib(void *pAttrib);
    static void SetAttribRecorder(KAttribRecorder *pRecorder) { s_pAttribRecorder = pRecorder; }
    static KAttribRecorder *GetAttribRecorder() { return s_pAttribRecorder; }

    // Sprite composition and display
    void RemoveRes(int bBlur = 1);
    // Texts of an NPC that is not painted still leave once they have risen out.
    void AddFlyChar(int nKind, long long nValue);
    bool ClearFlyChar();
    void SetInstantSpr(int n);
    // The text is read within nLength only.
    bool SetChatInfo(const char *pText, int nLength);
    void SetMenuState(int nState) { m_DataRes.SetMenuState(nState); }
    int GetMenuState() const { return m_DataRes.GetMenuState(); }
    void DrawMenuState(int nHeight);
    void Paint();
    void PaintFlyChar();
    bool PaintOther();
    int GetNpcPate() const;
    int GetNpcPatePeopleInfo() const;
    int GetNpcPateMenuState() const;
    void SwitchRideHorse(int bRide);
    int GetNormalNpcActionSpr(int nTemplateIndex, int nAction, char *pOut, int nSize = 256);
    int GetNormalNpcStandDir(int nFrame) const { return m_DataRes.GetNormalNpcStandDir(nFrame); }
    int SearchAroundID(unsigned int dwId) const;
    KList m_FlyCharList; // oldest first

private:
    static KAttribRecorder *s_pAttribRecorder;
    void ClampResources();
    void LoadPlayerBaseValues();
    void BuildRes(const char *pType, int nFlag);
    bool StepDrag(int nDoing);
    void FaceAwayFrom(int nX, int nY);
    // Unlinks from the region list (sprites released) and drops the cell mark.
    void LeaveRegion();
    void ChangeRegion(int nOldId, int nNewId, bool bClearOverlays);
    void RebuildShownPlayers();
};

// The NPC pool: MAX_NPC records made once by the core start-up.
extern KNpc *Npc;

// The client player's NPC index, 0 when there is none.
int g_PlayerNpcIndex();
