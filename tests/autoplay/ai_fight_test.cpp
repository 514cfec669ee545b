/*
 * Drives the auto-play brain in a small simulated world and checks its fighting, support casting
 * and talking by the commands it sends and the state it leaves. Skill rows built here replace the
 * game's table, so reach, target kind and state graphic are known numbers. Some tests call a
 * single step of the brain, such as FollowAttack or CheckSupportSkill; others move the clock and
 * run Active, which goes through a whole tick. Before a repeated order the NPC is put back to
 * standing, as nothing here plays out the action it began.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "core/npc/npc_skill.h"
#include "core/player/team.h"
#include "tests/autoplay/brain_world.h"

namespace {

enum { ATTACK_1 = 10, ATTACK_2 = 11, LEFT_HAND = 12, SUPPORT = 30, AURA_1 = 20, AURA_2 = 21, AURA_3 = 22 };
enum { STATE_GRAPHIC = 77 };

// StateSpecialId has to stay the last pair of the row, because AllSkills overwrites the last value
// to give skill 803 its state graphic.
testsupport::SkillRow Attack(int nId, int nRange) {
    return {{"SkillId", std::to_string(nId)},         {"SkillStyle", "0"},  {"MaxLevel", "20"},
            {"AttackRadius", std::to_string(nRange)}, {"TargetEnemy", "1"}, {"StateSpecialId", "0"}};
}
testsupport::SkillRow Aura(int nId) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", "2"}, {"MaxLevel", "20"}, {"IsAura", "1"}};
}
testsupport::SkillRow Heal(int nId) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", "2"}, {"MaxLevel", "20"},
            {"AttackRadius", "300"},          {"TargetSelf", "1"}, {"TargetAlly", "1"}};
}

testsupport::SkillRows AllSkills() {
    testsupport::SkillRows rows = {Attack(ATTACK_1, 400),
                                   Attack(ATTACK_2, 400),
                                   Attack(LEFT_HAND, 100),
                                   Aura(AURA_1),
                                   Aura(AURA_2),
                                   Aura(AURA_3),
                                   Heal(KPlayerAIBrain::SKILL_HEAL_1234),
                                   Heal(KPlayerAIBrain::SKILL_HEAL_93)};
    testsupport::SkillRow state = Attack(KPlayerAIBrain::SKILL_STATE_803, 400);
    // back() is the StateSpecialId pair, so the row now says 77. The state skill test puts the
    // same 77 on its target.
    state.back().second = std::to_string(STATE_GRAPHIC);
    rows.push_back(state);
    rows.push_back(
        {{"SkillId", std::to_string(SUPPORT)}, {"SkillStyle", "2"}, {"MaxLevel", "20"}, {"TargetSelf", "1"}});
    rows.push_back({{"SkillId", std::to_string(KPlayerAIBrain::SKILL_CLEANSE_716)},
                    {"SkillStyle", "2"},
                    {"MaxLevel", "20"},
                    {"TargetSelf", "1"}});
    return rows;
}

// The skill word and target server id of each cast sent.
struct Cast {
    int nWord;
    int nTarget;
};
// A sent line reads as a name followed by x, y, skill word, tx and ty. For a cast aimed at an NPC
// the last number is the target's server id, so ty is what is kept.
std::vector<Cast> ParseCasts(const std::vector<std::string> &lines) {
    std::vector<Cast> out;
    for (const std::string &s : lines) {
        std::istringstream in(s);
        std::string name;
        int x, y, w, tx, ty;
        in >> name >> x >> y >> w >> tx >> ty;
        out.push_back({w, ty});
    }
    return out;
}

class FightTest : public BrainWorld {
public:
    FightTest() {
        Skills(AllSkills());
        brain.m_Set.m_bAttackMonsters = 1;
        brain.m_Set.m_bChase = 1;
    }
    // One attack order as the tick gives it; the NPC is ready to act again afterwards.
    int Attack(int nNpc) {
        // Without this reset the second order in a row would meet an NPC still busy with the
        // first. Inside the class this method also hides the free Attack function that builds
        // skill rows.
        MyNpc().m_Command = do_stand;
        MyNpc().m_Doing = do_stand;
        return brain.FollowAttack(nNpc);
    }
};

// ---- target choice

struct TargetCase {
    const char *name;
    // A plain function pointer is enough because the setup lambdas capture nothing; they reach the
    // fixture through the argument, which is why the members they use have to be public.
    void (*setup)(BrainWorld &);
    int nChosen; // NPC slot, 0 none, -1 the later of 200 and 201 in the NPC set's order
};

class TargetTable : public BrainWorld, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetTable, Chooses) {
    brain.m_Set.m_bAttackMonsters = 1;
    GetParam().setup(*this);
    int nExpected = GetParam().nChosen;
    // The set need not run in slot order, so the expected winner of a tie is found by walking it.
    // The last match overwrites the earlier one, which leaves the later of the two.
    if (nExpected == -1)
        for (int k = NpcSet.GetNextIdx(0); k > 0; k = NpcSet.GetNextIdx(k))
            if (k == 200 || k == 201)
                nExpected = k;
    EXPECT_EQ(brain.GetNearNpcArray(relation_enemy, 1000), nExpected);
}

const TargetCase kTargetCases[] = {
    {"player before monster",
     [](BrainWorld &w) {
         // The monster is 300 away and the player 500, so a choice by distance alone would give
         // 200.
         w.Hostile(200, 300, 0);
         w.Hostile(201, 0, 500, 1);
         w.brain.m_Set.m_bAttackPlayers = 1;
     },
     201},
    {"following the captain: no players",
     [](BrainWorld &w) {
         w.Hostile(200, 300, 0);
         w.Hostile(201, 0, 500, 1);
         w.brain.m_Set.m_bAttackPlayers = 1;
         w.brain.m_Set.m_bFollowCaptain = 1;
         w.brain.m_Set.m_nFollowDistance = 2000;
         w.Me().m_cTeam.m_nFlag = 1;
         // The team's first member and NPC 202 get the same name, which ties the captain in the
         // team to an NPC on the map. The attack-players option stays on, so the refusal of player
         // 201 comes from following.
         std::strcpy(g_Team[0].m_sMember[0].Name, "Cap");
         KNpc &cap = w.world.AddNpc(202, 1, -1, BrainWorld::X - 100, BrainWorld::Y);
         testsupport::NpcBuilder(cap).Name("Cap").Fight(false);
     },
     200},
    {"equal distances: the later",
     [](BrainWorld &w) {
         w.Hostile(200, 400, 0);
         w.Hostile(201, 0, 400);
     },
     -1},
    {"gold boss skipped",
     [](BrainWorld &w) {
         // The boss at 100 would win by distance; 201 at 900 is still inside the search radius of
         // 1000.
         w.Hostile(200, 100, 0).m_RankId = 2;
         w.Hostile(201, 900, 0);
         w.brain.m_Set.m_bSkipGoldBoss = 1;
     },
     201},
    {"ignored monster",
     [](BrainWorld &w) {
         w.Hostile(200, 100, 0);
         w.Hostile(201, 600, 0);
         // An entry in the middle of the list, with zeros before it, shows that the search does
         // not stop at the first empty place.
         w.brain.m_IgnoredNpcs[7] = 200;
     },
     201},
    {"player out of fight mode",
     [](BrainWorld &w) {
         w.Hostile(200, 100, 0);
         // Nearer than the monster and a player besides, so fight mode 0 is the one thing that
         // rules it out.
         w.Hostile(201, 50, 0, 1).m_FightMode = 0;
         w.brain.m_Set.m_bAttackPlayers = 1;
     },
     200},
    {"at the fight point's range",
     [](BrainWorld &w) {
         w.Hostile(200, 250, 0);
         w.brain.m_Set.m_bFightAroundPoint = 1;
         w.brain.m_Set.m_nFightPointMap = w.brain.CurrentMap();
         // The point lies 250 to one side and the NPC 250 to the other: 500 apart, equal to the
         // range, which still counts as inside. The next case has 251 + 250 = 501 and finds
         // nothing.
         w.brain.m_Set.m_nFightPointX = BrainWorld::X - 250;
         w.brain.m_Set.m_nFightPointY = BrainWorld::Y;
         w.brain.m_Set.m_nFightPointRange = 500;
     },
     200},
    {"one past the fight point's range",
     [](BrainWorld &w) {
         w.Hostile(200, 251, 0);
         w.brain.m_Set.m_bFightAroundPoint = 1;
         w.brain.m_Set.m_nFightPointMap = w.brain.CurrentMap();
         w.brain.m_Set.m_nFightPointX = BrainWorld::X - 250;
         w.brain.m_Set.m_nFightPointY = BrainWorld::Y;
         w.brain.m_Set.m_nFightPointRange = 500;
     },
     0},
    {"fight point on another map",
     [](BrainWorld &w) {
         w.Hostile(200, 900, 0);
         w.brain.m_Set.m_bFightAroundPoint = 1;
         // With the point on another map its range is not applied; a range of 5 around (10, 10)
         // would otherwise shut out the monster.
         w.brain.m_Set.m_nFightPointMap = w.brain.CurrentMap() + 1;
         w.brain.m_Set.m_nFightPointX = 10;
         w.brain.m_Set.m_nFightPointY = 10;
         w.brain.m_Set.m_nFightPointRange = 5;
     },
     200},
};

INSTANTIATE_TEST_SUITE_P(Targets, TargetTable, ::testing::ValuesIn(kTargetCases),
                         [](const ::testing::TestParamInfo<TargetCase> &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must differ from each other. The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string s = info.param.name;
                             for (char &c : s)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return s;
                         });

TEST_F(FightTest, CandidatesFillTheirHalvesAndStopWhenOneIsFull) {
    // Thirty players stand 10 to 300 away and three monsters 10 to 30 away, so the first scan,
    // with radius 1000, has them all in reach.
    for (int i = 0; i < 30; ++i)
        Hostile(200 + i, 10 * i + 10, 0, 1);
    for (int i = 0; i < 3; ++i)
        Hostile(300 + i, 0, 10 * i + 10);
    brain.AddNpc2Array(relation_enemy, 1000);
    int nPlayers = 0, nOthers = 0;
    for (int i = 0; i < KPlayerAIBrain::CANDIDATES; ++i) {
        const int k = brain.m_NpcCandidates[i];
        if (!k)
            continue;
        // A candidate's place in the array tells its kind: players fill the first
        // PLAYER_CANDIDATES places and the others come after them. Empty places are zero and are
        // passed over above.
        EXPECT_EQ(Npc[k].m_Kind == 1, i < KPlayerAIBrain::PLAYER_CANDIDATES) << i;
        (i < KPlayerAIBrain::PLAYER_CANDIDATES ? nPlayers : nOthers)++;
    }
    EXPECT_EQ(nPlayers, KPlayerAIBrain::PLAYER_CANDIDATES);
    // An upper bound, not an exact count: the scan ends once the player half is full, and how many
    // monsters came before that depends on the order of the set.
    EXPECT_LE(nOthers, 3);
    // The scan never takes an NPC outside the radius.
    brain.AddNpc2Array(relation_enemy, 15);
    // Within 15 there is one player, 200 at distance 10; the next stands at 20. So the first place
    // is taken and the second is empty.
    EXPECT_EQ(brain.m_NpcCandidates[0] != 0, true);
    EXPECT_EQ(brain.m_NpcCandidates[1], 0);
}

// ---- attack skills

TEST_F(FightTest, AttackSkillsTakeTurns) {
    KNpc &m = Hostile(200, 100, 0);
    struct Case {
        const char *name;
        std::vector<int> learnt;
        std::vector<int> expected;
    } cases[] = {
        {"both castable", {ATTACK_1, ATTACK_2}, {ATTACK_1, ATTACK_2, ATTACK_1}},
        {"first not learnt", {ATTACK_2}, {ATTACK_2, ATTACK_2, ATTACK_2}},
        {"neither: the left-hand skill", {LEFT_HAND}, {LEFT_HAND, LEFT_HAND}},
    };
    for (const Case &c : cases) {
        // The skill list, the turn counter and the sent commands outlive a case, so each is reset
        // here; a turn left over from the case before would change which skill comes first.
        MyNpc().m_SkillList.Clear();
        for (int id : c.learnt)
            Learn(id);
        // Both slots stay set even when a case has not learnt the skill. With 10 missing, the turn
        // passes on to 11 each time, and the left-hand skill steps in when neither can be cast.
        brain.m_Set.m_nAttackSkill[0] = ATTACK_1;
        brain.m_Set.m_nAttackSkill[1] = ATTACK_2;
        Me().m_nLeftSkill = LEFT_HAND;
        brain.m_nSkillTurn = 0;
        ClearSent();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Attack(200), 1) << c.name;
        const auto casts = ParseCasts(Casts());
        ASSERT_EQ(casts.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < casts.size(); ++i) {
            EXPECT_EQ(casts[i].nWord, g_MakeSkillWord(c.expected[i], 0)) << c.name << " " << i;
            // Casts carry the server id, while the brain's own fields, such as m_SelectedNpc
            // below, hold the slot number 200.
            EXPECT_EQ(casts[i].nTarget, static_cast<int>(m.m_dwID)) << c.name;
        }
        EXPECT_EQ(MyNpc().m_SelectedNpc, 200) << c.name;
    }
}

TEST_F(FightTest, StateSkillIsNotCastOnATargetShowingItsState) {
    KNpc &m = Hostile(200, 100, 0);
    Learn(KPlayerAIBrain::SKILL_STATE_803);
    KSkill *s = g_SkillManager.InstanceSkill(KPlayerAIBrain::SKILL_STATE_803, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(brain.TestCanCast(KPlayerAIBrain::SKILL_STATE_803, s, 200), 1);
    m.m_StateGraphics[0] = STATE_GRAPHIC;
    EXPECT_EQ(brain.TestCanCast(KPlayerAIBrain::SKILL_STATE_803, s, 200), 0);
    // The id word with bit 30 set is still skill 803.
    s->m_nId |= 0x40000000;
    EXPECT_EQ(brain.TestCanCast(KPlayerAIBrain::SKILL_STATE_803, s, 200), 0);
    s->m_nId = KPlayerAIBrain::SKILL_STATE_803;
    // Not learnt, or not enough mana: not castable either.
    m.m_StateGraphics[0] = 0;
    MyNpc().m_SkillList.Clear();
    EXPECT_EQ(brain.TestCanCast(KPlayerAIBrain::SKILL_STATE_803, s, 200), 0);
}

TEST_F(FightTest, StalledTargetIsIgnoredFor30Seconds) {
    Ready();
    Hostile(200, 100, 0);
    Learn(ATTACK_1);
    brain.m_Set.m_nAttackSkill[0] = ATTACK_1;
    int nLoops = 0;
    // Nothing in the test lowers the target's life, so each tick looks like a hit without effect.
    // The limit of 20 ends the loop if the target is never put on the ignore list.
    while (!brain.IsIgnoredNpc(200) && nLoops < 20) {
        MyNpc().m_Command = do_stand;
        brain.Active();
        ++nLoops;
    }
    EXPECT_TRUE(brain.IsIgnoredNpc(200));
    EXPECT_EQ(Casts().size(), 11u); // the first sets the life seen, ten more leave it unchanged
    EXPECT_EQ(brain.m_nTargetNpc, 0);
    // At exactly 30,000 ms the entry still holds; one more millisecond ends it, and that same tick
    // picks 200 as its target again.
    Advance(30000);
    MyNpc().m_Command = do_stand;
    brain.Active();
    EXPECT_TRUE(brain.IsIgnoredNpc(200));
    Advance(1);
    brain.Active();
    EXPECT_FALSE(brain.IsIgnoredNpc(200));
    EXPECT_EQ(brain.m_nTargetNpc, 200);
}

TEST_F(FightTest, ChaseWalksOnlyWhenOn) {
    KNpc &m = Hostile(200, 300, 0);
    Learn(LEFT_HAND); // reach 100
    Me().m_nLeftSkill = LEFT_HAND;
    brain.m_Set.m_bChase = 0;
    // The NPC is 300 away and the left-hand skill reaches 100. With chase off the order fails and
    // no run is sent, but the attempt is still counted.
    EXPECT_EQ(Attack(200), 0);
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(brain.m_nChaseCount, 1);
    brain.m_Set.m_bChase = 1;
    EXPECT_EQ(Attack(200), 1);
    ASSERT_EQ(Runs().size(), 1u);
    int x = 0, y = 0;
    m.GetMpsPos(&x, &y);
    // The run goes to the target's own map position, not to a point at the edge of the skill's
    // reach.
    EXPECT_EQ(Runs()[0], "SendClientCmdRun " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_TRUE(Casts().empty());
    // Approach range cuts the reach: skill 10 reaches 400, the approach 150.
    Learn(ATTACK_1);
    brain.m_Set.m_nAttackSkill[0] = ATTACK_1;
    brain.m_Set.m_bApproach = 1;
    // The smaller of reach and approach range decides. At 150 the target 300 away is too far in
    // spite of the reach of 400, so no cast goes out; at 350 it is near enough and the cast is
    // sent.
    brain.m_Set.m_nApproachRange = 150;
    world.SetFrame(20);
    EXPECT_EQ(Attack(200), 1);
    EXPECT_TRUE(Casts().empty());
    brain.m_Set.m_nApproachRange = 350;
    EXPECT_EQ(Attack(200), 1);
    EXPECT_EQ(Casts().size(), 1u);
}

TEST_F(FightTest, DismountsForAnOnFootSkill) {
    Hostile(200, 100, 0);
    Learn(ATTACK_1);
    brain.m_Set.m_nAttackSkill[0] = ATTACK_1;
    // Marks the skill as one that cannot be used on horseback. Both orders below are given while
    // mounted, so the dismount option is what separates no ride command from one.
    g_SkillManager.InstanceSkill(ATTACK_1, 1)->m_nHorseLimited = 1;
    MyNpc().m_RideHorse = 1;
    Attack(200);
    EXPECT_TRUE(world.Named("SendClientCmdRide").empty()); // the option is off
    brain.m_Set.m_bAutoDismount = 1;
    Attack(200);
    EXPECT_EQ(world.Named("SendClientCmdRide").size(), 1u);
}

// ---- support

TEST_F(FightTest, AurasTakeTurnsAndTheRememberedOneGoesOff) {
    Ready();
    for (int id : {AURA_1, AURA_2, AURA_3})
        Learn(id);
    brain.m_Set.m_nSupportSkill[0] = AURA_1;
    brain.m_Set.m_nSupportSkill[1] = AURA_2;
    brain.m_Set.m_nSupportSkill[2] = AURA_3;
    // Starting with the third aura on shows that the turns begin at the first slot, whatever was
    // running before.
    MyNpc().m_AuraSkill = AURA_3; // on before the brain switched any
    std::vector<int> on;
    for (int i = 0; i < 3; ++i) {
        // The clock moves by just over a second before each tick, and each of these ticks switches
        // one aura.
        Advance(1001);
        brain.Active();
        on.push_back(MyNpc().m_AuraSkill);
    }
    EXPECT_EQ(on, (std::vector<int>{AURA_1, AURA_2, AURA_3}));
    EXPECT_EQ(brain.m_nAuraSkill, AURA_3);
    // With no support skill set, the check reports no cast, yet it still switches off the aura the
    // brain remembers and forgets it.
    brain.m_Set.m_nSupportSkill[0] = brain.m_Set.m_nSupportSkill[1] = brain.m_Set.m_nSupportSkill[2] = 0;
    EXPECT_EQ(brain.CheckSupportAuraSkill(), 0);
    EXPECT_EQ(MyNpc().m_AuraSkill, 0);
    EXPECT_EQ(brain.m_nAuraSkill, 0);
}

TEST_F(FightTest, SupportSkillsAndHeals) {
    // Support casts and heals in this table are aimed at the player's own NPC, by its server id.
    const int nMe = static_cast<int>(MyNpc().m_dwID);
    struct Case {
        const char *name;
        std::vector<int> learnt;
        int nSupport;
        int nLife;
        int nCast; // 0 none
    } cases[] = {
        {"support skill", {SUPPORT}, SUPPORT, 100, SUPPORT},
        {"716 without an adverse state",
         {KPlayerAIBrain::SKILL_CLEANSE_716},
         KPlayerAIBrain::SKILL_CLEANSE_716,
         100,
         0},
        {"heal 1234 first",
         {KPlayerAIBrain::SKILL_HEAL_93, KPlayerAIBrain::SKILL_HEAL_1234},
         0,
         40,
         KPlayerAIBrain::SKILL_HEAL_1234},
        {"else heal 93", {KPlayerAIBrain::SKILL_HEAL_93}, 0, 40, KPlayerAIBrain::SKILL_HEAL_93},
        {"life above the heal level", {KPlayerAIBrain::SKILL_HEAL_93}, 0, 60, 0},
    };
    brain.m_Set.m_bHealSelf = 1;
    // Life is out of 100 below, so 40 calls for a heal and 60 does not. The cases with life 100
    // keep heals out of the way of the support skill.
    brain.m_Set.m_nHealSelfLife = 50;
    for (const Case &c : cases) {
        // Skill 1234 is learnt after 93 in its case and still goes first, so the order of learning
        // plays no part.
        MyNpc().m_SkillList.Clear();
        for (int id : c.learnt)
            Learn(id);
        brain.m_Set.m_nSupportSkill[0] = c.nSupport;
        MyNpc().m_CurrentLife = c.nLife;
        MyNpc().m_CurrentLifeMax = 100;
        MyNpc().m_Command = do_stand;
        ClearSent();
        EXPECT_EQ(brain.CheckSupportSkill(), c.nCast ? 1 : 0) << c.name;
        const auto casts = ParseCasts(Casts());
        ASSERT_EQ(casts.size(), c.nCast ? 1u : 0u) << c.name;
        if (c.nCast) {
            EXPECT_EQ(casts[0].nWord, g_MakeSkillWord(c.nCast, 0)) << c.name;
            EXPECT_EQ(casts[0].nTarget, nMe) << c.name;
        }
    }
}

TEST_F(FightTest, ManualCastFindsTheNearestHostile) {
    KNpc &far = Hostile(200, 600, 0);
    Learn(ATTACK_1); // reach 400
    MyNpc().SetActiveSkill(ATTACK_1);
    // The hostile is 600 away and the reach is 400: it gets locked and the manual attack starts,
    // but nothing is cast yet.
    brain.AIUseSkill(ATTACK_1);
    EXPECT_EQ(MyNpc().m_LockedNpc, 200);
    EXPECT_EQ(brain.m_bManualAttack, 1);
    EXPECT_TRUE(Casts().empty()); // out of range: the NPC walks up by itself
    KNpc &near = Hostile(201, 300, 0);
    // The skill list hands a cast without an aim to the brain.
    MyNpc().m_SkillList.m_nNpcIndex = ME;
    // The new hostile at 300 replaces the lock on 200 and is within the reach of 400, so this time
    // the cast goes out at once.
    EXPECT_EQ(MyNpc().m_SkillList.UseSkill(0, 0, 0), 1);
    EXPECT_EQ(MyNpc().m_LockedNpc, 201);
    const auto casts = ParseCasts(Casts());
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].nTarget, static_cast<int>(near.m_dwID));
    (void)far;
    // Nothing while trading.
    MyNpc().m_LockedNpc = 0;
    // A stall name that is not empty marks the NPC as trading. The lock was cleared first, so a
    // zero afterwards means that no target was looked for.
    MyNpc().m_StallName[0] = 'x';
    brain.AIUseSkill(ATTACK_1);
    EXPECT_EQ(MyNpc().m_LockedNpc, 0);
    MyNpc().m_StallName[0] = 0;
}

TEST_F(FightTest, TalkToTheNearestDialogNpcOfThatName) {
    KNpc &a = world.AddNpc(200, 3, 0, X + 500, Y);
    testsupport::NpcBuilder(a).Name("Ong Chu");
    KNpc &b = world.AddNpc(201, 3, 0, X + 300, Y);
    testsupport::NpcBuilder(b).Name("Khac");
    KNpc &c = world.AddNpc(202, 3, 0, X + 900, Y);
    testsupport::NpcBuilder(c).Name("Ong Chu");
    // Of the two NPCs with this name the one at 500 wins over the one at 900. The other at 300 is
    // nearer but has a different name.
    brain.FindDialogerNear("Ong Chu");
    EXPECT_EQ(MyNpc().m_LockedNpc, 200);
    MyNpc().m_LockedNpc = 0;
    brain.FindDialogerNear("Nobody");
    EXPECT_EQ(MyNpc().m_LockedNpc, 0);
    // By template within a distance.
    a.m_TemplateIndex = 625;
    // The NPC is 500 away: a limit of 128 misses it, 600 finds it, and 0 means no limit. This form
    // returns the slot, where the form by name sets the lock.
    EXPECT_EQ(brain.FindDialogerNear(625, 128), 0);
    EXPECT_EQ(brain.FindDialogerNear(625, 600), 200);
    EXPECT_EQ(brain.FindDialogerNear(625, 0), 200);
}

} // namespace
