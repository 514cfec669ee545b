/*
 * Resets and loads NPC records and keeps their base, current and server-given values. Load is the
 * main path: it picks a player body or a template row, copies the cached template into the record,
 * then builds the sprite resource from the look fields set by then. Init returns a record to its
 * defaults but keeps its index and level, so Remove can use it to empty a slot. The life and mana
 * setters change the maximum and then clamp, while the percent getters use the server's values
 * once a server maximum is set.
 */
#include "core/npc/npc.h"

#include "core/npc/npc_attrib_modify.h"

#include <cstring>

#include "core/npc/npc_res_list.h"
#include "core/npc/npc_set.h"
#include "core/npc/npc_template.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/game_world.h"

KNpc *Npc = nullptr;
KShownPlayer g_ShownPlayers[NPC_SHOWN_PLAYERS] = {};

KAttribRecorder *KNpc::s_pAttribRecorder = nullptr;

namespace {

// Copies at most nSize - 1 characters and ends the text with a zero; a null source gives an empty
// text. nSize must be at least 1, since the zero is written in any case. "MainLady" into 32 bytes
// stops at n = 8 and puts the zero there.
void CopyName(char *pDst, size_t nSize, const char *pSrc) {
    size_t n = 0;
    if (pSrc)
        for (; n + 1 < nSize && pSrc[n]; ++n)
            pDst[n] = pSrc[n];
    pDst[n] = 0;
}

// The character type of template row nTemplate: "NpcResType", or the first character type.
void TemplateResType(int nTemplate, char (&szType)[32]) {
    // The buffer starts zeroed and its last byte is not offered to GetString, so the text stays
    // terminated even when it fills the rest.
    char buf[256] = {};
    // Template rows start at 2: template 0 is row 2 and template 5 is row 7. Load uses the same
    // offset.
    g_NpcSetting.GetString(nTemplate + 2, "NpcResType", "", buf, sizeof(buf) - 1);
    if (!buf[0])
        g_NpcKindFile.GetString(2, "CharacterName", "", buf, sizeof(buf) - 1);
    CopyName(szType, sizeof(szType), buf);
}

} // namespace

int g_PlayerNpcIndex() {
    if (!Player)
        return 0;
    const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    // An index outside 1..1023 becomes 0, so callers need to test only for zero before they index
    // the pool.
    return n > 0 && n < MAX_NPC ? n : 0;
}

// The in-class defaults are already in place here, so Init reads index 0 and level 0 and keeps
// them.
KNpc::KNpc() {
    Init();
}

// ---- construction, reset, loading

