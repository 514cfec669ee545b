/*
 * Runs the timed skill states of one KNpc: Add puts a state in through SetStateSkillEffect,
 * ProcessState plays a frame, and the checks read the list order, the time left and the life
 * maximum. Most states carry attribute 85, which adds its value to m_CurrentLifeMax, so that
 * maximum shows which states are applied at the moment. The wall clock is replaced by a variable
 * the tests set, which makes deadlines exact. Several tests walk a table of cases over the same
 * NPC and so clear its states before the next case.
 */
#include "core/npc/npc.h"

#include "base/wall_clock.h"
#include "core/npc/magic_name.h"
#include "core/npc/state_node.h"
#include "support/core_fakes.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

// The time that the replaced clock reports. SetUp does not reset it, so a value set by one test
// stays for the next one in the process; a test that depends on deadlines sets it before calling
// ProcessState.
int64_t s_nNow = 0;
int64_t FakeNow() {
    return s_nNow;
}

// Owns a new NPC for each test, with life and both life maxima at 200, the base figure for the
// sums in the checks.
class NpcState : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous clock source is kept so that TearDown can put it back; otherwise later
        // tests in the same process would read the fake time.
        m_pOld = g_SetWallClockSource(FakeNow);
        npc = std::make_unique<KNpc>();
        // A region other than -1 is needed for frames to run as the tests expect: TintAndResult
        // shows ProcessState returning false at -1.
        npc->m_RegionIndex = 4;
        npc->m_CurrentLifeMax = npc->m_BaseLifeMax = 200;
        npc->m_CurrentLife = 200;
    }
    void TearDown() override { g_SetWallClockSource(m_pOld); }

    // A positive nFrames is a count of frames, -1 is endless, and any lower value is a deadline at
    // clock time -nFrames. An empty attribs goes in as null with count 0, which is a case of its
    // own in ReplaceOrRefresh. A nonzero nKeep marks a state that general clearing spares.
    void Add(int nSkill, int nLevel, int nGraphic, std::vector<KMagicAttrib> attribs, int nFrames, int nKeep = 0) {
        npc->SetStateSkillEffect(0, nSkill, nLevel, nGraphic, attribs.empty() ? nullptr : attribs.data(),
                                 static_cast<int>(attribs.size()), nFrames, nKeep);
    }
    // Skill ids from head to tail. The cast holds because the nodes of m_StateList are KStateNode
    // objects.
    std::vector<int> Order() const {
        std::vector<int> out;
        for (KNode *p = npc->m_StateList.GetHead(); p; p = p->GetNext())
            out.push_back(static_cast<KStateNode *>(p)->m_SkillId);
        return out;
    }

    // Declared before npc, so it is built first and destroyed last, and is still there while the
    // NPC is destroyed.
    testsupport::StandInRecorder rec;
    std::unique_ptr<KNpc> npc;
    KWallClockSource m_pOld = nullptr;
};

// 85 is the attribute whose first value is added to m_CurrentLifeMax: LifeMax(100) takes 200 to
// 300, and its negated copy takes it back.
KMagicAttrib LifeMax(int v) {
    return KMagicAttrib{85, {v, 0, 0}, 0};
}

} // namespace

// The node keeps the attribute with its sign turned, so undoing a state means applying what is
// stored: 200 + 100 = 300, then 300 - 100 = 200.
TEST_F(NpcState, AppliesStoresNegatedAndUndoesOnExpiry) {
    Add(10, 1, 0, {LifeMax(100)}, 5);
    EXPECT_EQ(npc->m_CurrentLifeMax, 300);
    KStateNode *p = npc->GetSkillStateNode(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_State[0].nValue[0], -100);
    // Five frames bring the count from 5 to 0, and a state at 0 is still in the list. The sixth
    // call finds the 0 and takes it out.
    for (int i = 0; i < 5; ++i)
        npc->ProcessState();
    EXPECT_TRUE(npc->IsNpcStateExist(10, -1));
    npc->ProcessState();
    EXPECT_EQ(npc->GetSkillStateNode(10), nullptr);
    EXPECT_EQ(npc->m_CurrentLifeMax, 200);
    EXPECT_EQ(npc->m_CurrentLife, 200);
}

