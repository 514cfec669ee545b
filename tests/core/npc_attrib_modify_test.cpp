/*
 * These tests send attribute records to an NPC and compare the fields they change with values
 * worked out by hand. Most records are built by A from an attribute name and handed over by Apply,
 * which goes through KNpc::ModifyAttrib; the speed and poison arithmetic and the handler table are
 * also asked directly through KNpcAttribModify. The NPC under test lives on the heap and belongs
 * to its test or case, so sums do not leak between tests. The player test also writes the global
 * Player array and therefore holds a pools object while it runs.
 */
#include "core/npc/npc_attrib_modify.h"

#include "core/npc/magic_name.h"
#include "core/npc/npc.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Looks the id up by name so that a test need not know the number. A name that is not found gives
// a negative id, which is reported as a failure with the name; the check does not stop the test,
// so the record is still returned.
KMagicAttrib A(const char *pName, int v1, int v2 = 0, int v3 = 0) {
    int nId = g_String2MagicID(pName);
    EXPECT_GE(nId, 0) << pName;
    return KMagicAttrib{nId, {v1, v2, v3}, 0};
}

// The record is taken by value: ModifyAttrib wants a pointer, and the copy gives a temporary from
// A an address that lasts for the call.
void Apply(KNpc &npc, KMagicAttrib a) {
    npc.ModifyAttrib(&a);
}

} // namespace

// The speed table row by row: at each lower bound its frames, one below it the row before's; a
// negative speed gives 36 minus the frames of its size.
TEST(NpcAttribModify, SpeedTableBothSidesOfEveryRow) {
    // Pairs of lower bound and frames. Row {13, 16} stands for four checks: 13 gives 16, -13 gives
    // 20, 12 gives 17 and -12 gives 19.
    const int rows[][2] = {{0, 18},  {6, 17}, {13, 16}, {21, 15}, {29, 14}, {39, 13}, {51, 12}, {64, 11},
                           {81, 10}, {94, 9}, {101, 8}, {126, 7}, {158, 6}, {302, 5}, {362, 4}, {450, 3}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const int lo = rows[i][0], frames = rows[i][1];
        EXPECT_EQ(KNpcAttribModify::MixSpeed(lo), frames) << lo;
        // Zero has no negative side, so its own frames are expected; 36 - 18 is 18 as well, and
        // the two halves of the table meet there.
        EXPECT_EQ(KNpcAttribModify::MixSpeed(-lo), lo ? 36 - frames : frames) << -lo;
        if (i > 0) {
            EXPECT_EQ(KNpcAttribModify::MixSpeed(lo - 1), rows[i - 1][1]) << lo - 1;
            EXPECT_EQ(KNpcAttribModify::MixSpeed(1 - lo), 36 - rows[i - 1][1]) << 1 - lo;
        }
    }
    // The last row covers 450 to 500. From 501 on the result is 2 frames, and on the negative side
    // 36 - 2 = 34.
    EXPECT_EQ(KNpcAttribModify::MixSpeed(500), 3);
    EXPECT_EQ(KNpcAttribModify::MixSpeed(501), 2);
    EXPECT_EQ(KNpcAttribModify::MixSpeed(-500), 33);
    EXPECT_EQ(KNpcAttribModify::MixSpeed(-501), 34);
}

TEST(NpcAttribModify, MixSpeedAndTheSpeedRule) {
    const int cases[][2] = {{0, 18},  {5, 18},  {6, 17},  {13, 16}, {100, 9},  {101, 8},
                            {449, 4}, {450, 3}, {500, 3}, {501, 2}, {-100, 27}, {-501, 34}};
    for (auto &c : cases)
        EXPECT_EQ(KNpcAttribModify::MixSpeed(c[0]), c[1]) << c[0];
    // INT_MIN has no positive counterpart in an int, so its size cannot be had by plain negation.
    // It must land in the outermost negative range like -501.
    EXPECT_EQ(KNpcAttribModify::MixSpeed(INT_MIN), 34);
    auto npc = std::make_unique<KNpc>();
    // The value is added to the current speed and the frames follow from the sum: 20 lies in the
    // row from 13 to 20 and gives 16 frames. Taking 20 away again must restore both speed 0 and 18
    // frames.
    Apply(*npc, A("attackspeed_v", 20));
    EXPECT_EQ(npc->m_CurrentAttackSpeed, 20);
    EXPECT_EQ(npc->m_AttackFrames, 16);
    Apply(*npc, A("attackspeed_v", -20));
    EXPECT_EQ(npc->m_CurrentAttackSpeed, 0);
    EXPECT_EQ(npc->m_AttackFrames, 18);
    // A cast speed pushed down by 30 on this NPC reads 0 afterwards, not -30.
    Apply(*npc, A("castspeed_v", -30));
    EXPECT_EQ(npc->m_CurrentCastSpeed, 0);
}