void KNpc::Init() {
    ResetServerResourceLimits();
    const int nIndex = m_Index;
    const int nLevel = m_Level;
    m_dwID = 0;
    m_Kind = 0;
    m_Series = 0;
    m_PlateClass = 0;
    m_Height = 0;
    m_RankId = 0;
    m_TitleId = m_TitleId2 = m_TitleId3 = m_TitleId4 = 0;
    m_NameHidden = 0;
    m_Faction = -1;
    m_FrozenState = m_PoisonState = 0;
    m_Stature = 0;
    m_TransLife = 0;
    m_TopTenRank = 0;
    m_FortuneRank = 0;
    std::memset(m_StateGraphics, 0, sizeof(m_StateGraphics));
    m_ObstacleMode = 0;
    m_HideStates = m_StateTint = m_SlowState = m_StunState = m_StateFlag1 = m_StateFlag3 = 0;
    m_HiddenState = m_MoveShadow = m_StateCounter1 = m_StateCounter2 = m_RandMoveFrames = 0;
    // The list owns its nodes: each is unlinked first and then deleted through its real type,
    // until RemoveHead returns null.
    while (KNode *pState = m_StateList.RemoveHead())
        delete static_cast<KStateNode *>(pState);
    m_Camp = m_CurrentCamp = 4;
    // do_stand and cdo_stand are both 1, so this one value is right for the doing state, the
    // animation id and the command alike. Renumbering either enum would break that.
    m_Doing = m_ClientAction = m_Command = do_stand;
    m_ActionFrames = m_CurrentFrame = 0;
    m_SkillList.m_nNpcIndex = nIndex;
    m_SubWorldIndex = 0;
    m_RegionIndex = -1;
    m_ActiveSkill = m_SkillParam = m_AuraSkill = m_PrevAuraSkill = 0;
    m_CurrentLife = m_CurrentLifeMax = m_BaseLifeMax = 100;
    m_CurrentMana = m_CurrentManaMax = m_BaseManaMax = 100;
    m_CurrentStamina = m_CurrentStaminaMax = m_BaseStaminaMax = 100;
    m_ResourceRecalcDepth = 0;
    m_ServerResources = 0;
    m_CurrentLifeReplenish = m_LifeReplenishPercent = m_CurrentManaReplenish = m_ManaReplenishPercent = 0;
    KMagicAttrib *pDamage[] = {&m_PhysicsDamage,     &m_PhysicsDamage2,  &m_AddFireDamage, &m_AddColdDamage,
                               &m_AddLightingDamage, &m_AddPoisonDamage, &m_AddFireMagic,  &m_AddColdMagic,
                               &m_AddLightingMagic,  &m_AddPoisonMagic};
    for (KMagicAttrib *p : pDamage)
        *p = KMagicAttrib{};
    for (int &n : m_AddPhysicsDamagePercent)
        n = 0;
    m_CurrentAttackRating = m_BaseAttackRating = 100;
    m_CurrentDefence = m_BaseDefence = 10;
    m_PhysicsArmor = m_ColdArmor = m_LightingArmor = m_PoisonArmor = m_FireArmor = m_ManaShield = 0;
    m_CurrentFireResist = m_CurrentColdResist = m_CurrentPoisonResist = m_CurrentLightingResist = 0;
    m_CurrentPhysicsResist = m_FireResistMax = m_ColdResistMax = m_PoisonResistMax = 0;
    m_LightingResistMax = m_PhysicsResistMax = 0;
    m_CurrentWalkSpeed = m_CurrentRunSpeed = 0;
    m_CurrentJumpSpeed = m_BaseJumpSpeed = 12;
    m_JumpFrameLimit = 40;
    m_CurrentAttackSpeed = m_CurrentCastSpeed = 0;
    m_AttackFrames = m_CastFrames = 18;
    m_CurrentVisionRadius = m_BaseVisionRadius = 40;
    m_AttackRadius = 30;
    m_CurrentActiveRadius = m_CurrentHitRecover = 0;
    // Integer fields that reset to 0, listed by address. The in-class defaults apply only at
    // construction, so a new field of this kind must be added here too, or a reused slot keeps the
    // value of the NPC before it.
    int *pZero[] = {&m_MeleeDamageReturnPercent,
                    &m_MeleeDamageReturn,
                    &m_RangeDamageReturnPercent,
                    &m_RangeDamageReturn,
                    &m_ReturnResPercent,
                    &m_SlowMissle,
                    &m_PlayerCalc1,
                    &m_PlayerCalc2,
                    &m_Damage2AddManaPercent,
                    &m_StealLifePercent,
                    &m_StealManaPercent,
                    &m_DeadlyStrikeEnhance,
                    &m_FatallyStrikeEnhance,
                    &m_FatallyStrikeResist,
                    &m_MissleCollisionChance,
                    &m_FreezeTimeReduce,
                    &m_PoisonTimeReduce,
                    &m_StunTimeReduce,
                    &m_BurnTimeReduce,
                    &m_Reserved1,
                    &m_ReturnSkillPercent,
                    &m_IgnoreSkillPercent,
                    &m_Reserved2,
                    &m_PoisonDamageReturnPercent,
                    &m_FireEnhance,
                    &m_ColdEnhance,
                    &m_PoisonEnhance,
                    &m_LightingEnhance,
                    &m_AddPhysicsDamage,
                    &m_AddPhysicsMagic,
                    &m_DynamicMagicShield,
                    &m_StaticMagicShield,
                    &m_Lucky,
                    &m_ExpEnhance,
                    &m_SkillExpEnhance,
                    &m_SkillEnhance,
                    &m_FiveElementsEnhance,
                    &m_FiveElementsResist,
                    &m_ManaToSkillEnhance,
                    &m_ManaPer2SkillEnhance,
                    &m_AntiAllResist,
                    &m_SorbDamage,
                    &m_AntiSorbDamage,
                    &m_BlockRate,
                    &m_AntiBlockRate,
                    &m_EnhanceHitRate,
                    &m_AntiEnhanceHitRate,
                    &m_MeleeDamageReturnMana,
                    &m_RangeDamageReturnMana,
                    &m_DoHurt,
                    &m_AntiDoHurt,
                    &m_DoWeak,
                    &m_StunEnhance,
                    &m_ClearCooldown,
                    &m_AddLightingMagicPercent,
                    &m_AddDamagePercent,
                    &m_Energy,
                    &m_Dir,
                    &m_LightRed,
                    &m_LightGreen,
                    &m_LightBlue,
                    &m_MapX,
                    &m_MapY,
                    &m_OffX,
                    &m_OffY,
                    &m_DestSubWorld,
                    &m_DestX,
                    &m_DestY,
                    &m_SkillTargetX,
                    &m_SkillTargetY,
                    &m_SkillStep,
                    &m_OriginX,
                    &m_OriginY,
                    &m_HurtDestX,
                    &m_HurtDestY,
                    &m_HurtHeight,
                    &m_RideHorse,
                    &m_BattleGroup,
                    &m_TongId,
                    &m_TongFigure,
                    &m_GroupValue,
                    &m_SocialValue1,
                    &m_Female,
                    &m_TemplateIndex,
                    &m_CorpseIdx,
                    &m_LockedNpc,
                    &m_LockedObject,
                    &m_FollowNpc,
                    &m_SelectedNpc,
                    &m_BaseLifeReplenish,
                    &m_BaseManaReplenish,
                    &m_BaseFireResist,
                    &m_BaseColdResist,
                    &m_BasePoisonResist,
                    &m_BaseLightingResist,
                    &m_BasePhysicsResist,
                    &m_BaseFireResistMax,
                    &m_BaseColdResistMax,
                    &m_BasePoisonResistMax,
                    &m_BaseLightingResistMax,
                    &m_BasePhysicsResistMax,
                    &m_BaseAttackSpeed,
                    &m_BaseCastSpeed,
                    &m_ActiveRadius,
                    &m_ClientOnly,
                    &m_RushFrame,
                    &m_AIMode,
                    &m_HeadImage,
                    &m_FightMode,
                    &m_PendingSkill,
                    &m_PendingSkillLevel,
                    &m_RunAttackCapacity,
                    &m_RunAttackCount,
                    &m_DeathCount,
                    &m_ChatLength,
                    &m_DeferredSkill,
                    &m_DeferredX,
                    &m_DeferredY,
                    &m_ActiveFrames,
                    &m_PlayerIndex,
                    &m_JumpArc,
                    &m_CommandParam1,
                    &m_CommandParam2,
                    &m_CommandParam3,
                    &m_JumpFrames,
                    &m_JumpDir,
                    &m_PaintDir};
    for (int *p : pZero)
        *p = 0;
    m_SocialId1 = m_SocialId2 = -1;
    m_SocialByte = 0;
    m_HelmType = m_ArmorType = m_WeaponType = 0;
    m_HelmExtra = m_ArmorExtra = 255;
    m_HorseType = m_DisguiseTemplate = m_MantleType = m_ShownDisguise = -1;
    m_HelmColor = m_ArmorColor = m_MantleColor = m_WeaponColor = m_HorseColor = 0;
    m_PKState = 0;
    std::memset(m_TongName, 0, sizeof(m_TongName));
    std::memset(m_TongText2, 0, sizeof(m_TongText2));
    std::memset(m_StallName, 0, sizeof(m_StallName));
    std::memset(m_Name, 0, sizeof(m_Name));
    std::memset(m_ScriptFile, 0, sizeof(m_ScriptFile));
    m_ScriptId = 0;
    m_BaseWalkSpeed = 6;
    m_BaseRunSpeed = 10;
    m_BaseHitRecover = 12;
    std::memset(m_AIParams, 0, sizeof(m_AIParams));
    m_FollowDistanceSquare = 15376;
    m_PlateScale = 1.0f;
    m_LastSyncFrame = 0;
    m_RegionId = -1;
    std::memset(m_DisplayValues, 0, sizeof(m_DisplayValues));
    std::memset(m_ChatText, 0, sizeof(m_ChatText));
    m_ChatTime = 0;
    m_ChatMark = -1;
    m_ChatMarkEnd = 0;
    m_DeferredTarget = -1;
    m_DeathFrames = 15;
    m_StandFrames = 15;
    m_HurtFrames = 10;
    m_AttackSpeedFrames = m_CastSpeedFrames = 20;
    m_WalkFrames = 12;
    m_RunFrames = 15;
    m_SitFrames = 15;
    m_ProcessAI = m_ProcessState = 1;
    m_Index = nIndex;
    m_Level = nLevel;
    ClearFlyChar();
    m_MenuMarkShown = 0;
    m_FlyCharShown = 0;
    m_RunAttackCapacity = m_RunAttackCount = 0;
    std::memset(m_RunAttackIds, 0, sizeof(m_RunAttackIds));
    m_ForbiddenSkills.clear();
    m_AllowedSkills.clear();
    // Comes after the base values have their defaults. LoadDataFromTemplate calls it again once
    // template values have replaced them.
    RestoreNpcBaseInfo();
}

