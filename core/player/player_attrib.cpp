// The player's attributes and the derived values of its NPC.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/npc/magic_name.h"
#include "core/npc/npc.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/player/item.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/stand_in.h"
#include "core/world/ui_records.h"

namespace {

// Products of server values are taken in 64 bits and stored clamped to 32.
int Clamp32(int64_t v) {
    // A plain narrowing cast would wrap, so 2147483648 would come out as a large negative number;
    // here it stays at 2147483647.
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int>(v);
}

void AddTo(int &field, int64_t d) {
    // The sum is taken in 64 bits, so the addition cannot overflow. Once a field has stopped at a
    // limit, a later opposite change counts back from that limit and not from the unclamped total.
    field = Clamp32(static_cast<int64_t>(field) + d);
}

// The WEAPON_ values are compared with GetWeaponType, while the PERCENT_ values index
// m_AddPhysicsDamagePercent. Keep the two groups apart although both are small integers.
enum {
    WEAPON_MELEE = 0,
    WEAPON_RANGE = 1,
    WEAPON_NONE = -1,
    PERCENT_MELEE_LAST = 8, // kinds 0..8 have their own percent
    PERCENT_RANGE = 9,
    PERCENT_OTHER = 10,
    RESIST_CAP_BASE = 75,
    UI_SKILL_SHORTCUT = 0x30003,
    WEAPON_SKILL_ATTRIB_MOD = 65535,
};

bool IsWeaponBaseSkill(int nId) {
    return KNpc::IsWeaponSkill(nId);
}

// The skill level of an id in the NPC's list, 0 when not learned.
int CurrentLevelOf(KSkillList &list, int nId) {
    return list.GetCurrentLevel(list.FindSame(nId));
}

// Returns the first entry of the given type, or null when the skill has none. The pointer refers
// into the skill itself, so it is only good as long as the skill is.
const KMagicAttrib *FindAttrib(const KSkill &s, int nType) {
    // A negative id must not match an entry that happens to hold the same negative type.
    if (nType < 0)
        return nullptr;
    // Damage attributes sit at fixed places of the list, so the whole list is searched.
    for (int i = 0; i < MAX_SKILL_ATTRIBS; ++i)
        if (s.m_DamageAttribs[i].nAttribType == nType)
            return &s.m_DamageAttribs[i];
    return nullptr;
}

int AttribId(const char *pName) {
    return g_String2MagicID(pName);
}

} // namespace

// ---- derived values

void KPlayer::SetNpcPhysicsDamage() {
    // Combines the weapon's range with a fifth of the current strength, or of the current
    // dexterity for a ranged weapon. With strength 52 and a melee weapon of 10 to 20, nAmount is
    // 10 and the NPC gets 20 to 30.
    KNpc *n = MyNpc();
    if (!n)
        return;
    int nMin = 0;
    int nMax = 0;
    m_ItemList.GetWeaponDamage(&nMin, &nMax);
    const int nType = m_ItemList.GetWeaponType();
    int nAmount = m_nCurStrength / 5;
    if (nType == WEAPON_RANGE) {
        nAmount = m_nCurDexterity / 5;
        nMin = Clamp32(static_cast<int64_t>(nMin) + nAmount);
        nMax = Clamp32(static_cast<int64_t>(nMax) + nAmount);
    } else if (nType == WEAPON_MELEE) {
        nMin = Clamp32(static_cast<int64_t>(nMin) + nAmount);
        nMax = Clamp32(static_cast<int64_t>(nMax) + nAmount);
    }
    // For weapon types that took no bonus above, the attribute share is the lower bound: strength
    // 52 with a range of 3 to 5 gives 10 to 10. The minimum is raised first because the maximum is
    // then held at or above it.
    nMin = std::max(nMin, nAmount);
    nMax = std::max(nMax, nMin);
    n->SetPhysicsDamage(nMin, nMax);
    // With a divisor of 0 the magic base is left as it stands, whereas SetFirstMagic writes 0 in
    // that case. The test also prevents a division by zero.
    if (m_nMagicDamageDivisor != 0) {
        n->m_PhysicsDamage2.nValue[0] = n->m_PhysicsDamage2.nValue[2] =
            static_cast<int>(static_cast<int64_t>(m_nCurEngergy) / m_nMagicDamageDivisor);
    }
}

// Gives the starting physical damage from strength alone, with no weapon counted, and clears the
// elemental additions. In these records nValue[0] is the minimum and nValue[2] the maximum, which
// is how the damage display reads them.
void KPlayer::SetFirstDamage() {
    KNpc *n = MyNpc();
    if (!n)
        return;
    n->m_PhysicsDamage.nValue[0] = n->m_PhysicsDamage.nValue[2] = m_nCurStrength / 5;
    n->m_PhysicsDamage.nValue[1] = 0;
    for (KMagicAttrib *p : {&n->m_AddFireDamage, &n->m_AddColdDamage, &n->m_AddLightingDamage, &n->m_AddPoisonDamage})
        p->nValue[0] = p->nValue[1] = p->nValue[2] = 0;
}

