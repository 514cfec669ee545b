/*
 * Loads, edits and saves automatic-play settings against a real brain and checks what survives. A
 * test hands key and value pairs to Load, which turns them into ini text, parses that into the
 * shared ini and lets the model fill the brain. Results are read back as numbers through
 * model.Value or straight from the brain's fields. Save writes into the same ini, where Stored
 * shows the raw text, so a save followed by a load makes a round trip. The model refuses to save
 * until a load has succeeded.
 */
#include "autoplay/auto_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "autoplay/player_ai_brain.h"
#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_init.h"
#include "platform/host/settings.h"
#include "support/ini_writer.h"
#include "support/npc_world.h"
#include "support/skill_table_writer.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : model(brain) {
        // Sealing the lock code uses the keystore, so it is pointed at this fixture's own
        // temporary folder. The destructor clears the setting while the folder still exists.
        host::setSetting(host::kSettingKeystoreDir, keys.path());
        brain.Register();
        world.AddPlayer(5 * 512 + 100, 7 * 1024 + 200).m_Level = 35;
        brain.Init(CLIENT_PLAYER_INDEX);
        Player[CLIENT_PLAYER_INDEX].m_btEquipExpand = 5;
        // Only skills 77 and 79 exist here, which is why the clamp table keeps 77 but turns 78 and
        // 3000 into 0.
        testsupport::WriteSkillTable(
            world.dir.path(), {{{"SkillId", "77"}, {"SkillStyle", "0"}}, {{"SkillId", "79"}, {"SkillStyle", "0"}}});
        g_OrdinSkillsSetting.Load("\\settings\\Skills.txt");
        g_SkillManager.Init();
    }
    ~SettingsTest() override {
        brain.Unregister();
        host::clearSetting(host::kSettingKeystoreDir);
    }
    // Clears the ini first, so keys left by an earlier Load or Save cannot leak into this one.
    bool Load(const Keys &k) {
        const std::string text = testsupport::IniText({{"AutoConfig", k}});
        ini.Clear();
        ini.LoadFromBuffer(text.data(), text.size());
        return model.Load(&ini);
    }
    std::string Stored(const char *key) {
        char buf[256];
        return ini.GetString("AutoConfig", key, "<none>", buf, sizeof buf) ? buf : "<none>";
    }

    // The model holds on to the brain, so brain is declared before it and outlives it on
    // destruction.
    testsupport::TempDir keys;
    testsupport::NpcWorld world;
    KPlayerAIBrain brain;
    KAutoSettings model;
    KIniFile ini;
};

TEST_F(SettingsTest, LoadClampTable) {
    // Amounts are clamped to the nearest bound (150 becomes 100), but a choice out of range falls
    // back to 0 (tag 24 keeps 5, while 6 gives 0). Text that is no number gives the default, and
    // huge numbers saturate at the int32 limits. Two potion counts of 40 share a limit of 60 on
    // load: life keeps 40 and mana gets 20.
    struct Case {
        Keys stored;
        std::vector<std::pair<int, int>> expect; // tag, value after load
    } cases[] = {
        {{{"3", "150"}, {"4", "500"}, {"118", "0"}}, {{3, 100}, {4, 1000}, {118, 1}}},
        {{{"101", "5000"}}, {{101, 2000}}},
        {{{"101", "-7"}}, {{101, 0}}},
        {{{"310", "400"}}, {{310, 300}}},
        {{{"310", "-3"}}, {{310, 0}}},
        {{{"18", "9"}, {"34", "4"}}, {{18, 0}, {34, 4}}},
        {{{"34", "5"}}, {{34, 0}}},
        {{{"24", "5"}}, {{24, 5}}},
        {{{"24", "6"}}, {{24, 0}}},
        {{{"111", "3000"}, {"112", "78"}, {"113", "77"}}, {{111, 0}, {112, 0}, {113, 77}}},
        {{{"108", "1"}, {"110", "1"}}, {{108, 0}, {110, 1}}},
        {{{"16", "1"}, {"32", "1"}, {"17", "40"}, {"33", "40"}}, {{17, 40}, {33, 20}}},
        {{{"402", "1"}, {"403", "1"}, {"211", "1"}}, {{402, 0}, {403, 0}, {211, 0}}},
        {{{"3", "abc"}, {"13", "99999999999"}, {"303", "-99999999999"}}, {{3, 50}, {13, INT32_MAX}, {303, INT32_MIN}}},
        {{}, {{2, 1}, {4, 1000}, {101, 1000}, {105, 1}, {202, 1}, {308, 200}, {310, 300}, {411, 221111111}}},
    };
    for (const Case &c : cases) {
        brain.Release();
        ASSERT_TRUE(Load(c.stored));
        for (auto [tag, value] : c.expect)
            EXPECT_EQ(model.Value(tag), value) << "tag " << tag;
    }
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_EQ(brain.m_bSettingsLoaded, 1);
}

