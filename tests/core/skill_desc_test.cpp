/*
 * Builds skill description texts and compares them with the exact expected bytes, colour tags and
 * line feeds included. Each test loads named skills, puts some into NPC 1's list where the text
 * depends on what was learned, and asks for the text through Desc. Desc also guards the end of the
 * buffer on each call, so every text test is a bounds test as well. Attribute lines come from a
 * global ini that is filled before a test and emptied after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/magic_desc.h"
#include "skill_cast_fixture.h"

namespace skillcast {
namespace {

// Descriptions for the client player's NPC 1; texts are TCVN3 like the names and lines they hold.
class SkillDesc : public SkillCastTest {
protected:
    // NPC 1 must be the client player's, as the descriptions read its skill list and maximum mana.
    // The small ini replaces the real attribute texts with one word each, which makes the lines
    // easy to count.
    void SetUp() override {
        SkillCastTest::SetUp();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 1;
        const std::string ini = "[FullPathType]\nlifemax_v=LIFE\npoisondamage_v=POISON\n";
        ASSERT_TRUE(g_MagicDesc.m_Ini.LoadFromBuffer(ini.data(), ini.size()));
    }
    void TearDown() override {
        g_MagicDesc.m_Ini.Clear();
        SkillCastTest::TearDown();
    }

    // The name and a radius of 0 go in front of the caller's cells. Skill lets a later cell
    // replace an earlier one, so a test can still give its own AttackRadius; the 0 keeps the range
    // line out of the other texts.
    static SkillRow Named(int nId, std::vector<std::pair<std::string, std::string>> cells,
                          std::vector<std::pair<std::string, std::string>> settings = {}) {
        cells.insert(cells.begin(), {{"SkillName", "S" + std::to_string(nId)}, {"AttackRadius", "0"}});
        return WithSettings(Skill(nId, cells), settings);
    }
    // Places 16 marker characters behind the stated capacity and checks that they survive. The
    // function appends to the text already in the buffer, so the first byte is set to 0 to start
    // empty.
    static std::string Desc(int nId, int nLevel = 1, int bNext = 0, int bNested = 0, int bNoSeries = 0,
                            int nCapacity = 1024) {
        std::vector<char> buf(size_t(nCapacity) + 16, '#');
        buf[0] = 0;
        const KSkill *s = Get(nId, nLevel);
        EXPECT_NE(s, nullptr) << nId;
        if (!s)
            return "";
        s->GetDescAboutLevel(nId, buf.data(), nCapacity, bNext, bNested, bNoSeries);
        for (size_t i = size_t(nCapacity); i < buf.size(); ++i)
            EXPECT_EQ(buf[i], '#') << "written past the capacity at " << i;
        return std::string(buf.data());
    }
    // Hides the fixture's T, which returns a missile template, within this class.
    static std::string T(const char *pUtf8) { return g_Utf8ToTcvn(pUtf8); }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
    static int Count(const std::string &text, const std::string &part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    static KSkillList &List() { return Npc[1].m_SkillList; }
};

// The line shows experience over next-level experience: 150 / 600 is 25.00%. A next value of 0
// prints a question mark instead of dividing. Next-level and nested texts leave the line out, and
// a temporary skill keeps only the line feed.
TEST_F(SkillDesc, PracticeLine) {
    ASSERT_EQ(Load({Named(10, {{"IsExpSkill", "1"}, {"Attrib", "3"}}), Named(11, {{"IsExpSkill", "1"}, {"Attrib", "1"}}),
                    Named(12, {{"Attrib", "3"}})}),
              1);
    const int nSlot = List().Add(10, 5, 150, 600, 0);
    ASSERT_GT(nSlot, 0);
    EXPECT_EQ(Desc(10, 5), T("Mức độ luyện: 25.00%\n\n"));
    List().m_Skills[nSlot].nNextExp = 50;
    List().m_Skills[nSlot].nExp = 10;
    EXPECT_EQ(Desc(10, 5), T("Mức độ luyện: 20.00%\n\n")) << "a next value below 100";
    List().m_Skills[nSlot].nNextExp = 0;
    EXPECT_EQ(Desc(10, 5), T("Mức độ luyện: ?%\n\n"));
    EXPECT_EQ(Desc(10, 5, 1), "") << "the next level has no practice line";
    EXPECT_EQ(Desc(10, 5, 0, 1), "");
    List().m_Skills[nSlot].bTempSkill = 1;
    EXPECT_EQ(Desc(10, 5), "\n");
    List().m_Skills[nSlot].bTempSkill = 0;

    ASSERT_GT(List().Add(11, 2, 1, 4, 0), 0);
    EXPECT_EQ(Desc(11, 2), T("Mức độ luyện: 25.00%\n")) << "no second line feed for attribute word 1";
    ASSERT_GT(List().Add(12, 2, 1, 4, 0), 0);
    EXPECT_EQ(Desc(12, 2), "\n") << "not an experience skill";
}

TEST_F(SkillDesc, CostsRangeAndAttributeLines) {
    // None of these skills is learned, so no practice part comes first. Cost types 1 and 3 print a
    // line; type 6 prints none.
    ASSERT_EQ(Load({Named(10, {{"SkillCostType", "3"}, {"CostValue", "10"}}),
                    Named(11, {{"SkillCostType", "1"}, {"CostValue", "25"}}),
                    Named(12, {{"SkillCostType", "6"}, {"CostValue", "25"}}),
                    Named(13, {{"SkillCostType", "0"}, {"CostValue", "0"}, {"AttackRadius", "400"}}),
                    Named(14, {}, {{"skill_desc", "Desc. "}, {"seriesdamage_p", "30"}, {"firedamage_v", "10,0,20"}}),
                    Named(15, {}, {{"lifemax_v", "5,100"}, {"poisondamage_v", "10,90,5"}})}),
              1);
    // Cost type 3 is a percentage of the maximum mana, so a value of 10 reads 2000 x 10 / 100 =
    // 200. Type 1 prints its value as it is.
    Npc[1].m_CurrentManaMax = 2000;
    EXPECT_EQ(Desc(10), T("Tiêu hao nội lực: 200\n"));
    EXPECT_EQ(Desc(11), T("Tiêu hao thể lực: 25\n"));
    EXPECT_EQ(Desc(11, 1, 0, 1), "") << "nested";
    EXPECT_EQ(Desc(12), "");
    EXPECT_EQ(Desc(13), T("Phạm vi hiệu quả: 400\n"));
    EXPECT_EQ(Desc(13, 1, 0, 1), "");
    // Fire damage 10,0,20 shows the first and third values as the range. The no-series flag in the
    // next check removes only the series line.
    EXPECT_EQ(Desc(14), T("Desc. Ngũ hành tương khắc: 30%\nSát thương Hỏa sát: 10 - 20 điểm\n"));
    EXPECT_EQ(Desc(14, 1, 0, 0, 1), T("Desc. Sát thương Hỏa sát: 10 - 20 điểm\n"));
    const std::string s15 = Desc(15);
    EXPECT_EQ(Count(s15, "LIFE\n"), 1) << s15;
    EXPECT_EQ(Count(s15, "POISON\n"), 1) << "from its damage slot, not again from the state list";
}

// Covers the three ways a text brings in other skills: appended children, damage bonuses to other
// skills and event skills. Skill 41 has no ShowAddition, so its 20% bonus is not printed, and 44
// stays out because FlyEvent is 0.
TEST_F(SkillDesc, ChildrenEnhancementsAndEvents) {
    ASSERT_EQ(Load({Named(10, {}, {{"skill_appendskill", "30,9"}}), Named(30, {}, {{"skill_desc", "CHILD"}}),
                    Named(11, {}, {{"addskilldamage1", "40,0,15"}, {"addskilldamage2", "41,0,20"}}),
                    Named(40, {{"ShowAddition", "1"}}), Named(41, {}),
                    Named(12, {{"ShowEvent", "1"},
                               {"StartEvent", "1"},
                               {"StartSkillId", "42"},
                               {"CollideEvent", "1"},
                               {"CollidSkillId", "43"},
                               {"FlyEvent", "0"},
                               {"FlySkillId", "44"},
                               {"EventSkillLevel", "1"}}),
                    Named(42, {}, {{"skill_desc", "START"}}), Named(43, {}, {{"skill_desc", "HIT"}}),
                    Named(44, {}, {{"skill_desc", "FLY"}})}),
              1);
    EXPECT_EQ(Desc(10, 5), "") << "30 not learned";
    // The child shows at the lowest of its learned level, the 9 in the setting and the parent's
    // level: 3 for a parent at 5, but 2 for a parent at 2.
    ASSERT_GT(List().Add(30, 3, 0, 0, 0), 0);
    EXPECT_EQ(Desc(10, 5), "\n<color=255,255,0>S30<color><color=100,100,255>" + T(" [cấp 3]") + "<color>\nCHILD");
    EXPECT_EQ(Desc(10, 2), "\n<color=255,255,0>S30<color><color=100,100,255>" + T(" [cấp 2]") + "<color>\nCHILD")
        << "capped by this level";
    EXPECT_EQ(Desc(11), T("Kỹ năng ") + "S40: +15%\n");
    EXPECT_EQ(Desc(12), "\n<color=100,100,255>" + T("Tầng thứ 2:") + "<color><color=255,255,0> S42<color>\nSTART" +
                            "\n<color=100,100,255>" + T("Tầng thứ 3:") + "<color><color=255,255,0> S43<color>\nHIT");
}

// The capacity counts the closing zero, so 64 bytes hold 63 characters of the long text.
TEST_F(SkillDesc, BoundedByTheCapacity) {
    const std::string sLong(100, 'x');
    ASSERT_EQ(Load({Named(10, {}, {{"skill_desc", sLong}}), Named(20, {}, {{"skill_appendskill", "21,1"}}),
                    Named(21, {}, {{"skill_appendskill", "20,1"}, {"skill_desc", "B"}})}),
              1);
    const std::string s = Desc(10, 1, 0, 0, 0, 64);
    EXPECT_EQ(s, sLong.substr(0, 63));

    // Appending to a text that already fills the buffer changes nothing.
    char full[8] = "abcdefg";
    Get(10)->GetDescAboutLevel(10, full, 8, 0, 0, 0);
    EXPECT_STREQ(full, "abcdefg");
    // No zero lies within the capacity. The last byte is overwritten with one, so the caller
    // always gets a closed string back.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    Get(10)->GetDescAboutLevel(10, unterminated, 4, 0, 0, 0);
    EXPECT_EQ(unterminated[3], 0);

    // Two skills that append each other: the nesting ends and the text stays terminated.
    ASSERT_GT(List().Add(20, 1, 0, 0, 0), 0);
    ASSERT_GT(List().Add(21, 1, 0, 0, 0), 0);
    const std::string loop = Desc(20, 1, 0, 0, 0, 4096);
    EXPECT_EQ(Count(loop, "<color=255,255,0>"), MAX_SKILL_NESTING + 1) << loop;
    // The same endless pair in a small buffer is cut by size before the nesting limit ends it,
    // leaving 99 characters and the zero.
    const std::string cut = Desc(20, 1, 0, 0, 0, 100);
    EXPECT_EQ(cut.size(), 99u);
}

} // namespace
} // namespace skillcast