// A deadline has passed once the clock equals it: -1000 is kept at 999 and gone at 1000. INT_MIN
// stands for 2147483648, which does not fit in 32 bits, so the negation has to be done in 64 bits.
// -1 is endless and not a deadline at 1, hence still there at 1LL << 40.
TEST_F(NpcState, WallClockTimersPast2038) {
    struct Case {
        int nFrames;
        int64_t nNow;
        bool bKept;
    } cases[] = {{-1000, 999, true},     {-1000, 1000, false},         {-2, (1LL << 31) + 100, false},
                 {INT_MIN, (1LL << 31) - 1, true}, {INT_MIN, (1LL << 31) + 100, false}, {-1, 1LL << 40, true}};
    for (const Case &c : cases) {
        // Without the clear, the next Add of skill 10 would meet the old state and go through the
        // replace-or-refresh rules instead of starting new.
        npc->ClearNpcState();
        Add(10, 1, 0, {LifeMax(1)}, c.nFrames);
        s_nNow = c.nNow;
        npc->ProcessState();
        EXPECT_EQ(npc->GetSkillStateNode(10) != nullptr, c.bKept) << c.nFrames << " at " << c.nNow;
    }
    npc->ClearNpcState();
    Add(10, 1, 0, {KMagicAttrib{85, {1, 18, 0}, 0}}, 18);
    EXPECT_EQ(npc->GetNpcStateLeftTime(10), -1);
}

// Each row gives the times left before one frame, the clock, and the times after it. Positive
// counts drop by one, 0 is taken out, -1 stays, and other negatives stay unchanged until their
// deadline. At 1500, for example, -1000 goes while -2000 remains. The rows put expiring states at
// the head, middle and tail, because removal happens during the walk.
TEST_F(NpcState, OneFrameCountsDownAndTakesOutOnlyWhatExpires) {
    // Marks a state that must be gone; no time in the rows comes near this value.
    const int64_t kGone = INT64_MAX;
    struct Case {
        std::vector<int64_t> left;
        int64_t nNow;
        std::vector<int64_t> after;
    } cases[] = {
        {{5, -1000, 3, 0, -1, 2}, 999, {4, -1000, 2, kGone, -1, 1}},
        {{0, 5}, 0, {kGone, 4}},
        {{-1000, 7, -2000, 0}, 1500, {kGone, 6, -2000, kGone}},
        {{-1, 1, -1}, 0, {-1, 0, -1}},
        {{3, 4, 0}, 0, {2, 3, kGone}},
        {{3, 4, 5, 0, 6, 7}, 0, {2, 3, 4, kGone, 5, 6}},
        {{1, 2, 0, 3, 4}, 0, {0, 1, kGone, 2, 3}},
        {{0, 2, 0, 3, -5, 0}, 5, {kGone, 1, kGone, 2, kGone, kGone}},
        {{1, 2, 3, 4, 5, 6}, 0, {0, 1, 2, 3, 4, 5}},
    };
    // The taken states are undone in list order.
    struct Undone : KAttribRecorder {
        std::vector<int> values;
        // Notes the first value of each attribute applied while the recorder is set, which gives
        // both what was undone and in which order.
        void OnModifyAttrib(const KNpc &, const KMagicAttrib &a) override { values.push_back(a.nValue[0]); }
    } undone;
    for (const Case &c : cases) {
        npc->ClearNpcState();
        // Set after the clear, so whatever clearing does to the maximum cannot reach this case's
        // sum.
        npc->m_CurrentLifeMax = 200;
        int nKept = 0;
        for (size_t i = 0; i < c.left.size(); ++i) {
            // Powers of two give each set of remaining states its own sum. In the row {0, 2, 0, 3,
            // -5, 0} at clock 5, states 1 and 3 stay, so the maximum must be 200 + 2 + 8 = 210.
            const int v = 1 << i;
            Add(static_cast<int>(10 + i), 1, 0, {LifeMax(v)}, 90);
            // The time is written into the node directly, so all states are added the same way and
            // differ just in what the frame finds.
            npc->GetSkillStateNode(static_cast<int>(10 + i))->m_LeftTime = c.left[i];
            if (c.after[i] != kGone)
                nKept += v;
        }
        s_nNow = c.nNow;
        // The expected undo values, negated as the nodes store them. For the same row at clock 5
        // they are -1, -4, -16, -32.
        std::vector<int> order;
        for (size_t i = 0; i < c.left.size(); ++i)
            if (c.after[i] == kGone)
                order.push_back(-(1 << i));
        undone.values.clear();
        // Set around the frame alone, so the attributes applied by Add are not recorded. It must
        // be taken off again because the recorder is a local object.
        KNpc::SetAttribRecorder(&undone);
        npc->ProcessState();
        KNpc::SetAttribRecorder(nullptr);
        EXPECT_EQ(undone.values, order) << "case at " << c.nNow;
        for (size_t i = 0; i < c.left.size(); ++i) {
            const KStateNode *p = npc->GetSkillStateNode(static_cast<int>(10 + i));
            if (c.after[i] == kGone) {
                EXPECT_EQ(p, nullptr) << "state " << i << " of case at " << c.nNow;
            } else {
                ASSERT_NE(p, nullptr) << "state " << i << " of case at " << c.nNow;
                EXPECT_EQ(p->m_LeftTime, c.after[i]) << "state " << i << " of case at " << c.nNow;
            }
        }
        EXPECT_EQ(npc->m_CurrentLifeMax, 200 + nKept) << "case at " << c.nNow;
    }
}

