/*
 * Checks how a KSkill record is filled: from the columns of the skill table, from name and value
 * settings, and from a Lua script that can replace those values per level. Table tests write rows
 * with Load and read the record that InstanceSkill returns for an id and level. The
 * SkillAttributes tests call ParseString2MagicAttrib on a local record instead, to see how
 * settings are sorted into the damage, immediate, state, missile and enhance lists. Broadly, a
 * setting whose second value is zero is immediate and one with a non-zero second value is a state;
 * the cases below show the exceptions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/npc/skill.h"
#include "skill_fixture.h"

namespace {

using testsupport::SkillRow;
using testsupport::SkillRows;
using Settings = std::vector<std::pair<std::string, std::string>>;

// The smallest row the tests start from. The default id 10 is the one they later pass to
// InstanceSkill.
SkillRow Base(int nId = 10) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", "0"}};
}

// Takes the row by value, so the caller's row stays as it was, and puts the additional cells after
// the existing ones.
SkillRow With(SkillRow row, const SkillRow &more) {
    row.insert(row.end(), more.begin(), more.end());
    return row;
}

using SkillColumns = SkillTableTest;

// Each column gets its own number, starting at 101, so a value that lands in a neighbouring field
// is noticed, which equal values would hide.
TEST_F(SkillColumns, EveryColumnLandsInItsField) {
    // Pairs a column name with a pointer to the int member it should fill, so one loop can check
    // them without a line of code per field. A new int column needs only a new entry here.
    struct Column {
        const char *name;
        int KSkill::*field;
    };
    const Column columns[] = {
        {"Attrib", &KSkill::m_nAttrib},
        {"EqtLimit", &KSkill::m_nEquiptLimited},
        {"HorseLimit", &KSkill::m_nHorseLimited},
        {"DoHurt", &KSkill::m_bDoHurt},
        {"ChildSkillNum", &KSkill::m_nChildSkillNum},
        {"MisslesForm", &KSkill::m_eMisslesForm},
        {"CharClass", &KSkill::m_nCharClass},
        {"CharAnimId", &KSkill::m_nCharActionId},
        {"IsPhysical", &KSkill::m_bIsPhysical},
        {"IsAura", &KSkill::m_bIsAura},
        {"IsUseAR", &KSkill::m_bUseAttackRate},
        {"TargetOnly", &KSkill::m_bTargetOnly},
        {"TargetObj", &KSkill::m_bTargetObj},
        {"TargetNoNpc", &KSkill::m_bTargetNoNpc},
        {"BaseSkill", &KSkill::m_bBaseSkill},
        {"ByMissle", &KSkill::m_bByMissle},
        {"ChildSkillId", &KSkill::m_nChildSkillId},
        {"ChildSkillLevel", &KSkill::m_nChildSkillLevel},
        {"StartEvent", &KSkill::m_bStartEvent},
        {"StartSkillId", &KSkill::m_nStartSkillId},
        {"FlyEvent", &KSkill::m_bFlyingEvent},
        {"FlySkillId", &KSkill::m_nFlySkillId},
        {"FlyEventTime", &KSkill::m_nFlyEventTime},
        {"CollideEvent", &KSkill::m_bCollideEvent},
        {"CollidSkillId", &KSkill::m_nCollideSkillId},
        {"VanishedEvent", &KSkill::m_bVanishedEvent},
        {"VanishedSkillId", &KSkill::m_nVanishedSkillId},
        {"SkillCostType", &KSkill::m_nSkillCostType},
        {"CostValue", &KSkill::m_nCost},
        {"TimePerCast", &KSkill::m_nMinTimePerCast},
        {"TimePerCastOnHorse", &KSkill::m_nMinTimePerCastOnHorse},
        {"Param1", &KSkill::m_nValue1},
        {"Param2", &KSkill::m_nValue2},
        {"EventSkillLevel", &KSkill::m_nEventSkillLevel},
        {"IsMelee", &KSkill::m_bIsMelee},
        {"MslsGenerate", &KSkill::m_eMissleGenerateStyle},
        {"MslsGenerateData", &KSkill::m_nMissleGenerateData},
        {"MaxShadowNum", &KSkill::m_nMaxShadowNum},
        {"NeedShadow", &KSkill::m_bNeedShadow},
        {"AttackRadius", &KSkill::m_nAttackRadius},
        {"WaitTime", &KSkill::m_nWaitTime},
        {"ClientSend", &KSkill::m_bClientSend},
        {"StopWhenMove", &KSkill::m_bStopWhenMove},
        {"HeelAtParent", &KSkill::m_bHeelAtParent},
        {"StateSpecialId", &KSkill::m_nStateSpecialId},
        {"IsExpSkill", &KSkill::m_bIsExpSkill},
        {"Series", &KSkill::m_nSeries},
        {"ShowAddition", &KSkill::m_bShowAddition},
        {"LRSkill", &KSkill::m_eLRSkillInfo},
        {"ShowEvent", &KSkill::m_bShowEvent},
    };
    // ReqLevel is deliberately too large for its 16-bit field: 70000 - 65536 leaves 4464, and the
    // check below masks in the same way.
    SkillRow row = {{"SkillId", "10"}, {"SkillStyle", "2"}, {"ReqLevel", "70000"}};
    for (size_t i = 0; i < sizeof(columns) / sizeof(columns[0]); ++i)
        row.push_back({columns[i].name, std::to_string(101 + i)});
    row = With(row, {{"SkillName", "Name"},
                     {"SkillDesc", "Desc"},
                     {"SkillIcon", "\\spr\\a.spr"},
                     {"SkillIcon24", "\\spr\\b.spr"},
                     {"PreCastSpr", "\\spr\\c.spr"},
                     {"ManCastSnd", "\\Sound\\M.wav"},
                     {"FMCastSnd", "\\sound\\\xC9\xF9.WAV"},
                     {"ClassName", "Class"}});
    ASSERT_EQ(Load({row}), 1);
    KSkill *p = g_SkillManager.InstanceSkill(10, 1);
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < sizeof(columns) / sizeof(columns[0]); ++i)
        EXPECT_EQ(p->*columns[i].field, static_cast<int>(101 + i)) << columns[i].name;
    EXPECT_EQ(p->m_nId, 10);
    EXPECT_EQ(p->m_eSkillStyle, 2);
    EXPECT_EQ(p->m_usReqLevel, 70000 & 0xFFFF);
    EXPECT_STREQ(p->m_szName, "Name");
    EXPECT_STREQ(p->m_szDesc, "Desc");
    EXPECT_STREQ(p->m_szSkillIcon, "\\spr\\a.spr");
    EXPECT_STREQ(p->m_szSkillIcon24, "\\spr\\b.spr");
    EXPECT_STREQ(p->m_szPreCastEffectFile, "\\spr\\c.spr");
    // Cast sounds are normalised while icon paths are kept as written: the leading separator goes,
    // backslashes turn into slashes and letters become lower case.
    EXPECT_STREQ(p->m_szManCastSnd, "sound/m.wav");
    EXPECT_STREQ(p->m_szFMCastSnd, "sound/\xE5\xA3\xB0.wav") << "GBK to UTF-8";
    EXPECT_STREQ(p->m_szClassName, "Class");
    // The row has no TargetEnemy, TargetAlly or TargetSelf cell, so the mask stays 0. The missile
    // limit keeps its -1 until a skill_maxmissle setting changes it.
    EXPECT_EQ(p->m_nMaxMissle, -1);
    EXPECT_EQ(p->m_nTargetMask, 0);
}

// Each case loads one row made of Base and a few cells, then checks only the fields those cells
// affect. The target cells combine into a bit mask: self is 2, enemy and ally together are 12, and
// all three give 14. TargetAlly is 2 in the last of these, so a non-zero cell sets its bit and is
// not added as a number.
TEST_F(SkillColumns, DefaultsLimitsAndDerivedValues) {
    const std::string longName(70, 'n');
    const std::string longDesc(300, 'd');
    const std::string longIcon(300, 'i');
    struct {
        const char *what;
        SkillRow cells;
        std::function<void(const KSkill &)> check;
    } cases[] = {
        {"defaults",
         {},
         [](const KSkill &s) {
             // These are the values a row gets when it has only an id and a style. Several are not
             // zero, so a missing cell differs from a cell holding 0.
             EXPECT_EQ(s.m_nEquiptLimited, -2);
             EXPECT_EQ(s.m_bDoHurt, 1);
             EXPECT_EQ(s.m_nAttackRadius, 50);
             EXPECT_EQ(s.m_nSeries, -1);
             EXPECT_STREQ(s.m_szSkillIcon, "\\spr\\skill\\unknownskill.spr");
             EXPECT_STREQ(s.m_szClassName, "K\xe1\xbb\xb9 n\xc4\x83ng chung");
             EXPECT_STREQ(s.m_szManCastSnd, "");
             EXPECT_STREQ(s.m_szName, "");
             EXPECT_EQ(s.m_nMaxMissle, -1);
         }},
        {"riding cooldown from TimePerCast",
         {{"TimePerCast", "30"}},
         [](const KSkill &s) { EXPECT_EQ(s.m_nMinTimePerCastOnHorse, 30); }},
        {"riding cooldown of its own",
         {{"TimePerCast", "30"}, {"TimePerCastOnHorse", "12"}},
         [](const KSkill &s) {
             // The riding cooldown falls back to TimePerCast only when it has no value of its own,
             // as the case before this one shows with 30.
             EXPECT_EQ(s.m_nMinTimePerCast, 30);
             EXPECT_EQ(s.m_nMinTimePerCastOnHorse, 12);
         }},
        {"enemy and ally",
         {{"TargetEnemy", "1"}, {"TargetAlly", "1"}},
         [](const KSkill &s) { EXPECT_EQ(s.m_nTargetMask, 12); }},
        {"self", {{"TargetSelf", "1"}}, [](const KSkill &s) { EXPECT_EQ(s.m_nTargetMask, 2); }},
        {"all three",
         {{"TargetEnemy", "1"}, {"TargetAlly", "2"}, {"TargetSelf", "1"}},
         [](const KSkill &s) { EXPECT_EQ(s.m_nTargetMask, 14); }},
        {"cast sound",
         {{"ManCastSnd", "Sound\\Skill\\Fire.WAV"}, {"FMCastSnd", "//x.wav"}},
         [](const KSkill &s) {
             EXPECT_STREQ(s.m_szManCastSnd, "sound/skill/fire.wav");
             EXPECT_STREQ(s.m_szFMCastSnd, "/x.wav") << "one leading '/' only";
         }},
        {"long texts",
         {{"SkillName", longName}, {"SkillDesc", longDesc}, {"SkillIcon", longIcon}, {"ClassName", longName}},
         [&](const KSkill &s) {
             // Overlong texts are cut and still terminated. The longest text kept is 63 characters
             // for the name, 255 for the description, 259 for the icon path and 31 for the class
             // name.
             EXPECT_EQ(std::string(s.m_szName), longName.substr(0, 63));
             EXPECT_EQ(std::string(s.m_szDesc), longDesc.substr(0, 255));
             EXPECT_EQ(std::string(s.m_szSkillIcon), longIcon.substr(0, 259));
             EXPECT_EQ(std::string(s.m_szClassName), longName.substr(0, 31));
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Load({With(Base(), c.cells)}), 1);
        KSkill *p = g_SkillManager.InstanceSkill(10, 1);
        ASSERT_NE(p, nullptr);
        c.check(*p);
    }
}

// A null table and a negative row are refused, and the record keeps its defaults.
TEST(SkillRecord, NullFileAndNegativeRow) {
    KSkill s;
    EXPECT_FALSE(s.GetInfoFromTabFile(nullptr, 2));
    KTabFile empty;
    EXPECT_FALSE(s.GetInfoFromTabFile(&empty, -1));
    EXPECT_EQ(s.m_nMaxMissle, -1);
    EXPECT_EQ(s.m_nSkillCostType, 0);
    // One attribute is stored first, so that the later call would be caught if it cleared the
    // lists before looking at its row number.
    ASSERT_TRUE(s.ParseString2MagicAttrib(1, "poisondamage_v", "1"));
    s.LoadSkillLevelData(&empty, 1, 1);
    EXPECT_EQ(s.m_nImmediateAttribsNum, 1) << "a row below 2 leaves the level data";
}

using SkillLevelData = SkillTableTest;

// Each case gives the settings in table order, then checks the fields and lists they end up in. A
// value text holds up to three numbers, called first, second and third below. Many settings do two
// things: they set a plain field and are also appended to a list.
TEST_F(SkillLevelData, FromCells) {
    struct {
        Settings settings;
        std::function<void(const KSkill &)> check;
    } cases[] = {
        {{{"cost_sp", "0,0,7"}, {"skill_cost_v", "30"}},
         [](const KSkill &s) {
             // cost_sp takes the cost from its third value and fixes the cost type at 6. The
             // skill_cost_v that follows does not override it, so the cost is 7 and not 30.
             EXPECT_EQ(s.m_nCost, 7);
             EXPECT_EQ(s.m_nSkillCostType, 6);
         }},
        {{{"skill_cost_v", "30"}, {"skill_costtype_v", "3"}},
         [](const KSkill &s) {
             // Without cost_sp, the cost and its type come from their own settings.
             EXPECT_EQ(s.m_nCost, 30);
             EXPECT_EQ(s.m_nSkillCostType, 3);
         }},
        {{{"skill_param2_v", "5"}}, [](const KSkill &s) { EXPECT_EQ(s.m_nValue2, 0); }},
        {{{"skill_param2_v", "5,9"}, {"skill_param1_v", "4,8"}},
         [](const KSkill &s) {
             // skill_param2_v reads its second value and skill_param1_v its first. That is why the
             // single "5" in the case above leaves m_nValue2 at 0.
             EXPECT_EQ(s.m_nValue2, 9);
             EXPECT_EQ(s.m_nValue1, 4);
         }},
        {{{"poisondamage_v", "10,0,5"}},
         [](const KSkill &s) {
             // A damage setting is stored twice: in a fixed damage slot, here 13, and in the
             // immediate list because its second value is 0.
             EXPECT_EQ(s.m_DamageAttribs[13].nAttribType, 65);
             EXPECT_EQ(s.m_DamageAttribs[13].nValue[0], 10);
             EXPECT_EQ(s.m_DamageAttribs[13].nValue[1], 0);
             EXPECT_EQ(s.m_DamageAttribs[13].nValue[2], 5);
             EXPECT_EQ(s.m_nDamageAttribsNum, 1);
             ASSERT_EQ(s.m_nImmediateAttribsNum, 1);
             EXPECT_EQ(s.m_ImmediateAttribs[0].nAttribType, 65);
             EXPECT_EQ(s.m_nStateAttribsNum, 0);
         }},
        {{{"poisondamage_v", "10,90,5"}},
         [](const KSkill &s) {
             // The damage slot is filled as before, but the second value of 90 moves the other
             // copy from the immediate list to the state list.
             EXPECT_EQ(s.m_DamageAttribs[13].nAttribType, 65);
             EXPECT_EQ(s.m_nImmediateAttribsNum, 0);
             ASSERT_EQ(s.m_nStateAttribsNum, 1);
             EXPECT_EQ(s.m_StateAttribs[0].nAttribType, 65);
             EXPECT_EQ(s.m_StateAttribs[0].nValue[1], 90);
         }},
        {{{"remove_buff", "1"}},
         [](const KSkill &s) {
             // remove_buff has no damage slot, so it appears in the immediate list alone.
             EXPECT_EQ(s.m_nDamageAttribsNum, 0);
             for (auto &a : s.m_DamageAttribs)
                 EXPECT_EQ(a.nAttribType, 0);
             ASSERT_EQ(s.m_nImmediateAttribsNum, 1);
             EXPECT_EQ(s.m_ImmediateAttribs[0].nAttribType, 81);
         }},
        {{{"skill_flyevent", "1,12,40"}},
         [](const KSkill &s) {
             // The three values are the switch, the time and the skill to cast. The time sits
             // where other settings keep their duration, so this setting is kept out of the state
             // list.
             EXPECT_EQ(s.m_bFlyingEvent, 1);
             EXPECT_EQ(s.m_nFlyEventTime, 12);
             EXPECT_EQ(s.m_nFlySkillId, 40);
             ASSERT_EQ(s.m_nImmediateAttribsNum, 1) << "even with a non-zero second value";
             EXPECT_EQ(s.m_ImmediateAttribs[0].nAttribType, 211);
             EXPECT_EQ(s.m_nStateAttribsNum, 0);
         }},
        {{{"lifemax_v", "5,100"}, {"state_superpose", "1,100"}, {"state_superpose", "2,0"}},
         [](const KSkill &s) {
             // A state_superpose with a non-zero second value goes to the front of the state list,
             // before the lifemax_v that was read earlier. Code that relies on the order of states
             // has to allow for this.
             ASSERT_EQ(s.m_nStateAttribsNum, 2);
             EXPECT_EQ(s.m_StateAttribs[0].nAttribType, 303);
             EXPECT_EQ(s.m_StateAttribs[1].nAttribType, 85);
             ASSERT_EQ(s.m_nImmediateAttribsNum, 1) << "with a zero second value it is appended as usual";
             EXPECT_EQ(s.m_ImmediateAttribs[0].nValue[0], 2);
         }},
        {{{"skill_appendskill", "30,2"}, {"addskilldamage3", "30,0,15"}},
         [](const KSkill &s) {
             // An appended skill is kept as an id and level pair, and addskilldamage3 goes to the
             // enhance list with its three values intact. Neither reaches the immediate list,
             // though both lack a state's usual shape.
             ASSERT_EQ(s.m_vecAppendSkills.size(), 1u);
             EXPECT_EQ(s.m_vecAppendSkills[0].nSkillId, 30);
             EXPECT_EQ(s.m_vecAppendSkills[0].nSkillLevel, 2);
             ASSERT_EQ(s.m_nEnhanceAttribsNum, 1);
             EXPECT_EQ(s.m_EnhanceAttribs[0].nAttribType, 283);
             EXPECT_EQ(s.m_EnhanceAttribs[0].nValue[0], 30);
             EXPECT_EQ(s.m_EnhanceAttribs[0].nValue[1], 0);
             EXPECT_EQ(s.m_EnhanceAttribs[0].nValue[2], 15);
             EXPECT_EQ(s.m_nImmediateAttribsNum, 0);
         }},
        {{{"skill_collideevent", "1,0,44"}, {"skill_startevent", "1,5,45"}, {"skill_vanishedevent", "1,0,46"}},
         [](const KSkill &s) {
             // The skill id is the third value for these three events. Unlike the fly event they
             // follow the common rule: the start event has 5 as second value and becomes a state,
             // while the other two are immediate.
             EXPECT_EQ(s.m_bCollideEvent, 1);
             EXPECT_EQ(s.m_nCollideSkillId, 44);
             EXPECT_EQ(s.m_bStartEvent, 1);
             EXPECT_EQ(s.m_nStartSkillId, 45);
             EXPECT_EQ(s.m_bVanishedEvent, 1);
             EXPECT_EQ(s.m_nVanishedSkillId, 46);
             ASSERT_EQ(s.m_nImmediateAttribsNum, 2);
             EXPECT_EQ(s.m_ImmediateAttribs[0].nAttribType, 208);
             EXPECT_EQ(s.m_ImmediateAttribs[1].nAttribType, 209);
             ASSERT_EQ(s.m_nStateAttribsNum, 1);
             EXPECT_EQ(s.m_StateAttribs[0].nAttribType, 210);
         }},
        {{{"skill_desc", "Hello"}},
         [](const KSkill &s) {
             // The description is taken as text and leaves no attribute behind.
             EXPECT_STREQ(s.m_szLevelDesc, "Hello");
             EXPECT_EQ(s.m_nImmediateAttribsNum, 0);
         }},
        {{{"nosuchname", "1"}, {"skill_attackradius", "300"}, {"", "7"}},
         [](const KSkill &s) {
             // An unknown or empty setting name is skipped without stopping the settings after it.
             // The attack radius only sets its field and enters no list.
             EXPECT_EQ(s.m_nAttackRadius, 300);
             EXPECT_EQ(s.m_nImmediateAttribsNum, 0);
         }},
        {{{"missle_speed_v", "3,4,5"}, {"missle_range", "9"}},
         [](const KSkill &s) {
             // Missile settings have a list of their own, in the order read and with the third
             // value kept.
             ASSERT_EQ(s.m_nMissleAttribsNum, 2);
             EXPECT_EQ(s.m_MissleAttribs[0].nAttribType, 16);
             EXPECT_EQ(s.m_MissleAttribs[0].nValue[2], 5);
             EXPECT_EQ(s.m_MissleAttribs[1].nAttribType, 318);
             EXPECT_EQ(s.m_nImmediateAttribsNum, 0);
         }},
        {{{"lifereplenish_v", "6,0"},
          {"skill_mintimepercastonhorse_v", "9"},
          {"skill_dohurt", "0"},
          {"skill_bymissle", "1"},
          {"skill_maxmissle", "4"},
          {"skill_misslenum_v", "3"},
          {"skill_misslesform_v", "2"},
          {"skill_mintimepercast_v", "11"},
          {"skill_eventskilllevel", "8"},
          {"skill_showevent", "1"}},
         [](const KSkill &s) {
             // Some of these settings only set a field, while four also enter the immediate list.
             // A change that makes one of the others append would break the count at the end.
             EXPECT_EQ(s.m_nLifeReplenish, 6);
             EXPECT_EQ(s.m_nMinTimePerCastOnHorse, 9);
             EXPECT_EQ(s.m_bDoHurt, 0);
             EXPECT_EQ(s.m_bByMissle, 1);
             EXPECT_EQ(s.m_nMaxMissle, 4);
             EXPECT_EQ(s.m_nChildSkillNum, 3);
             EXPECT_EQ(s.m_eMisslesForm, 2);
             EXPECT_EQ(s.m_nMinTimePerCast, 11);
             EXPECT_EQ(s.m_nEventSkillLevel, 8);
             EXPECT_EQ(s.m_bShowEvent, 1);
             EXPECT_EQ(s.m_nImmediateAttribsNum, 4) << "88, 181, 212 and 213 are also appended";
         }},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Load({WithSettings(Base(), cases[i].settings)}), 1);
        KSkill *p = g_SkillManager.InstanceSkill(10, 1);
        ASSERT_NE(p, nullptr);
        cases[i].check(*p);
        // With no script, level 7 must give the same result as level 1. The exact counts in the
        // checks also catch a second level that appends its settings to a list already copied from
        // the first.
        KSkill *q = g_SkillManager.InstanceSkill(10, 7);
        ASSERT_NE(q, nullptr);
        SCOPED_TRACE("level 7, no script");
        cases[i].check(*q);
    }
}

// Each damage name has a fixed slot, and related names share one: attackrating_v and
// attackrating_p both use slot 0, and stun_p, burn_p and weak_p all use 14. Within a shared slot
// there is room for just one of them.
TEST(SkillAttributes, DamageSlots) {
    struct {
        const char *name;
        int slot;
    } cases[] = {{"attackrating_v", 0},  {"attackrating_p", 0},  {"ignoredefense_p", 1},   {"magicdamage_v", 2},
                 {"seriesdamage_p", 3},  {"deadlystrike_p", 4},  {"fatallystrike_p", 5},   {"steallife_p", 6},
                 {"stealmana_p", 7},     {"dohurt_p", 8},        {"physicsdamage_v", 9},   {"physicsenhance_p", 9},
                 {"colddamage_v", 10},   {"firedamage_v", 11},   {"lightingdamage_v", 12}, {"lightingdamage_p", 12},
                 {"poisondamage_v", 13}, {"stun_p", 14},         {"burn_p", 14},           {"weak_p", 14},
                 {"replace", 15},        {"reset_bufftime", 16}, {"execscript", 17},       {"knockback_p", 18},
                 {"dodrag_p", 18},       {"fetter_p", 19}};
    for (auto &c : cases) {
        KSkill s;
        ASSERT_TRUE(s.ParseString2MagicAttrib(1, c.name, "1,0,2")) << c.name;
        EXPECT_EQ(s.m_nDamageAttribsNum, 1) << c.name;
        // Looks at the whole array, so a setting that fills its own slot and also a wrong one
        // fails too.
        for (int slot = 0; slot < MAX_SKILL_ATTRIBS; ++slot)
            EXPECT_EQ(s.m_DamageAttribs[slot].nAttribType != 0, slot == c.slot) << c.name << " slot " << slot;
        EXPECT_EQ(s.m_DamageAttribs[c.slot].nValue[2], 2) << c.name;
    }
}

// The attribute lists take 20 entries, and the 21st must be refused with false and without writing
// past the end. The same record is used throughout, so each block starts with the lists the
// earlier blocks have filled.
TEST(SkillAttributes, FullListsAndBadInput) {
    KSkill s;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(s.ParseString2MagicAttrib(1, "missle_speed_v", "1"));
    EXPECT_FALSE(s.ParseString2MagicAttrib(1, "missle_speed_v", "1"));
    EXPECT_EQ(s.m_nMissleAttribsNum, 20);

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(s.ParseString2MagicAttrib(1, "addskilldamage1", "5,0,10"));
    EXPECT_FALSE(s.ParseString2MagicAttrib(1, "addskilldamage1", "5,0,10"));
    EXPECT_EQ(s.m_nEnhanceAttribsNum, 20);

    // Repeated firedamage_v settings go to the same damage slot, yet the damage count still rises
    // by one each time. They also fill the immediate list, and that full list is what the
    // following refusals run into.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(s.ParseString2MagicAttrib(1, "firedamage_v", "5"));
    EXPECT_EQ(s.m_nDamageAttribsNum, 20);
    EXPECT_FALSE(s.ParseString2MagicAttrib(1, "firedamage_v", "5"));
    EXPECT_FALSE(s.ParseString2MagicAttrib(1, "remove_buff", "5")) << "the immediate list is full";
    // The room in the list is checked before the fields are set; otherwise a refused fly event
    // would leave the skill half changed.
    EXPECT_FALSE(s.ParseString2MagicAttrib(1, "skill_flyevent", "1,2,3"));
    EXPECT_EQ(s.m_bFlyingEvent, 0) << "a refused setting changes nothing";
    EXPECT_EQ(s.m_nDamageAttribsNum, 20);
    EXPECT_EQ(s.m_nImmediateAttribsNum, 20);

    // The second value of 18 sends these to the state list, which is still empty at this point.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(s.ParseString2MagicAttrib(1, "lifemax_v", "1,18"));
    // Inserting at the front needs a free place as well. The first entry is checked below to be
    // lifemax_v still, so nothing was shifted by the refused insert.
    EXPECT_FALSE(s.ParseString2MagicAttrib(1, "state_superpose", "1,5"));
    EXPECT_FALSE(s.ParseString2MagicAttrib(1, "skill_startevent", "1,5,9"));
    EXPECT_EQ(s.m_nStartSkillId, 0);
    EXPECT_EQ(s.m_StateAttribs[0].nAttribType, 85);

    KSkill t;
    // Empty and null names are refused, and names are matched with case, so "Skill_Cost_V" is
    // unknown and the cost stays 0.
    EXPECT_FALSE(t.ParseString2MagicAttrib(1, "", "1"));
    EXPECT_FALSE(t.ParseString2MagicAttrib(1, nullptr, "1"));
    EXPECT_FALSE(t.ParseString2MagicAttrib(1, "Skill_Cost_V", "1"));
    EXPECT_EQ(t.m_nCost, 0);
    // Reading stops at the first text that does not continue the list, and the remaining values
    // stay 0: "7,x,9" gives 7, 0, 0. Blanks before a number are skipped, but one after a number
    // ends the reading, so " 4, 5 ,6" loses its 6. A fourth number is ignored, and numbers too
    // large for an int are held at its limits.
    struct {
        const char *text;
        int x, y, z;
    } texts[] = {{"abc", 0, 0, 0},
                 {"7,x,9", 7, 0, 0},
                 {"", 0, 0, 0},
                 {" 4, 5 ,6", 4, 5, 0},
                 {"-3,-4,-5,-6", -3, -4, -5},
                 {"99999999999,-99999999999", 2147483647, -2147483647 - 1, 0}};
    for (auto &c : texts) {
        KSkill u;
        ASSERT_TRUE(u.ParseString2MagicAttrib(1, "lifemax_v", c.text)) << c.text;
        // The second value decides which list received the setting, so the check looks in the
        // state list first and falls back to the immediate one.
        KMagicAttrib &a = u.m_nStateAttribsNum ? u.m_StateAttribs[0] : u.m_ImmediateAttribs[0];
        EXPECT_EQ(a.nValue[0], c.x) << c.text;
        EXPECT_EQ(a.nValue[1], c.y) << c.text;
        EXPECT_EQ(a.nValue[2], c.z) << c.text;
    }
    KSkill d;
    // The level description is cut to 511 characters, and the setting still counts as accepted.
    std::string longDesc(600, 'q');
    ASSERT_TRUE(d.ParseString2MagicAttrib(1, "skill_desc", longDesc.c_str()));
    EXPECT_EQ(std::string(d.m_szLevelDesc), longDesc.substr(0, 511));
}

// IsNoTimeState is true for kinds 1 and 18 when the skill has states and none of them lasts:
// durations -1, 1 and 18 are accepted here, while a single 90 makes the answer false. A skill
// without states gives false, and so does kind 2 in each case.
TEST(SkillAttributes, NoTimeState) {
    struct {
        std::vector<int> durations;
        bool kind1, kind18, kind2;
    } cases[] = {
        {{-1, 18}, true, true, false},
        {{-1, 90}, false, false, false},
        {{}, false, false, false},
        {{1}, true, true, false},
    };
    for (auto &c : cases) {
        KSkill s;
        for (int d : c.durations)
            ASSERT_TRUE(s.ParseString2MagicAttrib(1, "lifemax_v", ("5," + std::to_string(d)).c_str()));
        EXPECT_EQ(s.IsNoTimeState(1), c.kind1);
        EXPECT_EQ(s.IsNoTimeState(18), c.kind18);
        EXPECT_EQ(s.IsNoTimeState(2), c.kind2);
    }
}

// The script is asked about each setting by name and returns the value to use. The cost depends on
// the level: level 5 gives 12.5, stored as 12. The radius has a value only at level 5 and is nil
// elsewhere, which makes it visible what a level inherits.
const char kLevelScript[] = "function GetSkillLevelData(name, data, level)\n"
                            "  if name == \"skill_cost_v\" then return level * 2.5 end\n"
                            "  if name == \"skill_attackradius\" then\n"
                            "    if level == 5 then return \"300\" end\n"
                            "    return nil\n"
                            "  end\n"
                            "  if name == \"skill_desc\" then return format(\"Lv %d\", level) end\n"
                            "  return data\n"
                            "end\n";

// Shared parts for the script tests: a row that names a script, and a check of one level of skill
// 10.
class SkillLevelScript : public SkillTableTest {
protected:
    // The script is called only for settings present in the row, so their values here are
    // placeholders it may replace. A CostValue cell gives the cost a known value that shows
    // through when the script supplies none.
    SkillRow ScriptRow(const std::string &script, const std::string &costValue = "") {
        SkillRow row = With(Base(), {{"LvlSetScript", script}});
        if (!costValue.empty())
            row.push_back({"CostValue", costValue});
        return WithSettings(row, {{"skill_cost_v", "1"}, {"skill_attackradius", "1"}, {"skill_desc", "x"}});
    }
    // The manager is a parameter because the result depends on which levels that manager has
    // already instanced.
    void Expect(KSkillManager &m, int level, int cost, int radius, const char *desc) {
        SCOPED_TRACE("level " + std::to_string(level));
        KSkill *p = m.InstanceSkill(10, level);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nCost, cost);
        EXPECT_EQ(p->m_nAttackRadius, radius);
        EXPECT_STREQ(p->m_szLevelDesc, desc);
        EXPECT_EQ(p->m_ulLevel, level);
    }
};

// The first level instanced serves as the base for later ones. When level 5 comes first, level 1
// gets nil for the radius and keeps the copied 300. When level 1 comes first, it has the default
// 50. The cost and description are returned for each level and so do not depend on the order.
TEST_F(SkillLevelScript, LaterLevelsCopyTheFirstInstanced) {
    Script("\\script\\skill\\t.lua", kLevelScript);
    ASSERT_EQ(Load({ScriptRow("\\script\\skill\\t.lua")}), 1);
    {
        // Each order needs a new manager, since levels already instanced in an old one would hide
        // the effect.
        auto m = std::make_unique<KSkillManager>();
        ASSERT_EQ(m->Init(), 1);
        Expect(*m, 5, 12, 300, "Lv 5");
        Expect(*m, 1, 2, 300, "Lv 1");
    }
    auto m = std::make_unique<KSkillManager>();
    ASSERT_EQ(m->Init(), 1);
    Expect(*m, 1, 2, 50, "Lv 1");
    Expect(*m, 5, 12, 300, "Lv 5");
}

// Numbers are cut toward zero, held at the int limits, and NaN becomes 0. Strings are read like
// table values, so "45abc" gives 45. For nil, a table, a function or a script error the setting is
// skipped, and the cost keeps the 77 from its column.
TEST_F(SkillLevelScript, ResultsOfTheScript) {
    struct {
        const char *result;
        int cost;
    } cases[] = {
        {"12.7", 12},
        {"-2.5", -2},
        {"1e12", 2147483647},
        {"-1e12", -2147483647 - 1},
        {"0/0", 0},
        {"\"45\"", 45},
        {"\"45abc\"", 45},
        {"nil", 77},
        {"{}", 77},
        {"GetSkillLevelData", 77},
        {"error(\"no\")", 77},
        {"nosuchfunction()", 77},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.result);
        // Only the cost uses the tested expression. The other settings return their data
        // unchanged, which shows that a failure in one call does not end the loading.
        Script("\\script\\skill\\r.lua", std::string("function GetSkillLevelData(name, data, level)\n"
                                                     "  if name == \"skill_cost_v\" then return ") +
                                             c.result + " end\n  return data\nend\n");
        ASSERT_EQ(Load({ScriptRow("\\script\\skill\\r.lua", "77")}), 1);
        KSkill *p = g_SkillManager.InstanceSkill(10, 3);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nCost, c.cost);
        EXPECT_EQ(p->m_nAttackRadius, 1) << "the other settings still apply";
        EXPECT_STREQ(p->m_szLevelDesc, "x");
    }
}

// Covers a missing file, a precompiled chunk, a syntax error, an error while loading, and a path
// that climbs out with "..". In each case the settings in the row are dropped too: the cost stays
// 77 and not 1, the radius 60 and not 1, and the description is empty and not "x". This differs
// from a script that loads and fails in a call.
TEST_F(SkillLevelScript, UnloadableScriptsLeaveTheColumns) {
    // The leading escape byte and "Lua" mark a precompiled chunk. The valid source text behind it
    // must not be run either.
    Script("\\script\\skill\\bin.lua", std::string("\x1bLua") + "function GetSkillLevelData() return 1 end");
    Script("\\script\\skill\\bad.lua", "function GetSkillLevelData(\n");
    Script("\\script\\skill\\run.lua", "error(\"at load\")\n");
    for (const char *script : {"\\script\\skill\\none.lua", "\\script\\skill\\bin.lua", "\\script\\skill\\bad.lua",
                               "\\script\\skill\\run.lua", "\\..\\outside.lua"}) {
        SCOPED_TRACE(script);
        SkillRow row = With(ScriptRow(script, "77"), {{"AttackRadius", "60"}});
        ASSERT_EQ(Load({row}), 1);
        KSkill *p = g_SkillManager.InstanceSkill(10, 2);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nCost, 77);
        EXPECT_EQ(p->m_nAttackRadius, 60);
        EXPECT_STREQ(p->m_szLevelDesc, "");
    }
}

} // namespace