// The magic counterpart of SetFirstDamage: energy over the divisor fills both ends of the range.
// Energy 90 with a divisor of 4 gives 22 to 22.
void KPlayer::SetFirstMagic() {
    KNpc *n = MyNpc();
    if (!n)
        return;
    const int v =
        m_nMagicDamageDivisor ? static_cast<int>(static_cast<int64_t>(m_nCurEngergy) / m_nMagicDamageDivisor) : 0;
    n->m_PhysicsDamage2.nValue[0] = n->m_PhysicsDamage2.nValue[2] = v;
    n->m_PhysicsDamage2.nValue[1] = 0;
    for (KMagicAttrib *p : {&n->m_AddFireMagic, &n->m_AddColdMagic, &n->m_AddLightingMagic, &n->m_AddPoisonMagic})
        p->nValue[0] = p->nValue[1] = p->nValue[2] = 0;
}

// Works from the learned dexterity, not the current one, and overwrites the current rating, so
// gains already added to it are lost. Dexterity 25 gives (25 - 7) * 4 = 72; below 7 the result is
// negative here.
void KPlayer::SetNpcAttackRating() {
    if (KNpc *n = MyNpc())
        n->m_BaseAttackRating = n->m_CurrentAttackRating = Clamp32((static_cast<int64_t>(m_nDexterity) - 7) * 4);
}

// Writes the base only and stops at 0, so dexterity 5 gives 0 and not -8. The current rating
// follows when ResetAttribBlock copies the base.
void KPlayer::SetBaseAttackRating() {
    if (KNpc *n = MyNpc())
        n->m_BaseAttackRating = std::max(Clamp32((static_cast<int64_t>(m_nDexterity) - 7) * 4), 0);
}

// Sets base and current together, so anything ChangeCurDexterity had added to the current defence
// is replaced.
void KPlayer::SetNpcDefence() {
    if (KNpc *n = MyNpc())
        n->m_BaseDefence = n->m_CurrentDefence = m_nDexterity / 4;
}

// Leaves the current defence alone until the next reset copies the base into it.
void KPlayer::SetBaseDefence() {
    if (KNpc *n = MyNpc())
        n->m_BaseDefence = m_nDexterity >> 2;
}

// Fills the base resistances from the NPC's series and level, and their caps from saved task
// values. The current values are not touched; ResetAttribBlock carries the new bases over.
void KPlayer::SetBaseResistData() {
    KNpc *n = MyNpc();
    if (!n)
        return;
    const KLevelAdd &a = PlayerSet.m_cLevelAdd;
    n->m_BaseFireResist = a.GetFireResist(n->m_Series, n->m_Level);
    n->m_BaseColdResist = a.GetColdResist(n->m_Series, n->m_Level);
    n->m_BasePoisonResist = a.GetPoisonResist(n->m_Series, n->m_Level);
    n->m_BaseLightingResist = a.GetLightResist(n->m_Series, n->m_Level);
    n->m_BasePhysicsResist = a.GetPhysicsResist(n->m_Series, n->m_Level);
    // Each cap is 75 plus the saved task value, so a stored 5 allows 80 and a stored 0 leaves 75.
    auto cap = [&](int nTask) { return Clamp32(static_cast<int64_t>(RESIST_CAP_BASE) + m_cTask.GetSaveVal(nTask)); };
    n->m_BaseFireResistMax = cap(TASK_FIRE_RESIST_CAP);
    n->m_BaseColdResistMax = cap(TASK_COLD_RESIST_CAP);
    n->m_BasePoisonResistMax = cap(TASK_POISON_RESIST_CAP);
    n->m_BaseLightingResistMax = cap(TASK_LIGHTING_RESIST_CAP);
    n->m_BasePhysicsResistMax = cap(TASK_PHYSICS_RESIST_CAP);
}

// Sets fixed starting values that depend on neither level nor attributes. Only base fields change,
// so a recalculation is needed before the current speeds and radius show them.
void KPlayer::SetBaseSpeedAndRadius() {
    KNpc *n = MyNpc();
    if (!n)
        return;
    n->m_BaseWalkSpeed = 5;
    n->m_BaseRunSpeed = 10;
    n->m_BaseAttackSpeed = 0;
    n->m_BaseCastSpeed = 0;
    n->m_BaseVisionRadius = 120;
    n->m_BaseHitRecover = 6;
}

// Alters the current strength only; m_nStrength keeps the learned value, and SetPlayerAttribute
// starts again from it. The damage is rebuilt at once because it is derived from this attribute.
void KPlayer::ChangeCurStrength(int nData) {
    AddTo(m_nCurStrength, nData);
    SetNpcPhysicsDamage();
}