// At the end of a frame a negative maximum becomes 0 and the current values are brought into
// 0..maximum: life 500 of 200 becomes 200, stamina -1 becomes 0. With m_ServerResources set the
// current values are left alone, yet the life maximum of -5 still becomes 0.
TEST_F(NpcState, FrameRepairsResourcesAtItsCloseOnly) {
    struct Case {
        int life, lifeMax, mana, manaMax, stamina, staminaMax;
        uint8_t bServer;
        int lifeAfter, lifeMaxAfter, manaAfter, staminaAfter;
    } cases[] = {
        {200, 200, 100, 100, 40, 40, 0, 200, 200, 100, 40},
        {500, 200, 50, 100, 30, 40, 0, 200, 200, 50, 30},
        {50, -5, 50, 100, 30, 40, 0, 0, 0, 50, 30},
        {-3, 200, 120, 100, 50, 40, 0, 0, 200, 100, 40},
        {200, 200, 120, 100, 40, 40, 0, 200, 200, 100, 40},
        {200, 200, 100, 100, 50, 40, 0, 200, 200, 100, 40},
        {200, 200, 100, 100, -1, 40, 0, 200, 200, 100, 0},
        {500, -5, 120, 100, 50, 40, 1, 500, 0, 120, 50},
    };
    for (const Case &c : cases) {
        npc->m_CurrentLife = c.life;
        npc->m_CurrentLifeMax = c.lifeMax;
        npc->m_CurrentMana = c.mana;
        npc->m_CurrentManaMax = c.manaMax;
        npc->m_CurrentStamina = c.stamina;
        npc->m_CurrentStaminaMax = c.staminaMax;
        npc->m_ServerResources = c.bServer;
        npc->ProcessState();
        EXPECT_EQ(npc->m_CurrentLife, c.lifeAfter) << c.life << " / " << c.lifeMax;
        EXPECT_EQ(npc->m_CurrentLifeMax, c.lifeMaxAfter) << c.life << " / " << c.lifeMax;
        EXPECT_EQ(npc->m_CurrentMana, c.manaAfter) << c.mana << " / " << c.manaMax;
        EXPECT_EQ(npc->m_CurrentStamina, c.staminaAfter) << c.stamina << " / " << c.staminaMax;
        // Depth 0 means the frame closed every recalculation scope it opened; a leftover count
        // would stop later repairs.
        EXPECT_EQ(npc->m_ResourceRecalcDepth, 0);
    }
    npc->m_ServerResources = 0;
    npc->m_CurrentLifeMax = 200;
    npc->m_CurrentLife = 500;
    {
        // The open scope keeps the depth above 0, so the frame's own close is not the outermost
        // and life stays at 500 until this block ends.
        KResourceRecalcScope outer(npc.get());
        npc->ProcessState();
        EXPECT_EQ(npc->m_CurrentLife, 500) << "a frame inside an open scope leaves the repair to it";
    }
    EXPECT_EQ(npc->m_CurrentLife, 200);
}