void KNpc::Remove() {
    if (g_pGameWorld)
        g_pGameWorld->DrawPrimitives_RolePoint(nullptr, 0, m_Index, 0, false);
    // Init makes no call on m_DataRes, so the sprite resource is dropped here. Init then sets
    // m_dwID to 0, which marks the slot empty.
    m_DataRes.Remove(m_Index, 1);
    Init();
}

// Reads m_Female, so the sex must be settled before the call; a value other than 1 selects entry
// 0. Stand, walk and run frames differ by sex, while the speeds and the attack and hurt frames are
// shared. m_CastSpeedFrames is not touched.
void KNpc::LoadPlayerBaseValues() {
    const int nSex = m_Female == 1 ? 1 : 0;
    m_StandFrames = NpcSet.m_nPlayerStandFrame[nSex];
    m_WalkFrames = NpcSet.m_nPlayerWalkFrame[nSex];
    m_RunFrames = NpcSet.m_nPlayerRunFrame[nSex];
    m_BaseWalkSpeed = NpcSet.m_nPlayerWalkSpeed;
    m_BaseRunSpeed = NpcSet.m_nPlayerRunSpeed;
    m_AttackSpeedFrames = NpcSet.m_nPlayerAttackFrame;
    m_HurtFrames = NpcSet.m_nPlayerHurtFrame;
}