void KPlayer::ChangeCurDexterity(int nData) {
    AddTo(m_nCurDexterity, nData);
    if (KNpc *n = MyNpc()) {
        // Rating and defence are adjusted by the difference, which keeps what other sources have
        // added to them. The defence share is cut to a whole number per call: a change of 3 adds
        // 12 rating and 0 defence, a change of 8 adds 32 and 2.
        AddTo(n->m_CurrentAttackRating, static_cast<int64_t>(nData) * 4);
        AddTo(n->m_CurrentDefence, nData / 4);
    }
    SetNpcPhysicsDamage();
}

// Moves the life and stamina maxima by the amount per point for the NPC's series; current life and
// stamina stay. No damage update follows, since the physical and magic bases do not use vitality.
void KPlayer::ChangeCurVitality(int nData) {
    AddTo(m_nCurVitality, nData);
    if (KNpc *n = MyNpc()) {
        const KLevelAdd &a = PlayerSet.m_cLevelAdd;
        AddTo(n->m_CurrentLifeMax, static_cast<int64_t>(nData) * a.GetLifePerVitality(n->m_Series));
        AddTo(n->m_CurrentStaminaMax, static_cast<int64_t>(nData) * a.GetStaminaPerVitality(n->m_Series));
    }
}

// The damage update at the end is needed because SetNpcPhysicsDamage also derives the magic base
// from the current energy.
void KPlayer::ChangeCurEngergy(int nData) {
    AddTo(m_nCurEngergy, nData);
    if (KNpc *n = MyNpc())
        AddTo(n->m_CurrentManaMax, static_cast<int64_t>(nData) * PlayerSet.m_cLevelAdd.GetManaPerEnergy(n->m_Series));
    SetNpcPhysicsDamage();
}

// ---- full recalculation

namespace {

// Base-backed values take their base, purely additive ones become 0; states, camp and the
// current life, mana and stamina stay.
void ResetAttribBlock(KNpc &n) {
    // This is the clean starting point of a recalculation. The base fields must be up to date
    // before it runs, and bonuses must be applied after it, or they are wiped.
    n.m_CurrentLifeMax = n.m_BaseLifeMax;
    n.m_CurrentManaMax = n.m_BaseManaMax;
    n.m_CurrentStaminaMax = n.m_BaseStaminaMax;
    n.m_CurrentLifeReplenish = n.m_BaseLifeReplenish;
    n.m_CurrentManaReplenish = n.m_BaseManaReplenish;
    n.m_LifeReplenishPercent = n.m_ManaReplenishPercent = 0;
    // The whole record is cleared, not just its values. The weapon part of the physical damage
    // returns only with the SetNpcPhysicsDamage call that ends SetPlayerAttribute.
    for (KMagicAttrib *p : {&n.m_PhysicsDamage, &n.m_PhysicsDamage2, &n.m_AddFireDamage, &n.m_AddColdDamage,
                            &n.m_AddLightingDamage, &n.m_AddPoisonDamage, &n.m_AddFireMagic, &n.m_AddColdMagic,
                            &n.m_AddLightingMagic, &n.m_AddPoisonMagic})
        *p = KMagicAttrib{};
    n.m_CurrentAttackRating = n.m_BaseAttackRating;
    n.m_CurrentDefence = n.m_BaseDefence;
    n.m_PhysicsArmor = n.m_ColdArmor = n.m_LightingArmor = n.m_PoisonArmor = n.m_FireArmor = n.m_ManaShield = 0;
    n.m_CurrentFireResist = n.m_BaseFireResist;
    n.m_CurrentColdResist = n.m_BaseColdResist;
    n.m_CurrentPoisonResist = n.m_BasePoisonResist;
    n.m_CurrentLightingResist = n.m_BaseLightingResist;
    n.m_CurrentPhysicsResist = n.m_BasePhysicsResist;
    n.m_FireResistMax = n.m_BaseFireResistMax;
    n.m_ColdResistMax = n.m_BaseColdResistMax;
    n.m_PoisonResistMax = n.m_BasePoisonResistMax;
    n.m_LightingResistMax = n.m_BaseLightingResistMax;
    n.m_PhysicsResistMax = n.m_BasePhysicsResistMax;
    n.m_CurrentWalkSpeed = static_cast<float>(n.m_BaseWalkSpeed);
    n.m_CurrentRunSpeed = static_cast<float>(n.m_BaseRunSpeed);
    n.m_CurrentJumpSpeed = n.m_BaseJumpSpeed;
    n.m_CurrentAttackSpeed = n.m_BaseAttackSpeed;
    n.m_CurrentCastSpeed = n.m_BaseCastSpeed;
    n.m_CurrentVisionRadius = n.m_BaseVisionRadius;
    n.m_CurrentActiveRadius = n.m_ActiveRadius;
    n.m_CurrentHitRecover = n.m_BaseHitRecover;
    // These fields have no base to return to and exist only as sums of bonuses. A new field of
    // that sort belongs in this list; otherwise each recalculation would add its bonuses on top of
    // the previous ones.
    int *pZero[] = {&n.m_MeleeDamageReturnPercent, &n.m_MeleeDamageReturn, &n.m_RangeDamageReturnPercent,
                    &n.m_RangeDamageReturn, &n.m_ReturnResPercent, &n.m_SlowMissle, &n.m_Damage2AddManaPercent,
                    &n.m_StealLifePercent, &n.m_StealManaPercent, &n.m_DeadlyStrikeEnhance,
                    &n.m_FatallyStrikeEnhance, &n.m_FatallyStrikeResist, &n.m_MissleCollisionChance,
                    &n.m_FreezeTimeReduce, &n.m_PoisonTimeReduce, &n.m_StunTimeReduce, &n.m_BurnTimeReduce,
                    &n.m_ReturnSkillPercent, &n.m_IgnoreSkillPercent, &n.m_PoisonDamageReturnPercent,
                    &n.m_FireEnhance, &n.m_ColdEnhance, &n.m_PoisonEnhance, &n.m_LightingEnhance,
                    &n.m_AddPhysicsDamage, &n.m_AddPhysicsMagic, &n.m_DynamicMagicShield, &n.m_StaticMagicShield,
                    &n.m_ExpEnhance, &n.m_SkillExpEnhance,
                    // the twenty words from the skill damage enhancement on
                    &n.m_SkillEnhance, &n.m_FiveElementsEnhance, &n.m_FiveElementsResist, &n.m_ManaToSkillEnhance,
                    &n.m_ManaPer2SkillEnhance, &n.m_AntiAllResist, &n.m_SorbDamage, &n.m_AntiSorbDamage,
                    &n.m_BlockRate, &n.m_AntiBlockRate, &n.m_EnhanceHitRate, &n.m_AntiEnhanceHitRate,
                    &n.m_MeleeDamageReturnMana, &n.m_RangeDamageReturnMana, &n.m_DoHurt, &n.m_AntiDoHurt,
                    &n.m_DoWeak, &n.m_StunEnhance, &n.m_ClearCooldown, &n.m_AddLightingMagicPercent,
                    &n.m_AddDamagePercent};
    for (int *p : pZero)
        *p = 0;
    // One entry per weapon group, picked later by WeaponDamagePercent.
    for (int &v : n.m_AddPhysicsDamagePercent)
        v = 0;
}

} // namespace