// State 10 is spared for being endless and 11 for its keep flag, so just 12 is undone: 260 - 30 =
// 230. Naming a skill id overrides the endless rule, and 10 goes too: 230 - 10 = 220.
TEST_F(NpcState, ClearSkillStateSparesKeptAndEndless) {
    Add(10, 1, 0, {LifeMax(10)}, -1);
    Add(11, 1, 0, {LifeMax(20)}, 90, 1);
    Add(12, 1, 0, {LifeMax(30)}, 90);
    npc->ClearSkillState();
    EXPECT_EQ(Order(), (std::vector<int>{10, 11}));
    EXPECT_EQ(npc->m_CurrentLifeMax, 230);
    npc->ClearSkillState(10);
    EXPECT_EQ(Order(), (std::vector<int>{11}));
    EXPECT_EQ(npc->m_CurrentLifeMax, 220);
}

// 2083 and 1982 are each put at the head, so the one added last comes first, while 10 keeps its
// place behind them.
TEST_F(NpcState, SpecialSkillsGoToTheFront) {
    Add(10, 1, 0, {LifeMax(1)}, 90);
    Add(2083, 1, 0, {LifeMax(1)}, 90);
    Add(1982, 1, 0, {LifeMax(1)}, 90);
    EXPECT_EQ(Order(), (std::vector<int>{1982, 2083, 10}));
}

