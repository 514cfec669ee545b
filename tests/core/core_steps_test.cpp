/*
 * Runs the start-up steps one at a time against a temporary folder that is empty at first, then
 * adds the tables they need until each step succeeds. Return values tell whether a load worked,
 * and the queued message boxes show which failures are reported to the user. The tables are
 * process-wide, so the test clears them before and after. A second test checks the starting values
 * of the city and map globals.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/file_path.h"
#include "core/npc/skill_manager.h"
#include "core/world/core_globals.h"
#include "core/world/core_init.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "support/core_fakes.h"
#include "support/files.h"
#include "support/npc_res_writer.h"
#include "support/player_tables.h"
#include "support/tab_writer.h"

namespace {

// The steps alone (not the once-only start-up) report whether their loads succeeded.
TEST(CoreSteps, ReportTheirLoads) {
    testsupport::TempDir dir;
    // Both search locations point at the empty folder, so no file from elsewhere can make a load
    // succeed.
    eng::FileUtils::instance().setWritablePath(dir.path() + "/");
    m_SDcardDirPath = dir.path() + "/";
    eng::clearMessageBoxes();
    testsupport::StandInRecorder rec;
    // The tables that earlier tests of the process filled.
    g_MisslesSetting.Clear();
    g_NpcKindFile.Clear();
    g_StringResourseTabFile.Clear();
    g_RankTabSetting.Clear();

    EXPECT_EQ(InitGameSetting(), 1);
    EXPECT_EQ(InitTaskSetting(), 0);
    // Taking the boxes also empties the queue, so the next count covers only the three steps that
    // follow. Of those, just the skill step raises a box.
    EXPECT_EQ(eng::takeMessageBoxes().size(), 2u);
    EXPECT_EQ(InitMissleSetting(), 0);
    EXPECT_EQ(InitNpcSetting(), 0) << "no character-type table";
    g_OrdinSkillsSetting.Clear();
    EXPECT_EQ(InitSkillSetting(), 0);
    auto boxes = eng::takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "[SKILLMANAGER]CAN NOT LOAD.");
    EXPECT_EQ(boxes[0].title, "SKILLMANAGER");
    auto skills = testsupport::TabText({{"SkillId", "SkillStyle"}, {"1", "0"}});
    ASSERT_TRUE(g_OrdinSkillsSetting.LoadFromBuffer(skills.data(), skills.size()));
    EXPECT_EQ(InitSkillSetting(), 1);
    EXPECT_TRUE(eng::takeMessageBoxes().empty());
    // The table is cleared before the manager's Init, so that it starts again from no skills.
    g_OrdinSkillsSetting.Clear();
    g_SkillManager.Init();

    auto table = testsupport::TabText({{"Id"}, {"1"}});
    ASSERT_TRUE(testsupport::WriteFile(dir.file("settings/StringResource.txt"), table));
    ASSERT_TRUE(testsupport::WriteFile(dir.file("settings/RankSetting.txt"), table));
    // The file name is spelled as raw bytes, which keeps it independent of the encoding of this
    // source.
    ASSERT_TRUE(testsupport::WriteFile(dir.file("settings/npcres/\xC8\xCB\xCE\xEF\xC0\xE0\xD0\xCD.txt"), table));
    EXPECT_EQ(InitTaskSetting(), 1);
    // InitNpcSetting needs the character types, the action and state tables and the menu states.
    // They are added one group at a time, so each 0 belongs to the next absent group.
    EXPECT_EQ(InitNpcSetting(), 0) << "no action tables";
    testsupport::NpcResWriter npcres;
    npcres.Table(testsupport::NpcResWriter::kActionTable, {{"Name"}, {"Stand"}});
    npcres.Table(testsupport::NpcResWriter::kNpcActionTable, {{"Name"}, {"Stand"}});
    npcres.Table(testsupport::NpcResWriter::kStateTable, {{"Name"}, {"s1"}});
    ASSERT_TRUE(npcres.WriteToDisk(dir.path()));
    EXPECT_EQ(InitNpcSetting(), 0) << "no menu-state table";
    ASSERT_TRUE(testsupport::WriteTable(dir.path(), testsupport::kMenuStateFile, {{"State", "Spr"}, {"1", "s"}}));
    EXPECT_EQ(InitNpcSetting(), 1);
    EXPECT_TRUE(eng::takeMessageBoxes().empty());

    g_StringResourseTabFile.Clear();
    g_RankTabSetting.Clear();
    g_NpcKindFile.Clear();
    eng::FileUtils::instance().reset();
    m_SDcardDirPath.clear();
}

// Reads values set before main, so it holds only while no earlier test in the process has changed
// these globals.
TEST(CoreGlobals, PresetAtLoad) {
    for (auto &city : m_CityWarInfo) {
        EXPECT_STREQ(city.szOccupier, "Chưa rõ");
        EXPECT_STREQ(city.szGovernor, "Chưa rõ");
        EXPECT_EQ(city.nTaxRate, 0);
        EXPECT_EQ(city.nPriceRate, 0);
    }
    EXPECT_TRUE(m_mapFlagMap.empty());
    EXPECT_TRUE(m_mapCampainChild.empty());
}

} // namespace