// Applies the worn items to the NPC slot by slot. It clears nothing itself and relies on
// SetPlayerAttribute having reset the values just before.
void KPlayer::ReCalcEquip() {
    KNpc *n = MyNpc();
    if (!n || !Item)
        return;
    for (int nSlot = 0; nSlot < EQUIP_SLOT_COUNT; ++nSlot) {
        const int nItem = m_ItemList.GetEquip(nSlot);
        // An index of 0 or less means there is no item to apply, and the upper bound keeps the
        // access inside Item. An item with durability 0 stays worn but gives no attributes.
        if (nItem <= 0 || nItem >= MAX_ITEM || Item[nItem].GetDurability() == 0)
            continue;
        Item[nItem].ApplyMagicAttribToNPC(n, m_ItemList.GetEquipEnhance(nSlot), m_ItemList.GetGoldEquipEnhance(nSlot));
    }
}

void KPlayer::ReCalcState() {
    if (KNpc *n = MyNpc())
        n->ReCalcStateEffect();
}

// Rebuilds everything derived from attributes, equipment, states and meridians. The order matters:
// remember the cooldowns, reset to the bases, strip the added skill levels, apply the sources
// again, restore the cooldowns, and compute the weapon damage last.
void KPlayer::SetPlayerAttribute() {
    KNpc *n = MyNpc();
    if (!n)
        return;
    KSkillList &list = n->m_SkillList;
    // Cooldowns are kept by skill id and not by slot, because a temporary skill removed below may
    // come back in a different slot.
    struct Remembered {
        int nId;
        uint32_t uCooldown;
    } remembered[MAX_NPCSKILL];
    {
        // The inner braces set the lifetime of this object: it spans the reset and the applying of
        // all sources, and ends before the cooldowns are restored.
        KResourceRecalcScope scope(n);
        for (int i = 0; i < MAX_NPCSKILL; ++i)
            remembered[i] = {list.m_Skills[i].SkillId, list.m_Skills[i].NextCastTime};

        // The reset and the return to the learned attributes come before any source is applied, so
        // that bonuses start from the bases and not from the last result.
        ResetAttribBlock(*n);
        m_nCurStrength = m_nStrength;
        m_nCurDexterity = m_nDexterity;
        m_nCurVitality = m_nVitality;
        m_nCurEngergy = m_nEngergy;
        n->m_Lucky = m_nLucky;

        // Slot 0 is passed over; the lookup further down likewise takes only a slot above 0 as
        // found.
        for (int i = 1; i < MAX_NPCSKILL; ++i) {
            KSkillListItem &s = list.m_Skills[i];
            // The current level holds base + added; the learned base level stays as it is.
            s.CurrentSkillLevel = static_cast<int8_t>(std::max(0, s.CurrentSkillLevel - s.AddLevel));
            // Cleared after the subtraction so that the same bonus is not taken off twice. A
            // current level of 12 with 3 added goes back to 9, and the sources below may raise it
            // again.
            s.AddLevel = 0;
            // Temporary skills are dropped here and stay only if one of the sources below grants
            // them again.
            if (s.bTempSkill == 1)
                list.RemoveIdx(i);
        }
        list.m_nAllSkillV = 0;

        // These calls refill what was reset above, so they cannot be moved ahead of it.
        ReCalcEquip();
        ReCalcState();
        MERIDIANSET.UPDATEDATA(m_nPlayerIndex);
    }
    for (const Remembered &r : remembered) {
        if (r.nId <= 0)
            continue;
        // A skill that was removed and granted again gets its old cooldown back, so recalculating
        // does not make it ready early. A skill that did not return is simply skipped.
        const int nSlot = list.FindSame(r.nId);
        if (nSlot > 0)
            list.m_Skills[nSlot].NextCastTime = r.uCooldown;
    }
    // Comes last because it reads the current strength, dexterity and energy, which are final only
    // once every source has been applied.
    SetNpcPhysicsDamage();
}