// The attribute ids that have a handler, as the handler tables list them; every slot is checked.
TEST(NpcAttribModify, HandledIdsAsListed) {
    const std::set<int> listed = {
        30,  51,  56,  57,  67,  68,  81,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,
        98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
        118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137,
        139, 140, 141, 142, 143, 144, 146, 147, 149, 150, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161,
        162, 163, 164, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 179, 180, 182, 183, 184,
        186, 187, 189, 190, 191, 192, 193, 194, 195, 203, 205, 214, 215, 216, 223, 226, 227, 228, 229, 230,
        231, 232, 233, 234, 235, 236, 237, 239, 240, 241, 243, 245, 246, 247, 263, 265, 266, 268, 269, 270,
        271, 272, 274, 277, 278, 279, 280, 291, 293, 294, 295, 296, 308, 313, 316};
    // A set drops duplicates silently, so the size check catches an id typed twice in the list.
    ASSERT_EQ(listed.size(), 155u);
    const KNpcAttribModify &m = g_NpcAttribModify();
    // The range runs from one below zero to past 316, the highest listed id, so a missing handler
    // and an extra one both fail, with the id in the message.
    for (int id = -1; id <= 330; ++id)
        EXPECT_EQ(m.GetHandler(id) != nullptr, listed.count(id) != 0) << id;
}

// Counts the filled slots, then checks that ids without a handler and null arguments leave the NPC
// as it was.
TEST(NpcAttribModify, CensusAndIgnoredInput) {
    const KNpcAttribModify &m = g_NpcAttribModify();
    int nFilled = 0;
    for (int i = 0; i < KNpcAttribModify::SLOT_COUNT; ++i)
        nFilled += m.GetHandler(i) != nullptr;
    EXPECT_EQ(nFilled, 155);
    EXPECT_EQ(m.GetHandler(323), nullptr);
    EXPECT_EQ(m.GetHandler(-1), nullptr);

    auto npc = std::make_unique<KNpc>();
    // Copies a handful of fields into a vector so that before and after compare in one step. A
    // field not named here is not watched.
    auto snapshot = [](const KNpc &n) {
        return std::vector<int>{n.m_CurrentLifeMax, n.m_CurrentLife, n.m_CurrentAttackRating, n.m_CurrentDefence,
                                n.m_AttackFrames, n.m_RandMoveFrames, n.m_PhysicsArmor, n.m_AddFireDamage.nValue[0]};
    };
    const std::vector<int> before = snapshot(*npc);
    // None of these ids is in the handled list. 1085 lies far past the listed ids although 85
    // itself is handled, so an index that wrapped or was cut short would show up.
    for (int nId : {0, 15, 323, -1, 16, 85 + 1000}) {
        KMagicAttrib a{nId, {5, 5, 5}, 0};
        npc->ModifyAttrib(&a);
    }
    KMagicAttrib a = A("lifemax_v", 5);
    m.ModifyAttrib(nullptr, &a);
    m.ModifyAttrib(npc.get(), nullptr);
    npc->ModifyAttrib(nullptr);
    EXPECT_EQ(snapshot(*npc), before);
}