// Drops the old resource, sets up the new type, then passes it the record's action, equipment and
// horse. Those fields must therefore be final before the call. Load passes 1 as nFlag and
// ResetNpcTypeName passes 0.
void KNpc::BuildRes(const char *pType, int nFlag) {
    m_DataRes.Remove(m_Index, 1);
    m_DataRes.Init(pType, &g_NpcResList, nFlag);
    m_DataRes.SetAction(m_ClientAction);
    m_DataRes.SetArmor(m_ArmorType, m_MantleType, m_ArmorExtra);
    m_DataRes.SetHelm(m_HelmType, m_HelmExtra);
    m_DataRes.SetHorse(m_HorseType);
    m_DataRes.SetWeapon(m_WeaponType);
    m_DataRes.SetRideHorse(m_RideHorse);
}

void KNpc::Load(int nTemplateIndex, int nLevel) {
    m_PathFinder.Init(m_Index);
    m_TemplateIndex = nTemplateIndex;
    m_Level = nLevel;
    char szType[32] = {};
    if (nTemplateIndex == -1 || nTemplateIndex == -2) {
        // Must be set before LoadPlayerBaseValues, which picks its frame entries by m_Female.
        m_Female = nTemplateIndex == -2 ? 1 : 0;
        CopyName(szType, sizeof(szType), m_Female ? "MainLady" : "MainMan");
        LoadPlayerBaseValues();
    } else {
        if (!g_ValidNpcTemplate(nTemplateIndex))
            return; // an index the cache cannot hold loads nothing
        // Goes before the direct reads below: the template copy also writes m_ClientOnly, and the
        // value read from the settings row has to come last.
        GetNpcCopyFromTemplate(nTemplateIndex);
        TemplateResType(nTemplateIndex, szType);
        const int nRow = nTemplateIndex + 2;
        // The AI settings are read from the row at each load; LoadDataFromTemplate does not copy
        // them.
        g_NpcSetting.GetInteger(nRow, "AIMode", 12, &m_AIMode);
        static const char *const kParams[7] = {"AIParam1", "AIParam2", "AIParam3", "AIParam4",
                                               "AIParam5", "AIParam6", "AIParam7"};
        for (int i = 0; i < 7; ++i)
            g_NpcSetting.GetInteger(nRow, kParams[i], 12, &m_AIParams[i]);
        g_NpcSetting.GetInteger(nRow, "ActiveRadius", 12, &m_ActiveRadius);
        g_NpcSetting.GetInteger(nRow, "ClientOnly", 0, &m_ClientOnly);
        // For these three modes the mode number replaces the seventh parameter: mode 17 leaves 17
        // in m_AIParams[6], whatever AIParam7 held.
        if (m_AIMode == 11 || m_AIMode == 12 || m_AIMode == 17)
            m_AIParams[6] = m_AIMode;
    }
    BuildRes(szType, 1);
    // The template may just have changed m_Camp, so the current camp is brought in line after the
    // load.
    m_CurrentCamp = m_Camp;
}