namespace {

// The NPC's added physical damage percent for the weapon in hand, never negative.
int64_t WeaponDamagePercent(const KNpc &n, const KItemList &items) {
    // Stays 0 for bare hands and for a melee kind outside 0 to 8. Ranged weapons share entry 9
    // whatever their kind, and weapon types other than melee and ranged use entry 10.
    int64_t w = 0;
    const int nType = items.GetWeaponType();
    if (nType == WEAPON_RANGE) {
        w = n.m_AddPhysicsDamagePercent[PERCENT_RANGE];
    } else if (nType == WEAPON_MELEE) {
        const int nKind = items.GetWeaponParticular();
        if (nKind >= 0 && nKind <= PERCENT_MELEE_LAST)
            w = n.m_AddPhysicsDamagePercent[nKind];
    } else if (nType != WEAPON_NONE) {
        w = n.m_AddPhysicsDamagePercent[PERCENT_OTHER];
    }
    return std::max<int64_t>(w, 0);
}

} // namespace

// ---- damage shown for a skill

void KPlayer::GetCurrentEchoPhysicalDamage(int *pMin, int *pMax) {
    // Works out the damage of a plain hit. With 10 added damage, a base of 40 to 60, a weapon
    // percent of 50 and a total percent of 20, the range goes from 50-70 to 75-105 and then to
    // 90-126. Without an NPC the result is 0 to 0, and either pointer may be null.
    KNpc *n = MyNpc();
    int64_t nMin = 0;
    int64_t nMax = 0;
    if (n) {
        const int64_t pmin = std::max<int64_t>(0, static_cast<int64_t>(n->m_AddPhysicsDamage) + n->m_PhysicsDamage.nValue[0]);
        const int64_t pmax = std::max<int64_t>(pmin, static_cast<int64_t>(n->m_AddPhysicsDamage) + n->m_PhysicsDamage.nValue[2]);
        const int64_t w = WeaponDamagePercent(*n, m_ItemList);
        nMin = pmin + pmin * w / 100;
        nMax = pmax + pmax * w / 100;
        // The total percent works on the result of the weapon percent, so 50 and 20 together give
        // 80 percent more, not 70.
        const int64_t t = n->m_AddDamagePercent;
        nMin += nMin * t / 100;
        nMax += nMax * t / 100;
        // A total percent below -100 would turn the result negative, so it is held at 0, and the
        // maximum is kept from falling under the minimum.
        nMin = std::max<int64_t>(nMin, 0);
        nMax = std::max(nMax, nMin);
    }
    if (pMin)
        *pMin = Clamp32(nMin);
    if (pMax)
        *pMax = Clamp32(nMax);
}

