/*
 * Applies a magic attribute to an NPC by table lookup: ModifyAttrib copies the attribute, uses its
 * nAttribType as index into the 323 slots and calls the handler found there. The constructor fills
 * the slots in passes, first plain field additions, then ids that are known but inert, then ids
 * with a handler of their own. Handlers change the KNpc fields directly, mostly through small
 * helpers that add in 64 bits and then wrap, clamp or reset. Since an undo arrives as the same id
 * with negated values, a handler that reads a selector from value 2 uses its magnitude. MixSpeed
 * turns a speed bonus into a frame count for two of the handlers, while MixPoisonDamage and
 * FiveElementsEnhanceV are called directly, not through the table.
 */
#include "core/npc/npc_attrib_modify.h"

#include "core/npc/npc.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Two's-complement add, so that applying and undoing -2^31 still cancel exactly.
int WrapAdd(int a, int64_t b) {
    // The sum is formed in 64 bits and cut to its low 32 bits, so INT32_MAX + 1 becomes INT32_MIN
    // and a later -1 brings INT32_MAX back. A plain int addition would be undefined on overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) + b));
}

// Reads the attribute's value 0 alone; values 1 and 2 have no effect on ids that end up here.
void Add(int &field, const KMagicAttrib *a) {
    field = WrapAdd(field, a->nValue[0]);
}

// The field is a template argument, so each instance is an ordinary function whose address fits
// Handler without any captured state.
template <int KNpc::*F> void AddField(KNpc *n, const KMagicAttrib *a) {
    Add(n->*F, a);
}

// Marks an id as known: GetHandler returns this function for it instead of null, although
// ModifyAttrib changes nothing in either case.
void Nothing(KNpc *, const KMagicAttrib *) {}

// The index must be above 0 as well, so an NPC of kind 1 without a player record is not taken for
// a player.
bool IsPlayerKind(const KNpc *n) {
    return n->m_Kind == 1 && n->m_PlayerIndex > 0;
}

// The maximum comes into play just when the sum exceeds INT32_MAX, with a negative maximum counted
// as 0. An ordinary sum is stored as it is: 90 + 50 with a maximum of 100 stores 140.
void Resource(int &cur, int max, int v) {
    int64_t s = static_cast<int64_t>(cur) + v;
    if (s > INT32_MAX)
        cur = max < 0 ? 0 : max;
    else if (s < INT32_MIN)
        cur = 0;
    else
        cur = static_cast<int>(s);
}

// The share is taken from the base, not from the current value, so several percentages add up
// instead of compounding. Base 250 with 15 gives 3750 / 100 = 37. Division truncates toward zero,
// so -15 gives -37 and cancels it, provided the base is the same both times.
void Percent(int &cur, int base, int v) {
    cur = WrapAdd(cur, static_cast<int64_t>(base) * v / 100);
}

// Keeps the bonus within 0..INT32_MAX and derives the frame count from it anew, so the two fields
// must change together. A bonus of 20 raised by 10 becomes 30, for which MixSpeed gives 14 frames.
// The floor at 0 makes the result depend on order: from 5, -10 then +10 ends at 10.
void Speed(int &bonus, int &frames, int v) {
    int64_t s = static_cast<int64_t>(bonus) + v;
    if (s < 0)
        s = 0;
    if (s > INT32_MAX)
        s = INT32_MAX;
    bonus = static_cast<int>(s);
    frames = KNpcAttribModify::MixSpeed(bonus);
}

// Values 0 and 2 move together, and value 1 is 60 as long as both are positive. From an empty
// record, 10 gives {10, 60, 10} and -10 returns it to {0, 0, 0}. A sum at or below zero clears the
// whole record, so no negative remainder is carried into the next addition.
void Cold(KMagicAttrib &r, int v) {
    r.nValue[0] = WrapAdd(r.nValue[0], v);
    r.nValue[2] = WrapAdd(r.nValue[2], v);
    if (r.nValue[0] > 0 && r.nValue[2] > 0)
        r.nValue[1] = 60;
    else
        r.nValue[0] = r.nValue[1] = r.nValue[2] = 0;
}