// Fills the template cache on first use: the first NPC of a template pays for its Init, and later
// ones copy from the same object. The pointer enters the cache only after Init has run. The cache
// keeps the object, so an NPC must not delete it.
void KNpc::GetNpcCopyFromTemplate(int nTemplateIndex) {
    if (!g_ValidNpcTemplate(nTemplateIndex))
        return;
    if (!g_pNpcTemplate[nTemplateIndex]) {
        KNpcTemplate *p = new KNpcTemplate;
        p->m_nTemplateIndex = nTemplateIndex;
        p->Init(nTemplateIndex);
        p->m_bLoaded = 1;
        g_pNpcTemplate[nTemplateIndex] = p;
    }
    LoadDataFromTemplate(nTemplateIndex);
}

void KNpc::LoadDataFromTemplate(int nTemplateIndex) {
    if (!g_ValidNpcTemplate(nTemplateIndex) || !g_pNpcTemplate[nTemplateIndex])
        return;
    const KNpcTemplate &t = *g_pNpcTemplate[nTemplateIndex];
    // The fields from here to the kind test are also taken by a disguised player: head image,
    // corpse, body look, frames and walk speed.
    m_HeadImage = t.m_HeadImage;
    m_CorpseIdx = t.m_CorpseIdx;
    m_DeathFrames = t.m_DeathFrame;
    m_WalkFrames = t.m_WalkFrame;
    m_RunFrames = t.m_RunFrame;
    m_HurtFrames = t.m_HurtFrame;
    m_BaseWalkSpeed = t.m_WalkSpeed;
    m_StandFrames = t.m_StandFrame;
    // The look types are narrowed to a byte, so a template value must lie in 0..255; 256 would
    // turn into 0.
    m_ArmorType = static_cast<uint8_t>(t.m_ArmorType);
    m_HelmType = static_cast<uint8_t>(t.m_HelmType);
    m_WeaponType = static_cast<uint8_t>(t.m_WeaponType);
    m_Stature = t.m_Stature;
    // This tests the kind the record had before the load, not the template's, which is assigned
    // only further down. A player record must therefore have m_Kind set to 1 before a disguise is
    // applied.
    if (m_Kind == 1)
        return; // a disguised player keeps its own kind, camp, series, speeds and horse
    m_AttackSpeedFrames = t.m_AttackSpeed;
    m_CastSpeedFrames = t.m_CastSpeed;
    m_BaseRunSpeed = t.m_RunSpeed;
    m_HorseType = t.m_HorseType;
    m_RideHorse = t.m_RideHorse;
    m_Kind = static_cast<uint8_t>(t.m_Kind);
    m_Camp = t.m_Camp;
    m_Series = t.m_Series;
    m_ClientOnly = t.m_ClientOnly;
    m_TemplateIndex = nTemplateIndex;
    // The base speeds have just changed, so the base info is restored again. A disguised player
    // returns above and does not get here.
    RestoreNpcBaseInfo();
}