// A state arriving for a skill that already has one either replaces it, undoing the old attributes
// and applying its own, or refreshes it and leaves the applied attributes as they are.
TEST_F(NpcState, ReplaceOrRefresh) {
    struct Case {
        const char *what;
        // L is the level already held and nLevel the one arriving. nSkill, nGraphic, nFrames and
        // attribs describe the arriving state; the held one has graphic 5, LifeMax(100) and 90
        // frames.
        int L, nLevel, nSkill, nGraphic, nFrames;
        std::vector<KMagicAttrib> attribs;
        // The slot of the skill list that holds the skill, or 0 when it is not learned. This alone
        // separates a lower level that replaces from one that does not.
        int nLearned;
        bool bReplace;
    } cases[] = {
        {"higher level, no attribs", 2, 3, 10, 5, 90, {}, 0, true},
        {"higher level, superpose", 2, 3, 10, 5, 90, {KMagicAttrib{303, {1, 0, 0}, 0}}, 0, true},
        {"same, frames 0", 3, 3, 10, 5, 0, {LifeMax(100)}, 0, true},
        {"other graphic", 3, 3, 10, 6, 90, {LifeMax(100)}, 0, true},
        {"other attribs", 3, 3, 10, 5, 90, {LifeMax(120)}, 0, true},
        {"same, refresh", 3, 3, 10, 5, 60, {LifeMax(100)}, 0, false},
        {"lower, learned", 4, 3, 10, 5, 90, {LifeMax(100)}, 1, true},
        {"lower, not learned", 4, 3, 10, 5, 60, {LifeMax(100)}, 0, false},
        {"same, count 0, frames 90", 3, 3, 10, 5, 90, {}, 0, true},
        {"same, count 0, frames 0", 3, 3, 10, 5, 0, {}, 0, false},
        {"lower, skill 2500", 4, 3, 2500, 5, 90, {LifeMax(100)}, 0, true},
        {"lower, superpose", 5, 3, 10, 5, 90, {KMagicAttrib{303, {1, 0, 0}, 0}}, 0, true},
    };
    for (const Case &c : cases) {
        npc->ClearNpcState();
        npc->m_CurrentLifeMax = 200;
        npc->m_SkillList.Clear();
        if (c.nLearned)
            npc->m_SkillList.m_Skills[c.nLearned].SkillId = static_cast<uint16_t>(c.nSkill);
        Add(c.nSkill, c.L, 5, {LifeMax(100)}, 90);
        KStateNode *pOld = npc->GetSkillStateNode(c.nSkill);
        pOld->m_LeftTime = 90;
        Add(c.nSkill, c.nLevel, c.nGraphic, c.attribs, c.nFrames);
        // Looked up again because a replacement may have put a different node in the list; pOld is
        // not used after the second Add.
        KStateNode *pNew = npc->GetSkillStateNode(c.nSkill);
        ASSERT_NE(pNew, nullptr) << c.what;
        // A replacement leaves just the new attribute on the base: LifeMax(120) gives 320, while
        // an empty list or attribute 303 gives 200. A refresh keeps the old 100, so 300.
        const int nExpectMax = 200 + (c.bReplace ? (c.attribs.empty() || c.attribs[0].nAttribType != 85
                                                        ? 0
                                                        : c.attribs[0].nValue[0])
                                                 : 100);
        EXPECT_EQ(pNew->m_Level, c.bReplace ? c.nLevel : c.L) << c.what;
        EXPECT_EQ(npc->m_CurrentLifeMax, nExpectMax) << c.what;
        if (!c.bReplace) {
            // At equal levels a refresh takes the arriving time, 60 in "same, refresh". A lower
            // level that is not learned leaves the held 90.
            EXPECT_EQ(pNew->m_LeftTime, c.L == c.nLevel ? c.nFrames : 90) << c.what;
        }
    }
}

// The new node goes where the old one stood, not to the end. In the second half, undoing state 2
// applies attribute 81 with 3, which removes state 3 in the middle of the replacement, so the
// place has to be found from a node that is still in the list.
TEST_F(NpcState, ReplacedStateKeepsItsPlace) {
    Add(1, 1, 0, {LifeMax(1)}, 90);
    Add(2, 1, 0, {LifeMax(1)}, 90);
    Add(3, 1, 0, {LifeMax(1)}, 90);
    Add(2, 2, 0, {LifeMax(5)}, 90);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(npc->GetSkillStateNode(2)->m_Level, 2);
    // Undoing the old state clears C: the new one goes after A.
    npc->ClearNpcState();
    Add(1, 1, 0, {LifeMax(1)}, 90);
    Add(2, 1, 0, {KMagicAttrib{81, {-3, 0, 0}, 0}}, 90);
    Add(3, 1, 0, {LifeMax(1)}, 90);
    Add(2, 2, 0, {LifeMax(5)}, 90);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2}));
}

// The arriving level is lower and the skill unlearned, as in a row of ReplaceOrRefresh that keeps
// the held level and time. Here the arriving graphic is 0, and level 2 and time 40 are taken over
// while the graphic 5 leaves its slot.
TEST_F(NpcState, RefreshWithoutGraphicTakesTheOldOneOff) {
    Add(10, 3, 5, {LifeMax(100)}, 90);
    npc->m_StateGraphics[0] = 5;
    npc->m_Index = 7;
    Add(10, 2, 0, {LifeMax(100)}, 40);
    KStateNode *p = npc->GetSkillStateNode(10);
    EXPECT_EQ(p->m_Level, 2);
    EXPECT_EQ(p->m_LeftTime, 40);
    EXPECT_EQ(npc->m_StateGraphics[0], 0);
}