// Value 0 alone accumulates; 60 and 10 are fixed companions while it is positive. Adding 5 and
// then 7 gives {12, 60, 10}. The all-zero form left otherwise is one that MixPoisonDamage treats
// as empty.
void Poison(KMagicAttrib &r, int v) {
    r.nValue[0] = WrapAdd(r.nValue[0], v);
    if (r.nValue[0] > 0) {
        r.nValue[1] = 60;
        r.nValue[2] = 10;
    } else {
        r.nValue[0] = r.nValue[1] = r.nValue[2] = 0;
    }
}

// Both ends take the same amount without a clamp and may go negative, so additions and their
// negations cancel in whatever order they come. Value 1 is left alone.
void MinMax(KMagicAttrib &r, int v) {
    r.nValue[0] = WrapAdd(r.nValue[0], v);
    r.nValue[2] = WrapAdd(r.nValue[2], v);
}

// The floor is applied after each change, so order matters: from 30, +50 then -50 ends at 30,
// while -50 then +50 ends at 50.
void AttackRatingV(KNpc *n, const KMagicAttrib *a) {
    Add(n->m_CurrentAttackRating, a);
    if (n->m_CurrentAttackRating < 0)
        n->m_CurrentAttackRating = 0;
}
// The percentage refers to m_BaseAttackRating, so flat additions from AttackRatingV do not enlarge
// it; the floor at 0 is the same.
void AttackRatingP(KNpc *n, const KMagicAttrib *a) {
    Percent(n->m_CurrentAttackRating, n->m_BaseAttackRating, a->nValue[0]);
    if (n->m_CurrentAttackRating < 0)
        n->m_CurrentAttackRating = 0;
}
// Value 0 is the id handed to ClearSkillState. The negated value of an undo fails the test, so
// taking the attribute off clears nothing.
void RemoveBuff(KNpc *n, const KMagicAttrib *a) {
    if (a->nValue[0] > 0)
        n->ClearSkillState(a->nValue[0]);
}
// Moves the maximum and leaves m_CurrentLife as it is. With a base of 200, a value of 10 adds 20.
void LifeMaxP(KNpc *n, const KMagicAttrib *a) {
    Percent(n->m_CurrentLifeMax, n->m_BaseLifeMax, a->nValue[0]);
}
void ManaMaxP(KNpc *n, const KMagicAttrib *a) {
    Percent(n->m_CurrentManaMax, n->m_BaseManaMax, a->nValue[0]);
}
void StaminaMaxP(KNpc *n, const KMagicAttrib *a) {
    Percent(n->m_CurrentStaminaMax, n->m_BaseStaminaMax, a->nValue[0]);
}
void LifeV(KNpc *n, const KMagicAttrib *a) {
    Resource(n->m_CurrentLife, n->m_CurrentLifeMax, a->nValue[0]);
}
void ManaV(KNpc *n, const KMagicAttrib *a) {
    Resource(n->m_CurrentMana, n->m_CurrentManaMax, a->nValue[0]);
}
void StaminaV(KNpc *n, const KMagicAttrib *a) {
    Resource(n->m_CurrentStamina, n->m_CurrentStaminaMax, a->nValue[0]);
}
// The player's current attributes: the player record keeps them and their derived values.
void PlayerAttribute(KNpc *n, const KMagicAttrib *a, void (KPlayer::*pChange)(int)) {
    // The tests run in this order to protect the index: IsPlayerKind rules out 0 and below, then
    // the array must exist, then the upper bound is checked.
    if (IsPlayerKind(n) && Player && n->m_PlayerIndex < MAX_PLAYER)
        (Player[n->m_PlayerIndex].*pChange)(a->nValue[0]);
}
void StrengthV(KNpc *n, const KMagicAttrib *a) {
    PlayerAttribute(n, a, &KPlayer::ChangeCurStrength);
}
void DexterityV(KNpc *n, const KMagicAttrib *a) {
    PlayerAttribute(n, a, &KPlayer::ChangeCurDexterity);
}
void VitalityV(KNpc *n, const KMagicAttrib *a) {
    PlayerAttribute(n, a, &KPlayer::ChangeCurVitality);
}
void EnergyV(KNpc *n, const KMagicAttrib *a) {
    PlayerAttribute(n, a, &KPlayer::ChangeCurEngergy);
}
void FastWalkRunP(KNpc *n, const KMagicAttrib *a) {
    // The share is cut to a whole number before it becomes a float: a base of 5 with 30 percent
    // gives 150 / 100 = 1. The negated value gives -1, so the same amount comes off again.
    n->m_CurrentWalkSpeed += static_cast<float>(static_cast<int64_t>(n->m_BaseWalkSpeed) * a->nValue[0] / 100);
    n->m_CurrentRunSpeed += static_cast<float>(static_cast<int64_t>(n->m_BaseRunSpeed) * a->nValue[0] / 100);
}
// The one value goes to five separate resistances, so their totals stay independent and
// single-resistance ids can add to the same fields.
void AllresP(KNpc *n, const KMagicAttrib *a) {
    for (int *p : {&n->m_CurrentFireResist, &n->m_CurrentColdResist, &n->m_CurrentPoisonResist,
                   &n->m_CurrentLightingResist, &n->m_CurrentPhysicsResist})
        Add(*p, a);
}
// Raises the upper limits alone; the current resistances that AllresP changes stay as they are.
void AllResMaxP(KNpc *n, const KMagicAttrib *a) {
    for (int *p : {&n->m_FireResistMax, &n->m_ColdResistMax, &n->m_PoisonResistMax, &n->m_LightingResistMax,
                   &n->m_PhysicsResistMax})
        Add(*p, a);
}
void AttackSpeedV(KNpc *n, const KMagicAttrib *a) {
    Speed(n->m_CurrentAttackSpeed, n->m_AttackFrames, a->nValue[0]);
}
void CastSpeedV(KNpc *n, const KMagicAttrib *a) {
    Speed(n->m_CurrentCastSpeed, n->m_CastFrames, a->nValue[0]);
}
void AddFireDamageV(KNpc *n, const KMagicAttrib *a) {
    MinMax(n->m_AddFireDamage, a->nValue[0]);
}
void AddColdDamageV(KNpc *n, const KMagicAttrib *a) {
    Cold(n->m_AddColdDamage, a->nValue[0]);
}
void AddLightingDamageV(KNpc *n, const KMagicAttrib *a) {
    MinMax(n->m_AddLightingDamage, a->nValue[0]);
}
void AddPoisonDamageV(KNpc *n, const KMagicAttrib *a) {
    Poison(n->m_AddPoisonDamage, a->nValue[0]);
}
void AddColdMagicV(KNpc *n, const KMagicAttrib *a) {
    Cold(n->m_AddColdMagic, a->nValue[0]);
}
void AddFireMagicV(KNpc *n, const KMagicAttrib *a) {
    MinMax(n->m_AddFireMagic, a->nValue[0]);
}
void AddLightingMagicV(KNpc *n, const KMagicAttrib *a) {
    MinMax(n->m_AddLightingMagic, a->nValue[0]);
}
void AddPoisonMagicV(KNpc *n, const KMagicAttrib *a) {
    Poison(n->m_AddPoisonMagic, a->nValue[0]);
}
// Value 2 selects which entries of m_AddPhysicsDamagePercent receive value 0. Codes 0 to 5 name
// one entry each, the higher codes name groups, and 10 or anything above 12 changes nothing. For
// example {20, 0, 8} adds 20 to entries 0 to 6.
void AddPhysicsDamageP(KNpc *n, const KMagicAttrib *a) {
    // An undo negates value 2 too, so the magnitude is what makes {20, 0, 8} and {-20, 0, -8}
    // reach the same entries. Widening comes before the negation because the magnitude of
    // INT32_MIN does not fit an int.
    int64_t c = a->nValue[2] < 0 ? -static_cast<int64_t>(a->nValue[2]) : a->nValue[2];
    int *e = n->m_AddPhysicsDamagePercent;
    auto range = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            Add(e[i], a);
    };
    if (c >= 0 && c <= 5)
        range(static_cast<int>(c), static_cast<int>(c));
    else if (c == 6)
        range(0, 8);
    else if (c == 7)
        range(7, 7);
    else if (c == 8)
        range(0, 6);
    else if (c == 9) {
        // Code 9 takes entries 6 and 8 and steps over 7, hence two calls instead of one range.
        range(6, 6);
        range(8, 8);
    } else if (c == 11) {
        // Code 11 leaves out 7 and 8, while code 12 below covers 0 to 8 and adds entry 10.
        range(0, 6);
        range(9, 9);
    } else if (c == 12) {
        range(0, 8);
        range(10, 10);
    }
}
// The field is a flag, not a count of sources: 1 + 1 stores 1, and a following -1 stores 0. The
// sum is 64-bit so it cannot overflow before the comparison.
void SlowMissleB(KNpc *n, const KMagicAttrib *a) {
    n->m_SlowMissle = static_cast<int64_t>(n->m_SlowMissle) + a->nValue[0] > 0 ? 1 : 0;
}
void LuckyV(KNpc *n, const KMagicAttrib *a) {
    if (n->IsPlayer())
        Add(n->m_Lucky, a);
}
// The selector in value 2 goes in by magnitude, capped because 2^31 does not fit an int, while
// value 0 keeps its sign so that an undo reverses the change.
void AllSkillV(KNpc *n, const KMagicAttrib *a) {
    int64_t c = a->nValue[2] < 0 ? -static_cast<int64_t>(a->nValue[2]) : a->nValue[2];
    n->m_SkillList.AllSkillV(static_cast<int>(c > INT32_MAX ? INT32_MAX : c), a->nValue[0]);
}
// Sets m_ClearCooldown instead of adding to it. A positive value first clears the running
// cooldowns and is then stored; zero or a negative value, as in an undo, resets the field whatever
// was stored before.
void ClearCD(KNpc *n, const KMagicAttrib *a) {
    if (a->nValue[0] > 0) {
        n->m_SkillList.ClearAllCDExcept();
        n->m_ClearCooldown = a->nValue[0];
    } else {
        n->m_ClearCooldown = 0;
    }
}
// Uses value 1, and the longer duration wins: 20 frames left stay 20 when 12 arrives and become 30
// when 30 arrives. The negated value of an undo is not above a running count, so it does not
// shorten the movement. ProcCommand drops skill commands while this count is positive.
void RandMove(KNpc *n, const KMagicAttrib *a) {
    if (a->nValue[1] > n->m_RandMoveFrames)
        n->m_RandMoveFrames = a->nValue[1];
}
void ExpEnhanceP(KNpc *n, const KMagicAttrib *a) {
    if (n->IsPlayer())
        Add(n->m_ExpEnhance, a);
}
void SkillExpEnhanceP(KNpc *n, const KMagicAttrib *a) {
    if (n->IsPlayer())
        Add(n->m_SkillExpEnhance, a);
}
// Acts on removal, when value 0 arrives negated, and returns at once when the attribute is
// applied. The magnitude of value 0 is the skill to cast, and value 2 names the skill whose
// current level is used. {-120, 0, -45} casts skill 120 at the level the NPC has in skill 45.
void CastWhenBuffRemoved(KNpc *n, const KMagicAttrib *a) {
    if (a->nValue[0] >= 0)
        return;
    int64_t nSkill = -static_cast<int64_t>(a->nValue[0]);
    int64_t nFrom = a->nValue[2] < 0 ? -static_cast<int64_t>(a->nValue[2]) : a->nValue[2];
    // Both magnitudes are still 64-bit here, so the limits are tested before the casts to int
    // below could cut anything off.
    if (nSkill < 1 || nSkill > MAX_SKILL || nFrom > INT32_MAX)
        return;
    const int nLevel = n->m_SkillList.GetCurrentLevel(n->m_SkillList.FindSame(static_cast<int>(nFrom)));
    if (nLevel < 1 || nLevel > 63)
        return;
    // A null result from InstanceSkill means no cast; there is no fallback to another level.
    if (const KSkill *pSkill = g_SkillManager.InstanceSkill(static_cast<int>(nSkill), nLevel))
        pSkill->Cast(n->m_Index, -1, n->m_Index, 0, SKILL_LAUNCHER_NPC);
}
// Subtracts from the same m_LifeReplenishPercent that id 190 adds to, so 30 from one and 10 from
// the other leave 20. The negation is done in 64 bits because INT32_MIN has no positive int
// counterpart.
void LifeReplenishDecP(KNpc *n, const KMagicAttrib *a) {
    n->m_LifeReplenishPercent = WrapAdd(n->m_LifeReplenishPercent, -static_cast<int64_t>(a->nValue[0]));
}
void FastWalkRunLatentP(KNpc *n, const KMagicAttrib *a) {
    FastWalkRunP(n, a);
}
// The sum is kept in float and truncated once at the end, unlike FastWalkRunP, which truncates the
// share first. Current 10 and base 10 with 25 give 12.5, stored as 12.
void FastJumpP(KNpc *n, const KMagicAttrib *a) {
    float f = static_cast<float>(n->m_CurrentJumpSpeed) +
              static_cast<float>(n->m_BaseJumpSpeed) * static_cast<float>(a->nValue[0]) / 100.0f;
    // Written as a negated comparison so that NaN, for which every ordering test is false, enters
    // this branch too and is stored as 0. Converting a float outside the int range would be
    // undefined, hence the limits on both sides.
    if (!(f > -2147483648.0f))
        n->m_CurrentJumpSpeed = f != f ? 0 : INT32_MIN;
    else if (f >= 2147483648.0f)
        n->m_CurrentJumpSpeed = INT32_MAX;
    else
        n->m_CurrentJumpSpeed = static_cast<int>(f);
}