// Adds one skill's damage to the totals already in *pMin and *pMax, which lets GetEchoDamage chain
// several skills. The caller must set both before the first call.
void KPlayer::GetEchoDamage2(int nSkillId, int nLevel, int *pMin, int *pMax) {
    KNpc *n = MyNpc();
    // Returning without a write leaves the totals intact, so an invalid linked skill id adds
    // nothing.
    if (!n || !pMin || !pMax || !g_IsValidSkillId(nSkillId) || !g_IsValidSkillLevel(nLevel))
        return;
    const KSkill *pSkill = g_SkillManager.InstanceSkill(nSkillId, nLevel);
    if (!pSkill || pSkill->m_eSkillStyle > SKILL_SS_PassivityNpcState)
        return;
    const KSkill &s = *pSkill;
    const bool bP = s.m_bIsPhysical != 0;

    // The enhancement percent e joins the NPC's general bonus, the bonus for this skill, and
    // bonuses that depend on the mana left.
    int64_t e = static_cast<int64_t>(n->m_SkillEnhance) + n->m_SkillList.GetEnhancePercent(nSkillId);
    const int nManaPercent = n->GetManaPercent();
    if (nManaPercent > 0) {
        // The first mana bonus needs at least 99 percent exceeded, that is a full pool, while the
        // second grows with the pool: a value of 30 adds 15 at 50 percent mana and 30 at 100.
        if (nManaPercent > 99)
            e += n->m_ManaToSkillEnhance;
        e += static_cast<int64_t>(nManaPercent) * n->m_ManaPer2SkillEnhance / 100;
    }
    // Raises a skill value by e percent, cut to a whole number: with e = 15, 200 becomes 230.
    auto E = [e](int64_t v) { return v + e * v / 100; };

    const int64_t pmin = std::max<int64_t>(0, static_cast<int64_t>(n->m_AddPhysicsDamage) + n->m_PhysicsDamage.nValue[0]);
    const int64_t pmax = std::max<int64_t>(pmin, static_cast<int64_t>(n->m_AddPhysicsDamage) + n->m_PhysicsDamage.nValue[2]);
    // The magic base, used below only for skills that are not physical.
    const int64_t mmin = n->m_PhysicsDamage2.nValue[0];
    const int64_t mmax = n->m_PhysicsDamage2.nValue[2];
    int64_t nMin = *pMin;
    int64_t nMax = *pMax;

    // 1. flat magic damage
    if (const KMagicAttrib *a = FindAttrib(s, AttribId("magicdamage_v"))) {
        nMin += E(a->nValue[0]);
        nMax += E(a->nValue[2]);
    }
    // 2. the physical base
    if (bP) {
        // A physical skill starts from the same base as a plain hit, before any of its own
        // attributes count.
        nMin += pmin;
        nMax += pmax;
    }
    // 3. physical entries
    if (const KMagicAttrib *a = FindAttrib(s, AttribId("physicsenhance_p"))) {
        // The attribute is a percentage of the physical base and is itself enhanced: 50 with e =
        // 20 becomes 60 percent. Its nValue[0] serves both ends of the range. The weapon percent
        // counts only for skills that have this attribute.
        nMin += pmin * E(a->nValue[0]) / 100;
        nMax += pmax * E(a->nValue[0]) / 100;
        const int64_t w = WeaponDamagePercent(*n, m_ItemList);
        nMin += pmin * w / 100;
        nMax += pmax * w / 100;
    }
    if (const KMagicAttrib *a = FindAttrib(s, AttribId("physicsdamage_v"))) {
        nMin += E(a->nValue[0]);
        nMax += E(a->nValue[2]);
        // A skill that is not physical takes the magic base and the flat magic addition along with
        // this attribute.
        if (!bP) {
            nMin += mmin + n->m_AddPhysicsMagic;
            nMax += mmax + n->m_AddPhysicsMagic;
        }
    }
    // 4. cold, 5. fire
    struct Element {
        const char *pName;
        const KMagicAttrib &physical;
        const KMagicAttrib &magic;
    } elements[] = {{"colddamage_v", n->m_AddColdDamage, n->m_AddColdMagic},
                    {"firedamage_v", n->m_AddFireDamage, n->m_AddFireMagic}};
    for (const Element &el : elements) {
        if (const KMagicAttrib *a = FindAttrib(s, AttribId(el.pName))) {
            nMin += E(a->nValue[0]);
            nMax += E(a->nValue[2]);
            // For a magic skill the player's elemental addition counts only if the skill has that
            // element itself.
            if (!bP) {
                nMin += mmin + el.magic.nValue[0];
                nMax += mmax + el.magic.nValue[2];
            }
        }
        // A physical skill carries the player's cold and fire additions even when it has no such
        // attribute of its own.
        if (bP) {
            nMin += el.physical.nValue[0];
            nMax += el.physical.nValue[2];
        }
    }
    // 6. lightning
    const int64_t A = n->m_AddLightingMagicPercent;
    const int64_t B = 0; // the record keeps no second lightning percent word yet
    if (const KMagicAttrib *a = FindAttrib(s, AttribId("lightingdamage_p"))) {
        if (bP) {
            const int64_t L = n->m_AddLightingDamage.nValue[0];
            const int64_t Lx = n->m_AddLightingDamage.nValue[2];
            // The player's lightning percent A is added to the percentage for the minimum only,
            // which narrows the range from below. With L = 100, an enhanced 20 and A = 30, the
            // minimum gains 150.
            nMin += L + L * (E(a->nValue[0]) + A) / 100;
            nMax += Lx + Lx * E(a->nValue[2]) / 100;
        } else {
            const int64_t U = mmin + n->m_AddLightingMagic.nValue[0];
            const int64_t Ux = mmax + n->m_AddLightingMagic.nValue[2];
            nMin += U + U * E(a->nValue[0]) / 100 + U * A / 100 + U * B / 100;
            nMax += Ux + Ux * E(a->nValue[0]) / 100 + Ux * B / 100;
        }
    }
    if (const KMagicAttrib *a = FindAttrib(s, AttribId("lightingdamage_v"))) {
        const int64_t x = a->nValue[0];
        const int64_t z = a->nValue[2];
        // A moves the minimum towards the maximum by that share of the gap. For 10 to 110 with A =
        // 30 and e = 20, the minimum gains 10 + 30 + 2 = 42 and the maximum 110 + 22 = 132.
        nMin += x + (z - x) * A / 100 + e * x / 100;
        nMax += E(z);
        if (bP) {
            nMin += n->m_AddLightingDamage.nValue[0];
            nMax += n->m_AddLightingDamage.nValue[2];
        } else {
            nMin += mmin + n->m_AddLightingMagic.nValue[0];
            nMax += mmax + n->m_AddLightingMagic.nValue[2];
        }
    }
    // 7. poison of the skill
    const KMagicAttrib *pPoison = FindAttrib(s, AttribId("poisondamage_v"));
    // nValue[2] is the divisor, so it must be above 0. Values of 10, 60 and 20 with e = 50 give 60
    // * 15 / 20 = 45, added equally to both ends.
    if (pPoison && pPoison->nValue[2] > 0) {
        const int64_t v = static_cast<int64_t>(pPoison->nValue[1]) * E(pPoison->nValue[0]) / pPoison->nValue[2];
        nMin += v;
        nMax += v;
    }
    // 8. poison of the player
    if (bP) {
        const KMagicAttrib &p = n->m_AddPoisonDamage;
        // The player's own poison is not raised by e. A divisor of 0 means there is nothing to
        // add, and the test prevents a division by zero.
        if (p.nValue[2] != 0) {
            const int64_t f = static_cast<int64_t>(p.nValue[0]) * p.nValue[1] / p.nValue[2];
            nMin += f;
            nMax += f;
        }
    } else if (pPoison) {
        // A magic skill gets the player's poison only when it has a poison attribute itself, and
        // the magic base comes with it under the same test.
        const KMagicAttrib &p = n->m_AddPoisonMagic;
        if (p.nValue[2] != 0) {
            const int64_t f = static_cast<int64_t>(p.nValue[0]) * p.nValue[1] / p.nValue[2];
            nMin += mmin + f;
            nMax += mmax + f;
        }
    }
    // 9. total percent
    const int64_t t = n->m_AddDamagePercent;
    // Applied after all parts are summed, so it scales the player's additions as well as the
    // skill's own values.
    nMin += nMin * t / 100;
    nMax += nMax * t / 100;
    nMin = std::max<int64_t>(nMin, 0);
    nMax = std::max(nMax, nMin);
    *pMin = Clamp32(nMin);
    *pMax = Clamp32(nMax);
}

