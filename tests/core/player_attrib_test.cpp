/*
 * Checks how a player's attributes, tables, equipment and skills turn into values on its NPC. The
 * tests write table files into the fixture's folder, load them through PlayerSet.Init or
 * LoadSkills, set fields on Me(), call one of its methods and read the result from MyNpc().
 * PlayerSet.Init releases the players and leaves m_nIndex at 0, so tests set it to 5 afterwards;
 * with no NPC index, SetPlayerAttribute does nothing. The tables are globals, which TearDown
 * empties for the tests that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/npc/magic_name.h"
#include "core/npc/skill_manager.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/player/player_set.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/ui_records.h"
#include "item_list_fixture.h"
#include "support/log_capture.h"
#include "support/player_tables.h"
#include "support/skill_table_writer.h"

namespace {

using testsupport::SkillRow;
using testsupport::SkillRows;

// The player with its NPC (slot 5) over the item fixture, the player tables and, when a test
// asks, a skill table in the same data folder.
class PlayerAttrib : public coretest::ItemListFixture {
protected:
    // The base SetUp comes first because the tables go into its folder. The NPC then gets kind 1
    // and the player's index, which tie the two together in both directions.
    void SetUp() override {
        ItemListFixture::SetUp();
        ASSERT_TRUE(testsupport::WriteDefaultPlayerTables(m_Dir.path()));
        MyNpc().m_Kind = 1;
        MyNpc().m_PlayerIndex = CLIENT_PLAYER_INDEX;
        Me().SetPlayerIndex(CLIENT_PLAYER_INDEX);
    }
    // The skill table is emptied before the manager's Init, so the manager starts again without
    // this test's skills. The base fixture is torn down last.
    void TearDown() override {
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
        PlayerSet.m_cLevelAdd = KLevelAdd();
        PlayerSet.m_cPlayerStamina = KPlayerStamina();
        ItemListFixture::TearDown();
    }
    // The manager is initialised after the table is loaded, since it takes its skills from there.
    // A failed ASSERT here ends just this helper, not the calling test.
    void LoadSkills(const SkillRows &rows) {
        ASSERT_TRUE(testsupport::WriteSkillTable(m_Dir.path(), rows));
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        ASSERT_TRUE(g_SkillManager.Init());
    }
    // One row of the skill table. Settings fill numbered column pairs starting at 1:
    // {"magicdamage_v", "10,0,20"} becomes LvlSetting1 and LvlData1.
    static SkillRow Skill(int nId, int nStyle, int bPhysical, int nAttrib,
                          const std::vector<std::pair<std::string, std::string>> &settings = {}) {
        SkillRow r = {{"SkillId", std::to_string(nId)},
                      {"SkillStyle", std::to_string(nStyle)},
                      {"IsPhysical", std::to_string(bPhysical)},
                      {"Attrib", std::to_string(nAttrib)}};
        for (size_t i = 0; i < settings.size(); ++i) {
            r.push_back({"LvlSetting" + std::to_string(i + 1), settings[i].first});
            r.push_back({"LvlData" + std::to_string(i + 1), settings[i].second});
        }
        return r;
    }
    // Writes the learned and the current level alike. The slot is reset first, so no added levels,
    // cooldown or temporary mark remain from earlier use.
    void Learn(int nSlot, int nId, int nLevel) {
        KSkillListItem &s = MyNpc().m_SkillList.m_Skills[nSlot];
        s = KSkillListItem{};
        s.SkillId = static_cast<uint16_t>(nId);
        s.SkillLevel = s.CurrentSkillLevel = static_cast<int8_t>(nLevel);
    }
    // A weapon in the weapon slot: detail 0 melee, 1 ranged; its base damage range.
    int Wield(int nDetail, int nParticular, int nMin = 0, int nMax = 0) {
        // The two base entries carry the lower and the upper end of the weapon's damage. The
        // return value is the item's index in Item, which AddNew hands back through its last
        // argument.
        testsupport::ItemSpec s = testsupport::Equipment(nDetail);
        s.nParticular = nParticular;
        s.base = {{0, 0, nMin}, {1, 0, nMax}};
        int n = 0;
        EXPECT_GT(AddNew(s, ITEM_PLACE_EQUIP, EQUIP_SLOT_WEAPON, 0, &n), 0);
        return n;
    }
    // Elements 0 and 2 are the ends of the damage range; element 1 is not touched.
    void Physical(int nMin, int nMax) {
        MyNpc().m_PhysicsDamage.nValue[0] = nMin;
        MyNpc().m_PhysicsDamage.nValue[2] = nMax;
    }
    // Both ends start at -1, so a call that leaves them unset shows up in the comparison.
    std::pair<int, int> Echo(int nSkill) {
        int nMin = -1, nMax = -1;
        Me().GetEchoDamage(nSkill, &nMin, &nMax);
        return {nMin, nMax};
    }
};

// Loads all the player tables in one Init and reads them back, including arguments outside their
// ranges, which give 0 or null instead of reading past a table.
TEST_F(PlayerAttrib, PlayerSetTables) {
    ASSERT_TRUE(testsupport::WriteIni(m_Dir.path(), testsupport::kStaminaFile, {{"stamina", {{"KillRunSub", "25"}}}}));
    // Both spellings are in the section with different numbers, so the 9 read back shows which key
    // is used.
    ASSERT_TRUE(testsupport::WriteIni(m_Dir.path(), testsupport::kNewPlayerFile,
                                      {{"water", {{"Engergy", "9"}, {"Energy", "4"}}}}));
    // Run status 0 and experience 7 are planted so that the 1 and 48 checked at the end must come
    // from Init.
    Player[0].m_RunStatus = 0;
    Me().m_nNextLevelExp = 7;
    ASSERT_EQ(PlayerSet.Init(), 1);

    const KLevelAdd &a = PlayerSet.m_cLevelAdd;
    EXPECT_EQ(a.GetLifePerLevel(1), 20);
    EXPECT_EQ(a.GetStaminaPerLevel(0, 1), 3);
    EXPECT_EQ(a.GetStaminaPerLevel(1, 1), 4);
    // The first argument takes 0 or 1; any other gives 0.
    EXPECT_EQ(a.GetStaminaPerLevel(2, 1), 0);
    EXPECT_EQ(a.GetManaPerLevel(1), 15);
    EXPECT_EQ(a.GetLifePerVitality(1), 10);
    EXPECT_EQ(a.GetStaminaPerVitality(1), 2);
    EXPECT_EQ(a.GetManaPerEnergy(1), 5);
    // The resistance is the table's rate as a percentage of the level: 60 * 50 / 100 = 30.
    EXPECT_EQ(a.GetFireResist(1, 50), 30) << "rate 60 from column 10; column 9 (99) is not read";
    EXPECT_EQ(a.GetColdResist(1, 50), 25);
    EXPECT_EQ(a.GetPhysicsResist(1, 200), 40);
    EXPECT_EQ(a.GetAttributePointsPerLevel(1), 5);
    EXPECT_EQ(a.GetSkillPointsPerLevel(1), 1);
    // Levels 1 to 200 count. 0 and 201 lie just outside and give 0, as do the series 5 and -1 in
    // the next checks.
    EXPECT_EQ(a.GetFireResist(1, 0), 0);
    EXPECT_EQ(a.GetFireResist(1, 201), 0);
    EXPECT_EQ(a.GetFireResist(5, 50), 0);
    EXPECT_EQ(a.GetLifePerLevel(-1), 0);

    const KPlayerStamina &st = PlayerSet.m_cPlayerStamina;
    EXPECT_EQ((std::vector<int>{st.GetNormalAdd(), st.GetKillWalkSub(), st.GetKillRunSub(), st.GetKillHorseWalkSub(),
                                st.GetKillHorseRunSub(), st.GetSitAdd()}),
              (std::vector<int>{1, 18, 25, 18, 25, 10}));
    EXPECT_EQ(KPlayerStamina::KillRunSub(), 25);
    EXPECT_EQ(PlayerSet.m_cNewPlayerAttribute.GetEngergy(2), 9) << "the key is spelt Engergy";
    EXPECT_EQ(PlayerSet.m_cNewPlayerAttribute.GetStrength(2), 0);

    // Entry 0 is a blank title ahead of the three from the table, so valid indices are 0 to 3 and
    // 4 gives null.
    ASSERT_EQ(PlayerSet.GetTitleCount(), 4);
    EXPECT_STREQ(PlayerSet.GetTitle(0)->m_szName, "");
    EXPECT_EQ(PlayerSet.GetTitle(0)->m_nColor, 0);
    EXPECT_STREQ(PlayerSet.GetTitle(1)->m_szImage, "title\\first.spr");
    EXPECT_EQ(PlayerSet.GetTitle(1)->m_nColor, 255);
    EXPECT_EQ(PlayerSet.GetTitle(1)->m_nX, 3);
    EXPECT_EQ(PlayerSet.GetTitle(2)->m_nColor, 16711880) << "an empty colour cell";
    EXPECT_EQ(PlayerSet.GetTitle(3)->m_nY, -2);
    EXPECT_EQ(PlayerSet.GetTitle(4), nullptr);

    EXPECT_EQ(Player[0].m_RunStatus, 1);
    EXPECT_EQ(Me().m_nNextLevelExp, 48);
    EXPECT_EQ(Me().m_nIndex, 0) << "both players released";
    EXPECT_EQ(Player[0].m_ItemList.GetPlayerIndex(), 0);
    EXPECT_EQ(Me().m_ItemList.GetPlayerIndex(), 1);
    EXPECT_EQ(Me().m_Node.m_nIndex, 1);
}

// Any one missing table makes Init fail. The loop writes the full set again before removing a
// file, so exactly one is missing each time.
TEST_F(PlayerAttrib, MissingTablesFailThePlayerSet) {
    const char *files[] = {testsupport::kLevelAddFile, testsupport::kNewPlayerFile, testsupport::kStaminaFile,
                           testsupport::kTitleFile};
    for (const char *f : files) {
        ASSERT_TRUE(testsupport::WriteDefaultPlayerTables(m_Dir.path()));
        std::remove((m_Dir.path() + "/" + f).c_str());
        // A new capture for each file keeps the counts apart: the title message must come once
        // when that file is missing and not at all for the other three.
        testsupport::LogCapture log;
        EXPECT_EQ(PlayerSet.Init(), 0) << f;
        const bool bTitles = std::string(f) == testsupport::kTitleFile;
        EXPECT_EQ(log.count("Can't load \\settings\\PlayerTitle.txt"), bTitles ? 1u : 0u) << f;
    }
    // The loop ended with the title file removed, so the set is written once more. A title file
    // that exists but is empty fails as well, with a message of its own.
    ASSERT_TRUE(testsupport::WriteDefaultPlayerTables(m_Dir.path()));
    ASSERT_TRUE(testsupport::WriteFile(m_Dir.file(testsupport::kTitleFile), ""));
    testsupport::LogCapture log;
    EXPECT_EQ(PlayerSet.Init(), 0);
    EXPECT_EQ(log.count("\\settings\\PlayerTitle.txt is null!!"), 1u);
}

// Goes through the formulas one by one with small numbers, many of them chosen so that the integer
// division shows.
TEST_F(PlayerAttrib, DerivedValues) {
    ASSERT_EQ(PlayerSet.Init(), 1);
    Me().m_nIndex = 5;
    KNpc &n = MyNpc();
    Me().m_nDexterity = 5;
    Me().SetNpcAttackRating();
    // A dexterity of 5 gives 5 * 4 - 28 = -8. SetNpcAttackRating stores the negative rating in
    // both base and current, while SetBaseAttackRating stops at 0.
    EXPECT_EQ(n.m_BaseAttackRating, -8);
    EXPECT_EQ(n.m_CurrentAttackRating, -8);
    Me().SetBaseAttackRating();
    EXPECT_EQ(n.m_BaseAttackRating, 0);
    Me().m_nDexterity = 22;
    Me().SetNpcDefence();
    // 22 / 4 = 5 with the rest dropped.
    EXPECT_EQ(n.m_BaseDefence, 5);
    EXPECT_EQ(n.m_CurrentDefence, 5);
    // Put back to 0 so that the 5 below can come from SetBaseDefence alone.
    n.m_BaseDefence = 0;
    Me().SetBaseDefence();
    EXPECT_EQ(n.m_BaseDefence, 5);

    n.m_Series = 1;
    n.m_Level = 50;
    // The value 5 in task 237 raises the fire cap from 75 to 80, leaving the other four at 75.
    Me().m_cTask.SetSaveVal(237, 5);
    Me().SetBaseResistData();
    EXPECT_EQ(n.m_BaseFireResist, 30);
    EXPECT_EQ(n.m_BaseFireResistMax, 80);
    EXPECT_EQ((std::vector<int>{n.m_BaseColdResistMax, n.m_BasePoisonResistMax, n.m_BaseLightingResistMax,
                                n.m_BasePhysicsResistMax}),
              (std::vector<int>{75, 75, 75, 75}));
    // No SetBaseResistData follows: storing the task value is itself enough to bring the new cold
    // cap to the NPC.
    Me().m_cTask.SetSaveVal(236, 5);
    EXPECT_EQ(n.m_BaseColdResistMax, 80) << "a cap task re-reads the caps";

    Me().SetBaseSpeedAndRadius();
    EXPECT_EQ((std::vector<int>{n.m_BaseWalkSpeed, n.m_BaseRunSpeed, n.m_BaseAttackSpeed, n.m_BaseCastSpeed,
                                n.m_BaseVisionRadius, n.m_BaseHitRecover}),
              (std::vector<int>{5, 10, 0, 0, 120, 6}));

    Me().m_nCurStrength = 57;
    Me().m_nCurEngergy = 100;
    Me().m_nMagicDamageDivisor = 4;
    Me().SetNpcPhysicsDamage();
    // Without a weapon both ends are strength / 5: 57 / 5 = 11.
    EXPECT_EQ(n.m_PhysicsDamage.nValue[0], 11) << "unarmed";
    EXPECT_EQ(n.m_PhysicsDamage.nValue[2], 11);
    // Magic damage is energy over the divisor, 100 / 4 = 25, at both ends.
    EXPECT_EQ(n.m_PhysicsDamage2.nValue[0], 25);
    EXPECT_EQ(n.m_PhysicsDamage2.nValue[2], 25);
    // A divisor of 0 skips the division. The planted 3 shows that SetNpcPhysicsDamage then leaves
    // the old value, whereas SetFirstMagic writes 0.
    Me().m_nMagicDamageDivisor = 0;
    n.m_PhysicsDamage2.nValue[0] = 3;
    Me().SetNpcPhysicsDamage();
    EXPECT_EQ(n.m_PhysicsDamage2.nValue[0], 3) << "divisor 0 leaves magic damage";
    Me().SetFirstMagic();
    EXPECT_EQ(n.m_PhysicsDamage2.nValue[0], 0);
    Me().SetFirstDamage();
    EXPECT_EQ(n.m_PhysicsDamage.nValue[0], 11);

    // The Change calls add the effect of the difference to the current values, so the checks
    // compare with what was there before. 8 dexterity gives 8 * 4 = 32 rating and 8 / 4 = 2
    // defence.
    const int nAttack = n.m_CurrentAttackRating, nDefence = n.m_CurrentDefence;
    Me().ChangeCurDexterity(8);
    EXPECT_EQ(n.m_CurrentAttackRating, nAttack + 32);
    EXPECT_EQ(n.m_CurrentDefence, nDefence + 2);
    const int nLife = n.m_CurrentLifeMax, nStamina = n.m_CurrentStaminaMax, nMana = n.m_CurrentManaMax;
    // The gains per point come from the level table for series 1: 3 * 10 life and 3 * 2 stamina
    // here, then 4 * 5 mana for energy.
    Me().ChangeCurVitality(3);
    EXPECT_EQ(n.m_CurrentLifeMax, nLife + 30);
    EXPECT_EQ(n.m_CurrentStaminaMax, nStamina + 6);
    Me().ChangeCurEngergy(4);
    EXPECT_EQ(n.m_CurrentManaMax, nMana + 20);
    // Strength also refreshes the physical damage: 62 / 5 = 12.
    Me().ChangeCurStrength(5);
    EXPECT_EQ(Me().m_nCurStrength, 62);
    EXPECT_EQ(n.m_PhysicsDamage.nValue[0], 12);

    // Products of server values stay in range.
    n.m_CurrentLifeMax = 100;
    // INT_MAX * 10 does not fit in an int, so the result stops at INT_MAX instead of wrapping to a
    // negative maximum. The dexterity change below does the same downwards: INT_MIN / 2 times 4
    // ends at INT_MIN.
    Me().ChangeCurVitality(INT_MAX);
    EXPECT_EQ(n.m_CurrentLifeMax, INT_MAX);
    Me().ChangeCurDexterity(INT_MIN / 2);
    EXPECT_EQ(n.m_CurrentAttackRating, INT_MIN);
}

// A melee weapon adds strength / 5 to both ends of its range: 22 + 11 = 33 and 37 + 11 = 48.
// Dexterity is 40, which would add 8, so the result shows which attribute counts.
TEST_F(PlayerAttrib, WeaponDamage) {
    ASSERT_EQ(PlayerSet.Init(), 1);
    Me().m_nIndex = 5;
    Me().m_nStrength = Me().m_nCurStrength = 57;
    Me().m_nDexterity = Me().m_nCurDexterity = 40;
    Wield(0, 1, 22, 37);
    // Set again after Wield, so the check does not depend on what equipping does to the current
    // strength.
    Me().m_nCurStrength = 57;
    Me().SetNpcPhysicsDamage();
    EXPECT_EQ(MyNpc().m_PhysicsDamage.nValue[0], 33);
    EXPECT_EQ(MyNpc().m_PhysicsDamage.nValue[2], 48);
}

// A ranged weapon takes dexterity instead: 40 / 5 = 8, giving 10 + 8 = 18 and 12 + 8 = 20.
// Strength 57 would have added 11.
TEST_F(PlayerAttrib, RangedWeaponDamage) {
    ASSERT_EQ(PlayerSet.Init(), 1);
    Me().m_nIndex = 5;
    Wield(1, 0, 10, 12);
    Me().m_nCurDexterity = 40;
    Me().m_nCurStrength = 57;
    Me().SetNpcPhysicsDamage();
    EXPECT_EQ(MyNpc().m_PhysicsDamage.nValue[0], 18);
    EXPECT_EQ(MyNpc().m_PhysicsDamage.nValue[2], 20);
}

// SetPlayerAttribute drops what was added to the player's current values and builds them again
// from the base, the worn items and the meridians. The test first plants leftovers in many fields,
// then checks which are reset and which survive.
TEST_F(PlayerAttrib, FullRecalculation) {
    ASSERT_TRUE(testsupport::WriteTable(m_Dir.path(), testsupport::kMeridianFile,
                                        {{"Meridian", "Point", "Name", "Value", "Attrib", "U", "V1", "V2", "V3"},
                                         {"0", "0", "a", "1", "lifemax_v", "", "10", "0", "0"},
                                         {"0", "1", "b", "1", "manamax_v", "", "20", "0", "0"}}));
    ASSERT_EQ(MERIDIANSET.INIT(), 1);
    KNpc &n = MyNpc();
    const int nFireRes = g_String2MagicID("fireres_p"), nColdRes = g_String2MagicID("coldres_p");
    testsupport::ItemSpec worn = testsupport::Equipment(2);
    worn.magic = {{0, nFireRes, 7}};
    testsupport::ItemSpec broken = testsupport::Equipment(4);
    broken.magic = {{0, nColdRes, 9}};
    // Durability 0 keeps an equipped item from giving its attributes, so the cold resistance must
    // not turn up in the log.
    broken.nDur = 0;
    int w = 0, b = 0;
    ASSERT_GT(AddNew(worn, ITEM_PLACE_EQUIP, KItemList::GetEquipPlace(2), 0, &w), 0);
    ASSERT_GT(AddNew(broken, ITEM_PLACE_EQUIP, KItemList::GetEquipPlace(4), 0, &b), 0);
    // Makes sure both items really are in their slots; otherwise the missing cold resistance could
    // just mean that equipping failed.
    ASSERT_EQ(List().GetEquip(KItemList::GetEquipPlace(2)), w);
    ASSERT_EQ(List().GetEquip(KItemList::GetEquipPlace(4)), b);

    Learn(1, 500, 1);
    n.m_SkillList.m_Skills[1].bTempSkill = 1;
    // A learned level of 5 plus 2 added makes a current level of 7. The recalculation has to take
    // off the 2 and leave the learned level and the cooldown alone.
    Learn(2, 100, 5);
    n.m_SkillList.m_Skills[2].AddLevel = 2;
    n.m_SkillList.m_Skills[2].CurrentSkillLevel = 7;
    n.m_SkillList.m_Skills[2].NextCastTime = 5000;
    n.m_SkillList.m_nAllSkillV = 3;
    // With 2 stored here, the attributes of both points in the table above are applied.
    Me().m_cTask.SetSaveVal(213, 2);
    Me().m_nStrength = 40;
    // A current strength of 90 over a base of 40 stands for bonuses from before, which must be
    // gone afterwards.
    Me().m_nCurStrength = 90;
    Me().m_nLucky = 6;
    n.m_SkillEnhance = n.m_AddDamagePercent = 44;
    n.m_CurrentLife = 33;
    n.m_CurrentCamp = 2;

    // Created after the items are equipped, so it holds just the attributes that the recalculation
    // applies.
    coretest::AttribLog log;
    // With server resources on, current values above their maximum would be left as they are, and
    // the extra 7 mana would stay.
    n.m_ServerResources = 0;
    n.m_CurrentMana = n.m_CurrentManaMax + 7; // a recalculation's close brings it back
    Me().SetPlayerAttribute();
    EXPECT_EQ(n.m_CurrentMana, n.m_CurrentManaMax);
    EXPECT_EQ(n.m_ResourceRecalcDepth, 0);
    // The worn item (its empty base attributes aside), then the meridian points 0 and 1.
    std::vector<int> types = log.Types();
    // Type 0 marks an empty attribute entry; removing these leaves the real ones in the order they
    // were applied.
    types.erase(std::remove(types.begin(), types.end(), 0), types.end());
    EXPECT_EQ(types, (std::vector<int>{nFireRes, g_String2MagicID("lifemax_v"), g_String2MagicID("manamax_v")}));
    EXPECT_EQ(n.m_SkillList.FindSame(500), 0) << "the temporary skill is gone";
    // Looked up by id, not slot, because the removal of the temporary skill need not leave the
    // list as it was.
    const int s = n.m_SkillList.FindSame(100);
    ASSERT_GT(s, 0);
    EXPECT_EQ(n.m_SkillList.m_Skills[s].SkillLevel, 5) << "the learned level stays";
    EXPECT_EQ(n.m_SkillList.m_Skills[s].CurrentSkillLevel, 5) << "the added levels come off the current level";
    EXPECT_EQ(n.m_SkillList.m_Skills[s].AddLevel, 0);
    EXPECT_EQ(n.m_SkillList.m_Skills[s].NextCastTime, 5000u);
    EXPECT_EQ(n.m_SkillList.m_nAllSkillV, 0);
    EXPECT_EQ(Me().m_nCurStrength, 40);
    EXPECT_EQ(n.m_Lucky, 6);
    EXPECT_EQ(n.m_SkillEnhance, 0);
    EXPECT_EQ(n.m_AddDamagePercent, 0);
    EXPECT_EQ(n.m_CurrentLife, 33) << "current life stays";
    EXPECT_EQ(n.m_CurrentCamp, 2);
    // 40 / 5 = 8. The old current strength of 90 would give 18, so damage has to be computed after
    // strength is reset.
    EXPECT_EQ(n.m_PhysicsDamage.nValue[0], 8) << "physical damage last, from strength 40";

    log.got.clear();
    Me().m_nIndex = 0;
    Me().SetPlayerAttribute();
    EXPECT_TRUE(log.got.empty()) << "no NPC, no recalculation";
}

// GetEchoDamage gives the range shown for a skill. The physical range is planted as 20 to 30 and
// one bonus is changed at a time, so each result leads back to a single rule.
TEST_F(PlayerAttrib, DamageShownForASkill) {
    LoadSkills({Skill(1, 1, 0, 0), Skill(300, 1, 0, 0), Skill(301, 0, 0, 0, {{"magicdamage_v", "10,0,20"}}),
                Skill(302, 1, 1, 0)});
    Me().m_nIndex = 5;
    // Particular type 2 selects entry 2 of the physical percent table: 50 percent turns 20 and 30
    // into 30 and 45. The range is written after wielding, so equipping cannot overwrite it.
    Wield(0, 2);
    MyNpc().m_AddPhysicsDamagePercent[2] = 50;
    Physical(20, 30);
    EXPECT_EQ(Echo(300), (std::pair<int, int>{30, 45})) << "not learned: the physical range with the kind's percent";
    MyNpc().m_AddPhysicsDamagePercent[2] = 0;
    EXPECT_EQ(Echo(1), (std::pair<int, int>{20, 30})) << "a weapon skill at level 1 without damage";

    Learn(3, 301, 1);
    // A learned skill that is not physical shows its own 10 to 20, without the 20 to 30 of the
    // weapon. The general 50 percent then gives 15 and 30.
    EXPECT_EQ(Echo(301), (std::pair<int, int>{10, 20}));
    MyNpc().m_AddDamagePercent = 50;
    EXPECT_EQ(Echo(301), (std::pair<int, int>{15, 30}));
    MyNpc().m_AddDamagePercent = 0;

    Learn(4, 302, 1);
    MyNpc().m_AddColdDamage.nValue[0] = 2;
    MyNpc().m_AddColdDamage.nValue[2] = 3;
    MyNpc().m_AddFireDamage.nValue[0] = 5;
    MyNpc().m_AddFireDamage.nValue[2] = 8;
    // Cold and fire are added end by end: 20 + 2 + 5 = 27 and 30 + 3 + 8 = 41.
    EXPECT_EQ(Echo(302), (std::pair<int, int>{27, 41})) << "physical: the physical-side elements join";

    Learn(5, 301, 64);
    // Frees the slot with level 1 of the same skill, so the lookup finds the entry at level 64. At
    // that level the plain physical range is shown, not the skill's own damage.
    MyNpc().m_SkillList.m_Skills[3] = KSkillListItem{};
    EXPECT_EQ(Echo(301), (std::pair<int, int>{20, 30})) << "level 64";
}

// Covers the default skills for the weapon held, the choice of the left and right skill, and the
// update after a weapon change. The weapon skill tables are globals, so the entries set here are
// put back to 0.
TEST_F(PlayerAttrib, WeaponSkills) {
    LoadSkills({Skill(12, 1, 1, 0), Skill(40, 1, 1, 65536), Skill(41, 1, 1, 7)});
    Me().m_nIndex = 5;
    // Entry 3 belongs to melee weapons of particular type 3, the kind wielded further down.
    g_nMeleeWeaponSkill[3] = 12;
    g_nHandSkill = 9;
    Me().SetDefaultImmedSkill();
    EXPECT_EQ(Me().m_nLeftSkill, 9) << "no weapon: the hand skill";
    EXPECT_EQ(Me().m_nRightSkill, 9);
    Wield(0, 3);
    Me().SetDefaultImmedSkill();
    EXPECT_EQ(Me().m_nLeftSkill, 12);
    EXPECT_EQ(Me().m_nRightSkill, 12);
    // The held item is changed in place to a type that is neither melee nor ranged. The planted 5
    // shows that both skills are then left alone.
    Item[List().GetEquip(EQUIP_SLOT_WEAPON)].m_nDetailType = 2;
    Me().m_nLeftSkill = Me().m_nRightSkill = 5;
    Me().SetDefaultImmedSkill();
    EXPECT_EQ(Me().m_nLeftSkill, 5) << "a weapon type of neither kind changes nothing";
    EXPECT_EQ(Me().m_nRightSkill, 5);
    Item[List().GetEquip(EQUIP_SLOT_WEAPON)].m_nDetailType = 0;
    Me().m_nLeftSkill = Me().m_nRightSkill = 12;
    g_nMeleeWeaponSkill[3] = 0;
    g_nHandSkill = 0;

    // Stands in as the client callback while it lives and copies the record during the call, so
    // the checks do not rely on the pointer afterwards. Other notices are ignored.
    struct SkillNote final : IClientCallback {
        SkillNote() { l_pDataChangedNotifyFunc = this; }
        ~SkillNote() { l_pDataChangedNotifyFunc = nullptr; }
        void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t p2) override {
            if (uId == CORE_NOTIFY_LEFT_SKILL) {
                got = *reinterpret_cast<const KUiSkillData *>(p1);
                param = static_cast<int>(p2);
                ++count;
            }
        }
        KUiSkillData got = {};
        int param = -1;
        int count = 0;
    } note;
    // A skill that is not in the list changes nothing and sends no notice.
    Me().SetLeftSkill(40);
    EXPECT_EQ(note.count, 0) << "not learned";
    EXPECT_EQ(Me().m_nLeftSkill, 12);
    Learn(1, 40, 2);
    Me().SetLeftSkill(40);
    EXPECT_EQ(Me().m_nLeftSkill, 40);
    ASSERT_EQ(note.count, 1);
    EXPECT_EQ(note.got.uGenre, 0x30003u);
    EXPECT_EQ(note.got.nId, 40);
    // The notice carries level 0 although the skill is learned at 2, so a receiver cannot take the
    // level from it.
    EXPECT_EQ(note.got.nLevel, 0);
    EXPECT_EQ(note.param, 0);
    // SetRightSkill returns the level of the skill in the list: 0 for the unlearned 41, 2 for 40.
    EXPECT_EQ(Me().SetRightSkill(41), 0) << "not learned: the level";
    EXPECT_EQ(Me().SetRightSkill(40), 2);

    g_nMeleeWeaponSkill[3] = 77; // the skill of the melee weapon held
    Me().m_nRightSkill = 41;
    // The left skill is 40, whose Attrib marks it as following the weapon, so it becomes the 77 of
    // the melee weapon held.
    Me().UpdateWeaponSkill();
    EXPECT_EQ(Me().m_nLeftSkill, 77) << "Attrib 65536 follows the weapon";
    EXPECT_EQ(Me().m_nRightSkill, 41) << "Attrib 7 keeps its skill";
    // 2600 is not in the skill table. The right skill 40 would normally turn into 77, so its
    // staying shows that the update stopped at the left one.
    Me().m_nLeftSkill = 2600;
    Me().m_nRightSkill = 40;
    Me().UpdateWeaponSkill();
    EXPECT_EQ(Me().m_nLeftSkill, 2600);
    EXPECT_EQ(Me().m_nRightSkill, 40) << "a bad left id ends the update";
    g_nMeleeWeaponSkill[3] = 0;
}

} // namespace
