// The start scene's core start with the real core: once per process, so in a child.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/init_scene.h"
#include "base/file_path.h"
#include "core/world/core_option.h"
#include "core/world/core_shell.h"
#include "platform/engine/file_utils.h"
#include "support/child.h"
#include "support/core_fakes.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/item_table_writer.h"
#include "support/player_tables.h"
#include "support/tab_writer.h"
#include "ui/base/game_globals.h"
#include "ui/base/ui_base.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The parent cannot see globals set in the child, so the child reports them as one line of text,
// which the parent compares.
TEST(InitSceneCore, StartsTheRealCoreOnceWithTheSavedOptions) {
    testsupport::TempDir dir;
    // ASSERT_TRUE returns only from this lambda: a failed write marks the test as failed, but the
    // lines after the call still run.
    auto table = [&](const std::string &name, const Rows &rows) {
        ASSERT_TRUE(testsupport::WriteFile(dir.file(name), testsupport::TabText(rows)));
    };
    // The tables of the core's start-up.
    table("settings/Skills.txt", {{"SkillId", "SkillStyle"}, {"1", "0"}});
    table("settings/Missles.txt", {{"Name", "MissleId"}, {"first", "1"}});
    table("settings/NpcS.txt", {{"Name"}, {"n"}});
    // The file name is spelled as byte escapes, so the encoding of the source cannot change it.
    table("settings/npcres/\xC8\xCB\xCE\xEF\xC0\xE0\xD0\xCD.txt", {{"Name", "CharacterName"}, {"MainMan", "x"}});
    table("settings/StringResource.txt", {{"Id", "Text"}, {"1", "a"}});
    table("settings/RankSetting.txt", {{"Id", "RANKSTR"}, {"1", "r"}});
    table("settings/ClientWeaponSkill.txt", {{"DetailType", "ParticularType", "PhysicsSkillID"}, {"0", "5", "7"}});
    ASSERT_TRUE(testsupport::ItemTableWriter(dir.path()).Write());
    ASSERT_TRUE(testsupport::WriteDefaultPlayerTables(dir.path()));
    table("settings/tong/Tong_Level.txt", {{"Level", "Exp"}, {"1", "10"}});
    table("settings/goods.txt", {{"Name", "Class", "Genre"}, {"g", "-1", "1"}});
    table("settings/buysell.txt", {{"Shop", "Slot"}, {"s", "1"}});
    ASSERT_TRUE(testsupport::WriteFile(dir.file("UserData/UiCommon.ini"),
                                       testsupport::IniText({{"Options", {{"0", "30"}, {"5", "1"}}}})));

    testsupport::ChildResult r = testsupport::RunInChild([&](int fd) {
        // The paths are set first, because StartCore() finds the tables and the saved options
        // below them.
        eng::FileUtils::instance().setWritablePath(dir.path() + "/");
        m_SDcardDirPath = dir.path() + "/";
        visibleSize = eng::Size(1280, 720);
        testsupport::StandInRecorder rec;
        KuiInit::StartCore();
        // Kept so that the second StartCore() can be seen to leave the same shell in place.
        iCoreShell *first = g_pCoreShell;
        KuiInit::StartCore();
        std::ostringstream o;
        o << "shell=" << (first == CoreGetShell()) << " again=" << (g_pCoreShell == first) << " init=" << g_bInitCore
          << " options=" << GetCoreOption(0) << "," << GetCoreOption(1) << "," << GetCoreOption(5) << ","
          << GetCoreOption(14);
        std::string s = o.str();
        (void)!::write(fd, s.data(), s.size());
        // _exit runs no destructors or exit handlers, so removing the temporary folder and
        // reporting the results are left to the parent.
        _exit(0);
    });
    EXPECT_TRUE(r.bExited);
    // Options 0 and 5 come from the file as 30 and 1. Options 1 and 14 are not in it and take
    // their defaults, 100 and 1.
    EXPECT_EQ(r.output, "shell=1 again=1 init=1 options=30,100,1,1");
}

} // namespace
