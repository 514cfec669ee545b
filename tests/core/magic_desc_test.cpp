/*
 * Checks how an attribute and a text template become one description line. Desc builds an ini text
 * in memory, loads it into the KMagicDesc under test and converts the answer back to UTF-8 for
 * comparison. Some cases also depend on global tables for skills, factions and titles; the tests
 * change those tables and put them back, because they are shared by the whole process.
 */
#include "core/npc/magic_desc.h"

#include "base/code_page.h"
#include "core/npc/magic_attrib.h"
#include "core/npc/magic_name.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/player/faction.h"
#include "core/player/player_set.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/player_tables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

const char *kAttr = "lifemax_v"; // id 85

// A nonzero state stores the template under CollapseType, zero under FullPathType. The key stays
// lifemax_v whatever id is passed, so with id 48 or 63 the expected text cannot come from the
// template.
std::string Desc(KMagicDesc &d, const std::string &tmpl, int v1, int v2, int v3, int state = 0,
                 int id = 85) {
    std::string text = testsupport::IniText(
        {{state ? "CollapseType" : "FullPathType", {{kAttr, utf2tcvn(tmpl.c_str(), 1)}}}});
    EXPECT_TRUE(d.m_Ini.LoadFromBuffer(text.data(), text.size()));
    KMagicAttrib a{id, {v1, v2, v3}, 0};
    const char *p = d.GetDesc(&a, state);
    // A null answer becomes a visible marker, which keeps it apart from an empty description.
    return p ? tcvn2utf8(p, 1) : std::string("<null>");
}

} // namespace