void KNpc::ResetNpcTypeName(int nOwn) {
    char szType[32] = {};
    if (nOwn == 1) {
        // Either sign of a female body is enough, and both fields are then made to agree: template
        // -1 with m_Female 1 ends as -2 and 1.
        if (m_TemplateIndex == -2 || m_Female == 1) {
            CopyName(szType, sizeof(szType), "MainLady");
            m_TemplateIndex = -2;
            m_Female = 1;
        } else {
            CopyName(szType, sizeof(szType), "MainMan");
            m_TemplateIndex = -1;
            m_Female = 0;
        }
        // Puts back the stand, walk, run and hurt frames and the walk speed that a disguise
        // template may have overwritten.
        LoadPlayerBaseValues();
    } else {
        // Without a valid disguise template the present sprites and values stay as they are.
        if (!g_ValidNpcTemplate(m_DisguiseTemplate))
            return;
        GetNpcCopyFromTemplate(m_DisguiseTemplate);
        TemplateResType(m_DisguiseTemplate, szType);
    }
    BuildRes(szType, 0);
}

// Makes the body template and m_Female agree for player bodies; other templates are left alone.
// Template -2 wins over m_Female, and otherwise m_Female 1 turns -1 into -2. A rebuild follows
// only if something changed or nForce is set, because it drops and recreates the sprite resource.
void KNpc::NormalizePlayerRes(int nForce) {
    if (m_TemplateIndex != -1 && m_TemplateIndex != -2)
        return;
    bool bChanged = false;
    if (m_TemplateIndex == -2) {
        bChanged = m_Female != 1;
        m_Female = 1;
    } else if (m_Female == 1) {
        m_TemplateIndex = -2;
        bChanged = true;
    } else {
        m_Female = 0;
    }
    if (!bChanged && !nForce)
        return;
    // During a disguise only the two fields are corrected and the disguise sprites stay.
    if (m_DisguiseTemplate < 0)
        ResetNpcTypeName(1);
}

// ---- identity and plain attributes

bool KNpc::IsPlayer() const {
    // The test for an index above 0 is needed because g_PlayerNpcIndex returns 0 for no player,
    // which would otherwise match record 0. Unlike IsKindPlayer, this is true for the client's own
    // character only.
    return m_Index > 0 && m_Index == g_PlayerNpcIndex();
}

void KNpc::SetPlayerIdx(int n) {
    // Other values, or a record that is not a player character, leave m_PlayerIndex unchanged, so
    // it cannot be cleared through here.
    if (n == 1 && m_Kind == 1)
        m_PlayerIndex = 1;
}

void KNpc::SetPhysicsDamage(int nMin, int nMax) {
    // The minimum goes into value 0 and the maximum into value 2; value 1 keeps what it had.
    m_PhysicsDamage.nValue[0] = nMin;
    m_PhysicsDamage.nValue[2] = nMax;
}

void KNpc::SetBaseAttackRating(int n) {
    // The current value is overwritten too, so a bonus added on top of the old base is lost and
    // has to be applied again. SetBaseDefence works the same way.
    m_BaseAttackRating = m_CurrentAttackRating = n;
}
void KNpc::SetBaseDefence(int n) {
    m_BaseDefence = m_CurrentDefence = n;
}

void KNpc::ClampResources() {
    // No clamping while a recalculation is open, since the maximum may dip for a moment. With life
    // 150 of 150, a drop to 100 followed by +50 would otherwise end at 100 of 150. It is also
    // skipped while m_ServerResources is set.
    if (m_ResourceRecalcDepth > 0 || m_ServerResources)
        return;
    // The maxima are raised to 0 first so that the tests below have a valid range. A maximum of
    // -20 with life 30 becomes 0, and life then follows to 0.
    if (m_CurrentLifeMax < 0)
        m_CurrentLifeMax = 0;
    if (m_CurrentManaMax < 0)
        m_CurrentManaMax = 0;
    if (m_CurrentLife > m_CurrentLifeMax)
        m_CurrentLife = m_CurrentLifeMax;
    if (m_CurrentLife < 0)
        m_CurrentLife = 0;
    if (m_CurrentMana > m_CurrentManaMax)
        m_CurrentMana = m_CurrentManaMax;
    if (m_CurrentMana < 0)
        m_CurrentMana = 0;
}

