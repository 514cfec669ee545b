/*
 * Covers the player and NPC queries of GetGameData: summaries, vitals, money, locks, titles,
 * descriptions, skills and the players nearby. Tests write the global Player, Npc and NpcSet state
 * directly, ask by id and compare the result. Many queries return 0 even when they succeed and
 * deliver through the pointer, so buffers are filled with 'X' first to tell written from untouched
 * bytes. Titles and descriptions are loaded from generated tables before they are queried.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "core/npc/magic_attrib.h"
#include "core/npc/magic_desc.h"
#include "core/npc/npc_set.h"
#include "core/player/item_list.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/ui_records.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/player_tables.h"
#include "support/tab_writer.h"

namespace {

const int kMe = 10;

class GameData : public ::testing::Test {
protected:
    GameData() {
        Player[CLIENT_PLAYER_INDEX].m_nIndex = kMe;
        std::strcpy(Npc[kMe].m_Name, "Me");
    }
    // g_MagicDesc is global; clearing it keeps a description template loaded by one test from
    // reaching the next.
    ~GameData() override { g_MagicDesc.m_Ini.Clear(); }

    unsigned Get(unsigned id, uintptr_t p1 = 0, intptr_t p2 = 0) { return g_CoreShell.GetGameData(id, p1, p2); }
    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }

    coretest::Pools m_Pools;
};

TEST_F(GameData, UnknownQueriesAndBoundsGiveZero) {
    // Saved values from 190 hold the title indexes 0 to 19 and those from 213 the meridian levels
    // 0 to 11. Index 20 would read value 210, the active title, so the bound matters.
    Me().m_cTask.SetSaveVal(190 + 19, 9);
    Me().m_cTask.SetSaveVal(213 + 11, 4);
    // The arguments of 1 are no valid pointers, so an unknown id has to return before either is
    // used.
    for (unsigned id : {0u, 4u, 8u, 16u, 24u, 25u, 28u, 35u, 36u, 58u, 1000u})
        EXPECT_EQ(Get(id, 1, 1), 0u) << id;
    EXPECT_EQ(Get(CORE_DATA_TITLE_INDEX, 20), 0u);
    EXPECT_EQ(Get(CORE_DATA_TITLE_INDEX, static_cast<uintptr_t>(-1)), 0u);
    EXPECT_EQ(Get(CORE_DATA_TITLE_INDEX, 19), 9u);
    EXPECT_EQ(Get(CORE_DATA_MERIDIAN_LEVEL, 0, 12), 0u);
    EXPECT_EQ(Get(CORE_DATA_MERIDIAN_LEVEL, 0, -1), 0u);
    EXPECT_EQ(Get(CORE_DATA_MERIDIAN_LEVEL, 0, 11), 4u);
}

TEST_F(GameData, NpcSummary) {
    // The title is stored in TCVN, the encoding the game texts use, and is converted back to UTF-8
    // for the comparison. The key 3 matches the RankId set below.
    std::string table = testsupport::TabText({{"Id", "RANKSTR"}, {"3", utf2tcvn("Vô địch", 0)}});
    ASSERT_TRUE(g_RankTabSetting.LoadFromBuffer(table.data(), table.size()));
    Player[CLIENT_PLAYER_INDEX].m_cFaction.m_nCurFaction = 4;
    NpcSet.Init();
    // Init empties the set, so index 20 has to be taken after it for the lookup by server id to
    // find the NPC.
    NpcSet.TakeIndex(20);
    KNpc &other = Npc[20];
    other.m_dwID = 0x777;
    std::strcpy(other.m_Name, "Ba");
    std::strcpy(other.m_TongName, "Hoa");
    other.m_RankId = 3;
    int values[4] = {11, 22, 33, 44};
    std::memcpy(other.m_DisplayValues, values, sizeof(values));
    other.m_TransLife = 2;
    KUiNpcSummary s;
    std::memset(&s, 'X', sizeof(s));
    EXPECT_EQ(Get(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&s), 0x777), 0u);
    EXPECT_STREQ(s.Name, "Ba");
    EXPECT_STREQ(s.TongName, "Hoa");
    EXPECT_EQ(tcvn2utf8(s.RankTitle, 1), "Vô địch");
    // The faction is given for the player himself alone; for another NPC it is -1, even though the
    // player's own faction is 4.
    EXPECT_EQ(s.nFaction, -1);
    // The values are reordered on the way out: 11, 22, 33, 44 become 11, 44, 22, 33.
    EXPECT_EQ(std::vector<int>(s.nDisplayValues, s.nDisplayValues + 4), (std::vector<int>{11, 44, 22, 33}));
    EXPECT_EQ(s.nTransLife, 2);

    std::memset(&s, 'X', sizeof(s));
    Npc[kMe].m_RankId = 0;
    // Id 0 means the player's own NPC. Rank 0 has no row in the table, so the title must be
    // emptied, not left as 'X'.
    EXPECT_EQ(Get(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&s), 0), 0u);
    EXPECT_STREQ(s.Name, "Me");
    EXPECT_STREQ(s.RankTitle, "");
    EXPECT_EQ(s.nFaction, 4);

    std::memset(&s, 'X', sizeof(s));
    // An id that matches no NPC leaves the whole record as it was.
    Get(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&s), 0x999);
    EXPECT_EQ(s.Name[0], 'X');

    // Template -2 is reported as female. An unknown id answers 1, so male is the default.
    other.m_TemplateIndex = -2;
    EXPECT_EQ(Get(CORE_DATA_IS_MALE, 0, 0x777), 0u);
    EXPECT_EQ(Get(CORE_DATA_IS_MALE, 0, 0x999), 1u);
    other.m_StallName[0] = 'S';
    // The answer is the first character of the stall name, not 1; callers may test it for nonzero
    // only.
    EXPECT_EQ(Get(CORE_DATA_NPC_HAS_STALL, 0, 0x777), static_cast<unsigned>('S'));
    EXPECT_EQ(Get(CORE_DATA_NPC_HAS_STALL, 0, 0x999), 0u);
}

TEST_F(GameData, VitalsAreClamped) {
    // A maximum life of 0 is raised to 1 and the life shown is then 0. Life 250 of 200 is cut to
    // 200 and -3 raised to 0. Stamina 50 of 40 becomes 40, but with a maximum of 0 it is not cut
    // and stays 50.
    struct {
        int maxLife, life, maxStamina, stamina;
        int wantMax, wantLife, wantStamina;
    } cases[] = {
        {0, 50, 40, 10, 1, 0, 10},     {200, 250, 40, 10, 200, 200, 10}, {200, -3, 40, 50, 200, 0, 40},
        {200, 20, 40, -5, 200, 20, 0}, {200, 20, 0, 50, 200, 20, 50},
    };
    for (auto &c : cases) {
        KNpc &npc = Npc[kMe];
        // With -1 here, the maximum shown is taken from m_CurrentLifeMax.
        npc.m_ServerLifeMax = -1;
        npc.m_CurrentLifeMax = c.maxLife;
        npc.m_CurrentLife = c.life;
        npc.m_CurrentStaminaMax = c.maxStamina;
        npc.m_CurrentStamina = c.stamina;
        KUiVitals v{};
        EXPECT_EQ(Get(CORE_DATA_RUNTIME_INFO, reinterpret_cast<uintptr_t>(&v)), 0u);
        EXPECT_EQ(v.nMaxLife, c.wantMax) << c.maxLife << " " << c.life;
        EXPECT_EQ(v.nLife, c.wantLife) << c.maxLife << " " << c.life;
        EXPECT_EQ(v.nStamina, c.wantStamina) << c.maxStamina << " " << c.stamina;
    }
    Me().m_RunStatus = 1;
    Npc[kMe].m_Doing = do_sit;
    KUiVitals v{};
    Get(CORE_DATA_RUNTIME_INFO, reinterpret_cast<uintptr_t>(&v));
    // Running and sitting set one bit each, 1 + 2 = 3.
    EXPECT_EQ(v.byFlags, 3);
    Me().m_RunStatus = 0;
    Npc[kMe].m_Doing = do_stand;
    Get(CORE_DATA_RUNTIME_INFO, reinterpret_cast<uintptr_t>(&v));
    EXPECT_EQ(v.byFlags, 0);
    EXPECT_EQ(Get(CORE_DATA_RUNTIME_INFO, 0), 0u);
}

TEST_F(GameData, MoneyComesFromTheOwnItemList) {
    KItemList &list = Me().m_ItemList;
    list.Init(CLIENT_PLAYER_INDEX);
    // The first amount is the bag and the second the store box; neither query returns the third.
    list.SetMoney(120, 3400, 5);
    EXPECT_EQ(Get(CORE_DATA_BAG_MONEY), 120u);
    EXPECT_EQ(Get(CORE_DATA_STORE_MONEY), 3400u);
}

TEST_F(GameData, LockStateAndMenuState) {
    Me().SetLockState(1);
    // Question 1 stays at -1 until saved value 160 is 1, whereas question 0 gives the lock state
    // at once. Question 2 is unknown and also answers -1.
    EXPECT_EQ(Get(CORE_DATA_LOCK_STATE, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Get(CORE_DATA_LOCK_STATE, 0), 1u);
    EXPECT_EQ(Get(CORE_DATA_LOCK_STATE, 2), 0xFFFFFFFFu);
    Me().m_cTask.SetSaveVal(160, 1);
    EXPECT_EQ(Get(CORE_DATA_LOCK_STATE, 1), 1u);

    Me().m_cMenuState.SetState(3);
    // Question 0 reads the menu state, not the trade object: state 3 counts as trading, state 2
    // does not.
    EXPECT_EQ(Get(CORE_DATA_TRADE_STATE, 0), 1u);
    Me().m_cMenuState.SetState(2);
    EXPECT_EQ(Get(CORE_DATA_TRADE_STATE, 0), 0u);
}

TEST_F(GameData, TextsAreCutToTheirBuffers) {
    // Title 7 of a table whose names fill their field.
    testsupport::TempDir dir;
    testsupport::UseDataRoot(dir.path());
    testsupport::TableRows titles = {{"Name"}};
    for (int i = 1; i <= 8; ++i)
        titles.push_back({std::string(100, 't')});
    ASSERT_TRUE(testsupport::WriteTable(dir.path(), testsupport::kTitleFile, titles));
    ASSERT_TRUE(PlayerSet.InitTitles());
    // The names are in memory after InitTitles, so the data root is released before the temporary
    // directory disappears.
    testsupport::ClearDataRoot();
    // The extra byte is a guard that must still be 'X' afterwards. Of the 100 characters, 79 and
    // the terminator are kept.
    char buffer[UI_TITLE_NAME_SIZE + 1];
    std::memset(buffer, 'X', sizeof(buffer));
    EXPECT_EQ(Get(CORE_DATA_TITLE_NAME, reinterpret_cast<uintptr_t>(buffer), 7), 0u);
    EXPECT_EQ(std::string(buffer), std::string(79, 't'));
    EXPECT_EQ(buffer[UI_TITLE_NAME_SIZE], 'X');

    // The description template of attribute 85 is longer than the description buffer.
    std::string ini = testsupport::IniText({{"FullPathType", {{"lifemax_v", std::string(300, 'd')}}}});
    ASSERT_TRUE(g_MagicDesc.m_Ini.LoadFromBuffer(ini.data(), ini.size()));
    char text[UI_MERIDIAN_DESC_SIZE + 1];
    std::memset(text, 'X', sizeof(text));
    KMagicAttrib attrib{85, {7, 0, 0}, 0};
    Get(CORE_DATA_MERIDIAN_DESC, reinterpret_cast<uintptr_t>(&attrib), reinterpret_cast<intptr_t>(text));
    EXPECT_EQ(std::string(text), std::string(255, 'd'));
    EXPECT_EQ(text[UI_MERIDIAN_DESC_SIZE], 'X');

    std::memset(text, 'X', sizeof(text));
    // Terminates the filled buffer so that it can be compared as a string. The three calls below
    // each lack one pointer and must return without writing.
    text[UI_MERIDIAN_DESC_SIZE] = 0;
    Get(CORE_DATA_MERIDIAN_DESC, 0, reinterpret_cast<intptr_t>(text));
    Get(CORE_DATA_MERIDIAN_DESC, reinterpret_cast<uintptr_t>(&attrib), 0);
    Get(CORE_DATA_TITLE_NAME, 0, 7);
    EXPECT_EQ(std::string(text), std::string(UI_MERIDIAN_DESC_SIZE, 'X'));
}

TEST_F(GameData, TitleRanks) {
    // Title 155 gives rank 3, while 152 and 160 lie outside the ranked titles. Title 399 has no
    // rank but is reported from either field, so {399, 154} answers rank 2 and the flag together.
    struct {
        int temp, active;
        unsigned rank, has399;
    } cases[] = {
        {0, 155, 3, 0},   {153, 159, 1, 0}, {0, 152, 0, 0}, {0, 160, 0, 0},
        {399, 154, 2, 1}, {0, 399, 0, 1},   {0, 0, 0, 0},
    };
    for (auto &c : cases) {
        Me().m_nTempTitle = c.temp;
        Me().m_cTask.SetSaveVal(210, c.active);
        EXPECT_EQ(Get(CORE_DATA_ACTIVE_TITLE_RANK), c.rank) << c.temp << " " << c.active;
        EXPECT_EQ(Get(CORE_DATA_TITLE_399_ACTIVE), c.has399) << c.temp << " " << c.active;
    }
}

} // namespace

namespace {

TEST_F(GameData, SkillListsAndPlayersAround) {
    KUiSkillData skills[65];
    EXPECT_EQ(Get(CORE_DATA_SKILL_LIST, 0), 0u);
    // The list is not empty even without learned skills: it starts with one entry for the weapon.
    EXPECT_EQ(Get(CORE_DATA_LEFT_SKILLS, reinterpret_cast<uintptr_t>(skills)), 1u) << "the weapon entry";
    EXPECT_EQ(skills[0].uGenre, 0x30003u);
    EXPECT_EQ(Get(CORE_DATA_ATTACK_SKILLS, reinterpret_cast<uintptr_t>(skills)), 0u);

    NpcSet.Init();
    for (int i : {kMe, 30, 31, 32}) {
        NpcSet.TakeIndex(i);
        Npc[i].m_Kind = 1;
        Npc[i].m_RegionIndex = 4;
        Npc[i].m_dwID = 100 + i;
    }
    // A region of -1 takes NPC 32 off the map. The player's own NPC 10 is left out too, so 30 and
    // 31 remain.
    Npc[32].m_RegionIndex = -1;
    EXPECT_EQ(Get(CORE_DATA_AROUND_PLAYERS, 0, 0), 2u);
    KUiPlayerItem items[4] = {};
    EXPECT_EQ(Get(CORE_DATA_AROUND_PLAYERS, reinterpret_cast<uintptr_t>(items), 1), 1u);
    // The later NPC comes first: 31 leads and 30, with id 100 + 30 = 130, follows. A capacity of 1
    // therefore returns 31.
    EXPECT_EQ(items[0].nIndex, 31);
    EXPECT_EQ(Get(CORE_DATA_AROUND_PLAYERS_FOR_TEAM, reinterpret_cast<uintptr_t>(items), 4), 2u);
    EXPECT_EQ(items[1].uId, 130u);
    // The set is global, and the NPCs taken here must not be around for the next test.
    NpcSet.Init();
}

} // namespace
