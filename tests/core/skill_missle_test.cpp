// A cast of a missile skill over the missile world: the skill fills a live missile from the
// last template (649), the missile flies, hits or runs out of life, and its event skill casts
// again at the missile's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_init.h"
#include "support/missile_world.h"
#include "support/skill_table_writer.h"

namespace {

using testsupport::MissileWorld;

enum { TEMPLATE = 649, EVENT_TEMPLATE = 648, SKILL = 10, COLLIDE_SKILL = 20, VANISH_SKILL = 21 };

class SkillMissleFlight : public ::testing::Test {
protected:
    SkillMissleFlight() {
        w.PlaceNpc(1, LX(), LY(), 0, 1);
        // Flies straight along +x, 10 units up, 8 units a frame for 12 frames, ends at a hit.
        w.SetTemplate(TEMPLATE, {{"MoveKind", "1"},
                                 {"Speed", "8"},
                                 {"LifeTime", "12"},
                                 {"MissleHeight", "10"},
                                 {"CollidRange", "1"},
                                 {"ColVanish", "1"}});
        w.SetTemplate(EVENT_TEMPLATE, {{"LifeTime", "5"}, {"MissleHeight", "10"}});
        auto Row = [](int nId, int nTemplate, testsupport::SkillRow extra) {
            testsupport::SkillRow row = {{"SkillId", std::to_string(nId)}, {"SkillStyle", "0"},
                                         {"BaseSkill", "1"},                {"ChildSkillId", std::to_string(nTemplate)},
                                         {"ChildSkillNum", "1"},            {"TargetEnemy", "1"}};
            row.insert(row.end(), extra.begin(), extra.end());
            return row;
        };
        EXPECT_TRUE(testsupport::WriteSkillTable(
            w.dir.path(), {Row(SKILL, TEMPLATE,
                               {{"MisslesForm", "1"}, {"ByMissle", "1"}, {"CollideEvent", "1"},
                                {"CollidSkillId", std::to_string(COLLIDE_SKILL)}, {"VanishedEvent", "1"},
                                {"VanishedSkillId", std::to_string(VANISH_SKILL)}, {"EventSkillLevel", "1"}}),
                           Row(COLLIDE_SKILL, EVENT_TEMPLATE, {{"MisslesForm", "4"}}),
                           Row(VANISH_SKILL, EVENT_TEMPLATE, {{"MisslesForm", "4"}})}));
        EXPECT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        EXPECT_EQ(g_SkillManager.Init(), 1);
    }
    ~SkillMissleFlight() override {
        for (int i = 1; i < MAX_MISSLE; ++i)
            if (MissleSet.IsUsed(i))
                Missle[i].Remove();
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
    }
    // The launcher stands at cell (5, 10) of the centre region.
    static int LX(int dx = 0) { return MissileWorld::MapX(0, 5, 16) + dx; }
    static int LY() { return MissileWorld::MapY(0, 10, 16); }

    // Casts the skill toward (x, y) and runs the first missile until it vanishes or 40 frames
    // pass; the x it reached on each frame.
    std::vector<int> CastAndFly(int x, int y) {
        const KSkill *pSkill = g_SkillManager.InstanceSkill(SKILL, 1);
        EXPECT_NE(pSkill, nullptr);
        if (!pSkill || pSkill->Cast(1, x, y, 0, SKILL_LAUNCHER_NPC) != 1)
            return {};
        EXPECT_TRUE(MissleSet.IsUsed(1));
        KMissle &m = Missle[1];
        EXPECT_EQ(m.m_nTemplateId, TEMPLATE);
        EXPECT_EQ(m.m_nSkillId, SKILL);
        EXPECT_EQ(m.m_nSpeed, 8);
        std::vector<int> xs;
        for (int k = 0; k < 40 && m.m_eMissleStatus != MISSLE_STATUS_VANISH && MissleSet.IsUsed(1); ++k) {
            w.Frame(m);
            xs.push_back(MissileWorld::Pos(m).first);
        }
        EXPECT_NE(m.m_eMissleStatus, MISSLE_STATUS_FLY) << "the flight ended";
        return xs;
    }
    // The live missiles other than the first, as (skill, x).
    static std::vector<std::pair<int, int>> EventMissles() {
        std::vector<std::pair<int, int>> out;
        for (int i = 2; i < MAX_MISSLE; ++i)
            if (MissleSet.IsUsed(i))
                out.push_back({Missle[i].m_nSkillId, MissileWorld::Pos(Missle[i]).first});
        return out;
    }
    static bool Flew(const std::vector<int> &xs) {
        for (size_t i = 1; i < xs.size(); ++i)
            if (xs[i] < xs[i - 1])
                return false;
        return xs.size() >= 2 && xs.back() > LX();
    }

    MissileWorld w;
};

TEST_F(SkillMissleFlight, HitRaisesTheCollideEvent) {
    w.PlaceNpc(2, LX(64), LY());
    const std::vector<int> xs = CastAndFly(LX(200), LY());
    EXPECT_TRUE(Flew(xs));
    ASSERT_FALSE(xs.empty());
    EXPECT_LE(xs.back(), LX(64 + 32)) << "stopped at the enemy";
    const auto ev = w.Events();
    ASSERT_GE(ev.size(), 1u);
    EXPECT_EQ(ev[0].rfind("KSkill::Collidsion 10 1 1 ", 0), 0u) << ev[0];
    const auto made = EventMissles();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0].first, COLLIDE_SKILL);
    EXPECT_EQ(made[0].second, xs.back()) << "cast at the missile";
    EXPECT_EQ(Missle[2].m_nTemplateId, EVENT_TEMPLATE);
}

TEST_F(SkillMissleFlight, LifeEndRaisesTheVanishEvent) {
    const std::vector<int> xs = CastAndFly(LX(200), LY());
    EXPECT_TRUE(Flew(xs));
    const auto ev = w.Events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].rfind("KSkill::Vanish 10 1 1 ", 0), 0u) << ev[0];
    const auto made = EventMissles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].first, VANISH_SKILL);
    EXPECT_EQ(made[0].second, xs.back());
}

} // namespace