// One row of the constructor's own-handler list; several rows may carry the same handler under
// different ids.
struct FieldSlot {
    int nId;
    KNpcAttribModify::Handler pHandler;
};

} // namespace

// Clears the table first so that an id which no pass fills reads as null. The passes write m_Slots
// without a bounds check, so an id added to one of them must stay below SLOT_COUNT.
KNpcAttribModify::KNpcAttribModify() {
    for (Handler &h : m_Slots)
        h = nullptr;
    // Handlers that add value 1 to one field.
#define K_ADD(id, field) m_Slots[id] = AddField<&KNpc::field>;
    // Different ids may feed one field and then share its total: 30 and 150 both add to
    // m_CurrentDefence, so 3 from one and 4 from the other give 7.
    K_ADD(30, m_CurrentDefence) // armordefense_v ArmorDefenseV
    K_ADD(51, m_AddDamagePercent) // add_damage_p AddDamageP
    K_ADD(67, m_StealLifePercent) // steallife_p StealLifeP
    K_ADD(68, m_StealManaPercent) // stealmana_p StealManaP
    K_ADD(85, m_CurrentLifeMax) // lifemax_v LifeMaxV
    K_ADD(88, m_CurrentLifeReplenish) // lifereplenish_v LifeReplenishV
    K_ADD(89, m_CurrentManaMax) // manamax_v ManaMaxV
    K_ADD(92, m_CurrentManaReplenish) // manareplenish_v ManaReplenishV
    K_ADD(93, m_CurrentStaminaMax) // staminamax_v StaminaMaxV
    K_ADD(101, m_CurrentPoisonResist) // poisonres_p PoisonresP
    K_ADD(102, m_CurrentFireResist) // fireres_p FireresP
    K_ADD(103, m_CurrentLightingResist) // lightingres_p LightingresP
    K_ADD(104, m_CurrentPhysicsResist) // physicsres_p PhysicsresP
    K_ADD(105, m_CurrentColdResist) // coldres_p ColdresP
    K_ADD(106, m_FreezeTimeReduce) // freezetimereduce_p FreezeTimeReduceP
    K_ADD(107, m_BurnTimeReduce) // burntimereduce_p BurnTimeReduceP
    K_ADD(108, m_PoisonTimeReduce) // poisontimereduce_p PoisonTimeReduceP
    K_ADD(110, m_StunTimeReduce) // stuntimereduce_p StunTimeReduceP
    K_ADD(112, m_CurrentVisionRadius) // visionradius_p VisionRadiusP
    K_ADD(113, m_CurrentHitRecover) // fasthitrecover_v FastHitRecoverV
    K_ADD(117, m_MeleeDamageReturn) // meleedamagereturn_v MeleeDamageReturnV
    K_ADD(118, m_MeleeDamageReturnPercent) // meleedamagereturn_p MeleeDamageReturnP
    K_ADD(119, m_RangeDamageReturn) // rangedamagereturn_v RangeDamageReturnV
    K_ADD(120, m_RangeDamageReturnPercent) // rangedamagereturn_p RangeDamageReturnP
    K_ADD(121, m_AddPhysicsDamage) // addphysicsdamage_v AddPhysicsDamageV
    K_ADD(129, m_PhysicsArmor) // physicsarmor_v PhysicsArmorV
    K_ADD(130, m_ColdArmor) // coldarmor_v ColdArmorV
    K_ADD(131, m_FireArmor) // firearmor_v FireArmorV
    K_ADD(132, m_PoisonArmor) // poisonarmor_v PoisonArmorV
    K_ADD(133, m_LightingArmor) // lightingarmor_v LightingArmorV
    K_ADD(134, m_Damage2AddManaPercent) // damage2addmana_p Damage2AddManaP
    K_ADD(136, m_StealLifePercent) // steallifeenhance_p StealLifeP
    K_ADD(137, m_StealManaPercent) // stealmanaenhance_p StealManaP
    K_ADD(141, m_DoWeak) // do_weak_p DoWeakP
    K_ADD(146, m_DeadlyStrikeEnhance) // deadlystrikeenhance_p DeadlyStrikeEnhanceP
    K_ADD(147, m_StunEnhance) // stunenhance_p StunEnhanceP
    K_ADD(149, m_ManaShield) // manashield_p ManaShieldP
    K_ADD(150, m_CurrentDefence) // adddefense_v ArmorDefenseV
    K_ADD(152, m_FatallyStrikeEnhance) // fatallystrikeenhance_p FatallyStrikeEnhanceP
    K_ADD(155, m_PhysicsResistMax) // physicsresmax_p PhysicsResMaxP
    K_ADD(156, m_ColdResistMax) // coldresmax_p ColdResMaxP
    K_ADD(157, m_FireResistMax) // fireresmax_p FireResMaxP
    K_ADD(158, m_LightingResistMax) // lightingresmax_p LightingResMaxP
    K_ADD(159, m_PoisonResistMax) // poisonresmax_p PoisonResMaxP
    K_ADD(161, m_ColdEnhance) // coldenhance_p ColdEnhanceP
    K_ADD(162, m_FireEnhance) // fireenhance_p FireEnhanceP
    K_ADD(163, m_LightingEnhance) // lightingenhance_p LightingEnhanceP
    K_ADD(164, m_PoisonEnhance) // poisonenhance_p PoisonEnhanceP
    K_ADD(168, m_AddPhysicsMagic) // addphysicsmagic_v AddPhysicsMagicV
    K_ADD(173, m_FatallyStrikeResist) // fatallystrikeres_p FatallyStrikeResP
    K_ADD(174, m_DynamicMagicShield) // dynamicmagicshield_v DynamicMagicShieldV
    K_ADD(175, m_StaticMagicShield) // staticmagicshield_p StaticMagicShieldP
    K_ADD(177, m_IgnoreSkillPercent) // ignoreskill_p IgnoreSkillP
    K_ADD(179, m_PoisonDamageReturnPercent) // poisondamagereturn_p PoisonDamageReturnP
    K_ADD(180, m_ReturnSkillPercent) // returnskill_p ReturnSkillP
    K_ADD(186, m_ReturnResPercent) // returnres_p ReturnResP
    K_ADD(189, m_ManaReplenishPercent) // manareplenish_p ManaReplenishP
    K_ADD(190, m_LifeReplenishPercent) // lifereplenish_p LifeReplenishP
    K_ADD(193, m_SorbDamage) // sorbdamage_p SorbDamageP
    K_ADD(205, m_DoHurt) // do_hurt_p DoHurtP
    K_ADD(223, m_AntiDoHurt) // anti_do_hurt_p AntiDoHurtP
    K_ADD(226, m_BlockRate) // block_rate BlockRate
    K_ADD(227, m_EnhanceHitRate) // enhancehit_rate EnhanceHitRate
    K_ADD(228, m_CurrentPoisonResist) // poisonres_yan_p PoisonresP
    K_ADD(229, m_CurrentLightingResist) // lightingres_yan_p LightingresP
    K_ADD(230, m_CurrentFireResist) // fireres_yan_p FireresP
    K_ADD(231, m_CurrentPhysicsResist) // physicsres_yan_p PhysicsresP
    K_ADD(232, m_CurrentColdResist) // coldres_yan_p ColdresP
    K_ADD(233, m_CurrentLifeMax) // lifemax_yan_v LifeMaxV
    K_ADD(235, m_CurrentManaMax) // manamax_yan_v ManaMaxV
    K_ADD(237, m_SorbDamage) // sorbdamage_yan_p SorbDamageP
    K_ADD(243, m_SkillEnhance) // skill_enhance SkillEnhanceP
    K_ADD(245, m_CurrentHitRecover) // fasthitrecover_yan_v FastHitRecoverV
    K_ADD(246, m_SkillEnhance) // five_elements_enhance_v SkillEnhanceP
    K_ADD(247, m_FiveElementsResist) // five_elements_resist_v FiveElementsResistV
    K_ADD(265, m_MeleeDamageReturnMana) // meleedamagereturnmana_p MeleeDamageReturnManaP
    K_ADD(266, m_RangeDamageReturnMana) // rangedamagereturnmana_p RangeDamageReturnManaP
    K_ADD(268, m_AntiAllResist) // anti_allres_yan_p AntiAllResP
    K_ADD(269, m_AntiSorbDamage) // anti_sorbdamage_yan_p AntiSorbDamageP
    K_ADD(270, m_AntiBlockRate) // anti_block_rate AntiBlockRate
    K_ADD(271, m_AntiEnhanceHitRate) // anti_enhancehit_rate AntiEnhanceHitRate
    K_ADD(274, m_ManaToSkillEnhance) // manatoskill_enhance ManaToSkillEnhanceP
    K_ADD(308, m_ManaPer2SkillEnhance) // manaper2skillenhance_p ManaPer2SkillEnhanceP
    K_ADD(313, m_AddLightingMagicPercent) // addlightingmagic_p AddLightingMagicP
#undef K_ADD
    // Attributes other subsystems read from the items and states themselves.
    static const int kNothing[] = {
        96, 109, 128, 143, 144, 153, 154, 182, 183, 184, 187, 191, 192, 194, 195, 214, 215, 216, 272, 277, 278, 280, 291, 294, 295,
    };
    for (int nId : kNothing)
        m_Slots[nId] = Nothing;
    const FieldSlot kOwn[] = {
        {56, AttackRatingV},      {166, AttackRatingV},      {57, AttackRatingP},     {167, AttackRatingP},
        {81, RemoveBuff},         {86, LifeMaxP},            {234, LifeMaxP},         {87, LifeV},
        {90, ManaMaxP},           {236, ManaMaxP},           {91, ManaV},             {94, StaminaMaxP},
        {95, StaminaV},           {97, StrengthV},           {98, DexterityV},        {99, VitalityV},
        {100, EnergyV},           {111, FastWalkRunP},       {203, FastWalkRunP},     {114, AllresP},
        {241, AllresP},           {115, AttackSpeedV},       {239, AttackSpeedV},     {116, CastSpeedV},
        {240, CastSpeedV},        {122, AddFireDamageV},     {123, AddColdDamageV},   {124, AddLightingDamageV},
        {125, AddPoisonDamageV},  {126, AddPhysicsDamageP},  {127, SlowMissleB},      {135, LuckyV},
        {139, AllSkillV},         {140, ClearCD},            {142, RandMove},         {160, AllResMaxP},
        {169, AddColdMagicV},     {170, AddFireMagicV},      {171, AddLightingMagicV}, {172, AddPoisonMagicV},
        {176, ExpEnhanceP},       {263, SkillExpEnhanceP},   {279, FastWalkRunLatentP}, {293, CastWhenBuffRemoved},
        {296, LifeReplenishDecP}, {316, FastJumpP},
    };
    // Runs last, so a row here replaces whatever an earlier pass stored under the same id.
    for (const FieldSlot &s : kOwn)
        m_Slots[s.nId] = s.pHandler;
}

