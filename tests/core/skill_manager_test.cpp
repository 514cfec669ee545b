/*
 * Exercises the skill registry, which indexes the loaded table by skill id and creates skill
 * objects on demand for an id and level. Tests write a table, load it and run Init through the
 * fixture, then check row entries, cached instances and the links between auras and their child
 * skills. The registry and table are globals, so a new Init has to discard everything built from
 * the previous table, and skill pointers are valid only until then.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skill_fixture.h"

namespace {

using testsupport::SkillRow;
using testsupport::SkillRows;

// Leaves out MaxLevel and the aura columns, so tests that use it also cover the defaults for
// absent values.
SkillRow Row(int nId, const std::string &style = "0") {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", style}};
}

using SkillRegistry = SkillTableTest;

TEST_F(SkillRegistry, TableWithOnlyItsHeaderIsRefused) {
    // Written by hand instead of through Load, because the table must hold no skill row while the
    // file itself still loads successfully.
    std::string header = testsupport::TabText({{"SkillId", "SkillStyle", "MaxLevel"}});
    ASSERT_TRUE(testsupport::WriteFile(m_Data.root() + "/settings/Skills.txt", header));
    ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
    EXPECT_EQ(g_SkillManager.Init(), 0);
    EXPECT_EQ(g_SkillManager.InstanceSkill(10, 1), nullptr);
    g_OrdinSkillsSetting.Clear();
    EXPECT_EQ(g_SkillManager.Init(), 0) << "no table at all";
}

// Checks what Init records per id. The header is row 1, so the first skill sits in row 2, and
// rejected rows still take up a number: 16 is the sixth skill row and gets 7.
TEST_F(SkillRegistry, RowEntries) {
    SkillRow maxNeg = Row(11);
    maxNeg.push_back({"MaxLevel", "-3"});
    SkillRow max40 = Row(13);
    max40.push_back({"MaxLevel", "40"});
    SkillRow noId = {{"SkillStyle", "0"}};
    SkillRow emptyStyle = {{"SkillId", "15"}, {"SkillStyle", ""}};
    ASSERT_EQ(Load({Row(10), maxNeg, max40, Row(14, "-1"), emptyStyle, Row(16, "4"), Row(0), Row(-5), Row(2501), noId}),
              1);
    struct {
        int id, row, style, max;
    } cases[] = {
        {10, 2, 0, 20}, {11, 3, 0, 0}, {13, 4, 0, 40}, {14, 0, -1, 0}, {15, 0, -1, 0}, {16, 7, 4, 20},
    };
    for (auto &c : cases) {
        const KSkillRowInfo *p = g_SkillManager.GetRowInfo(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nRow, c.row) << c.id;
        EXPECT_EQ(p->nStyle, c.style) << c.id;
        EXPECT_EQ(p->nMaxLevel, c.max) << c.id;
        EXPECT_EQ(p->nFirstLevel, 0) << c.id;
    }
    int filled = 0;
    for (int id = 1; id <= MAX_SKILL; ++id)
        filled += g_SkillManager.GetRowInfo(id)->nRow != 0;
    // The four are 10, 11, 13 and 16.
    EXPECT_EQ(filled, 4) << "ids 0, -5, 2501 and a missing id fill nothing";
    EXPECT_EQ(g_SkillManager.GetRowInfo(0), nullptr);
    EXPECT_EQ(g_SkillManager.GetRowInfo(2501), nullptr);

    // Skill 16 has a recorded row, but its style 4 yields no object; 14 and 15 have no row at all.
    // Both ends of the level range are tried.
    for (int id : {14, 15, 16})
        for (int level : {1, 63})
            EXPECT_EQ(g_SkillManager.InstanceSkill(id, level), nullptr) << id << " " << level;
}

TEST_F(SkillRegistry, LaterRowWins) {
    SkillRow a = Row(12, "0");
    a.insert(a.begin(), {"SkillName", "A"});
    SkillRow b = Row(12, "1");
    b.insert(b.begin(), {"SkillName", "B"});
    // Both rows carry id 12, in rows 2 and 3; the entry ends up pointing at row 3.
    ASSERT_EQ(Load({a, b}), 1);
    KSkill *p = g_SkillManager.InstanceSkill(12, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->m_szName, "B");
    EXPECT_EQ(p->m_eSkillStyle, 1);
    EXPECT_EQ(g_SkillManager.GetRowInfo(12)->nRow, 3);
}

TEST_F(SkillRegistry, InstancesByIdAndLevel) {
    ASSERT_EQ(Load({Row(10), Row(2500), Row(1)}), 1);
    // Valid levels are 1 to 63 and valid ids 1 to 2500. Id 3 is in range but has no row, so it
    // gives null as well.
    for (auto pair : std::vector<std::pair<int, int>>{{10, 0}, {10, 64}, {10, -1}, {2501, 1}, {0, 1}, {-1, 1}, {3, 1}})
        EXPECT_EQ(g_SkillManager.InstanceSkill(pair.first, pair.second), nullptr) << pair.first << " " << pair.second;

    KSkill *p = g_SkillManager.InstanceSkill(10, 3);
    ASSERT_NE(p, nullptr);
    // A repeated request returns the cached object. The cache is indexed from zero in both
    // directions, so id 10 at level 3 is found at [9][2].
    EXPECT_EQ(g_SkillManager.InstanceSkill(10, 3), p);
    EXPECT_EQ(g_SkillManager.m_pOrdinSkill[9][2], p);
    EXPECT_EQ(p->m_ulLevel, 3);
    EXPECT_EQ(p->m_nId, 10);
    EXPECT_EQ(g_SkillManager.GetRowInfo(10)->nFirstLevel, 3);

    KSkill *q = g_SkillManager.InstanceSkill(10, 7);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(q->m_ulLevel, 7);
    EXPECT_EQ(g_SkillManager.GetRowInfo(10)->nFirstLevel, 3) << "the first level stays the first";

    // The highest id and level together reach the last cell of the cache.
    KSkill *last = g_SkillManager.InstanceSkill(2500, 63);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_nId, 2500);
    EXPECT_EQ(last->m_ulLevel, 63);
    EXPECT_NE(g_SkillManager.InstanceSkill(1, 1), nullptr);
}

// A second Init frees what the first table made (the sanitizer run checks) and answers from the
// second table only, auras included.
TEST_F(SkillRegistry, SecondInitStartsClean) {
    SkillRow first = {
        {"SkillId", "10"}, {"SkillStyle", "0"}, {"SkillName", "first"}, {"IsAura", "0"}, {"ChildSkillId", "0"}};
    SkillRow aura1 = {{"SkillId", "1"}, {"SkillStyle", "0"}, {"IsAura", "1"}, {"ChildSkillId", "2"}};
    ASSERT_EQ(Load({first, aura1, Row(2)}), 1);
    // Creates each level of skill 10, so the next Init has a full set of objects to free. Their
    // pointers are not kept, as they would dangle afterwards.
    for (int level = 1; level <= 63; ++level)
        ASSERT_NE(g_SkillManager.InstanceSkill(10, level), nullptr);
    EXPECT_STREQ(g_SkillManager.InstanceSkill(10, 1)->m_szName, "first");
    EXPECT_TRUE(g_SkillManager.IsAuraChildSkill(2));
    EXPECT_EQ(g_SkillManager.GetAuraParentSkill(2), 1);

    SkillRow aura5 = {{"SkillId", "5"}, {"SkillStyle", "0"}, {"IsAura", "1"}, {"ChildSkillId", "3"}};
    SkillRow second = {{"SkillId", "10"}, {"SkillStyle", "1"}, {"SkillName", "second"}};
    ASSERT_EQ(Load({aura5, Row(3), second}), 1);
    EXPECT_EQ(g_SkillManager.GetRowInfo(1)->nRow, 0);
    // No instance of the new skill 10 exists yet, so its first level is back to 0 although the old
    // table's was used.
    EXPECT_EQ(g_SkillManager.GetRowInfo(10)->nFirstLevel, 0);
    KSkill *p = g_SkillManager.InstanceSkill(10, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->m_szName, "second");
    EXPECT_EQ(p->m_eSkillStyle, 1);
    EXPECT_FALSE(g_SkillManager.IsAuraChildSkill(2));
    EXPECT_TRUE(g_SkillManager.IsAuraChildSkill(3));
    EXPECT_EQ(g_SkillManager.GetAuraParentSkill(2), 0);
    EXPECT_EQ(g_SkillManager.GetAuraParentSkill(3), 5);
}

// Every row has style 0; rows name (id, aura flag, child skill id, level settings).
struct AuraRow {
    int id;
    bool aura;
    int child;
    std::string append; // "skill_appendskill" data of the level settings, empty for none
};

// Builds small aura graphs and reads them back. An aura leads to its own child skill and, through
// appended skills, to further ones.
class AuraChildren : public SkillTableTest {
protected:
    // A child of 0 is written as an empty cell, and the appendskill setting is added only where
    // the row names one.
    void LoadAuras(const std::vector<AuraRow> &rows) {
        SkillRows table;
        for (auto &r : rows) {
            SkillRow row = {{"SkillId", std::to_string(r.id)},
                            {"SkillStyle", "0"},
                            {"IsAura", r.aura ? "1" : "0"},
                            {"ChildSkillId", r.child ? std::to_string(r.child) : ""}};
            if (!r.append.empty())
                row = WithSettings(row, {{"skill_appendskill", r.append}});
            table.push_back(row);
        }
        ASSERT_EQ(Load(table), 1);
    }
    // The buffer is prefilled with -7, which is no skill id, so a write beyond the returned count
    // shows up. Capacities passed in must not exceed 64, the real size of the buffer.
    std::vector<int> Children(int nAura, int nLevel, int nCapacity) {
        std::vector<int> out(64, -7);
        int n = g_SkillManager.GetAuraChildSkills(nAura, nLevel, out.data(), nCapacity);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, nCapacity);
        for (int i = n; i < 64; ++i)
            EXPECT_EQ(out[i], -7) << "written past the count at " << i;
        out.resize(n);
        return out;
    }
};

TEST_F(AuraChildren, OwnChildIsNotExplored) {
    // Skill 2 is the aura's own child and is reported, but its child 3 is not followed, so 3 is
    // neither listed nor linked to a parent.
    LoadAuras({{1, true, 2, ""}, {2, false, 3, ""}, {3, false, 0, ""}});
    EXPECT_EQ(Children(1, 1, 64), std::vector<int>({2}));
    EXPECT_TRUE(g_SkillManager.IsAuraChildSkill(2));
    EXPECT_FALSE(g_SkillManager.IsAuraChildSkill(3));
    EXPECT_FALSE(g_SkillManager.IsAuraChildSkill(1));
    EXPECT_EQ(g_SkillManager.GetAuraParentSkill(2), 1);
    EXPECT_EQ(g_SkillManager.GetAuraParentSkill(3), 0);
    EXPECT_FALSE(g_SkillManager.IsAuraChildSkill(0));
    EXPECT_FALSE(g_SkillManager.IsAuraChildSkill(2501));
    EXPECT_EQ(g_SkillManager.GetAuraParentSkill(0), 0);
    EXPECT_EQ(g_SkillManager.GetAuraParentSkill(2501), 0);
}

TEST_F(AuraChildren, LoopYieldsEachIdOnce) {
    // Skill 2 names the aura as its child; the walk must end, and the aura must not appear among
    // its own children.
    LoadAuras({{1, true, 2, ""}, {2, false, 1, ""}});
    EXPECT_EQ(Children(1, 1, 64), std::vector<int>({2}));
}

TEST_F(AuraChildren, AppendedChainStopsAtDepthEight) {
    // The aura appends skill 10 at level 1, and from 10 each skill names the next as its child, up
    // to 25.
    std::vector<AuraRow> rows = {{1, true, 2, "10,1"}, {2, false, 0, ""}};
    for (int id = 10; id <= 24; ++id)
        rows.push_back({id, false, id + 1, ""});
    rows.push_back({25, false, 0, ""});
    LoadAuras(rows);

    // Skill 10 is not listed itself, only what it leads to. Counting 10 as depth 0, the walk
    // expands up to 18 at depth 8, which adds 19 and stops there.
    std::vector<int> expected = {2};
    for (int id = 11; id <= 19; ++id)
        expected.push_back(id);
    EXPECT_EQ(Children(1, 1, 64), expected);
    EXPECT_EQ(Children(1, 99, 64), expected) << "a level out of range counts as 1";
    EXPECT_EQ(Children(1, 0, 64), expected);
    // A small capacity cuts the list short but keeps its order, with the aura's own child first.
    EXPECT_EQ(Children(1, 1, 3), std::vector<int>({2, 11, 12}));
    EXPECT_EQ(Children(1, 1, 1), std::vector<int>({2}));
    // The parent lookup obeys the same depth limit, so 19 belongs to the aura and 20 does not.
    EXPECT_TRUE(g_SkillManager.IsAuraChildSkill(19));
    EXPECT_FALSE(g_SkillManager.IsAuraChildSkill(20));
    EXPECT_EQ(g_SkillManager.GetAuraParentSkill(15), 1);

    int out[4] = {};
    // An invalid aura id, a null buffer or a capacity below 1 gives a count of 0.
    EXPECT_EQ(g_SkillManager.GetAuraChildSkills(0, 1, out, 4), 0);
    EXPECT_EQ(g_SkillManager.GetAuraChildSkills(2501, 1, out, 4), 0);
    EXPECT_EQ(g_SkillManager.GetAuraChildSkills(1, 1, nullptr, 4), 0);
    EXPECT_EQ(g_SkillManager.GetAuraChildSkills(1, 1, out, 0), 0);
    EXPECT_EQ(g_SkillManager.GetAuraChildSkills(1, 1, out, -1), 0);
}

TEST_F(AuraChildren, OutOfRangeAppendedSkillsAreSkipped) {
    SkillRow aura = {{"SkillId", "1"}, {"SkillStyle", "0"}, {"IsAura", "1"}, {"ChildSkillId", "2"}};
    // Pairs of skill id and level: the first two have ids outside 1 to 2500, the third a level
    // above 63, and the last a level below 1, which is replaced by the aura's level.
    aura = WithSettings(aura, {{"skill_appendskill", "2501,1"},
                               {"skill_appendskill", "0,1"},
                               {"skill_appendskill", "10,64"},
                               {"skill_appendskill", "10,-3"}});
    SkillRow ten = {{"SkillId", "10"}, {"SkillStyle", "0"}, {"ChildSkillId", "3000"}};
    ASSERT_EQ(Load({aura, Row(2), ten}), 1);
    EXPECT_EQ(Children(1, 5, 64), std::vector<int>({2})) << "10 at the aura's level has child 3000, skipped";
    // The aura was queried at level 5, so the object for skill 10 sits at [9][4].
    EXPECT_NE(g_SkillManager.m_pOrdinSkill[9][4], nullptr) << "a level below 1 took the aura's level";
}

} // namespace
