#include <gtest/gtest.h>

#include "core/npc/skill_list.h"
#include "core/world/client_callback.h"
#include "support/core_pools.h"
#include "skill_fixture.h"

namespace {

using testsupport::SkillRow;

SkillRow Skill(int nId, int nAttrib) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", "0"}, {"Attrib", std::to_string(nAttrib)}};
}

class SkillChangeCounter final : public IClientCallback {
public:
    SkillChangeCounter() { l_pDataChangedNotifyFunc = this; }
    ~SkillChangeCounter() { l_pDataChangedNotifyFunc = nullptr; }
    SkillChangeCounter(const SkillChangeCounter &) = delete;
    SkillChangeCounter &operator=(const SkillChangeCounter &) = delete;
    void CoreDataChanged(unsigned int uId, uintptr_t, intptr_t) override { count += uId == CORE_NOTIFY_SUB_SKILL_CHANGED; }
    int count = 0;
};

class SkillSlots : public SkillTableTest {
protected:
    void SetUp() override {
        ASSERT_EQ(Load({Skill(30, 3), Skill(31, 1), Skill(32, 3), Skill(40, 3)}), 1);
        m_List.m_nAllSkillV = 1;
    }
    coretest::Pools m_Pools;
    KSkillList m_List;
};

TEST_F(SkillSlots, AddTakesTheAllSkillsLevelForCountingSkills) {
    ASSERT_EQ(m_List.Add(30, 2, 5, 100, 0), 1);
    EXPECT_EQ(m_List.GetLevel(1), 2);
    EXPECT_EQ(m_List.GetAddLevel(1), 1);
    EXPECT_EQ(m_List.GetCurrentLevel(1), 3);
    EXPECT_EQ(m_List.GetAddLevel(m_List.Add(31, 2, 0, 0, 0)), 0);
    EXPECT_EQ(m_List.GetAddLevel(m_List.Add(32, 2, 0, 0, 1)), 0);

    // A lower level keeps the level but takes the experience.
    EXPECT_EQ(m_List.Add(30, 1, 7, 200, 0), 1);
    EXPECT_EQ(m_List.GetLevel(1), 2);
    EXPECT_EQ(m_List.GetExp(1), 7);
    EXPECT_EQ(m_List.GetNextExp(1), 200);
    EXPECT_EQ(m_List.Add(30, 0, 9, 300, 0), 1);
    EXPECT_EQ(m_List.GetExp(1), 9);
    EXPECT_EQ(m_List.Add(30, 4, 0, 0, 0), 1);
    EXPECT_EQ(m_List.GetLevel(1), 4);
    EXPECT_EQ(m_List.GetCurrentLevel(1), 5);

    EXPECT_EQ(m_List.Add(0, 1, 0, 0, 0), 0);
    EXPECT_EQ(m_List.Add(30, -1, 0, 0, 0), 0);
    EXPECT_EQ(m_List.Add(2501, 1, 0, 0, 0), 0);
    for (int id = 100; m_List.FindFree(); ++id)
        ASSERT_GT(m_List.Add(id, 0, 0, 0, 0), 0);
    EXPECT_EQ(m_List.Add(99, 1, 0, 0, 0), 0);
}

TEST_F(SkillSlots, IncreaseAndSetLevel) {
    const int s = m_List.Add(30, 3, 5, 100, 0);
    const int t = m_List.Add(32, 2, 0, 0, 1);
    EXPECT_EQ(m_List.IncreaseLevel(t, 1), 0);
    EXPECT_EQ(m_List.IncreaseLevel(s, 0), 0);
    EXPECT_EQ(m_List.IncreaseLevel(s, 2), 1);
    EXPECT_EQ(m_List.GetLevel(s), 5);
    EXPECT_EQ(m_List.GetCurrentLevel(s), 6);
    EXPECT_EQ(m_List.GetExp(s), 0);
    EXPECT_EQ(m_List.GetNextExp(s), 0);

    // The server may lower a level.
    EXPECT_EQ(m_List.SetLevel(s, 3), 1);
    EXPECT_EQ(m_List.GetLevel(s), 3);
    EXPECT_EQ(m_List.GetCurrentLevel(s), 4);
    EXPECT_EQ(m_List.SetLevel(s, 3), 1);
    EXPECT_EQ(m_List.SetLevel(s, 64), 0);
    EXPECT_EQ(m_List.SetLevel(t, 2), 0);
    EXPECT_EQ(m_List.GetLevel(s), 3);

    const int nAdded = m_List.SetSkillLevel(40, 2);
    EXPECT_EQ(nAdded, m_List.FindSame(40));
    EXPECT_EQ(m_List.GetLevel(nAdded), 2);

    for (int bad : {0, 50, -1}) {
        EXPECT_EQ(m_List.IncreaseLevel(bad, 1), 0);
        EXPECT_EQ(m_List.SetLevel(bad, 1), 0);
        EXPECT_EQ(m_List.SetNextExp(bad, 1), 0);
        EXPECT_EQ(m_List.GetLevel(bad), 0);
        EXPECT_EQ(m_List.GetCurrentLevel(bad), 0);
    }
}

TEST_F(SkillSlots, Cooldowns) {
    SkillChangeCounter changes;
    SubWorld[0].m_dwCurrentTime = 1000;
    const int a = m_List.Add(30, 1, 0, 0, 0), b = m_List.Add(31, 1, 0, 0, 0), c = m_List.Add(40, 1, 0, 0, 0);
    m_List.m_Skills[b].NextCastTime = 1200;
    m_List.m_Skills[c].NextCastTime = 1500;
    m_List.ClearAllCDExcept();
    EXPECT_EQ(m_List.GetNextCastTime(a), 0u);
    EXPECT_EQ(m_List.GetNextCastTime(b), 1000u);
    EXPECT_EQ(m_List.GetNextCastTime(c), 1000u);
    EXPECT_EQ(changes.count, 2);
    m_List.ClearCDTime(b);
    EXPECT_EQ(m_List.GetNextCastTime(b), 0u);
    EXPECT_EQ(changes.count, 3);
    m_List.ClearCDTime(0);
    m_List.ClearCDTime(50);
    EXPECT_EQ(changes.count, 3);
}

} // namespace