// The tint is chosen anew in each frame: 4 for flag 3, which wins over 3 for flag 1, 1 for slowed,
// and 0 for none. A stunned NPC keeps the tint it had.
TEST_F(NpcState, TintAndResult) {
    struct Case {
        int slowed, flag1, flag3, stunned, tint;
    } cases[] = {{1, 0, 0, 0, 1}, {0, 1, 0, 0, 3}, {0, 1, 1, 0, 4}, {0, 0, 1, 0, 4}, {0, 0, 0, 1, 9}, {0, 0, 0, 0, 0}};
    for (const Case &c : cases) {
        // No rule yields 9, so finding it afterwards proves that the frame did not write the tint.
        npc->m_StateTint = 9;
        npc->m_SlowState = c.slowed;
        npc->m_StateFlag1 = c.flag1;
        npc->m_StateFlag3 = c.flag3;
        npc->m_StunState = c.stunned;
        bool b = npc->ProcessState();
        EXPECT_EQ(npc->m_StateTint, c.tint);
        if (c.stunned) {
            EXPECT_TRUE(b);
        }
    }
    npc->m_RegionIndex = -1;
    EXPECT_FALSE(npc->ProcessState());
}

// Scopes nest by a depth count. The inner close leaves life at 80 although the maximum is down to
// 50, and the outer close then cuts it to 50.
TEST_F(NpcState, ScopesRepairOnlyAtTheOutermostClose) {
    {
        KResourceRecalcScope outer(npc.get());
        npc->m_CurrentLife = 80;
        {
            KResourceRecalcScope inner(npc.get());
            npc->SetBaseLifeMax(50);
        }
        EXPECT_EQ(npc->m_CurrentLife, 80);
    }
    EXPECT_EQ(npc->m_CurrentLife, 50);

    npc->m_CurrentLifeMax = 200;
    npc->m_CurrentLife = 50;
    {
        // With the second argument at 1, the current life moves with its maximum: 50 + 100 = 150
        // of 300.
        KResourceRecalcScope carry(npc.get(), 1);
        KMagicAttrib a = LifeMax(100);
        npc->ModifyAttrib(&a);
    }
    EXPECT_EQ(npc->m_CurrentLife, 150);
    EXPECT_EQ(npc->m_CurrentLifeMax, 300);
    // Life 0 is not carried, so a rise of the maximum cannot bring a dead NPC back.
    npc->m_CurrentLife = 0;
    {
        KResourceRecalcScope carry(npc.get(), 1);
        KMagicAttrib a = LifeMax(100);
        npc->ModifyAttrib(&a);
    }
    EXPECT_EQ(npc->m_CurrentLife, 0);
    npc->m_CurrentLife = 500;
    npc->m_CurrentManaMax = -5;
    {
        // These arguments repair the maxima alone: life stays at 500 over a maximum of 400, while
        // the mana maximum of -5 becomes 0. The braces end the scope before the checks.
        KResourceRecalcScope repairOnly(npc.get(), 0, 1, 1);
    }
    EXPECT_EQ(npc->m_CurrentLife, 500);
    EXPECT_EQ(npc->m_CurrentManaMax, 0);
    EXPECT_EQ(npc->m_ResourceRecalcDepth, 0);
}

// Slowed missiles get half speed by integer division, 25 to 12. Chances of 0 and 100 leave nothing
// to the random draw, and a nonzero argument forces the collision even at chance 0.
TEST_F(NpcState, MissileHooks) {
    npc->m_SlowMissle = 1;
    EXPECT_EQ(npc->ModifyMissleSpeed(25), 12);
    npc->m_SlowMissle = 0;
    EXPECT_EQ(npc->ModifyMissleSpeed(25), 25);
    EXPECT_EQ(npc->ModifyMissleLifeTime(33), 33);
    npc->m_MissleCollisionChance = 0;
    EXPECT_FALSE(npc->ModifyMissleCollsion(0));
    EXPECT_TRUE(npc->ModifyMissleCollsion(1));
    npc->m_MissleCollisionChance = 100;
    EXPECT_TRUE(npc->ModifyMissleCollsion(0));
}