// A save without a prior load must leave the file untouched, or unloaded values would replace
// stored ones. With an empty set of built tags even an empty file fails to load.
TEST_F(SettingsTest, SaveBeforeLoadWritesNothing) {
    EXPECT_FALSE(model.Save(&ini));
    EXPECT_EQ(Stored("2"), "<none>");
    model.SetBuiltTags({});
    EXPECT_FALSE(Load({}));
}

// A code stored as plain text is still accepted, and the next save replaces it with a sealed value
// marked "S1:".
TEST_F(SettingsTest, LockCodeIsSealedAndKeptWhole) {
    ASSERT_TRUE(Load({{"SavePw", "1234"}}));
    EXPECT_STREQ(brain.m_szSavePw, "1234");
    ASSERT_TRUE(model.Save(&ini));
    const std::string sealed = Stored("SavePw");
    EXPECT_EQ(sealed.rfind("S1:", 0), 0u);
    EXPECT_EQ(sealed.find("1234"), std::string::npos);
    // Drops the brain's copy, so the code compared next can only have come from the sealed text.
    brain.Release();
    ASSERT_TRUE(model.Load(&ini));
    EXPECT_STREQ(brain.m_szSavePw, "1234");

    const std::string s25(25, 'k');
    ASSERT_TRUE(Load({{"SavePw", s25}}));
    ASSERT_TRUE(model.Save(&ini));
    ASSERT_TRUE(model.Load(&ini));
    EXPECT_EQ(std::string(brain.m_szSavePw), s25);

    // 40 characters are cut to 31, leaving room for the terminator in a 32-byte buffer.
    ASSERT_TRUE(Load({{"SavePw", std::string(40, 'z')}}));
    EXPECT_EQ(std::string(brain.m_szSavePw), std::string(31, 'z'));
    // A marked value that cannot be unsealed gives an empty code; it is not taken as plain text.
    ASSERT_TRUE(Load({{"SavePw", "S1:bm90IHNlYWxlZA=="}}));
    EXPECT_STREQ(brain.m_szSavePw, "");
    char code[32];
    brain.GetLockCode(code, sizeof code);
    EXPECT_STREQ(code, "");
}

TEST_F(SettingsTest, FiltersAndPositionsAreCompacted) {
    ASSERT_TRUE(Load({{"0_attr", "85"},
                      {"0_value", "5"},
                      {"3_attr", "90"},
                      {"3_value", "0"},
                      {"7_attr", "104"},
                      {"7_value", "9"},
                      {"49_attr", "7"},
                      {"49_value", "1"},
                      {"50_attr", "8"},
                      {"50_value", "1"},
                      {"2_mapid", "11"},
                      {"2_posx", "70000"},
                      {"2_posy", "3"}}));
    // Slots 0, 7 and 49 survive and move up to entries 0, 1 and 2. Slot 3 is dropped for its zero
    // value, and slot 50 lies past the last one read.
    EXPECT_EQ(brain.GetAttribListCount(), 3);
    int a = 0, v = 0;
    brain.GetAttribEntry(1, a, v);
    EXPECT_EQ(std::make_pair(a, v), std::make_pair(104, 9));
    brain.GetAttribEntry(3, a, v);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(brain.GetTrainSetting(50), 1);
    ASSERT_TRUE(model.Save(&ini));
    EXPECT_EQ(Stored("0_attr"), "85");
    EXPECT_EQ(Stored("1_attr"), "104");
    EXPECT_EQ(Stored("2_attr"), "7");
    // The ini still held 3_attr from the load, so Save has to remove old slots as well as write
    // the compacted ones.
    EXPECT_EQ(Stored("3_attr"), "<none>");
    EXPECT_EQ(Stored("0_mapid"), "11");
    EXPECT_EQ(Stored("0_posx"), "70000");
}