TEST(MagicDesc, FillsPlaceholders) {
    KMagicDesc d;
    // A placeholder is '#', a kind, a value selector and a sign character. With d6 and dA, 1000
    // gives 3 (1000 / 256, cut toward zero); with d9 and d7 it gives 232, the remainder. The f
    // kind divides by 18: 27 gives 1.50 and 10 gives 0.56. '~' shows a minus for 10 and -10 alike,
    // and zero gets no plus. State 1 shows a negative as positive, so INT_MIN needs a type wider
    // than int. "ab#d1" lacks its sign character and is dropped.
    struct Case {
        const char *tmpl;
        int v1, v3, state;
        const char *text;
    } cases[] = {
        {"X #d1+", 50, 0, 0, "X +50"},     {"X #d1+", -50, 0, 1, "X +50"},   {"#d1+", -5, 0, 0, "-5"},
        {"#d1+", 0, 0, 0, "0"},            {"#d1~", 10, 0, 0, "-10"},        {"#d1~", -10, 0, 0, "-10"},
        {"#d1.kg", 7, 0, 0, "7kg"},        {"#f1+", 27, 0, 0, "1.50"},       {"#f1+", 9, 0, 0, "0.50"},
        {"#f1+", 10, 0, 0, "0.56"},        {"#f1+", -27, 0, 0, "-1.50"},     {"#d6+", 0, 1000, 0, "+3"},
        {"#d9+", 0, -1000, 0, "-232"},     {"#d7+", 1000, 0, 0, "+232"},     {"#dA+", -1000, 0, 0, "-3"},
        {"#d5+", 4, 0, 0, "+4"},           {"#s1+", 0, 0, 0, "Hệ Kim"},      {"#s1+", 1, 0, 0, "Hệ Mộc"},
        {"#s1+", 2, 0, 0, "Hệ Thủy"},      {"#s1+", 3, 0, 0, "Hệ Hỏa"},      {"#s1+", 4, 0, 0, "Hệ Thổ"},
        {"#s1+", 5, 0, 0, "Vô Hệ"},        {"#t1+", 0, 0, 0, "công kích"},   {"#t1+", 1, 0, 0, "công ngoại"},
        {"#t1+", 2, 0, 0, "công nội"},     {"#t1+", 3, 0, 0, ""},            {"#x1+", 0, 0, 0, "Nam"},
        {"#x1+", 1, 0, 0, "Nữ"},           {"#q1+", 1, 0, 0, ""},            {"ab#d1", 1, 0, 0, "ab"},
        {"#l1+", 0, 0, 0, "Võ công vốn có"}, {"#l1+", 2501, 0, 0, "[ Chưa xác định ]"},
        {"#d1+", INT_MIN, 0, 0, "-2147483648"}, {"#d1+", INT_MIN, 0, 1, "+2147483648"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Desc(d, c.tmpl, c.v1, 0, c.v3, c.state), c.text) << c.tmpl << " " << c.v1;
    // The other section is not read.
    std::string text = testsupport::IniText({{"FullPathType", {{kAttr, "Y"}}}});
    ASSERT_TRUE(d.m_Ini.LoadFromBuffer(text.data(), text.size()));
    KMagicAttrib a{85, {1, 0, 0}, 0};
    // The last case loaded a CollapseType entry, so the empty answer also shows that a load
    // replaces the earlier contents.
    EXPECT_STREQ(d.GetDesc(&a, 1), "");
    EXPECT_STREQ(d.GetDesc(&a, 0), "Y");
    EXPECT_EQ(d.GetDesc(nullptr, 0), nullptr);
}

TEST(MagicDesc, NamesSkillsFactionsAndTitles) {
    KMagicDesc d;
    KSkill *pSkill = new KSkill;
    std::strcpy(pSkill->m_szName, "Abc");
    // Skill id 12 sits in slot 11, since ids start at 1. The old pointer is kept because the
    // manager is global and must not be left pointing at the deleted skill.
    KSkill *pOld = g_SkillManager.m_pOrdinSkill[11][0];
    g_SkillManager.m_pOrdinSkill[11][0] = pSkill;
    EXPECT_EQ(Desc(d, "#l1+", 12, 0, 0), "[ Abc ]");
    EXPECT_EQ(Desc(d, "#l1+", 13, 0, 0), "[ Chưa xác định ]");
    g_SkillManager.m_pOrdinSkill[11][0] = pOld;
    delete pSkill;

    // The faction and title tables name what they hold; titles run 1 .. rows - 1.
    testsupport::TempDir dir;
    testsupport::UseDataRoot(dir.path());
    ASSERT_TRUE(testsupport::WriteIni(dir.path(), testsupport::kFactionFile, {{"3", {{"ShowName", "Fac3"}}}}));
    ASSERT_TRUE(testsupport::WriteTable(dir.path(), testsupport::kTitleFile, testsupport::DefaultTitles()));
    ASSERT_EQ(g_Faction.Init(), 1);
    ASSERT_TRUE(PlayerSet.InitTitles());
    EXPECT_EQ(Desc(d, "#m1+", 3, 0, 0), "Fac3");
    EXPECT_EQ(Desc(d, "#m1+", 4, 0, 0), "");
    EXPECT_EQ(Desc(d, "#m1+", 14, 0, 0), "");
    EXPECT_EQ(Desc(d, "", 2, 0, 0, 0, 48), "Yêu cầu danh hiệu: Second");
    // Numbers 0 and 4 lie outside the title rows, so the number itself is printed in place of a
    // name.
    EXPECT_EQ(Desc(d, "", 0, 0, 0, 0, 48), "Yêu cầu danh hiệu: 0");
    EXPECT_EQ(Desc(d, "", 4, 0, 0, 0, 48), "Yêu cầu danh hiệu: 4");
    testsupport::ClearDataRoot();
    // Without these reloads Fac3 and the test titles would stay in the globals for later tests.
    g_Faction.Init(); // back to the defaults
    PlayerSet.InitTitles();
    // The range is made from the first and third values; the second is not shown.
    EXPECT_EQ(Desc(d, "", 5, 0, 9, 0, 63), "Sát thương Hỏa sát: 5 - 9 điểm");
}

TEST(MagicDesc, CutsLongTemplatesAndLoadsTheFile) {
    KMagicDesc d;
    std::string big(300, 'a');
    std::string text = testsupport::IniText({{"FullPathType", {{kAttr, big}}}});
    ASSERT_TRUE(d.m_Ini.LoadFromBuffer(text.data(), text.size()));
    KMagicAttrib a{85, {1, 0, 0}, 0};
    const char *p = d.GetDesc(&a, 0);
    EXPECT_EQ(std::strlen(p), 255u);
    // A name longer than the whole line is cut too.
    std::string over = std::string(250, 'b') + "#l1+";
    KSkill *pSkill = new KSkill;
    // Overwrites the terminator as well, so the name does not end within its array.
    std::memset(pSkill->m_szName, 'c', sizeof pSkill->m_szName);
    KSkill *pOld = g_SkillManager.m_pOrdinSkill[11][0];
    g_SkillManager.m_pOrdinSkill[11][0] = pSkill;
    text = testsupport::IniText({{"FullPathType", {{kAttr, over}}}});
    ASSERT_TRUE(d.m_Ini.LoadFromBuffer(text.data(), text.size()));
    a.nValue[0] = 12;
    EXPECT_EQ(std::strlen(d.GetDesc(&a, 0)), 255u);
    g_SkillManager.m_pOrdinSkill[11][0] = pOld;
    delete pSkill;

    testsupport::TempDir dir;
    testsupport::UseDataRoot(dir.path());
    testsupport::WriteFile(dir.path() + "/settings/MagicDesc.ini",
                           testsupport::IniText({{"FullPathType", {{kAttr, "L #d1+"}}}}));
    // Init reads the file under the data root and replaces the template loaded from memory above.
    EXPECT_EQ(d.Init(), 1);
    a.nValue[0] = 3;
    EXPECT_STREQ(d.GetDesc(&a, 0), "L +3");
    testsupport::ClearDataRoot();
}