// Produces the damage range shown for a skill by summing the skill and the four skills linked to
// it. Where that gives nothing to show, the plain hit damage takes its place.
void KPlayer::GetEchoDamage(int nSkillId, int *pMin, int *pMax) {
    KNpc *n = MyNpc();
    if (!pMin || !pMax)
        return;
    *pMin = *pMax = 0;
    if (!n)
        return;
    int nLevel = CurrentLevelOf(n->m_SkillList, nSkillId);
    // A weapon's basic attack is shown at level 1 even if it is not in the skill list.
    if (nLevel < 1 && nSkillId > 0 && IsWeaponBaseSkill(nSkillId))
        nLevel = 1;
    const KSkill *pSkill = nullptr;
    // Id and level are checked before the skill is fetched; a failed check leaves pSkill null and
    // leads to the plain hit below.
    if (nSkillId >= 1 && nLevel >= 1 && nLevel <= MAX_SKILL_LEVEL_USED && g_IsValidSkillId(nSkillId))
        pSkill = g_SkillManager.InstanceSkill(nSkillId, nLevel);
    if (!pSkill || pSkill->m_eSkillStyle < 0 || pSkill->m_eSkillStyle > SKILL_SS_PassivityNpcState) {
        GetCurrentEchoPhysicalDamage(pMin, pMax);
        return;
    }
    int nMin = 0;
    int nMax = 0;
    // The linked skills are evaluated at the level of the main skill, not at a level of their own.
    // An id that occurs twice counts twice.
    for (int nId : {nSkillId, pSkill->m_nStartSkillId, pSkill->m_nFlySkillId, pSkill->m_nCollideSkillId,
                    pSkill->m_nVanishedSkillId})
        GetEchoDamage2(nId, nLevel, &nMin, &nMax);
    // Both totals still at 0 mean that no part gave damage, so the plain hit is shown.
    if (nMin == 0 && nMax == 0) {
        GetCurrentEchoPhysicalDamage(pMin, pMax);
        return;
    }
    *pMin = std::max(nMin, 0);
    *pMax = std::max(nMax, *pMin);
}