TEST_F(SettingsTest, LoginStartFiresOnce) {
    ASSERT_TRUE(Load({{"309", "1"}}));
    EXPECT_EQ(brain.IsActiving(), 1);
    // A second load must leave play running; a start that toggled would switch it off here.
    ASSERT_TRUE(Load({{"309", "1"}}));
    EXPECT_EQ(brain.IsActiving(), 1);
}

TEST_F(SettingsTest, LiveEdits) {
    ASSERT_TRUE(Load({}));
    // EditBox returns the value actually kept, after clamping, and stores it in the brain at once.
    EXPECT_EQ(model.EditBox(4, 500), 1000);
    EXPECT_EQ(brain.m_Set.m_nLifePotionInterval, 1000);
    EXPECT_EQ(model.EditBox(101, 2500), 2000);
    EXPECT_EQ(model.EditBox(101, -5), 0);
    EXPECT_EQ(model.EditBox(310, -5), 0);

    struct Potions {
        int nLife, nMana, nEdit, nLifeAfter, nManaAfter;
    } potions[] = {{40, 40, 40, 20, 40}, {40, 20, 40, 40, 20}, {10, 50, 70, 10, 50}};
    for (const Potions &c : potions) {
        // The counts are set directly, since 40 and 40 already exceed the shared 60. Unlike a
        // load, an edit of life leaves mana alone and takes the remainder: 60 - 40 = 20, and 70
        // against a mana count of 50 becomes 10.
        brain.m_Set.m_bBuyLifePotion = brain.m_Set.m_bBuyManaPotion = 1;
        brain.m_Set.m_byLifePotionBuyCount = static_cast<uint8_t>(c.nLife);
        brain.m_Set.m_byManaPotionBuyCount = static_cast<uint8_t>(c.nMana);
        model.EditBox(17, c.nEdit);
        EXPECT_EQ(model.Value(17), c.nLifeAfter);
        EXPECT_EQ(model.Value(33), c.nManaAfter);
    }
    Player[CLIENT_PLAYER_INDEX].m_btEquipExpand = 6;
    EXPECT_EQ(model.PotionLimit(), 65);
}

TEST_F(SettingsTest, LiveCheckBoxes) {
    ASSERT_TRUE(Load({}));
    model.CheckBox(301, 1);
    model.CheckBox(302, 1);
    EXPECT_EQ(model.Value(301), 0);
    EXPECT_EQ(model.Value(302), 1);
    model.CheckBox(302, 0);
    // Ticking one of the pair clears the other, but unticking does not bring the other back.
    EXPECT_EQ(model.Value(301) + model.Value(302), 0);
    model.CheckBox(306, 1);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cTeam.m_bAutoAcceptInvite, 1);
    model.CheckBox(305, 1);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cTeam.m_bAutoAcceptInvite, 0);

    model.CheckBox(14, 1);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cAI.m_btTownStep, 1);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_cAI.m_nQuestRoute, 1);

    model.CheckBox(307, 1);
    // Fatal on failure because messages[0] is read next. A count of one also shows that the boxes
    // ticked before posted nothing.
    ASSERT_EQ(world.notes.messages.size(), 1u);
    const std::string sText = utf2tcvn("Khi mở chức năng theo sau đội trưởng, auto sẽ tắt tính năng đánh người!", 0);
    EXPECT_EQ(world.notes.messages[0].substr(0, world.notes.messages[0].rfind('|')), sText);

    model.CheckBox(403, 1);
    model.CheckBox(402, 1);
    EXPECT_EQ(model.Value(403), 0);
    EXPECT_EQ(model.Value(402), 1);

    model.CheckBox(411, 0);
    model.CheckBox(413, 1);
    model.CheckBox(412, 0);
    // From the default 221111111, ticking 413 turns the third digit into 2 and unticking 412 turns
    // the second into 1; unticking 411 leaves the first at 2.
    EXPECT_EQ(brain.m_Set.m_nQuestItemSources, 212111111);
    brain.m_Set.m_nQuestItemSources = -5; // a stored word out of range has no digits to set
    model.CheckBox(412, 1);
    EXPECT_EQ(brain.m_Set.m_nQuestItemSources, -5);
    model.CheckBox(109, 1);
    EXPECT_EQ(brain.m_Set.m_nTargetPriority, 1);
}

} // namespace