void KNpcAttribModify::ModifyAttrib(KNpc *pNpc, void *pAttrib) const {
    if (!pNpc || !pAttrib)
        return;
    KMagicAttrib a;
    // The pointer is untyped, so the bytes are copied instead of read through a cast, which would
    // need proper alignment. At least sizeof(KMagicAttrib) bytes must be readable. The handler
    // works on this local copy and is unaffected if the caller's memory changes meanwhile.
    std::memcpy(&a, pAttrib, sizeof a);
    Handler h = GetHandler(a.nAttribType);
    if (h)
        h(pNpc, &a);
}

// Each row pairs a lowest speed with a frame count. Speed 30 lies between 29 and 39 and gives 14,
// 450 to 500 gives 3, and anything above 500 gives 2. Negative speeds mirror around 18: -30 gives
// 36 - 14 = 22, so results stay within 2..34.
int KNpcAttribModify::MixSpeed(int nSpeed) {
    static const int kTable[16][2] = {{0, 18},   {6, 17},   {13, 16},  {21, 15},  {29, 14},  {39, 13},
                                      {51, 12},  {64, 11},  {81, 10},  {94, 9},   {101, 8},  {126, 7},
                                      {158, 6},  {302, 5},  {362, 4},  {450, 3}};
    int64_t a = nSpeed < 0 ? -static_cast<int64_t>(nSpeed) : nSpeed;
    int nFrames = 18;
    if (a > 500) {
        nFrames = 2;
    } else {
        // The loop runs to the end because the thresholds ascend: the last row that matches is the
        // one with the highest threshold reached. Rows must stay sorted.
        for (const auto &row : kTable)
            if (row[0] <= a)
                nFrames = row[1];
    }
    return nSpeed < 0 ? 36 - nFrames : nFrames;
}