// ---- weapon skills

void KPlayer::SetLeftSkill(int nSkillId) {
    KNpc *n = MyNpc();
    // A skill that is not learned is refused, and the previous left skill stays.
    if (!n || CurrentLevelOf(n->m_SkillList, nSkillId) <= 0)
        return;
    m_nLeftSkill = nSkillId;
    // The record lives on the stack, so its address is only valid during the callback; a receiver
    // must copy what it wants to keep.
    KUiSkillData data = {UI_SKILL_SHORTCUT, nSkillId, 0};
    CoreDataChanged(CORE_NOTIFY_LEFT_SKILL, reinterpret_cast<uintptr_t>(&data), 0);
}

// Returns the skill's level, so a result of 0 tells the caller that the right skill was not
// changed. Unlike SetLeftSkill, it sends no notice to the interface.
int KPlayer::SetRightSkill(int nSkillId) {
    KNpc *n = MyNpc();
    if (!n)
        return 0;
    const int nLevel = CurrentLevelOf(n->m_SkillList, nSkillId);
    if (nLevel > 0)
        m_nRightSkill = nSkillId;
    return nLevel;
}

void KPlayer::SetDefaultImmedSkill() {
    if (!Player)
        return;
    // Acts on the client's own player whichever object it is called on. Both skills are set
    // directly, without asking whether they are learned.
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    const int nType = me.m_ItemList.GetWeaponType();
    const int nParticular = me.m_ItemList.GetWeaponParticular();
    // Guards the two skill tables; a particular outside them selects skill 0, while an unknown
    // weapon type leaves both skills as they were.
    const bool bInTable = nParticular >= 0 && nParticular < WEAPON_PARTICULAR_COUNT;
    int nSkill;
    if (nType == WEAPON_MELEE)
        nSkill = bInTable ? g_nMeleeWeaponSkill[nParticular] : 0;
    else if (nType == WEAPON_RANGE)
        nSkill = bInTable ? g_nRangeWeaponSkill[nParticular] : 0;
    else if (nType == WEAPON_NONE)
        nSkill = g_nHandSkill;
    else
        return;
    me.m_nLeftSkill = me.m_nRightSkill = nSkill;
}

void KPlayer::UpdateWeaponSkill() {
    KNpc *n = MyNpc();
    if (!n)
        return;
    // A weapon-bound skill ("Attrib" mod 65535 of 0 or 1) follows the weapon held.
    auto follows = [](int nId) {
        // Returns -1 when the skill cannot be fetched, 1 when it follows the weapon and 0 when it
        // does not. The caller stops on -1.
        const KSkill *s = g_SkillManager.InstanceSkill(nId, 1);
        if (!s)
            return -1;
        // The remainder alone decides: 65536 leaves 1 and follows the weapon, 2 stays 2 and does
        // not.
        const int r = s->m_nAttrib % WEAPON_SKILL_ATTRIB_MOD;
        return r == 0 || r == 1 ? 1 : 0;
    };
    if (m_nLeftSkill > 0) {
        // An invalid left skill ends the whole update, so the right skill is not looked at either.
        if (!g_IsValidSkillId(m_nLeftSkill))
            return;
        const int f = follows(m_nLeftSkill);
        if (f < 0)
            return;
        // The left skill is written directly, so neither the learned check nor the interface
        // notice of SetLeftSkill takes place.
        if (f)
            m_nLeftSkill = n->GetCurActiveWeaponSkill();
    }
    if (m_nRightSkill > 0) {
        if (!g_IsValidSkillId(m_nRightSkill))
            return;
        const int f = follows(m_nRightSkill);
        if (f < 0)
            return;
        // This goes through SetRightSkill, so the old right skill stays if the weapon's skill is
        // not learned.
        if (f)
            SetRightSkill(n->GetCurActiveWeaponSkill());
    }
}
