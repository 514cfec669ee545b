/*
 * Drives m_SkillList.UseSkill with a tap at one fixed screen point and checks what the tap leaves
 * behind. A test calls Skill to write, load and learn skill 11, then Under if an NPC should stand
 * there, then Use, which resets the command state and makes the call. The outcome is read back as
 * a do_skill command on the player's NPC, a skill id noted by the brain, or a message in the
 * notes. The skill tables and the automatic play are globals, so the destructor empties the first
 * and unhooks the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc_set.h"
#include "core/npc/skill_manager.h"
#include "core/world/auto_play.h"
#include "core/world/core_init.h"
#include "support/npc_builder.h"
#include "support/npc_world.h"
#include "support/skill_table_writer.h"

namespace {

using Calls = std::vector<std::string>;
using testsupport::NpcBuilder;
using testsupport::SkillRow;

// The player's tap on a skill: the player stands far below the tap, one NPC is under it.
class SkillUse : public ::testing::Test {
protected:
    enum { OX = testsupport::NpcWorld::CENTRE_X * 512, OY = testsupport::NpcWorld::CENTRE_Y * 1024 };
    // Map y runs at twice the screen y. With the view origin at (OX, OY / 2), the tap at (100, 50)
    // lands on x = OX + 100 and y = (OY / 2 + 50) * 2 = OY + 100, so TAP and MAP have to change
    // together.
    enum { TAP_X = 100, TAP_Y = 50, MAP_X = OX + 100, MAP_Y = OY + 100 };

    SkillUse() {
        g_SetAutoPlay(&m_Brain);
        w.World().m_nViewOriginX = OX;
        w.World().m_nViewOriginY = OY / 2;
        // 200 across and 350 down from the tapped map point, about 403 in a straight line, which
        // is inside the default radius of 500.
        KNpc &me = w.AddPlayer(OX + 300, OY + 450);
        NpcBuilder(me).Kind(1).Camp(1).Fight().Level(50);
        me.m_SkillList.m_nNpcIndex = me.m_Index;
        // Cooldowns are held against this clock: a NextCastTime of 1100 is still ahead of it, 0 is
        // past.
        SubWorld[0].m_dwCurrentTime = 1000;
    }
    ~SkillUse() override {
        // m_Brain is a member and is destroyed right after this body, so the global pointer to it
        // has to go first.
        g_SetAutoPlay(nullptr);
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
    }

    // Skill 11 (a free-aim skill) with the targets named, attack radius 500, learned and active.
    void Skill(const SkillRow &targets, int nRadius = 500) {
        SkillRow row = {
            {"SkillId", "11"}, {"SkillStyle", "0"}, {"Attrib", "3"}, {"CostValue", "7"}, {"SkillCostType", "1"}};
        // The caller's columns follow the shared ones, so a test can pass IsAura or TargetOnly
        // here as well as target kinds.
        row.insert(row.end(), targets.begin(), targets.end());
        row.push_back({"LvlSetting1", "skill_attackradius"});
        row.push_back({"LvlData1", std::to_string(nRadius)});
        ASSERT_TRUE(testsupport::WriteSkillTable(w.dir.path(), {row}));
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        ASSERT_EQ(g_SkillManager.Init(), 1);
        // The id 11 has to agree in four places: the row, this learned entry, the active skill and
        // the word built by Cast.
        ASSERT_GT(Me().m_SkillList.Add(11, 1, 0, 0, 0), 0);
        Me().m_ActiveSkill = 11;
    }
    // An NPC under the tap (kind 0: camp 2 is an enemy of the fighting player, camp 1 an ally),
    // also named as the pick of the player's selection for that mask.
    int Under(int nCamp, int nMask) {
        // The NPC ends up 200 across and 310 down from the player, about 369 away: within a radius
        // of 500, beyond one of 300.
        const int n = NpcSet.Add(1, 0, MAP_X, MAP_Y + 40, 0);
        NpcBuilder(Npc[n]).Camp(nCamp);
        EXPECT_EQ(NpcSet.SearchNpcAt(TAP_X, TAP_Y, nMask, 40), n);
        w.rec.Set("KPlayer::FindSelectNpc " + std::to_string(TAP_X) + " " + std::to_string(TAP_Y) + " " +
                      std::to_string(nMask),
                  n);
        return n;
    }
    int Use(int nMode) {
        Me().m_Command = do_none;
        // 77 is a marker: a tap that clears the follow target leaves 0, one that is refused early
        // leaves 77.
        Me().m_FollowNpc = 77;
        Player[CLIENT_PLAYER_INDEX].m_nSelectedNpc = 0;
        w.rec.calls.clear();
        return Me().m_SkillList.UseSkill(TAP_X, TAP_Y, nMode);
    }
    // The skill command the tap queued: the skill word (bit 30 when aimed), x and y.
    static std::string Cast(int x, int y, int aimed) {
        // With the bit set, 11 becomes 1073741835. A cast at an NPC carries x = -1 and the NPC's
        // index as y.
        return std::to_string(aimed ? (11 | 0x40000000) : 11) + " " + std::to_string(x) + " " + std::to_string(y);
    }
    static Calls Casts() {
        const KNpc &me = Me();
        if (me.m_Command != do_skill)
            return {};
        return {std::to_string(me.m_CommandParam1) + " " + std::to_string(me.m_CommandParam2) + " " +
                std::to_string(me.m_CommandParam3)};
    }
    static KNpc &Me() { return Npc[testsupport::NpcWorld::PLAYER_NPC]; }

    testsupport::NpcWorld w;
    KAutoPlayMarks m_Brain;
};

TEST_F(SkillUse, RefusedWhileTrading) {
    Skill({{"TargetEnemy", "1"}});
    Player[CLIENT_PLAYER_INDEX].m_cMenuState.SetState(3);
    EXPECT_EQ(Use(-1), 0);
    EXPECT_EQ(Casts(), Calls{});
    EXPECT_EQ(w.rec.calls, Calls{}) << "nothing at all happens";
}

TEST_F(SkillUse, NeedsAnActiveSkillThatIsNoAura) {
    Skill({{"TargetEnemy", "1"}, {"IsAura", "1"}});
    EXPECT_EQ(Use(-1), 0);
    // The fixture teaches skill 11 only, so 31 is an active id without a learned entry from Skill.
    Me().m_ActiveSkill = 31;
    EXPECT_EQ(Use(-1), 0);
    EXPECT_TRUE(Casts().empty());
    EXPECT_EQ(Me().m_FollowNpc, 77) << "nothing cleared";
}

TEST_F(SkillUse, CooldownAndCostClearTheTargets) {
    Skill({{"TargetEnemy", "1"}});
    Me().m_SkillList.m_Skills[Me().m_SkillList.FindSame(11)].NextCastTime = 1100;
    EXPECT_EQ(Use(-1), 0);
    EXPECT_EQ(Me().m_FollowNpc, 0);
    EXPECT_EQ(w.notes.messages.size(), 1u) << "the cooldown text";
    Me().m_SkillList.m_Skills[Me().m_SkillList.FindSame(11)].NextCastTime = 0;
    Me().m_CurrentStamina = 6; // the cost is 7 stamina
    Player[CLIENT_PLAYER_INDEX].m_nSelectedNpc = 5;
    EXPECT_EQ(Use(-1), 0);
    EXPECT_EQ(Me().m_FollowNpc, 0);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nSelectedNpc, 0);
    // Use does not empty the notes, so the cooldown text is still at index 0 and the stamina text
    // follows at 1.
    ASSERT_EQ(w.notes.messages.size(), 2u);
    EXPECT_EQ(w.notes.messages[1], utf2tcvn("Thể lực không đủ!", 0) + "|0/0/1");
    EXPECT_TRUE(Casts().empty());
}

TEST_F(SkillUse, AimedAtAnEnemy) {
    Skill({{"TargetEnemy", "1"}});
    const int enemy = Under(2, relation_enemy);
    EXPECT_EQ(Use(-1), 1);
    EXPECT_EQ(Casts(), Calls{Cast(-1, enemy, 1)});
    EXPECT_EQ(Me().m_FollowNpc, 0);
}

TEST_F(SkillUse, EnemyBeyondTheAttackRadius) {
    Skill({{"TargetEnemy", "1"}}, 300);
    Under(2, relation_enemy);
    EXPECT_EQ(Use(-1), 0);
    EXPECT_TRUE(Casts().empty());
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nSelectedNpc, 0);
    ASSERT_EQ(w.notes.messages.size(), 1u);
    EXPECT_EQ(w.notes.messages[0], utf2tcvn("Bạn đứng cách tiêu điểm quá xa, trước mắt sử dụng võ công này sẽ "
                                            "không đủ hiệu nghiệm",
                                            1) +
                                       "|0/0/0");
}

// An enemy skill without TargetOnly needs no NPC: the tapped map point itself goes out as x and y.
TEST_F(SkillUse, NothingUnderThePointCastsAtTheMapPoint) {
    Skill({{"TargetEnemy", "1"}});
    EXPECT_EQ(Use(-1), 1);
    EXPECT_EQ(Casts(), Calls{Cast(MAP_X, MAP_Y, 1)});
    EXPECT_EQ(Me().m_FollowNpc, 0);
}

// In mode 0 an enemy skill queues no command, even with an enemy under the tap; its id goes to the
// brain.
TEST_F(SkillUse, AutomaticEnemySkillGoesToTheAutomaticPlay) {
    Skill({{"TargetEnemy", "1"}});
    Under(2, relation_enemy);
    EXPECT_EQ(Use(0), 1);
    EXPECT_EQ(m_Brain.m_AIUseSkills, std::vector<int>{11});
    EXPECT_TRUE(Casts().empty());
}

// In the same mode 0 an ally skill is cast at once, and without the aimed bit, so the skill word
// is plain 11.
TEST_F(SkillUse, AutomaticAllySkillPicksTheAlly) {
    Skill({{"TargetAlly", "1"}});
    const int ally = Under(1, relation_ally);
    EXPECT_EQ(Use(0), 1);
    EXPECT_EQ(Casts(), Calls{Cast(-1, ally, 0)});
    EXPECT_TRUE(m_Brain.m_AIUseSkills.empty());
}

TEST_F(SkillUse, AllyAndEnemySkillFallsBackToTheEnemy) {
    Skill({{"TargetEnemy", "1"}, {"TargetAlly", "1"}});
    const int enemy = Under(2, relation_enemy);
    // Proves that the ally search finds nothing here, so the target below comes from the enemy
    // search.
    EXPECT_EQ(NpcSet.SearchNpcAt(TAP_X, TAP_Y, relation_ally, 40), 0);
    EXPECT_EQ(Use(-1), 1);
    EXPECT_EQ(Casts(), Calls{Cast(-1, enemy, 1)});
}

TEST_F(SkillUse, SelfAndTargetOnlySkills) {
    Skill({{"TargetSelf", "1"}});
    EXPECT_EQ(Use(-1), 1);
    EXPECT_EQ(Casts(), Calls{Cast(-1, Me().m_Index, 1)});

    // A second Skill call rewrites and reloads the table. TargetOnly turns a tap on empty ground,
    // which would otherwise be cast at the map point, into a refusal.
    Skill({{"TargetEnemy", "1"}, {"TargetOnly", "1"}});
    Player[CLIENT_PLAYER_INDEX].m_nSelectedNpc = 5;
    EXPECT_EQ(Use(-1), 0);
    EXPECT_TRUE(Casts().empty());
    EXPECT_EQ(Me().m_FollowNpc, 0);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nSelectedNpc, 0);
}

} // namespace