// One NPC runs through these blocks, and each block first sets the fields it depends on. Inside a
// block the order matters, because later records act on the result of earlier ones.
TEST(NpcAttribModify, Rules) {
    testsupport::StandInRecorder rec;
    auto npc = std::make_unique<KNpc>();
    KNpc &n = *npc;

    Apply(n, A("addcolddamage_v", 10));
    EXPECT_EQ(n.m_AddColdDamage.nValue[0], 10);
    EXPECT_EQ(n.m_AddColdDamage.nValue[1], 60);
    EXPECT_EQ(n.m_AddColdDamage.nValue[2], 10);
    // Taking the 10 back must clear the second and third values too, not just the damage. The OR
    // of the three is 0 only if each of them is 0.
    Apply(n, A("addcolddamage_v", -10));
    EXPECT_EQ(n.m_AddColdDamage.nValue[0] | n.m_AddColdDamage.nValue[1] | n.m_AddColdDamage.nValue[2], 0);
    Apply(n, A("addpoisondamage_v", 5));
    EXPECT_EQ(n.m_AddPoisonDamage.nValue[0], 5);
    EXPECT_EQ(n.m_AddPoisonDamage.nValue[1], 60);
    EXPECT_EQ(n.m_AddPoisonDamage.nValue[2], 10);

    // The percentage is taken of the base: 10% of 250 adds 25 and gives 275. Then -200% takes 500
    // away, and the result stops at 0 instead of -225.
    n.m_BaseAttackRating = 250;
    n.m_CurrentAttackRating = 250;
    Apply(n, A("attackrating_p", 10));
    EXPECT_EQ(n.m_CurrentAttackRating, 275);
    Apply(n, A("attackrating_p", -200));
    EXPECT_EQ(n.m_CurrentAttackRating, 0);

    // 5000% of 1000000 adds 50000000. The product before the division by 100 is 5000000000, too
    // large for 32 bits, so a narrow multiplication would fail here.
    n.m_BaseLifeMax = n.m_CurrentLifeMax = 1000000;
    Apply(n, A("lifemax_p", 5000));
    EXPECT_EQ(n.m_CurrentLifeMax, 51000000);

    // 100 + INT_MAX would overflow; the life must come out at its maximum of 500. On the other
    // side, -100 + INT_MIN ends at 0, while an ordinary sum such as 100 - 200 keeps its negative
    // value.
    n.m_CurrentLife = 100;
    n.m_CurrentLifeMax = 500;
    Apply(n, A("life_v", INT_MAX));
    EXPECT_EQ(n.m_CurrentLife, 500);
    n.m_CurrentLife = -100;
    Apply(n, A("life_v", INT_MIN));
    EXPECT_EQ(n.m_CurrentLife, 0);
    n.m_CurrentLife = 100;
    Apply(n, A("life_v", -200));
    EXPECT_EQ(n.m_CurrentLife, -100);

    // The gain is cut to a whole number: 30% of 5 is 1.5, counted as 1, so walking goes from 5 to
    // 6. 30% of 10 is exactly 3.
    n.m_BaseWalkSpeed = 5;
    n.m_BaseRunSpeed = 10;
    n.m_CurrentWalkSpeed = 5;
    n.m_CurrentRunSpeed = 10;
    Apply(n, A("fastwalkrun_p", 30));
    EXPECT_FLOAT_EQ(n.m_CurrentWalkSpeed, 6.0f);
    EXPECT_FLOAT_EQ(n.m_CurrentRunSpeed, 13.0f);

    // 33% of 12 is 3.96 and counts as 3, giving 15. Base and current are reset in each round so
    // the second case does not build on the first.
    for (auto c : {std::pair<int, int>{50, 18}, {33, 15}}) {
        n.m_CurrentJumpSpeed = n.m_BaseJumpSpeed = 12;
        Apply(n, A("fastjump_p", c.first));
        EXPECT_EQ(n.m_CurrentJumpSpeed, c.second);
    }
    // The current speed is already at the top of the int range, so a further gain has to stay
    // there and not wrap to a negative speed.
    n.m_CurrentJumpSpeed = INT_MAX;
    Apply(n, A("fastjump_p", INT_MAX));
    EXPECT_EQ(n.m_CurrentJumpSpeed, INT_MAX);

    Apply(n, A("slowmissle_b", 1));
    EXPECT_EQ(n.m_SlowMissle, 1);
    Apply(n, A("slowmissle_b", -1));
    EXPECT_EQ(n.m_SlowMissle, 0);

    // The frames travel in the second value here. Adding 36 and taking it back must leave the 50
    // that was set before.
    n.m_RandMoveFrames = 50;
    Apply(n, A("randmove", 0, 36));
    Apply(n, A("randmove", 0, -36));
    EXPECT_EQ(n.m_RandMoveFrames, 50);

    // Apply-then-undo of the most negative value cancels exactly.
    n.m_PhysicsArmor = 7;
    // Negating INT_MIN in unsigned arithmetic gives the same bit pattern, so the undo record adds
    // INT_MIN a second time. Two such additions cancel modulo 2^32, and the 7 returns only if the
    // sum is allowed to wrap.
    Apply(n, A("physicsarmor_v", INT_MIN));
    Apply(n, KMagicAttrib{129, {static_cast<int>(0u - static_cast<unsigned>(INT_MIN)), 0, 0}, 0});
    EXPECT_EQ(n.m_PhysicsArmor, 7);

    n.m_Lucky = 0;
    Apply(n, A("lucky_v", 3));
    EXPECT_EQ(n.m_Lucky, 0);
}

// The third value picks which entries of the percentage array receive the first value. Some
// numbers name a single entry and others a group: 9 fills entries 6 and 8. A negative number
// counts by its size, so -3 fills entry 3, while 10, 13 and INT_MIN fill none.
TEST(NpcAttribModify, WeaponClassTable) {
    struct Case {
        int v3;
        std::vector<int> entries;
    } cases[] = {{0, {0}},          {5, {5}},       {-3, {3}},          {6, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                 {7, {7}},          {8, {0, 1, 2, 3, 4, 5, 6}}, {9, {6, 8}}, {10, {}},
                 {11, {0, 1, 2, 3, 4, 5, 6, 9}}, {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}}, {13, {}}, {INT_MIN, {}}};
    for (const Case &c : cases) {
        // A fresh NPC for each case, because the percentages add up and an earlier case would show
        // in the next.
        auto npc = std::make_unique<KNpc>();
        Apply(*npc, A("addphysicsdamage_p", 7, 0, c.v3));
        int expect[11] = {};
        for (int e : c.entries)
            expect[e] = 7;
        // Walks the whole array, so a value written to an entry that the case does not list fails
        // as well.
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(npc->m_AddPhysicsDamagePercent[i], expect[i]) << c.v3 << " entry " << i;
    }
}

