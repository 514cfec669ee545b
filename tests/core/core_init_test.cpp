/*
 * Runs the core's start-up and teardown against a temporary data folder and checks the loaded
 * tables, the pools, the order of the recorded calls and the message boxes shown for failed steps.
 * SetUp writes a complete set of tables; a test may then replace or remove files before it calls
 * Run, which executes a body in a child process. The body prints what it finds as text, and the
 * parent makes its expectations on the parsed lines. Files must be in place before the body starts
 * the core, because start-up reads them there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

#include "base/file_path.h"
#include "base/script_services.h"
#include "base/script_set.h"
#include "core/npc/missle.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/npc_template.h"
#include "core/npc/skill_manager.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/core_script_services.h"
#include "core/world/core_shell.h"
#include "core/world/obj.h"
#include "core/world/sub_world.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "support/child.h"
#include "support/core_fakes.h"
#include "support/files.h"
#include "support/item_table_writer.h"
#include "support/player_tables.h"
#include "support/tab_writer.h"

namespace {

using testsupport::StandInRecorder;
using Rows = std::vector<std::vector<std::string>>;

const char kKindTable[] = "settings/npcres/\xC8\xCB\xCE\xEF\xC0\xE0\xD0\xCD.txt";

// A data folder with every table of the start-up; start-up runs once per process, so each
// scenario runs in a child that reports back "key=value" lines.
class CoreStart : public ::testing::Test {
protected:
    // FailureBoxes calls this again for each case to bring back removed files, so it must be
    // repeatable on the same folder.
    void SetUp() override {
        eng::FileUtils::instance().setWritablePath(m_Dir.path() + "/");
        m_SDcardDirPath = m_Dir.path() + "/";
        eng::clearMessageBoxes();
        Table("settings/Skills.txt", {{"SkillId", "SkillStyle"}, {"1", "0"}, {"2", "1"}});
        Table("settings/Missles.txt", {{"Name", "MissleId"}, {"first", "1"}});
        Table("settings/NpcS.txt", {{"Name"}, {"n"}});
        Table(kKindTable, {{"Name", "CharacterName"}, {"MainMan", "x"}});
        Table("settings/StringResource.txt", {{"Id", "Text"}, {"1", "a"}});
        Table("settings/RankSetting.txt", {{"Id", "RANKSTR"}, {"1", "r"}});
        // This row says detail type 0, particular type 5, skill 7, which is why
        // g_nMeleeWeaponSkill[5] reads 7 after a normal start.
        Table("settings/ClientWeaponSkill.txt", {{"DetailType", "ParticularType", "PhysicsSkillID"}, {"0", "5", "7"}});
        ASSERT_TRUE(testsupport::ItemTableWriter(m_Dir.path()).Write());
        ASSERT_TRUE(testsupport::WriteDefaultPlayerTables(m_Dir.path()));
        Table("settings/tong/Tong_Level.txt", {{"Level", "Exp"}, {"1", "10"}});
        Table("settings/goods.txt", {{"Name", "Class", "Genre"}, {"g", "-1", "1"}});
        Table("settings/buysell.txt", {{"Shop", "Slot"}, {"s", "1"}});
        // The interface script reaches the game while it loads, so its calls mark where the
        // script engine ran.
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("ui/script.txt"), "\\ui\\start.lua\n"));
        // The first two statements run while the script loads. Level is only defined here and is
        // called later through CallFunction.
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file("ui/start.lua"), "Faction = GetFaction()\n"
                                                                       "NewTask_GetTaskIndex()\n"
                                                                       "function Level() return GetLevel() end\n"));
    }
    // Both paths are set in the test process itself, so they are reset here; what start-up changes
    // in a child ends with that child.
    void TearDown() override {
        eng::FileUtils::instance().reset();
        m_SDcardDirPath.clear();
    }

    void Table(const std::string &name, const Rows &rows) {
        ASSERT_TRUE(testsupport::WriteFile(m_Dir.file(name), testsupport::TabText(rows)));
    }
    void Remove(const std::string &name) { ::unlink(m_Dir.file(name).c_str()); }

    // Runs body in a child with a stand-in recorder; the child's lines come back as a map,
    // with "boxes" (text|title;...) and "calls" (;-joined) added after the body.
    std::map<std::string, std::string> Run(const std::function<void(StandInRecorder &, std::ostream &)> &body) {
        // Changes the body makes to captured variables stay in the child, so a value the test
        // needs has to leave through the stream.
        auto result = testsupport::RunInChild([&](int fd) {
            std::ostringstream out;
            {
                StandInRecorder rec;
                for (auto &r : m_Results)
                    rec.Set(r.first, r.second);
                body(rec, out);
                // The body must end its own last line with a newline, otherwise this key is glued
                // to that line and lost.
                out << "boxes=";
                for (auto &b : eng::takeMessageBoxes())
                    out << b.text << "|" << b.title << ";";
                out << "\ncalls=";
                for (auto &c : rec.calls)
                    out << c << ";";
                out << "\n";
            }
            // All text is sent at the end, so a child that dies in the body sends none and the
            // parent reads empty strings for its keys.
            std::string s = out.str();
            (void)!::write(fd, s.data(), s.size());
        });
        EXPECT_TRUE(result.bExited);
        std::map<std::string, std::string> lines;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) {
            // Splits at the first equals sign, so a value may contain more of them. A key printed
            // twice keeps its last value.
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                lines[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return lines;
    }

    testsupport::TempDir m_Dir;
    std::map<std::string, int> m_Results;
};

TEST_F(CoreStart, RunsOnceInItsOrder) {
    auto out = Run([&](StandInRecorder &rec, std::ostream &o) {
        // No g_InitCore comes first: asking for the shell must run the start-up by itself.
        iCoreShell *pShell = CoreGetShell();
        // Keeps the addresses to prove later that a second start does not reallocate the pools.
        const void *pools[6] = {SubWorld, Player, Npc, Item, Object, Missle};
        o << "made=" << (pools[0] && pools[1] && pools[2] && pools[3] && pools[4] && pools[5]) << "\n";
        // Default-constructed records up to the last one of each pool.
        o << "last=" << Npc[MAX_NPC - 1].m_RegionIndex << "," << Missle[MAX_MISSLE - 1].m_nIndex << ","
          << Player[MAX_PLAYER - 1].m_RunStatus << "," << Object[MAX_OBJECT - 1].m_nIndex << ","
          << Item[MAX_ITEM - 1].m_dwID << "," << SubWorld[0].m_dwCurrentTime << "\n";
        o << "skills=" << g_OrdinSkillsSetting.GetHeight() << "\n";
        // The NPC set hands out index 1 first and has numbered every record.
        o << "npcSet=" << NpcSet.FindFree() << "," << Npc[MAX_NPC - 1].m_Index << "\n";
        o << "itemOwners=" << Player[0].m_ItemList.GetPlayerIndex() << "," << Player[1].m_ItemList.GetPlayerIndex() << "\n";
        o << "kinds=" << g_NpcKindFile.GetHeight() << "\n";
        o << "melee5=" << g_nMeleeWeaponSkill[5] << "\n";
        KLuaScript *pScript = g_GetScript("\\ui\\start.lua");
        o << "scripts=" << nCurrentScriptNum << "," << (pScript == &g_ScriptSet[0]) << ","
          << (&g_GetScriptServices() == &g_CoreScriptServices) << "\n";
        // The script's GetLevel goes from the client player to its NPC index 7 and reads the level
        // there, so both must be set before the call.
        Npc[7].m_Level = 42;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 7;
        if (pScript && pScript->CallFunction("Level", 1, ""))
            o << "level=" << lua_tonumber(pScript->GetLuaState(), -1) << "\n";
        size_t nCalls = rec.calls.size();

        // Reading this table again would give a height of 5, header plus four rows; the old 3 must
        // stay.
        Table("settings/Skills.txt", {{"SkillId"}, {"1"}, {"2"}, {"3"}, {"4"}});
        iCoreShell *pAgain = CoreGetShell();
        g_InitCore();
        const void *after[6] = {SubWorld, Player, Npc, Item, Object, Missle};
        o << "same=" << (pAgain == pShell && pShell == &g_CoreShell && std::equal(pools, pools + 6, after)) << "\n";
        o << "skillsAfter=" << g_OrdinSkillsSetting.GetHeight() << "\n";
        o << "moreCalls=" << rec.calls.size() - nCalls << "\n";
    });
    EXPECT_EQ(out["made"], "1");
    // In print order: NPC region -1, missile index -1, player run status 1, then 0 for the object
    // index, the item id and the sub-world time.
    EXPECT_EQ(out["last"], "-1,-1,1,0,0,0");
    EXPECT_EQ(out["skills"], "3");
    EXPECT_EQ(out["kinds"], "2") << "the character-type table opens under its GBK name";
    EXPECT_EQ(out["melee5"], "7");
    EXPECT_EQ(out["scripts"], "1,1,1") << "the list of the interface folder loaded with the core's services";
    EXPECT_EQ(out["level"], "42") << "the script reads the player's NPC";
    EXPECT_EQ(out["same"], "1");
    EXPECT_EQ(out["skillsAfter"], "3");
    EXPECT_EQ(out["itemOwners"], "0,1");
    EXPECT_EQ(out["npcSet"], "1," + std::to_string(MAX_NPC - 1));
    EXPECT_EQ(out["moreCalls"], "0");
    EXPECT_EQ(out["boxes"], "");
    EXPECT_EQ(out["calls"], "g_InitProtocol;"
                            "SendClientCmdNotify 24 0;"
                            "KPlayerAI::Init 0;KPlayerAI::Init 1;KScenePlaceC::Initialize;"
                            "AutoRobotMgr::InitAStar;");
}

TEST_F(CoreStart, FailureBoxes) {
    const std::string all =
        "[ITEMGEN]CAN NOT LOAD.|ITEMGEN;[SKILLSET]CAN NOT LOAD.|SKILLSET;[SKILLMANAGER]CAN NOT LOAD.|SKILLMANAGER;"
        "[TASK]CAN NOT LOAD.|TASK;[RANK]CAN NOT LOAD.|RANK;[PLAYER]CAN NOT LOAD.|PLAYER;"
        "[TONG]CAN NOT LOAD.|TONG;[MERIDIAN]CAN NOT LOAD.|MERIDIAN;"
        "[SCENEPLACE]CAN NOT LOAD.|SCENEPLACE;[PHYSICSSKILL]CAN NOT LOAD.|PHYSICSSKILL;"
        "[BUYSELL]CAN NOT LOAD.|BUYSELL;";
    struct {
        const char *what;
        std::vector<std::string> missing;
        std::vector<std::string> failing;
        std::string boxes;
        std::string melee5;
    } cases[] = {
        {"all present", {}, {}, "", "7"},
        {"no skills",
         {"settings/Skills.txt"},
         {},
         "[SKILLSET]CAN NOT LOAD.|SKILLSET;[SKILLMANAGER]CAN NOT LOAD.|SKILLMANAGER;",
         "7"},
        {"no item tables",
         {"settings/item/MeleeWeapon.txt", "settings/Skills.txt"},
         {},
         "[ITEMGEN]CAN NOT LOAD.|ITEMGEN;[SKILLSET]CAN NOT LOAD.|SKILLSET;[SKILLMANAGER]CAN NOT LOAD.|SKILLMANAGER;",
         "7"},
        {"silent tables", {"settings/Missles.txt", "settings/NpcS.txt", kKindTable}, {}, "", "7"},
        {"task and rank",
         {"settings/StringResource.txt", "settings/RankSetting.txt"},
         {},
         "[TASK]CAN NOT LOAD.|TASK;[RANK]CAN NOT LOAD.|RANK;",
         "7"},
        {"everything",
         {"settings/item/MeleeWeapon.txt", "settings/Skills.txt", "settings/StringResource.txt",
          "settings/RankSetting.txt", "settings/ClientWeaponSkill.txt", "settings/tong/Tong_Level.txt",
          "settings/goods.txt", testsupport::kTitleFile, testsupport::kMeridianFile},
         {"KScenePlaceC::Initialize"},
         all,
         "0"},
    };
    for (auto &c : cases) {
        SetUp();
        for (auto &m : c.missing)
            Remove(m);
        // The map belongs to the fixture and would carry a forced failure into the next case.
        m_Results.clear();
        for (auto &f : c.failing)
            m_Results[f] = 0;
        auto out = Run([](StandInRecorder &, std::ostream &o) {
            g_InitCore();
            o << "melee5=" << g_nMeleeWeaponSkill[5] << "\n";
        });
        EXPECT_EQ(out["boxes"], c.boxes) << c.what;
        EXPECT_EQ(out["melee5"], c.melee5) << c.what;
        // This is the last call recorded in a complete start, so finding it shows that a failed
        // step does not stop the steps after it.
        EXPECT_NE(out["calls"].find("AutoRobotMgr::InitAStar"), std::string::npos) << c.what << ": start-up went on";
    }
}

TEST_F(CoreStart, SkillTableWithOnlyItsHeader) {
    // The file opens, so SKILLSET raises no box, but without a row the skill manager reports
    // failure and hands out no skill. With the file absent both boxes appear.
    Table("settings/Skills.txt", {{"SkillId", "SkillStyle"}});
    auto out = Run([](StandInRecorder &, std::ostream &o) {
        g_InitCore();
        o << "skill=" << (g_SkillManager.InstanceSkill(1, 1) != nullptr) << "\n";
    });
    EXPECT_EQ(out["boxes"], "[SKILLMANAGER]CAN NOT LOAD.|SKILLMANAGER;");
    EXPECT_EQ(out["skill"], "0");
    EXPECT_NE(out["calls"].find("AutoRobotMgr::InitAStar"), std::string::npos) << "start-up went on";

    Table("settings/Skills.txt", {{"SkillId", "SkillStyle"}, {"1", "0"}});
    out = Run([](StandInRecorder &, std::ostream &o) {
        g_InitCore();
        o << "skill=" << (g_SkillManager.InstanceSkill(1, 1) != nullptr) << "\n";
    });
    EXPECT_EQ(out["boxes"], "");
    EXPECT_EQ(out["skill"], "1");
}

TEST_F(CoreStart, WeaponSkills) {
    // Detail type 0 fills the melee table, 1 the range table and -1 the hand skill, whatever its
    // particular type 42. Particular types 100 and -1 are dropped, as are skill 2501 and detail
    // type 2; a skill of 0 leaves the earlier 2500 alone. Of the two rows for melee 5 the later
    // one wins, 11 over 7. The heading PhysicsSkillIDx still works, so a letter appended to the
    // usual name is tolerated.
    Table("settings/ClientWeaponSkill.txt", {{"DetailType", "ParticularType", "PhysicsSkillIDx"},
                                             {"0", "5", "7"},
                                             {"0", "100", "7"},
                                             {"0", "99", "8"},
                                             {"1", "3", "2500"},
                                             {"1", "3", "0"},
                                             {"-1", "42", "9"},
                                             {"2", "1", "5"},
                                             {"0", "5", "11"},
                                             {"1", "4", "2501"},
                                             {"1", "-1", "6"}});
    auto out = Run([](StandInRecorder &, std::ostream &o) {
        g_InitCore();
        o << "table=";
        // Prints the nonzero entries by rising index, so r3 comes before m5 whatever the row
        // order.
        for (int i = 0; i < WEAPON_PARTICULAR_COUNT; ++i) {
            if (g_nMeleeWeaponSkill[i])
                o << "m" << i << ":" << g_nMeleeWeaponSkill[i] << " ";
            if (g_nRangeWeaponSkill[i])
                o << "r" << i << ":" << g_nRangeWeaponSkill[i] << " ";
        }
        o << "h:" << g_nHandSkill << "\n";
    });
    EXPECT_EQ(out["table"], "r3:2500 m5:11 m99:8 h:9");

    // Without one of the looked-up columns every row is skipped.
    Table("settings/ClientWeaponSkill.txt", {{"DetailType", "Particular", "PhysicsSkillID"}, {"0", "5", "7"}});
    out = Run([](StandInRecorder &, std::ostream &o) {
        g_InitCore();
        o << "melee5=" << g_nMeleeWeaponSkill[5] << "\n";
    });
    EXPECT_EQ(out["melee5"], "0");
    // The file itself opened, so unlike an absent file it raises no PHYSICSSKILL box.
    EXPECT_EQ(out["boxes"], "");
}

TEST_F(CoreStart, MissileTemplatesByTheirIds) {
    // Name and LifeTime carry the row's place in the file, the header being 1, so the output tells
    // which row was used. Ids 0, 650, -3 and the empty one are skipped; 1 and 649 are kept.
    Table("settings/Missles.txt", {{"Name", "MissleId", "LifeTime"},
                                   {"r2", "0", "2"},
                                   {"r3", "650", "3"},
                                   {"r4", "", "4"},
                                   {"r5", "-3", "5"},
                                   {"r6", "1", "6"},
                                   {"r7", "649", "7"},
                                   {"r8", "7", "8"},
                                   {"r9", "7", "9"}});
    auto out = Run([](StandInRecorder &, std::ostream &o) {
        g_InitCore();
        o << "ids=";
        for (int i = 0; i < MAX_MISSLESTYLE; ++i)
            if (g_MisslesLib[i].m_nIndex != -1)
                o << i << ":" << g_MisslesLib[i].m_nIndex << "/" << g_MisslesLib[i].m_nLifeTime << " ";
        o << "\n";
    });
    // Template 7 reads both of its rows, the second last.
    EXPECT_EQ(out["ids"], "1:1/6 7:7/9 649:649/7 ");
}

TEST_F(CoreStart, Teardown) {
    // The preload worker's stop is covered with the sound cache's threaded tests.
    auto out = Run([](StandInRecorder &rec, std::ostream &o) {
        g_InitCore();
        // Fills the first and the last template slot, so a release that misses either end leaves a
        // count above 0.
        g_pNpcTemplate[0] = new KNpcTemplate;
        g_pNpcTemplate[MAX_NPC_TEMPLATE - 1] = new KNpcTemplate;
        const void *pNpc = Npc;
        rec.calls.clear();
        o << "result=" << g_ReleaseCore() << "\n";
        int nLeft = 0;
        for (auto *p : g_pNpcTemplate)
            nLeft += p != nullptr;
        o << "left=" << nLeft << "\n";
        size_t nCalls = rec.calls.size();
        // After a release, start-up must not run again: no further call is recorded and the NPC
        // pool pointer stays the same.
        g_InitCore();
        o << "restart=" << (rec.calls.size() - nCalls) << (Npc == pNpc ? " kept" : " moved") << "\n";
        // Cuts off whatever the second start recorded, which the restart line already reports, so
        // the calls line shows the teardown alone.
        rec.calls.resize(nCalls);
    });
    EXPECT_EQ(out["result"], "1");
    EXPECT_EQ(out["left"], "0");
    EXPECT_EQ(out["restart"], "0 kept");
    EXPECT_EQ(out["calls"], "KNpcSet::RemoveAll;KScenePlaceC::ClosePlace;");
}

} // namespace