// Rebuilds the current values from the base ones, then applies the kept states again: 200 + 100 =
// 300, with life filled to match. For kind 1, attribute 98 with 8 also adds 8 * 4 = 32 attack
// rating and 8 / 4 = 2 defence; kind 0 gets neither. m_PhysicsDamage and m_AddPhysicsDamage are
// not among the values reset.
TEST_F(NpcState, RestoreRebuildsFromBaseAndKeepsKeptStates) {
    for (int nKind : {1, 0}) {
        npc->ClearNpcState();
        npc->m_Kind = static_cast<uint8_t>(nKind);
        npc->m_PlayerIndex = 1;
        npc->m_BaseLifeMax = 200;
        npc->m_BaseAttackRating = 100;
        npc->m_BaseDefence = 10;
        npc->m_AddPhysicsDamage = 9;
        npc->m_PhysicsDamage.nValue[0] = 4;
        npc->m_AddFireDamage.nValue[0] = 6;
        npc->m_DoHurt = 3;
        Add(10, 1, 0, {LifeMax(100), KMagicAttrib{98, {8, 0, 0}, 0}}, 90, 1);
        Add(11, 1, 0, {LifeMax(50)}, 90);
        npc->m_SlowState = 1;
        npc->RestoreNpcBaseInfo();
        EXPECT_EQ(Order(), std::vector<int>{10});
        EXPECT_EQ(npc->m_CurrentLifeMax, 300);
        EXPECT_EQ(npc->m_CurrentLife, 300);
        EXPECT_EQ(npc->m_CurrentAttackRating, nKind ? 132 : 100);
        EXPECT_EQ(npc->m_CurrentDefence, nKind ? 12 : 10);
        EXPECT_EQ(npc->m_AddFireDamage.nValue[0], 0);
        EXPECT_EQ(npc->m_PhysicsDamage.nValue[0], 4);
        EXPECT_EQ(npc->m_AddPhysicsDamage, 9);
        EXPECT_EQ(npc->m_DoHurt, 0);
        EXPECT_EQ(npc->m_SlowState, 0);
        EXPECT_EQ(npc->m_ResourceRecalcDepth, 0);
    }
}

TEST_F(NpcState, ClearCustomStateByStyle) {
    // Style 0 clears cooldowns, then unlearned skills' states; learned, endless and kept states stay.
    npc->m_SkillList.m_Skills[1] = KSkillListItem{13, 1, 0, 1, 0, 0, 0, 500};
    Add(10, 1, 0, {LifeMax(10)}, 90);
    Add(11, 1, 0, {LifeMax(20)}, -1);
    Add(12, 1, 0, {LifeMax(30)}, 90, 1);
    Add(13, 1, 0, {LifeMax(40)}, 90);
    // Just state 10 is neither learned, endless nor kept, so 300 - 10 = 290.
    npc->ClearCustomState(0, 0);
    EXPECT_EQ(Order(), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(npc->m_CurrentLifeMax, 290);
    EXPECT_EQ(npc->m_SkillList.m_Skills[1].NextCastTime, 0u);
    npc->ClearCustomState(3, 13);
    npc->ClearCustomState(1, 0);
    npc->ClearCustomState(2, 0);
    EXPECT_EQ(Order(), (std::vector<int>{11, 12}));
    // Style 3 takes the endless state too, leaving its attributes applied.
    npc->ClearCustomState(3, 11);
    EXPECT_EQ(Order(), (std::vector<int>{12}));
    // 290 is 200 + 20 + 30 + 40: the amounts of states 11 and 13 are still in the maximum although
    // both have left the list.
    EXPECT_EQ(npc->m_CurrentLifeMax, 290);
    // A style outside the known ones does nothing, even with the id of a state that is present.
    npc->ClearCustomState(7, 12);
    EXPECT_EQ(Order(), (std::vector<int>{12}));
}