// Follows attributes whose effect lands outside the plain NPC fields: in the Player array, the
// skill state nodes and the skill list.
TEST(NpcAttribModify, CallsOutToPlayerSkillsAndStates) {
    testsupport::StandInRecorder rec;
    coretest::Pools pools;
    auto npc = std::make_unique<KNpc>();
    npc->m_Index = 3;
    npc->m_PlayerIndex = 1;
    Apply(*npc, A("strength_v", 5));
    EXPECT_EQ(Player[1].m_nCurStrength, 0) << "not a player character";
    npc->m_Kind = 1;
    Apply(*npc, A("strength_v", 5));
    Apply(*npc, A("dexterity_v", 3));
    EXPECT_EQ(Player[1].m_nCurStrength, 5);
    EXPECT_EQ(Player[1].m_nCurDexterity, 3);
    // Index 2 has no player, so the strength must go nowhere; Player[1] keeps the 5 from before.
    npc->m_PlayerIndex = 2;
    Apply(*npc, A("strength_v", 5));
    EXPECT_EQ(Player[1].m_nCurStrength, 5) << "no such player";

    KMagicAttrib life{85, {10, 0, 0}, 0};
    // Puts on a state under skill 5 for remove_buff to find. The value -5 must not remove it, so
    // undoing such a record does not strip a buff.
    npc->SetStateSkillEffect(0, 5, 1, 0, &life, 1, 90, 0);
    Apply(*npc, A("remove_buff", -5));
    EXPECT_NE(npc->GetSkillStateNode(5), nullptr);
    Apply(*npc, A("remove_buff", 5));
    EXPECT_EQ(npc->GetSkillStateNode(5), nullptr);

    npc->m_SkillList.m_Skills[4] = KSkillListItem{200, 1, 0, 1, 0, 0, 0, 500};
    Apply(*npc, A("clear_cd", 100));
    EXPECT_EQ(npc->m_SkillList.m_Skills[4].NextCastTime, 0u) << "ended at the world frame (0 without a world)";
    EXPECT_EQ(npc->m_ClearCooldown, 100);
    Apply(*npc, A("clear_cd", -100));
    EXPECT_EQ(npc->m_ClearCooldown, 0);

    // The third value names the skill (0: all skills), the first gives the levels.
    Apply(*npc, A("allskill_v", 2, 0, 0));
    EXPECT_EQ(npc->m_SkillList.m_nAllSkillV, 2);
    Apply(*npc, A("allskill_v", -2, 0, 0));
    EXPECT_EQ(npc->m_SkillList.m_nAllSkillV, 0);

}

TEST(NpcAttribModify, MergesPoison) {
    struct Case {
        // The merged time keeps the total damage: 10 over 60 and 20 over 30 make 1200, which at
        // the summed rate of 30 lasts 40. If the target has no damage the whole record is copied,
        // id included; if the added interval is 0 nothing changes; if the rates cancel to 0, time
        // and interval stay.
        KMagicAttrib into, add, expect;
    } cases[] = {
        {{125, {10, 60, 10}, 0}, {125, {20, 30, 10}, 0}, {125, {30, 40, 10}, 0}},
        {{125, {0, 60, 10}, 0}, {7, {20, 30, 10}, 9}, {7, {20, 30, 10}, 9}},
        {{125, {10, 60, 10}, 0}, {125, {20, 30, 0}, 0}, {125, {10, 60, 10}, 0}},
        {{125, {10, 60, 10}, 0}, {125, {-10, 30, 10}, 0}, {125, {0, 60, 10}, 0}},
        {{125, {100000, 100, 100000}, 0}, {125, {100000, 100, 100000}, 0}, {125, {200000, 100, 100000}, 0}},
    };
    for (Case &c : cases) {
        KNpcAttribModify::MixPoisonDamage(&c.into, &c.add);
        // Compares the whole record at once, so the id and the last field count as much as the
        // three values.
        EXPECT_EQ(std::memcmp(&c.into, &c.expect, sizeof c.into), 0)
            << c.into.nValue[0] << " " << c.into.nValue[1] << " " << c.into.nValue[2];
    }
}