// Replaces the current maximum as well as the base. Lowering it cuts life, but raising it does not
// heal: from 100 of 100, setting 80 and then 100 again gives 80 of 100, unless clamping is held
// off.
void KNpc::SetBaseLifeMax(int n) {
    m_BaseLifeMax = n;
    m_CurrentLifeMax = m_BaseLifeMax;
    ClampResources();
}
void KNpc::AddBaseLifeMax(int n) {
    // Going through the setter rebuilds the current maximum from the base: with base 100, current
    // maximum 130 and n = 20, both end at 120.
    SetBaseLifeMax(m_BaseLifeMax + n);
}
// Moves only the current maximum and leaves the base alone, so a bonus can be taken back by
// passing its negative.
void KNpc::AddCurLifeMax(int n) {
    m_CurrentLifeMax += n;
    ClampResources();
}
void KNpc::SetBaseManaMax(int n) {
    m_BaseManaMax = n;
    m_CurrentManaMax = m_BaseManaMax;
    ClampResources();
}
void KNpc::AddBaseManaMax(int n) {
    SetBaseManaMax(m_BaseManaMax + n);
}
void KNpc::AddCurManaMax(int n) {
    m_CurrentManaMax += n;
    ClampResources();
}
// ClampResources covers life and mana only, so m_CurrentStamina keeps its value in the stamina
// setters.
void KNpc::SetBaseStaminaMax(int n) {
    m_BaseStaminaMax = m_CurrentStaminaMax = n;
}
void KNpc::AddBaseStaminaMax(int n) {
    SetBaseStaminaMax(m_BaseStaminaMax + n);
}
void KNpc::AddCurStaminaMax(int n) {
    m_CurrentStaminaMax += n;
}

// A negative server maximum means the server has given no value, and the getters test for that.
// The server's current values of 0 count only once their maximum is 0 or more.
void KNpc::ResetServerResourceLimits() {
    m_ServerLife = m_ServerMana = 0;
    m_ServerLifeMax = m_ServerManaMax = m_LifeLimit = m_ManaLimit = -1;
}

// Current and maximum come from the same source, never one from each. A server maximum of 0
// already counts as given. Mana has its own test, so life may come from the server while mana is
// still local.
void KNpc::GetLifeResource(int &nCur, int &nMax) const {
    if (m_ServerLifeMax < 0) {
        nCur = m_CurrentLife;
        nMax = m_CurrentLifeMax;
    } else {
        nCur = m_ServerLife;
        nMax = m_ServerLifeMax;
    }
}

void KNpc::GetManaResource(int &nCur, int &nMax) const {
    if (m_ServerManaMax < 0) {
        nCur = m_CurrentMana;
        nMax = m_CurrentManaMax;
    } else {
        nCur = m_ServerMana;
        nMax = m_ServerManaMax;
    }
}

// A maximum of 0 or less gives 100, which also avoids dividing by zero. Multiplying by 100.0 works
// in double, so values above 21474836 do not overflow an int. The fraction is cut off: 999 of 1000
// gives 99. The result is not limited to 100, so 150 of 100 gives 150.
static int Percent(int nCur, int nMax) {
    return nMax <= 0 ? 100 : static_cast<int>(nCur * 100.0 / nMax);
}

int KNpc::GetLifePercent() const {
    int c = 0, m = 0;
    GetLifeResource(c, m);
    return Percent(c, m);
}

int KNpc::GetManaPercent() const {
    int c = 0, m = 0;
    GetManaResource(c, m);
    return Percent(c, m);
}

// ---- attributes

void KNpc::ModifyAttrib(void *pAttrib) {
    if (!pAttrib)
        return;
    // The recorder is called first and so sees the NPC before the attribute takes effect. The cast
    // is unchecked: pAttrib must point to a KMagicAttrib.
    if (s_pAttribRecorder)
        s_pAttribRecorder->OnModifyAttrib(*this, *static_cast<const KMagicAttrib *>(pAttrib));
    g_NpcAttribModify().ModifyAttrib(this, pAttrib);
}