// Merges two poisons into pInto. Value 2 becomes the mean of both, value 0 the mean of both
// amounts rescaled to the summed value 2, and value 1 an average weighted by value 0 per unit of
// value 2. {10, 60, 10} with {30, 40, 30} gives t = 40, value 0 = (40 + 40) / 2 = 40, value 1 =
// 30000 / 600 = 50 and value 2 = 20.
void KNpcAttribModify::MixPoisonDamage(KMagicAttrib *pInto, const KMagicAttrib *pAdd) {
    if (!pInto || !pAdd)
        return;
    const int64_t d1 = pInto->nValue[0], d2 = pInto->nValue[1], d3 = pInto->nValue[2];
    const int64_t s1 = pAdd->nValue[0], s2 = pAdd->nValue[1], s3 = pAdd->nValue[2];
    // A zero in value 0 or 2 counts as no poison, so the other attribute is taken over whole, its
    // type included. This also keeps d3 from being a zero divisor below; the next test does the
    // same for s3.
    if (d1 == 0 || d3 == 0) {
        *pInto = *pAdd;
        return;
    }
    if (s1 == 0 || s3 == 0)
        return;
    const int64_t t = d3 + s3;
    pInto->nValue[0] = static_cast<int32_t>((t * d1 / d3 + s1 * t / s3) / 2);
    // This is the sum of d1 / d3 and s1 / s3 brought to a common denominator. Values of opposite
    // sign can make it 0, and value 1 is then kept.
    const int64_t nDiv = d1 * s3 + s1 * d3;
    if (nDiv != 0)
        pInto->nValue[1] = static_cast<int32_t>((d2 * d1 * s3 + s2 * s1 * d3) / nDiv);
    pInto->nValue[2] = static_cast<int32_t>(t / 2);
}

// The constructor gives this function no id, so ModifyAttrib does not reach it and callers use it
// by name.
void KNpcAttribModify::FiveElementsEnhanceV(KNpc *pNpc, const KMagicAttrib *pAttrib) {
    if (pNpc && pAttrib)
        Add(pNpc->m_FiveElementsEnhance, pAttrib);
}

// All callers share one table, and it is const, so its slots stay fixed after construction.
const KNpcAttribModify &g_NpcAttribModify() {
    static const KNpcAttribModify s_Modify;
    return s_Modify;
}
